#include "names/output_names.h"

#include <algorithm>

namespace {

std::string AxisSuffix(int angleDegrees, char axis) {
  const char* sign = angleDegrees > 0 ? "+" : "-";  // zero reads "-00"
  const int magnitude = angleDegrees < 0 ? -angleDegrees : angleDegrees;
  return sign + std::to_string(magnitude / 10) + std::to_string(magnitude % 10) + axis;
}

constexpr std::size_t ExtensionLength = 4;  // ".stl", ".png", ...

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool HasTableName(const std::string& argument) {
  return argument.size() >= 4 && argument.compare(argument.size() - 4, 4, ".csv") == 0;
}

std::string BaseName(const std::string& tablePath) {
  return tablePath.substr(0, tablePath.size() - 4) + "_3D";
}

std::string ViewName(const std::string& baseName, int angleXDegrees, int angleYDegrees,
                     int angleZDegrees) {
  return baseName + AxisSuffix(angleXDegrees, 'x') + AxisSuffix(angleYDegrees, 'y') +
         AxisSuffix(angleZDegrees, 'z');
}

std::vector<std::string> OutputNames(const std::string& tablePath) {
  const std::string baseName = BaseName(tablePath);
  std::vector<std::string> names;
  names.reserve(OutputFileCount);
  for (const MeshFile& file : MeshFiles) names.push_back(baseName + file.extension);
  for (const int angleX : ViewAnglesDegrees) {
    for (const int angleY : ViewAnglesDegrees) {
      for (const int angleZ : ViewAnglesDegrees) {
        const std::string viewName = ViewName(baseName, angleX, angleY, angleZ);
        names.push_back(viewName + ".jpg");
        names.push_back(viewName + ".png");
      }
    }
  }
  return names;
}

bool IsTemporaryNameOf(std::string_view fileName, std::string_view outputFileName) {
  if (outputFileName.size() <= ExtensionLength) return false;
  const std::string_view extension = outputFileName.substr(outputFileName.size() - ExtensionLength);
  // "." + stem + "." + random part + extension must fit in a file name.
  const std::size_t stemLimit = FileNameLimit - 2 - TemporaryRandomLength - ExtensionLength;
  const std::string_view stem =
      outputFileName.substr(0, outputFileName.size() - ExtensionLength).substr(0, stemLimit);
  if (fileName.size() != 2 + stem.size() + TemporaryRandomLength + ExtensionLength) return false;
  const std::string_view randomPart = fileName.substr(2 + stem.size(), TemporaryRandomLength);
  return fileName[0] == '.' && fileName.substr(1, stem.size()) == stem &&
         fileName[1 + stem.size()] == '.' &&
         std::all_of(randomPart.begin(), randomPart.end(), IsLetterOrDigit) &&
         fileName.substr(fileName.size() - ExtensionLength) == extension;
}
