#include "input/outline_table_reader.h"

#include <vtkFloatArray.h>
#include <vtkIntArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

// One data row as read; every field starts at its default.
struct OutlineRow {
  double x = MissingValue;
  double y = MissingValue;
  double z = MissingValue;
  double z2 = MissingValue;
  std::int32_t group = 0;
  std::int32_t r1 = MissingValue, g1 = MissingValue, b1 = MissingValue;
  std::int32_t r2 = MissingValue, g2 = MissingValue, b2 = MissingValue;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens a table for reading; a directory opens on Linux but is no table.
FileHandle OpenTable(const std::string& path) {
  FileHandle file(std::fopen(path.c_str(), "r"));
  struct stat status {};
  if (file && fstat(fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) {
    file.reset();
  }
  return file;
}

// Splits a file into lines at LF, dropping a CR right before the LF. Reads in chunks, so
// memory follows the longest line, not the file. A read error ends the file.
class LineSplitter {
 public:
  explicit LineSplitter(std::FILE* file) : file_(file), buffer_(ChunkSize) {}

  bool NextLine(std::string_view& line) {
    for (;;) {
      const char* start = buffer_.data() + begin_;
      const auto* newline = static_cast<const char*>(
          std::memchr(buffer_.data() + scanned_, '\n', end_ - scanned_));
      if (newline) {
        std::size_t length = static_cast<std::size_t>(newline - start);
        begin_ += length + 1;
        scanned_ = begin_;
        if (length > 0 && start[length - 1] == '\r') --length;
        line = std::string_view(start, length);
        return true;
      }
      scanned_ = end_;
      if (atEnd_) break;
      Refill();
    }
    if (begin_ == end_) return false;
    line = std::string_view(buffer_.data() + begin_, end_ - begin_);  // last line, no LF
    begin_ = scanned_ = end_;
    return true;
  }

 private:
  static constexpr std::size_t ChunkSize = 1 << 20;

  // Keeps the unfinished line at the front and appends the next chunk behind it.
  void Refill() {
    const std::size_t pending = end_ - begin_;
    std::memmove(buffer_.data(), buffer_.data() + begin_, pending);
    begin_ = 0;
    scanned_ = end_ = pending;
    if (buffer_.size() - end_ < ChunkSize / 2) buffer_.resize(buffer_.size() * 2);
    const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    end_ += got;
    if (got == 0) atEnd_ = true;
  }

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, scanned_ = 0, end_ = 0;
  bool atEnd_ = false;
};

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a decimal digit; above 9 for any other character.
unsigned DigitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

// Reading position within one line.
struct Cursor {
  const char* pos;
  const char* end;

  void SkipWhiteSpace() {
    while (pos < end && IsWhiteSpace(*pos)) ++pos;
  }
  // After every field: white space, then one character of any kind.
  void SkipSeparator() {
    SkipWhiteSpace();
    if (pos < end) ++pos;
  }
};

// from_chars reports overflow and underflow alike; an underflow reads as the nearest
// representable value, an overflow is no number. Rare, so the "C" locale is made here.
bool ReadOutOfRangeReal(const char* begin, const char* end, double& magnitude) {
  const std::string text(begin, end);
  locale_t classic = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  if (!classic) return false;
  const double value = strtod_l(text.c_str(), nullptr, classic);
  freelocale(classic);
  if (std::isinf(value)) return false;
  magnitude = value;
  return true;
}

// The common case, read fast: digits with an optional ".", no exponent, at most 19
// digits worth at most 2^53, and at most 22 of them after the ".". Then the digits and
// the power of ten are exact doubles and their quotient is the correctly rounded value,
// the one from_chars gives. False, reading nothing, for anything else.
bool ParseShortDecimal(const char* p, const char* end, double& magnitude, const char*& next) {
  const char* const start = p;
  std::uint64_t digits = 0;  // wraps harmlessly past 19 digits: refused below
  unsigned digit = 0;
  for (; p < end && (digit = DigitValue(*p)) <= 9; ++p) digits = digits * 10 + digit;
  const char* point = p;
  if (p < end && *p == '.') {
    for (++p; p < end && (digit = DigitValue(*p)) <= 9; ++p) digits = digits * 10 + digit;
  } else {
    point = nullptr;
  }
  const long fractionDigits = point ? p - point - 1 : 0;
  const long digitCount = (p - start) - (point ? 1 : 0);
  constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if ((p < end && (*p == 'e' || *p == 'E')) || digitCount > 19 ||
      digits > (std::uint64_t{1} << 53) || fractionDigits > 22) {
    return false;
  }
  magnitude = static_cast<double>(digits) / PowersOfTen[fractionDigits];
  next = p;
  return true;
}

// A real: optional sign, digits with an optional "." (at least one digit), optional
// exponent with at least one digit. No "inf", "nan" or hexadecimal forms.
bool ParseReal(Cursor& cursor, double& value) {
  const char* p = cursor.pos;
  const bool negative = p < cursor.end && *p == '-';
  if (p < cursor.end && (*p == '+' || *p == '-')) ++p;
  const bool startsNumber =
      p < cursor.end && (IsDigit(*p) || (*p == '.' && p + 1 < cursor.end && IsDigit(p[1])));
  if (!startsNumber) return false;
  double magnitude = 0;
  const char* shortEnd = nullptr;
  if (ParseShortDecimal(p, cursor.end, magnitude, shortEnd)) {
    value = negative ? -magnitude : magnitude;
    cursor.pos = shortEnd;
    return true;
  }
  const auto [next, error] = std::from_chars(p, cursor.end, magnitude, std::chars_format::general);
  if (error == std::errc::invalid_argument) return false;
  if (next < cursor.end && (*next == 'e' || *next == 'E')) return false;  // "1e", "2E+"
  if (error == std::errc::result_out_of_range && !ReadOutOfRangeReal(p, next, magnitude)) {
    return false;
  }
  value = negative ? -magnitude : magnitude;
  cursor.pos = next;
  return true;
}

// An integer: optional sign and decimal digits, within signed 32 bits.
bool ParseInteger(Cursor& cursor, std::int32_t& value) {
  const char* p = cursor.pos;
  const bool plusSign = p < cursor.end && *p == '+';
  if (plusSign) ++p;
  // DoubleSignInIntegerIsMalformed: after a "+" no "-" may follow ("+-7" is no integer).
  const bool negative = !plusSign && p < cursor.end && *p == '-';
  if (negative) ++p;
  if (p >= cursor.end || !IsDigit(*p)) return false;
  // Out of range as soon as the digits so far are: beyond 32 bits is malformed.
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  std::int64_t magnitude = 0;
  for (unsigned digit = 0; p < cursor.end && (digit = DigitValue(*p)) <= 9; ++p) {
    magnitude = magnitude * 10 + digit;
    if (magnitude > limit) return false;
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  cursor.pos = p;
  return true;
}

// The smallest magnitude that single precision rounds to infinity: the largest float
// plus half a step of its last digit.
constexpr double SinglePrecisionOverflow = 0x1.ffffffp+127;

// Coordinates and heights are stored in single precision: a real that would become
// infinite there is no coordinate ("1e39 read as a coordinate").
bool ParseCoordinate(Cursor& cursor, double& value) {
  Cursor probe = cursor;
  double parsed = 0;
  if (!ParseReal(probe, parsed) || std::fabs(parsed) >= SinglePrecisionOverflow) return false;
  value = parsed;
  cursor = probe;
  return true;
}

// Reads one field and the separator after it; false when no number starts there.
template <typename T>
bool ReadField(Cursor& cursor, T& value) {
  cursor.SkipWhiteSpace();
  bool parsed = false;
  if constexpr (std::is_same_v<T, double>) {
    parsed = ParseCoordinate(cursor, value);
  } else {
    parsed = ParseInteger(cursor, value);
  }
  if (parsed) cursor.SkipSeparator();
  return parsed;
}

// Fills the row's fields in order, stopping at the first missing or malformed one.
void ReadRowFields(std::string_view line, OutlineRow& row) {
  Cursor cursor{line.data(), line.data() + line.size()};
  (void)(ReadField(cursor, row.x) && ReadField(cursor, row.y) && ReadField(cursor, row.z) &&
         ReadField(cursor, row.z2) && ReadField(cursor, row.group) &&
         ReadField(cursor, row.r1) && ReadField(cursor, row.g1) && ReadField(cursor, row.b1) &&
         ReadField(cursor, row.r2) && ReadField(cursor, row.g2) && ReadField(cursor, row.b2));
}

bool IsValidColourComponent(std::int32_t value) { return value >= 0 && value <= 255; }

bool IsValidColour(std::int32_t r, std::int32_t g, std::int32_t b) {
  return IsValidColourComponent(r) && IsValidColourComponent(g) && IsValidColourComponent(b);
}

// An invalid bottom colour whitens both points; an invalid top colour copies the bottom.
void ApplyColourRules(OutlineRow& row) {
  if (!IsValidColour(row.r1, row.g1, row.b1)) {
    row.r1 = row.g1 = row.b1 = row.r2 = row.g2 = row.b2 = 255;
  } else if (!IsValidColour(row.r2, row.g2, row.b2)) {
    row.r2 = row.r1;
    row.g2 = row.g1;
    row.b2 = row.b1;
  }
}

bool IsOutlineBreak(const OutlineRow& row) {
  return row.x == MissingValue || row.y == MissingValue || row.z == MissingValue;
}

// The point set and point arrays under construction; handed to the mesh at the end.
struct PointColumns {
  vtkSmartPointer<vtkPoints> points = vtkSmartPointer<vtkPoints>::New();
  vtkSmartPointer<vtkIntArray> group = vtkSmartPointer<vtkIntArray>::New();
  vtkSmartPointer<vtkUnsignedCharArray> rgb = vtkSmartPointer<vtkUnsignedCharArray>::New();

  vtkFloatArray* positions = vtkFloatArray::FastDownCast(points->GetData());

  PointColumns() {
    group->SetName("Group");
    group->SetNumberOfComponents(1);
    rgb->SetName("RGB");
    rgb->SetNumberOfComponents(3);
  }

  // Appends the row's bottom point, then its top point; returns the bottom id.
  std::int32_t AppendRow(const OutlineRow& row) {
    const auto bottomId = static_cast<std::int32_t>(2 * rowCount++);
    AppendPoint(row.x, row.y, row.z, row.group, row.r1, row.g1, row.b1);
    AppendPoint(row.x, row.y, row.z2, row.group, row.r2, row.g2, row.b2);
    return bottomId;
  }

  // Throws std::bad_alloc when a column could not grow: the library's arrays report
  // that and go on without the value.
  void InstallIn(PrismMesh* mesh) const {
    const vtkIdType pointCount = 2 * rowCount;
    if (points->GetNumberOfPoints() != pointCount || group->GetNumberOfTuples() != pointCount ||
        rgb->GetNumberOfTuples() != pointCount) {
      throw std::bad_alloc();
    }
    positions->Squeeze();  // the columns grow by doubling: give back what is left over
    group->Squeeze();
    rgb->Squeeze();
    mesh->GetPointData()->AddArray(group);
    mesh->GetPointData()->AddArray(rgb);
    mesh->GetPointData()->SetActiveScalars("RGB");
    mesh->SetPoints(points);
  }

 private:
  void AppendPoint(double x, double y, double z, std::int32_t groupValue, std::int32_t r,
                   std::int32_t g, std::int32_t b) {
    // Positions are kept in the points' single-precision storage.
    const float position[3] = {static_cast<float>(x), static_cast<float>(y),
                               static_cast<float>(z)};
    positions->InsertNextTypedTuple(position);
    group->InsertNextValue(groupValue);
    const unsigned char colour[3] = {static_cast<unsigned char>(r),
                                     static_cast<unsigned char>(g),
                                     static_cast<unsigned char>(b)};
    rgb->InsertNextTypedTuple(colour);
  }

  vtkIdType rowCount = 0;
};

}  // namespace

bool ReadOutlineTable(OutlineList& outlines, PrismMesh* mesh, const std::string& path) {
  const FileHandle file = OpenTable(path);
  if (!file) return false;

  PointColumns columns;
  LineSplitter lines(file.get());
  bool opensOutline = true;  // the next data row starts a new outline
  std::string_view line;
  // Line 1 is the header, whatever it holds. The columns grow with the rows actually
  // read, never with an estimate: blank or junk lines cost no memory.
  lines.NextLine(line);
  while (lines.NextLine(line)) {
    if (line.empty()) {
      opensOutline = true;
      continue;
    }
    OutlineRow row;
    ReadRowFields(line, row);
    if (IsOutlineBreak(row)) {
      opensOutline = true;
      continue;
    }
    if (row.z2 == MissingValue) row.z2 = row.z;
    ApplyColourRules(row);
    const std::int32_t bottomId = columns.AppendRow(row);
    if (opensOutline) outlines.emplace_back();
    outlines.back().push_back(bottomId);
    opensOutline = false;
  }
  columns.InstallIn(mesh);
  return true;
}
