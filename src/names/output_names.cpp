/*
 * Derives names from strings alone, apart from the system's random bytes for temporary ones. Final
 * names grow from one base, the table path with its ending cut off, to which extensions and view
 * suffixes are added. Making and recognising a temporary name share one stem cut, so the
 * recogniser can rebuild the name and compare. The functions that cut a table path expect one that
 * HasTableName accepts.
 */
#include "names/output_names.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>

namespace outline_extrude {

std::string AxisSuffix(int angleDegrees, char axis) {
  const char* sign = angleDegrees > 0 ? "+" : "-";  // zero reads "-00"
  const int magnitude = angleDegrees < 0 ? -angleDegrees : angleDegrees;
  // Tens and units are written apart so that 5 gives "+05"; from 100 up there are three digits.
  return sign + std::to_string(magnitude / 10) + std::to_string(magnitude % 10) + axis;
}

namespace {

// Of 255 bytes, two dots, six random characters and these four leave 243 for the stem.
constexpr std::size_t ExtensionLength = 4;  // ".stl", ".png", ...
// "." + stem + "." + random part + extension must fit in a file name.
constexpr std::size_t StemLimit = FileNameLimit - 2 - TemporaryRandomLength - ExtensionLength;

// Where an output file name's extension begins: its last four bytes, or all of a
// shorter name.
std::size_t ExtensionStart(std::string_view outputFileName) {
  // The min keeps the unsigned subtraction from wrapping on names under four bytes.
  return outputFileName.size() - std::min(outputFileName.size(), ExtensionLength);
}

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool HasTableName(const std::string& argument) {
  // The length test comes first because size() - 4 would wrap on a shorter argument.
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

std::string TemporaryFileName(std::string_view outputFileName, std::string_view randomPart) {
  const std::size_t extensionStart = ExtensionStart(outputFileName);
  const std::string_view stem = outputFileName.substr(0, extensionStart).substr(0, StemLimit);
  std::string name = ".";
  // The extension brings its own dot: "site_3D.stl" with "abc123" becomes ".site_3D.abc123.stl".
  name.append(stem).append(".").append(randomPart).append(outputFileName.substr(extensionStart));
  return name;
}

std::string TemporaryRandomPart() {
  static constexpr char Alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[TemporaryRandomLength] = {};
  // An error and a short read both take the fallback.
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Never seen on Linux; the pid still makes clashes rare, and the O_EXCL of whoever
    // creates the file makes them harmless.
    const auto seed = static_cast<unsigned>(getpid()) * 2654435761u;
    for (std::size_t i = 0; i < TemporaryRandomLength; ++i) {
      bytes[i] = static_cast<unsigned char>(seed >> (4 * i));
    }
  }
  std::string part;
  // The - 1 leaves out the terminating NUL, so the index stays within 62 characters; as 256 is 4 *
  // 62 + 8, the first eight come up slightly more often.
  for (const unsigned char byte : bytes) part += Alphabet[byte % (sizeof Alphabet - 1)];
  return part;
}

bool IsTemporaryNameOf(std::string_view fileName, std::string_view outputFileName) {
  if (outputFileName.size() <= ExtensionLength) return false;
  // The 2 counts the leading dot and the one after the stem: for "site_3D.stl" the random part
  // starts at 9.
  const std::size_t randomStart = 2 + std::min(ExtensionStart(outputFileName), StemLimit);
  if (fileName.size() < randomStart + TemporaryRandomLength) return false;
  const std::string_view randomPart = fileName.substr(randomStart, TemporaryRandomLength);
  // Only the random part is tested by character; rebuilding the name checks the dots, stem,
  // extension and total length at once.
  return std::all_of(randomPart.begin(), randomPart.end(), IsLetterOrDigit) &&
         fileName == TemporaryFileName(outputFileName, randomPart);
}

std::string SheetName(const std::string& folder, const std::string& tablePath) {
  const std::size_t slash = tablePath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // For "maps/site.csv" the name starts at 5 and 13 - 4 - 5 leaves the four characters of "site".
  const std::string stem = tablePath.substr(nameStart, tablePath.size() - 4 - nameStart);
  // An empty folder gets no slash, which would otherwise point the name at the root directory.
  const char* separator = folder.empty() || folder.back() == '/' ? "" : "/";
  return folder + separator + stem + "_sheet.jpg";
}

}  // namespace outline_extrude
