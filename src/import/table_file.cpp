#include "import/table_file.h"

#include "input/number_syntax.h"
#include "input/table_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>

namespace outline_extrude::import {

namespace {

// Buffered writes in blocks of this many bytes.
constexpr std::size_t WriteBufferSize = 1 << 20;

// Appends `value` (a float's value) as SinglePrecisionText does.
void AppendNumber(std::string& text, double value) {
  // Huge numbers in the header line: room for any float in fixed notation, or a double's
  // 17 digits after the 45 zeros of the smallest float.
  char digits[128];
  const auto stored = static_cast<float>(value);
  auto result = std::to_chars(digits, digits + sizeof digits, stored, std::chars_format::fixed);
  // The reader reads a double and stores it as a float: a text close to the middle of
  // two floats could round the other way twice. Then the double's own digits are used.
  double readBack = 0;
  if (ParseReal(digits, result.ptr, readBack) != result.ptr ||
      static_cast<float>(readBack) != stored) {
    result = std::to_chars(digits, digits + sizeof digits, static_cast<double>(stored),
                           std::chars_format::fixed);
  }
  assert(result.ec == std::errc());
  text.append(digits, result.ptr);
}

void AppendInteger(std::string& text, long value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

// FOLDER/NAME.csv -> FOLDER/.NAME.XXXXXX.csv
std::string TemporaryTemplate(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string name = path.substr(nameStart);
  const std::size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  // Table names near NAME_MAX: the stem is shortened so that the hidden name fits too;
  // the six random characters keep it apart from others.
  const std::size_t added = std::strlen("..XXXXXX");
  if (stem.size() + added + extension.size() > NAME_MAX) {
    stem.resize(NAME_MAX - std::min<std::size_t>(NAME_MAX, added + extension.size()));
  }
  return path.substr(0, nameStart) + "." + stem + ".XXXXXX" + extension;
}

// The permissions a new file gets (0666 less the umask), or those of the table replaced.
mode_t TableMode(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return status.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string SinglePrecisionText(double value) {
  std::string text;
  AppendNumber(text, value);
  return text;
}

TableFile::~TableFile() {
  if (file_) std::fclose(file_);
  if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
}

bool TableFile::Open(bool withColours, const std::string& frameText, std::string& error) {
  std::string name = TemporaryTemplate(path_);
  const int suffixLength = static_cast<int>(name.size() - name.rfind('X') - 1);
  const int descriptor = mkostemps(name.data(), suffixLength, O_CLOEXEC);
  if (descriptor < 0) {
    error = std::string("cannot be written: ") + std::strerror(errno);
    return false;
  }
  temporaryPath_ = name;
  fchmod(descriptor, TableMode(path_));
  file_ = fdopen(descriptor, "w");
  if (!file_) {
    close(descriptor);
    error = "cannot be written: out of memory";
    return false;
  }
  std::setvbuf(file_, nullptr, _IOFBF, WriteBufferSize);
  withColours_ = withColours;
  std::string header;
  const int fieldCount = withColours ? TableFieldCount : FieldGroup + 1;
  for (int field = 0; field < fieldCount; ++field) {
    if (field > 0) header += UsualSeparator;
    header += TableFieldNames[static_cast<std::size_t>(field)];
  }
  header += " # " + frameText + "\n";
  std::fputs(header.c_str(), file_);
  return true;
}

void TableFile::WriteOutline(const PlanRing& corners, const RowValues& values) {
  // What follows x and y on every row of the outline: z, z2, group and the colours.
  std::string tail;
  for (const double height : {values.base, values.top}) {
    tail += UsualSeparator;
    AppendNumber(tail, height);
  }
  tail += UsualSeparator;
  AppendInteger(tail, values.group);
  if (withColours_) {
    for (const auto& colour : {values.bottomColour, values.topColour}) {
      for (const int component : colour) {
        tail += UsualSeparator;
        AppendInteger(tail, component);
      }
    }
  }
  tail += '\n';
  row_.clear();
  if (outlineCount_++ > 0) row_ += '\n';  // an empty line ends the outline before
  for (const Plan& corner : corners) {
    AppendNumber(row_, corner.x);
    row_ += UsualSeparator;
    AppendNumber(row_, corner.y);
    row_ += tail;
  }
  std::fwrite(row_.data(), 1, row_.size(), file_);
}

bool TableFile::PutInPlace(std::string& error) {
  const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
  const int writeError = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!written || !closed) {
    error = std::string("cannot be written: ") + std::strerror(written ? errno : writeError);
    return false;
  }
  if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
    error = std::string("cannot be put in place: ") + std::strerror(errno);
    return false;
  }
  temporaryPath_.clear();
  return true;
}

}  // namespace outline_extrude::import
