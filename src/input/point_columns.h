// Point columns: the reader's storage while a table is read. Holds the points and the
// "Group" and "RGB" point arrays of the rows read so far, written in place into room
// that doubles as rows come, and the runs of rows that make the outlines; hands both
// to the mesh and the outline list once the table is read. Knows nothing of the table
// format beyond a row's fields (table_format.h), and reads no file.
#pragma once

#include "input/outline_types.h"
#include "input/table_format.h"

#include <vtkSmartPointer.h>
#include <vtkType.h>

#include <array>
#include <cstdint>
#include <vector>

class vtkDataArray;
class vtkFloatArray;
class vtkIntArray;
class vtkPoints;
class vtkUnsignedCharArray;

namespace outline_extrude {

// The point set and point arrays under construction; handed to the mesh at the end.
class PointColumns {
 public:
  PointColumns();

  // Appends the row's bottom point, then its top point; returns the bottom id. Throws
  // std::bad_alloc when a column cannot grow.
  std::int32_t AppendRow(const TableRow& row) {
    if (rowCount_ == rowRoom_) Grow();
    if (rowCount_ == populatedRows_) PopulateAhead();
    const vtkIdType bottom = 2 * rowCount_++;
    WritePoint(bottom, row.x, row.y, row.z, row.group, row.r1, row.g1, row.b1);
    WritePoint(bottom + 1, row.x, row.y, row.z2, row.group, row.r2, row.g2, row.b2);
    return static_cast<std::int32_t>(bottom);
  }

  // Installs the points and the arrays in `mesh`. Throws std::bad_alloc, with the mesh
  // untouched, when a column did not take its points: the library's arrays may report
  // a failed allocation and go on without it.
  void InstallIn(PrismMesh* mesh) const;

 private:
  std::array<vtkDataArray*, 3> Columns() const;

  // Doubles the room of every column, so that the room never exceeds twice the rows
  // read (blank or junk lines cost nothing), and the points are then written in place.
  // Throws std::bad_alloc when a column cannot grow.
  void Grow();

  // Has the kernel make the pages of the next rows at once: one call for many pages
  // costs far less than a fault on each. Never beyond the room; advice only.
  void PopulateAhead();

  void WritePoint(vtkIdType id, double x, double y, double z, std::int32_t groupValue,
                  std::int32_t r, std::int32_t g, std::int32_t b) {
    // Positions are kept in the points' single-precision storage.
    float* position = positionValues_ + 3 * id;
    position[0] = static_cast<float>(x);
    position[1] = static_cast<float>(y);
    position[2] = static_cast<float>(z);
    groupValues_[id] = groupValue;
    unsigned char* colour = rgbValues_ + 3 * id;
    colour[0] = static_cast<unsigned char>(r);
    colour[1] = static_cast<unsigned char>(g);
    colour[2] = static_cast<unsigned char>(b);
  }

  vtkSmartPointer<vtkPoints> points_;
  vtkSmartPointer<vtkIntArray> group_;
  vtkSmartPointer<vtkUnsignedCharArray> rgb_;
  vtkFloatArray* positions_;  // the points' own storage

  vtkIdType rowCount_ = 0;
  vtkIdType rowRoom_ = 0;  // rows the columns have room for
  vtkIdType populatedRows_ = 0;
  float* positionValues_ = nullptr;
  int* groupValues_ = nullptr;
  unsigned char* rgbValues_ = nullptr;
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

  // Appends one outline per run to `outlines`.
  void AppendTo(OutlineList& outlines) const;

 private:
  std::vector<std::int32_t> firstRows_;  // one per outline: at most one per data row
  std::int32_t rowCount_ = 0;
};

}  // namespace outline_extrude
