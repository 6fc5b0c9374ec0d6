// A stand-in for outline-extrude in the tests of the batch's report page: leaves the 58
// outputs a conversion leaves, without rendering. The 27 JPEG views are synthetic views
// at the converter's size (so that outline-extrude-sheet takes them), the .png pictures
// and the mesh files small placeholders. A table whose first line is "fail" fails at
// stage 4, as a table with no outline does.
#include "names/output_names.h"
#include "support/synthetic_views.h"

#include <fstream>
#include <string>

namespace {

// A valid 1 x 1 PNG picture.
constexpr unsigned char OnePixelPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
    0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9, 0xfe, 0x92,
    0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

constexpr int NoOutlineStatus = 152;  // exit -104: stage 4

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  const std::string table = argv[1];
  std::string firstLine;
  std::getline(std::ifstream(table), firstLine);
  if (firstLine == "fail") return NoOutlineStatus;
  for (const std::string& output : outline_extrude::OutputNames(table)) {
    if (EndsWith(output, ".jpg")) continue;
    std::ofstream file(output, std::ios::binary);
    if (EndsWith(output, ".png")) {
      file.write(reinterpret_cast<const char*>(OnePixelPng), sizeof OnePixelPng);
    } else {
      file << "placeholder mesh\n";
    }
  }
  return outline_extrude::WriteSyntheticViews(table) ? 0 : 1;
}
