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
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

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

// The smallest magnitude that single precision rounds to infinity: the largest float
// plus half a step of its last digit.
constexpr double SinglePrecisionOverflow = 0x1.ffffffp+127;

// Coordinates and heights are stored in single precision: a real that would become
// infinite there is no coordinate ("1e39 read as a coordinate").
const char* ParseCoordinate(const char* begin, const char* end, double& value) {
  double parsed = 0;
  const char* next = ParseReal(begin, end, parsed);
  if (!next || std::fabs(parsed) >= SinglePrecisionOverflow) return nullptr;
  value = parsed;
  return next;
}

// Reads one field and the separator after it; false when no number starts there.
template <typename T>
bool ReadField(Cursor& cursor, T& value) {
  cursor.SkipWhiteSpace();
  const char* next = nullptr;
  if constexpr (std::is_same_v<T, double>) {
    next = ParseCoordinate(cursor.pos, cursor.end, value);
  } else {
    next = ParseInteger(cursor.pos, cursor.end, value);
  }
  if (!next) return false;
  cursor.pos = next;
  cursor.SkipSeparator();
  return true;
}

// Where reading a line stopped: the fields read, and where the next field's text begins.
struct FieldStop {
  int fieldsRead;
  const char* text;
};

// Fills the row's fields in order, stopping at the first missing or malformed one.
FieldStop ReadRowFields(std::string_view line, TableRow& row) {
  Cursor cursor{line.data(), line.data() + line.size()};
  int fieldsRead = 0;
  const auto read = [&](auto& value) { return ReadField(cursor, value) && ++fieldsRead; };
  (void)(read(row.x) && read(row.y) && read(row.z) && read(row.z2) && read(row.group) &&
         read(row.r1) && read(row.g1) && read(row.b1) && read(row.r2) && read(row.g2) &&
         read(row.b2));
  return {fieldsRead, cursor.pos};
}

// An invalid bottom colour whitens both points; an invalid top colour copies the bottom.
void ApplyColourRules(TableRow& row) {
  if (!IsValidColour(row.r1, row.g1, row.b1)) {
    row.r1 = row.g1 = row.b1 = row.r2 = row.g2 = row.b2 = 255;
  } else if (!IsValidColour(row.r2, row.g2, row.b2)) {
    row.r2 = row.r1;
    row.g2 = row.g1;
    row.b2 = row.b1;
  }
}

bool IsOutlineBreak(const TableRow& row) {
  return row.x == MissingValue || row.y == MissingValue || row.z == MissingValue;
}

// Asks the kernel to make the whole pages within [begin, end) present and writable.
template <typename T>
void PopulatePages(T* begin, T* end) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(begin) & ~(page - 1);
  const auto last = reinterpret_cast<std::uintptr_t>(end) & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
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
  std::int32_t AppendRow(const TableRow& row) {
    if (rowCount == rowRoom) Grow();
    if (rowCount == populatedRows) PopulateAhead();
    const vtkIdType bottom = 2 * rowCount++;
    WritePoint(bottom, row.x, row.y, row.z, row.group, row.r1, row.g1, row.b1);
    WritePoint(bottom + 1, row.x, row.y, row.z2, row.group, row.r2, row.g2, row.b2);
    return static_cast<std::int32_t>(bottom);
  }

  // Throws std::bad_alloc when a column did not take its points: the library's arrays
  // may report a failed allocation and go on without it.
  void InstallIn(PrismMesh* mesh) const {
    const vtkIdType pointCount = 2 * rowCount;
    for (vtkDataArray* column : Columns()) column->SetNumberOfTuples(pointCount);
    if (points->GetNumberOfPoints() != pointCount || group->GetNumberOfTuples() != pointCount ||
        rgb->GetNumberOfTuples() != pointCount) {
      throw std::bad_alloc();
    }
    for (vtkDataArray* column : Columns()) column->Squeeze();  // give back the room left
    mesh->GetPointData()->AddArray(group);
    mesh->GetPointData()->AddArray(rgb);
    mesh->GetPointData()->SetActiveScalars("RGB");
    mesh->SetPoints(points);
  }

 private:
  static constexpr vtkIdType FirstPointRoom = 4096;
  static constexpr vtkIdType PopulatedRowStep = 1 << 16;

  std::array<vtkDataArray*, 3> Columns() const { return {positions, group, rgb}; }

  // Doubles the room of every column, so that the room never exceeds twice the rows
  // read (blank or junk lines cost nothing), and the points are then written in place.
  // Throws std::bad_alloc when a column cannot grow.
  void Grow() {
    vtkIdType pointRoom = 0;
    for (vtkDataArray* column : Columns()) {
      const vtkIdType held = column->GetSize() / column->GetNumberOfComponents();
      // The library's Resize(n) makes room for the tuples held plus n, when n is more.
      if (!column->Resize(std::max(held + 1, FirstPointRoom))) throw std::bad_alloc();
      const vtkIdType room = column->GetSize() / column->GetNumberOfComponents();
      pointRoom = pointRoom == 0 ? room : std::min(pointRoom, room);
    }
    rowRoom = pointRoom / 2;
    positionValues = positions->GetPointer(0);
    groupValues = group->GetPointer(0);
    rgbValues = rgb->GetPointer(0);
  }

  // Has the kernel make the pages of the next rows at once: one call for many pages
  // costs far less than a fault on each. Never beyond the room; advice only.
  void PopulateAhead() {
    const vtkIdType end = std::min(rowRoom, rowCount + PopulatedRowStep);
    PopulatePages(positionValues + 6 * rowCount, positionValues + 6 * end);
    PopulatePages(groupValues + 2 * rowCount, groupValues + 2 * end);
    PopulatePages(rgbValues + 6 * rowCount, rgbValues + 6 * end);
    populatedRows = end;
  }

  void WritePoint(vtkIdType id, double x, double y, double z, std::int32_t groupValue,
                  std::int32_t r, std::int32_t g, std::int32_t b) {
    // Positions are kept in the points' single-precision storage.
    float* position = positionValues + 3 * id;
    position[0] = static_cast<float>(x);
    position[1] = static_cast<float>(y);
    position[2] = static_cast<float>(z);
    groupValues[id] = groupValue;
    unsigned char* colour = rgbValues + 3 * id;
    colour[0] = static_cast<unsigned char>(r);
    colour[1] = static_cast<unsigned char>(g);
    colour[2] = static_cast<unsigned char>(b);
  }

  vtkIdType rowCount = 0;
  vtkIdType rowRoom = 0;  // rows the columns have room for
  vtkIdType populatedRows = 0;
  float* positionValues = nullptr;
  int* groupValues = nullptr;
  unsigned char* rgbValues = nullptr;
};

// The outlines under construction. A data row's bottom id is twice its number among
// the data rows, so an outline is a run of consecutive rows: only the number of the
// first row of each run is kept while reading (no vector per outline that grows row by
// row), and each outline is made at its full size at the end.
class OutlineRuns {
 public:
  void AddRow(std::int32_t bottomId, bool opensOutline) {
    if (opensOutline) firstRows_.push_back(bottomId / 2);
    rowCount_ = bottomId / 2 + 1;
  }

  void AppendTo(OutlineList& outlines) const {
    outlines.reserve(outlines.size() + firstRows_.size());
    PopulatePages(outlines.data() + outlines.size(), outlines.data() + outlines.capacity());
    for (std::size_t k = 0; k < firstRows_.size(); ++k) {
      const std::int32_t endRow = k + 1 < firstRows_.size() ? firstRows_[k + 1] : rowCount_;
      Outline& outline = outlines.emplace_back(static_cast<std::size_t>(endRow - firstRows_[k]));
      for (std::int32_t row = firstRows_[k]; row < endRow; ++row) {
        outline[static_cast<std::size_t>(row - firstRows_[k])] = 2 * row;
      }
    }
  }

 private:
  std::vector<std::int32_t> firstRows_;  // one per outline: at most one per data row
  std::int32_t rowCount_ = 0;
};

// The reader's own path: told of nothing, at no cost.
struct NoObserver {
  void OnLine(const TableLine&) {}
};

// Tells the observer of one line; the row's fields as read, before defaults and rules.
template <typename Observer>
void Tell(Observer& observer, std::int64_t number, TableLineKind kind, std::string_view line,
          FieldStop stop, const TableRow* row) {
  if constexpr (!std::is_same_v<Observer, NoObserver>) {
    observer.OnLine({number, kind, stop.fieldsRead,
                     static_cast<std::size_t>(stop.text - line.data()), line, row});
  }
}

template <typename Observer>
bool ReadTable(OutlineList& outlines, PrismMesh* mesh, const std::string& path,
               Observer& observer) {
  const FileHandle file = OpenTable(path);
  if (!file) return false;

  PointColumns columns;
  OutlineRuns runs;
  LineSplitter lines(file.get());
  bool opensOutline = true;  // the next data row starts a new outline
  std::string_view line;
  std::int64_t lineNumber = 1;
  // Line 1 is the header, whatever it holds. The columns grow with the rows actually
  // read, never with an estimate: blank or junk lines cost no memory.
  lines.NextLine(line);
  while (lines.NextLine(line)) {
    ++lineNumber;
    if (line.empty()) {
      Tell(observer, lineNumber, TableLineKind::Empty, line, {0, line.data()}, nullptr);
      opensOutline = true;
      continue;
    }
    TableRow row;
    const FieldStop stop = ReadRowFields(line, row);
    if (IsOutlineBreak(row)) {
      Tell(observer, lineNumber, TableLineKind::Break, line, stop, nullptr);
      opensOutline = true;
      continue;
    }
    Tell(observer, lineNumber, TableLineKind::Row, line, stop, &row);
    if (row.z2 == MissingValue) row.z2 = row.z;
    ApplyColourRules(row);
    const std::int32_t bottomId = columns.AppendRow(row);
    runs.AddRow(bottomId, opensOutline);
    opensOutline = false;
  }
  runs.AppendTo(outlines);
  columns.InstallIn(mesh);
  return true;
}

}  // namespace

bool ReadOutlineTable(OutlineList& outlines, PrismMesh* mesh, const std::string& path) {
  NoObserver nobody;
  return ReadTable(outlines, mesh, path, nobody);
}

bool ReadOutlineTable(OutlineList& outlines, PrismMesh* mesh, const std::string& path,
                      TableLineObserver& observer) {
  return ReadTable(outlines, mesh, path, observer);
}
