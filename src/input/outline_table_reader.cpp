#include "input/outline_table_reader.h"

#include "input/line_splitter.h"
#include "input/number_syntax.h"
#include "input/point_columns.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace outline_extrude {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A directory opens on Linux but is no table; nor is a device, which a link to /dev/zero
// once made the reader read until memory ran out, nor a named pipe or a socket: a named
// pipe with no writer blocked the reader for ever.
bool IsNoTable(mode_t mode) {
  return S_ISDIR(mode) || S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

// Opens a table for reading. A device is refused before it is opened, since opening one can
// act on it, and what was opened is looked at again; the open does not wait, so that a named
// pipe put in the table's place meanwhile cannot block it.
FileHandle OpenTable(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && IsNoTable(status.st_mode)) return nullptr;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (fstat(fd, &status) != 0 || IsNoTable(status.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return nullptr;
  }
  FileHandle file(fdopen(fd, "r"));
  if (!file) close(fd);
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

}  // namespace outline_extrude
