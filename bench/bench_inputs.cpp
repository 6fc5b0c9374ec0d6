/*
 * Streams generated benchmark tables to disk outline by outline and adds up what each fprintf
 * returns, which gives the byte count without a second look at the file. The path is set only once
 * the stream is open and cleared again when closing fails, so an empty path tells callers and the
 * destructor alike that there is no file.
 */
#include "bench_inputs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <unistd.h>

namespace outline_extrude {

namespace {

constexpr int OutlinesPerGridRow = 1000;
constexpr double GridSpacing = 100;

std::string ScratchPattern() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/outline_bench_XXXXXX.csv";
}

// Writes the rows of outline `index`: a random star (clockwise) moved to its grid cell.
std::uint64_t WriteStarOutline(std::FILE* file, int index, int cornerCount, std::mt19937& random) {
  // Outline 2345 lands in column 345 of row 2, with its cell at (34500, 200).
  const double cellX = (index % OutlinesPerGridRow) * GridSpacing;
  const double cellY = (index / OutlinesPerGridRow) * GridSpacing;
  const double top = 5 + index % 7;
  std::uint64_t written = 0;
  for (const auto& corner : RandomStarPolygon(random, cornerCount)) {
    const int length = std::fprintf(file, "%.3f,%.3f,0,%.1f,%d,200,100,50,250,150,100\n",
                                    cellX + corner[0], cellY + corner[1], top, index % 1000);
    written += static_cast<std::uint64_t>(length);
  }
  return written;
}

}  // namespace

ScratchTable::ScratchTable(int rowCount, int cornersPerOutline) {
  std::string pattern = ScratchPattern();
  // The 4 is the length of ".csv"; mkstemps replaces the six X before it in place, so `pattern`
  // then holds the real name.
  const int descriptor = mkstemps(pattern.data(), 4);
  if (descriptor < 0) return;
  std::FILE* file = fdopen(descriptor, "w");
  if (!file) {
    close(descriptor);
    unlink(pattern.c_str());
    return;
  }
  path_ = pattern;
  // One fixed seed: every run reads the same table.
  std::mt19937 random(20240611);
  byteCount_ = static_cast<std::uint64_t>(std::fprintf(file, "x,y,z,z2,group,r1,g1,b1,r2,g2,b2\n"));
  for (int row = 0, index = 0; row < rowCount; row += cornersPerOutline, ++index) {
    if (index > 0) byteCount_ += static_cast<std::uint64_t>(std::fprintf(file, "\n"));
    // 25 rows at 10 corners give outlines of 10, 10 and 5.
    const int corners = std::min(cornersPerOutline, rowCount - row);
    byteCount_ += WriteStarOutline(file, index, corners, random);
  }
  // Closing flushes the buffered rows, so a full disk may show only here.
  if (std::fclose(file) != 0) {
    unlink(path_.c_str());
    path_.clear();
    byteCount_ = 0;
  }
}

ScratchTable::~ScratchTable() {
  if (!path_.empty()) unlink(path_.c_str());
}

std::vector<std::filesystem::path> RingTables() {
  std::vector<std::filesystem::path> tables;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(OUTLINE_EXTRUDE_RINGS_DIR, error)) {
    if (entry.path().extension() == ".csv") tables.push_back(entry.path());
  }
  // A directory iterator gives its entries in no set order.
  std::sort(tables.begin(), tables.end());
  return tables;
}

}  // namespace outline_extrude
