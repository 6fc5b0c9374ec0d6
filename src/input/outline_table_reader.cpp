#include "input/outline_table_reader.h"

#include "input/line_splitter.h"
#include "input/number_syntax.h"

#include <vtkFloatArray.h>
#include <vtkIntArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <type_traits>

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

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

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

// Reads one field and the separator after it; false when no number starts there.
template <typename T>
bool ReadField(Cursor& cursor, T& value) {
  cursor.SkipWhiteSpace();
  const char* next = nullptr;
  if constexpr (std::is_same_v<T, double>) {
    next = ParseReal(cursor.pos, cursor.end, value);
  } else {
    next = ParseInteger(cursor.pos, cursor.end, value);
  }
  if (!next) return false;
  cursor.pos = next;
  cursor.SkipSeparator();
  return true;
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

  // Makes room for two points per row up front, so that the columns do not grow (and
  // get copied) step by step. Only an estimate: they still grow past it.
  void Reserve(std::size_t rowCount) {
    const auto pointCount = static_cast<vtkIdType>(2 * std::min(rowCount, MaxReservedRows));
    if (pointCount == 0) return;
    positions->Allocate(3 * pointCount);
    group->Allocate(pointCount);
    rgb->Allocate(3 * pointCount);
    reserved = true;
  }

  // Appends the row's bottom point, then its top point; returns the bottom id.
  std::int32_t AppendRow(const OutlineRow& row) {
    const auto bottomId = static_cast<std::int32_t>(points->GetNumberOfPoints());
    AppendPoint(row.x, row.y, row.z, row.group, row.r1, row.g1, row.b1);
    AppendPoint(row.x, row.y, row.z2, row.group, row.r2, row.g2, row.b2);
    return bottomId;
  }

  void InstallIn(PrismMesh* mesh) const {
    if (reserved) {  // give back what the estimate left over
      positions->Squeeze();
      group->Squeeze();
      rgb->Squeeze();
    }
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

  // A cap on the up-front room (about 640 MB of address space, not of memory).
  static constexpr std::size_t MaxReservedRows = std::size_t{1} << 24;
  bool reserved = false;
};

}  // namespace

bool ReadOutlineTable(OutlineList& outlines, PrismMesh* mesh, const std::string& path) {
  const FileHandle file = OpenTable(path);
  if (!file) return false;

  PointColumns columns;
  LineSplitter lines(file.get());
  bool opensOutline = true;  // the next data row starts a new outline
  std::string_view line;
  // Line 1 is the header, whatever it holds; the chunk it came in tells what to reserve.
  if (lines.NextLine(line)) columns.Reserve(lines.EstimatedLineCount());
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
