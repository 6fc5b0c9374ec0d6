// Stages of one table's conversion and how the exit code names them. The one table of
// stage numbers: the driver and the view sweep report them, the front-end commands
// decode them. A failure of the table at argument position i at stage s is the exit
// code -(s + 100 * i).
#pragma once

#include <optional>

namespace outline_extrude {

constexpr int NoFailure = 0;   // every stage went through
constexpr int NameStage = 2;   // the argument does not end in ".csv"
constexpr int ReadStage = 3;   // the table cannot be opened
constexpr int BuildStage = 4;  // no outline at all, or an outline cannot be built
constexpr int StlStage = 5;
constexpr int PlyStage = 6;
constexpr int VtkStage = 7;
constexpr int VtpStage = 8;
constexpr int JpegStage = 9;
constexpr int PngStage = 10;

constexpr int FirstStage = NameStage;
constexpr int LastStage = PngStage;

// -(stage + 100 * argumentPosition).
constexpr int ExitCodeFor(int stage, int argumentPosition) {
  return -(stage + 100 * argumentPosition);
}

// What failed at `stage`, in a few words ("no outline could be built"); null for a
// number that is no stage.
const char* StageMeaning(int stage);

// The stage of a one-table run from its 8-bit process status (the low byte of
// -(stage + 100): 156 - stage); none for 0 and for statuses no stage gives.
std::optional<int> StageOfOneTableStatus(int status);

}  // namespace outline_extrude
