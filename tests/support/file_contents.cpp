/*
 * Reads and writes whole files in binary mode and builds the text of a coloured circle table for
 * tests to write.
 */
#include "support/file_contents.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace outline_extrude {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string CircleTable(int rows, bool green) {
  std::string table = "x,y,z,z2,group,r1,g1,b1,r2,g2,b2\n";
  char row[96];
  for (int corner = 0; corner < rows; ++corner) {
    // The minus sign makes the corners run clockwise: with 4 rows, corner 1 lies at -90 degrees
    // and is written as 0.000,-1000.000.
    const double angle = -2.0 * M_PI * corner / rows;
    std::snprintf(row, sizeof row, "%.3f,%.3f,0,1,1,255,0,0,0,%s\n", 1000 * std::cos(angle),
                  1000 * std::sin(angle), green ? "255,0" : "0,255");
    table += row;
  }
  return table;
}

}  // namespace outline_extrude
