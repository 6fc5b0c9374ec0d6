/*
 * Puts stage numbers into words and recovers a stage from a one-table process status, so that a
 * caller can chain the two to explain a failed run.
 */
#include "names/stages.h"

namespace outline_extrude {

namespace {

constexpr int OneTableStatusBase = 256 - 100;  // the low byte of -(stage + 100) is 156 - stage

}  // namespace

const char* StageMeaning(int stage) {
  switch (stage) {
    case NameStage: return "the name does not end in .csv";
    case ReadStage: return "the table cannot be opened";
    case BuildStage: return "no outline could be built";
    case StlStage: return "the .stl file could not be written";
    case PlyStage: return "the .ply file could not be written";
    case VtkStage: return "the .vtk file could not be written";
    case VtpStage: return "the .vtp file could not be written";
    case JpegStage: return "a .jpg picture could not be written";
    case PngStage: return "a .png picture could not be written";
    default: return nullptr;
  }
}

std::optional<int> StageOfOneTableStatus(int status) {
  const int stage = OneTableStatusBase - status;
  // Statuses 146 to 154 pass: 153 gives stage 3, while 0 gives 156 and is refused.
  if (stage < FirstStage || stage > LastStage) return std::nullopt;
  return stage;
}

}  // namespace outline_extrude
