/*
 * Runs the reader and then the prism builder on one table, and takes the counts from their
 * results.
 */
#include "sheet/table_counts.h"

#include "input/outline_table_reader.h"
#include "mesh/prism_builder.h"
#include "names/stages.h"

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace outline_extrude::sheet {

int CountTable(const std::string& tablePath, TableCounts& counts) {
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  OutlineList outlines;
  if (!ReadOutlineTable(outlines, mesh, tablePath)) return ReadStage;
  // Works on the outlines and the mesh the reader was given, so reading comes first.
  if (!BuildPrismMesh(outlines, mesh)) return BuildStage;
  counts.outlines = outlines.size();
  counts.triangles = mesh->GetNumberOfPolys();
  return NoFailure;
}

}  // namespace outline_extrude::sheet
