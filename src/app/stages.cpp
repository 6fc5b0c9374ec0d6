/*
 * Puts the stages of a conversion into words and recovers the stage from the exit status of a run
 * over one table.
 */
#include "app/stages.h"

namespace {

constexpr int OneTableStatusBase = 256 - 100;  // the low byte of -(stage + 100) is 156 - stage

}  // namespace

const char* StageMeaning(int stage) {
  switch (stage) {
    case NameStage: return "the name does not end in .csv";
    case ReadStage: return "the table cannot be opened";
    case BuildStage: return "no outline could be built";
    case StlStage: return "writing the .stl file failed";
    case PlyStage: return "writing the .ply file failed";
    case VtkStage: return "writing the .vtk file failed";
    case VtpStage: return "writing the .vtp file failed";
    case JpegStage: return "writing a .jpg picture failed";
    case PngStage: return "writing a .png picture failed";
    default: return nullptr;
  }
}

std::optional<int> StageOfOneTableStatus(int status) {
  // Status 153 gives 156 - 153 = 3, while 0 gives 156, beyond the last stage, so a success names
  // no stage.
  const int stage = OneTableStatusBase - status;
  if (stage < FirstStage || stage > LastStage) return std::nullopt;
  return stage;
}
