// An imported table through the real converter: a block with two courtyards, from a
// GeoJSON source in longitude and latitude, converted whole (mesh files and pictures);
// the legacy .vtk it writes caps the block completely with the block's area and
// leaves the courtyards open. Needs a display.
#include "import/import_command.h"

#include "support/gis_fixtures.h"
#include "support/run_program.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>

#include <cmath>

namespace outline_extrude::import {
namespace {

// Corners of the block and its courtyards, in metres east and north of 10.75 E, 59.91 N.
SourceRing Rectangle(double east, double north, double width, double height, bool clockwise) {
  const double x0 = 10.75 + east / 55800;
  const double y0 = 59.91 + north / 111000;
  const double x1 = 10.75 + (east + width) / 55800;
  const double y1 = 59.91 + (north + height) / 111000;
  if (clockwise) return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

double TwiceTriangleArea(vtkPolyData* mesh, const vtkIdType* ids) {
  double a[3], b[3], c[3];
  mesh->GetPoint(ids[0], a);
  mesh->GetPoint(ids[1], b);
  mesh->GetPoint(ids[2], c);
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

TEST(ImportedTableConverted, TheVtkCapsCoverTheBlockAndLeaveTheCourtyardsOpen) {
  const ScratchDirectory scratch("import_convert_render_");
  const std::string source = scratch.File("block.geojson");
  ASSERT_TRUE(WriteText(source, FeatureCollection({{PolygonJson({Rectangle(0, 0, 60, 40, false),
                                                                 Rectangle(10, 10, 15, 20, true),
                                                                 Rectangle(35, 10, 15, 20, true)}),
                                                    R"({"height":21.5})"}})));
  const std::string table = scratch.File("block.csv");
  const char* argv[] = {
      "outline-extrude-import", source.c_str(), "-o", table.c_str(), "--height", "height"};
  ASSERT_EQ(RunOutlineExtrudeImport(6, argv, stdout, stderr), ImportClean);
  const ImportedTable imported = ReadImportedTable(table);
  ASSERT_EQ(imported.outlines.size(), 1u);
  const double outlineArea = -SignedArea(imported.outlines[0]);

  ASSERT_EQ(RunProgram(OUTLINE_EXTRUDE_EXECUTABLE, {table}), 0);
  vtkNew<vtkPolyDataReader> reader;
  reader->SetFileName(scratch.File("block_3D.vtk").c_str());
  reader->Update();
  vtkPolyData* mesh = reader->GetOutput();
  const auto corners = static_cast<vtkIdType>(imported.outlines[0].size());
  // Walls first (two triangles an edge), then the caps in pairs, the bottom one first.
  ASSERT_EQ(mesh->GetNumberOfPolys(), 2 * corners + 2 * (corners - 2));
  double twiceCapArea = 0;
  for (vtkIdType cell = 2 * corners; cell < mesh->GetNumberOfPolys(); cell += 2) {
    vtkIdType size = 0;
    const vtkIdType* ids = nullptr;
    mesh->GetPolys()->GetCellAtId(cell, size, ids);
    // Every bottom triangle turns the same way (the clipper appends a clockwise ear a, b,
    // c as a, c, b): none folds back over another.
    const double twiceArea = TwiceTriangleArea(mesh, ids);
    EXPECT_GT(twiceArea, 0) << "cell " << cell;
    twiceCapArea += twiceArea;
  }
  // The .vtk keeps six significant digits of the corners.
  EXPECT_NEAR(twiceCapArea / 2, outlineArea, 1e-4 * outlineArea);
  EXPECT_NEAR(outlineArea, 60 * 40 - 2 * 15 * 20, 0.01 * 60 * 40);
}

}  // namespace
}  // namespace outline_extrude::import
