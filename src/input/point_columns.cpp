/*
 * Grows three parallel arrays for points, groups and colours, then hands them to a mesh, and turns
 * recorded first rows into outlines. Rows are written through raw pointers, so Grow must run
 * before the first write and refresh those pointers each time. The arrays' own tuple counts lag
 * behind until InstallIn sets them.
 */
#include "input/point_columns.h"

#include <vtkFloatArray.h>
#include <vtkIntArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkUnsignedCharArray.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace outline_extrude {

namespace {

constexpr vtkIdType FirstPointRoom = 4096;
constexpr vtkIdType PopulatedRowStep = 1 << 16;

// Asks the kernel to make the whole pages within [begin, end) present and writable.
template <typename T>
void PopulatePages(T* begin, T* end) {
  // The mask needs a power-of-two page size. Both ends round down: with 4096-byte pages, 5000 to
  // 13000 becomes 4096 to 12288, two pages. The result is ignored, since a page not populated here
  // is still faulted in when written.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(begin) & ~(page - 1);
  const auto last = reinterpret_cast<std::uintptr_t>(end) & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

}  // namespace

PointColumns::PointColumns()
    : points_(vtkSmartPointer<vtkPoints>::New()),
      group_(vtkSmartPointer<vtkIntArray>::New()),
      rgb_(vtkSmartPointer<vtkUnsignedCharArray>::New()),
      positions_(vtkFloatArray::FastDownCast(points_->GetData())) {
  group_->SetName("Group");
  group_->SetNumberOfComponents(1);
  rgb_->SetName("RGB");
  rgb_->SetNumberOfComponents(3);
}

void PointColumns::InstallIn(PrismMesh* mesh) const {
  const vtkIdType pointCount = 2 * rowCount_;
  // Must come before Squeeze, which trims to the tuple count and would otherwise drop the rows
  // written in place.
  for (vtkDataArray* column : Columns()) column->SetNumberOfTuples(pointCount);
  if (points_->GetNumberOfPoints() != pointCount || group_->GetNumberOfTuples() != pointCount ||
      rgb_->GetNumberOfTuples() != pointCount) {
    throw std::bad_alloc();
  }
  for (vtkDataArray* column : Columns()) column->Squeeze();  // give back the room left
  mesh->GetPointData()->AddArray(group_);
  mesh->GetPointData()->AddArray(rgb_);
  mesh->GetPointData()->SetActiveScalars("RGB");
  mesh->SetPoints(points_);
}

std::array<vtkDataArray*, 3> PointColumns::Columns() const { return {positions_, group_, rgb_}; }

void PointColumns::Grow() {
  vtkIdType pointRoom = 0;
  for (vtkDataArray* column : Columns()) {
    const vtkIdType held = column->GetSize() / column->GetNumberOfComponents();
    // The library's Resize(n) makes room for the tuples held plus n, when n is more.
    if (!column->Resize(std::max(held + 1, FirstPointRoom))) throw std::bad_alloc();
    const vtkIdType room = column->GetSize() / column->GetNumberOfComponents();
    // The smallest column sets the limit, so no write overruns any of them. A room of 4096 points
    // gives 2048 rows.
    pointRoom = pointRoom == 0 ? room : std::min(pointRoom, room);
  }
  rowRoom_ = pointRoom / 2;
  // Resizing may move the storage, so the old pointers are no longer valid.
  positionValues_ = positions_->GetPointer(0);
  groupValues_ = group_->GetPointer(0);
  rgbValues_ = rgb_->GetPointer(0);
}

void PointColumns::PopulateAhead() {
  const vtkIdType end = std::min(rowRoom_, rowCount_ + PopulatedRowStep);
  PopulatePages(positionValues_ + 6 * rowCount_, positionValues_ + 6 * end);
  PopulatePages(groupValues_ + 2 * rowCount_, groupValues_ + 2 * end);
  PopulatePages(rgbValues_ + 6 * rowCount_, rgbValues_ + 6 * end);
  populatedRows_ = end;
}

void OutlineRuns::AppendTo(OutlineList& outlines) const {
  outlines.reserve(outlines.size() + firstRows_.size());
  // Reserving first keeps the list from moving while outlines are added.
  PopulatePages(outlines.data() + outlines.size(), outlines.data() + outlines.capacity());
  for (std::size_t k = 0; k < firstRows_.size(); ++k) {
    // A run ends where the next begins, the last at the row count: first rows 0 and 3 of 5 give
    // ids 0, 2, 4 and 6, 8.
    const std::int32_t endRow = k + 1 < firstRows_.size() ? firstRows_[k + 1] : rowCount_;
    Outline& outline = outlines.emplace_back(static_cast<std::size_t>(endRow - firstRows_[k]));
    for (std::int32_t row = firstRows_[k]; row < endRow; ++row) {
      outline[static_cast<std::size_t>(row - firstRows_[k])] = 2 * row;
    }
  }
}

}  // namespace outline_extrude
