// Peak resident memory of one large table through reading and building. Writes a
// generated table (streamed, so writing adds nothing), then reads it and builds its
// prisms, and prints the resident set before, the peak of each step and the size of
// the mesh's own arrays, in MB (10^6 bytes). The peak is reset between the steps
// through /proc/self/clear_refs. Usage: table_peak_memory [ROWS [CORNERS_PER_OUTLINE]]

#include "bench_inputs.h"
#include "input/outline_table_reader.h"
#include "mesh/prism_builder.h"

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace outline_extrude {
namespace {

constexpr double BytesPerMegabyte = 1e6;

// A "VmRSS:"-style field of /proc/self/status, in MB.
double StatusMegabytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  long kilobytes = 0;
  std::string unit;
  while (status >> name) {
    if (name == field + ":") {
      status >> kilobytes >> unit;
      return static_cast<double>(kilobytes) * 1024 / BytesPerMegabyte;
    }
    status.ignore(1 << 16, '\n');
  }
  return -1;
}

// Starts a new peak: VmHWM falls back to the current resident set.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double Megabytes(vtkIdType kibibytes) {
  return static_cast<double>(kibibytes) * 1024 / BytesPerMegabyte;
}

}  // namespace

int MeasureTablePeakMemory(int argc, char** argv) {
  const int rowCount = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int cornersPerOutline = argc > 2 ? std::atoi(argv[2]) : 10;
  const ScratchTable table(rowCount, cornersPerOutline);
  if (table.Path().empty()) {
    std::fprintf(stderr, "table_peak_memory: cannot write a scratch table\n");
    return 1;
  }
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  OutlineList outlines;

  ResetPeak();
  const double before = StatusMegabytes("VmRSS");
  if (!ReadOutlineTable(outlines, mesh, table.Path())) return 1;
  const double readPeak = StatusMegabytes("VmHWM");
  const double afterRead = StatusMegabytes("VmRSS");
  ResetPeak();
  if (!BuildPrismMesh(outlines, mesh)) return 1;
  const double buildPeak = StatusMegabytes("VmHWM");

  vtkPointData* pointData = mesh->GetPointData();
  const double pointArrays = Megabytes(mesh->GetPoints()->GetData()->GetActualMemorySize() +
                                       pointData->GetArray("Group")->GetActualMemorySize() +
                                       pointData->GetArray("RGB")->GetActualMemorySize());
  const double cellArrays = Megabytes(mesh->GetPolys()->GetActualMemorySize());
  std::printf("rows %d\ntable_mb %.1f\npoints %lld\ntriangles %lld\n", rowCount,
              static_cast<double>(table.ByteCount()) / BytesPerMegabyte,
              static_cast<long long>(mesh->GetNumberOfPoints()),
              static_cast<long long>(mesh->GetNumberOfPolys()));
  std::printf("rss_before_mb %.1f\nread_peak_mb %.1f\nrss_after_read_mb %.1f\n", before, readPeak,
              afterRead);
  std::printf("build_peak_mb %.1f\npoint_arrays_mb %.1f\ncell_arrays_mb %.1f\n", buildPeak,
              pointArrays, cellArrays);
  return 0;
}

}  // namespace outline_extrude

int main(int argc, char** argv) { return outline_extrude::MeasureTablePeakMemory(argc, argv); }
