// Inputs of the benchmarks: generated outline tables (many small clockwise outlines in
// the usual eleven-column format, streamed to a scratch file so that writing one costs
// no memory of its own, and removed with their owner), the generated worst cases of the
// cap triangulation, and the real ring tables of the shared data folder.
#pragma once

#include "support/polygon_shapes.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace outline_extrude {

// A clockwise worst case of the cap triangulation, by name.
struct ShapeGenerator {
  const char* name;
  PlanPolygon (*make)(int cornerCount);
};
inline constexpr ShapeGenerator WorstCaseShapes[] = {
    {"comb", CombPolygon}, {"zigzag", ZigzagPolygon}, {"spiral", SpiralBandPolygon}};

// The ring tables (".csv") of the shared data folder, sorted by name; none when the
// folder is missing, as it may be outside the development machines.
std::vector<std::filesystem::path> RingTables();

// A table of `rowCount` data rows after a header: outlines of `cornersPerOutline`
// corners (the last one may be shorter), each a small clockwise star of its own on a
// grid, separated by empty lines. Written on construction to a fresh file under
// $TMPDIR (or /tmp), removed on destruction.
class ScratchTable {
 public:
  ScratchTable(int rowCount, int cornersPerOutline);
  ~ScratchTable();
  ScratchTable(const ScratchTable&) = delete;
  ScratchTable& operator=(const ScratchTable&) = delete;

  // Empty when the file could not be written.
  const std::string& Path() const { return path_; }
  std::uint64_t ByteCount() const { return byteCount_; }

 private:
  std::string path_;
  std::uint64_t byteCount_ = 0;
};

}  // namespace outline_extrude
