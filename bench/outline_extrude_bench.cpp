// Timed figures of the pipeline's own work, for scripts/bench: reading a generated
// 1,000,000-row table, TriangulateCaps on the real rings (from the shared data folder,
// skipped when it is missing) and on clockwise worst cases of 1,000 to 100,000 corners,
// BuildPrismMesh on a table of 10,000 small outlines, and the check of the 1,000,000-row
// table beside reading and building it.

#include "bench_inputs.h"
#include "check/table_check.h"
#include "input/outline_table_reader.h"
#include "mesh/cap_triangulation.h"
#include "mesh/prism_builder.h"

#include <benchmark/benchmark.h>
#include <vtkCellArray.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <functional>
#include <memory>
#include <string>

namespace outline_extrude {
namespace {

// The benchmark names registered below spell out this figure and BuildTableOutlines, so they have
// to change together.
constexpr int ReadTableRows = 1000000;
constexpr int BuildTableOutlines = 10000;
constexpr int CornersPerOutline = 10;
constexpr int ShapeSizes[] = {1000, 10000, 100000};

// A scratch table, written the first time a benchmark asks for it.
class LazyTable {
 public:
  LazyTable(int rowCount, int cornersPerOutline)
      : rowCount_(rowCount), cornersPerOutline_(cornersPerOutline) {}
  // Waiting for the first call means that a run whose filter leaves out the table benchmarks
  // writes no file. Later calls return the same table, and the reference holds as long as this
  // object lives.
  const ScratchTable& Get() {
    if (!table_) table_ = std::make_unique<ScratchTable>(rowCount_, cornersPerOutline_);
    return *table_;
  }

 private:
  int rowCount_;
  int cornersPerOutline_;
  std::unique_ptr<ScratchTable> table_;
};

void ReadLargeTable(benchmark::State& state, LazyTable& lazyTable) {
  // Fetched before the timed loop, so writing the file is not part of the figure.
  const ScratchTable& table = lazyTable.Get();
  if (table.Path().empty()) {
    state.SkipWithError("cannot write the scratch table");
    return;
  }
  for (auto _ : state) {
    // A new mesh and outline list each round make every round pay for its own allocations; their
    // release at the end of the body is timed too.
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    OutlineList outlines;
    ReadOutlineTable(outlines, mesh, table.Path());
    benchmark::DoNotOptimize(outlines.data());
  }
  // The library divides this total by the measured time to report bytes per second.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(table.ByteCount()));
  state.counters["rows"] = ReadTableRows;
}

void TriangulatePolygon(benchmark::State& state, const PlanPolygon& polygon) {
  // Prepared once outside the loop, which leaves only the triangulation in the timing.
  const PrismInput input = MakePrismInput(polygon);
  auto cells = vtkSmartPointer<vtkCellArray>::New();
  for (auto _ : state) {
    // Each round starts from an empty list, so the triangle count taken after the loop is that of
    // one round and not a sum.
    cells->Reset();
    TriangulateCaps(input.outline, input.points, cells);
  }
  state.counters["corners"] = static_cast<double>(polygon.size());
  state.counters["triangles"] = static_cast<double>(cells->GetNumberOfCells());
}

void BuildSmallPrisms(benchmark::State& state, LazyTable& lazyTable) {
  const ScratchTable& table = lazyTable.Get();
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  OutlineList outlines;
  // The table is read once, untimed, and every round builds from the same outlines. The path is
  // tested first, so the reader is never given an empty name.
  if (table.Path().empty() || !ReadOutlineTable(outlines, mesh, table.Path())) {
    state.SkipWithError("cannot write or read the scratch table");
    return;
  }
  for (auto _ : state) {
    BuildPrismMesh(outlines, mesh);  // replaces the polygons of the previous round
  }
  state.counters["outlines"] = static_cast<double>(outlines.size());
  state.counters["triangles"] = static_cast<double>(mesh->GetNumberOfPolys());
}

// What the converter does with a table before it writes anything.
void ReadAndBuildLargeTable(benchmark::State& state, LazyTable& lazyTable) {
  const ScratchTable& table = lazyTable.Get();
  for (auto _ : state) {
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    OutlineList outlines;
    if (table.Path().empty() || !ReadOutlineTable(outlines, mesh, table.Path()) ||
        !BuildPrismMesh(outlines, mesh)) {
      // After an error is reported inside the loop, the function has to leave it at once;
      // returning does that.
      state.SkipWithError("cannot write, read or build the scratch table");
      return;
    }
    benchmark::DoNotOptimize(mesh->GetNumberOfPolys());
  }
  state.counters["rows"] = ReadTableRows;
}

void CheckLargeTable(benchmark::State& state, LazyTable& lazyTable) {
  const ScratchTable& table = lazyTable.Get();
  for (auto _ : state) {
    check::TableCheck result;
    if (table.Path().empty() || !check::CheckTable(table.Path(), result)) {
      state.SkipWithError("cannot write or check the scratch table");
      return;
    }
    // Counts the findings as used, so the compiler cannot drop the work that produced them.
    benchmark::DoNotOptimize(result.findings.data());
  }
  state.counters["rows"] = ReadTableRows;
}

// The extra arguments of a registration are stored by copy, which a LazyTable's unique_ptr
// forbids, hence std::ref. Both tables must therefore outlive the run of the benchmarks. Three
// benchmarks share `readTable`, so its file is written at most once.
void RegisterAll(LazyTable& readTable, LazyTable& buildTable) {
  benchmark::RegisterBenchmark("ReadOutlineTable/rows:1000000", ReadLargeTable,
                               std::ref(readTable))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()  // MB/s of wall time, the kernel's copying from the page cache included
      ->MinTime(1.0);
  for (const auto& path : RingTables()) {
    // The ring is read here, at registration, and kept with the benchmark, so no file access falls
    // into the timing.
    benchmark::RegisterBenchmark(("TriangulateCaps/ring:" + path.stem().string()).c_str(),
                                 TriangulatePolygon, ReadRingTable(path.string()))
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2);
  }
  for (const ShapeGenerator& shape : WorstCaseShapes) {
    for (const int size : ShapeSizes) {
      // Three shapes at three sizes give nine benchmarks, such as "TriangulateCaps/comb:1000";
      // their polygons are all generated before the first one runs.
      benchmark::RegisterBenchmark(
          ("TriangulateCaps/" + std::string(shape.name) + ":" + std::to_string(size)).c_str(),
          TriangulatePolygon, shape.make(size))
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark("BuildPrismMesh/outlines:10000", BuildSmallPrisms,
                               std::ref(buildTable))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReadAndBuild/rows:1000000", ReadAndBuildLargeTable,
                               std::ref(readTable))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("CheckTable/rows:1000000", CheckLargeTable, std::ref(readTable))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace

int RunBenchmarks(int argc, char** argv) {
  // Takes the library's own flags out of argv, so whatever the next check still finds is unknown
  // and ends the run with status 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  LazyTable readTable(ReadTableRows, CornersPerOutline);
  // 10,000 outlines of 10 corners make 100,000 rows, a whole multiple, so no outline is cut short.
  // Nothing is written yet; the scratch files go when these two locals are destroyed, after the
  // last benchmark.
  LazyTable buildTable(BuildTableOutlines * CornersPerOutline, CornersPerOutline);
  RegisterAll(readTable, buildTable);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace outline_extrude

int main(int argc, char** argv) { return outline_extrude::RunBenchmarks(argc, argv); }
