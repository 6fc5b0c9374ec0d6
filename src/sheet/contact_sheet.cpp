#include "sheet/contact_sheet.h"

#include "output/replacement_file.h"
#include "output/writer_status.h"
#include "sheet/caught_errors.h"

#include <vtkErrorCode.h>
#include <vtkFreeTypeTools.h>
#include <vtkImageData.h>
#include <vtkJPEGWriter.h>
#include <vtkSmartPointer.h>
#include <vtkStdString.h>
#include <vtkTextProperty.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace outline_extrude::sheet {
namespace {

constexpr unsigned char Background[3] = {255, 255, 255};
constexpr double TextColour[3] = {0.1, 0.1, 0.1};
constexpr int DotsPerInch = 72;  // a point of a font size is then one pixel

struct TextStyle {
  int sizePixels;
  bool bold;
};
constexpr TextStyle TitleStyle = {20, true};
constexpr TextStyle BlockHeaderStyle = {20, true};
constexpr TextStyle AxisStyle = {15, false};  // column headers and row labels
constexpr TextStyle ViewLabelStyle = {14, false};

enum class Alignment { Left, Centre };

// `text` with every byte outside printable ASCII written as \xNN: the library's fonts
// hold ASCII only, and its text layout misreads bytes that are no valid UTF-8.
std::string SheetText(std::string_view text) {
  std::string printable;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      printable += c;
      continue;
    }
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
    printable += escape;
  }
  return printable;
}

// The first pixel of the sheet's row that holds row `rowFromBottom` of `box` (counted
// from the box's bottom row), at the box's left edge: the library keeps rows bottom first.
unsigned char* SheetPixel(vtkImageData* sheet, const PixelBox& box, int rowFromBottom) {
  const int row = SheetHeight - box.top - box.height + rowFromBottom;
  return static_cast<unsigned char*>(sheet->GetScalarPointer(box.left, row, 0));
}

void FillBackground(vtkImageData* sheet) {
  auto* pixel = static_cast<unsigned char*>(sheet->GetScalarPointer());
  for (vtkIdType index = 0; index < sheet->GetNumberOfPoints(); ++index, pixel += 3) {
    std::copy(Background, Background + 3, pixel);
  }
}

// Copies the thumbnail into its box, row by row.
void PlaceThumbnail(vtkImageData* thumbnail, const PixelBox& box, vtkImageData* sheet) {
  const int* extent = thumbnail->GetExtent();
  for (int row = 0; row < box.height; ++row) {
    const auto* source =
        static_cast<unsigned char*>(thumbnail->GetScalarPointer(extent[0], extent[2] + row, 0));
    std::memcpy(SheetPixel(sheet, box, row), source, 3 * static_cast<std::size_t>(box.width));
  }
}

// Lays the rendered text over the sheet in `box`: the text's colour, its alpha the
// share of each pixel that the glyphs cover.
void BlendInk(vtkImageData* ink, const PixelBox& box, vtkImageData* sheet) {
  const int* extent = ink->GetExtent();
  for (int row = 0; row < box.height; ++row) {
    const auto* source =
        static_cast<unsigned char*>(ink->GetScalarPointer(extent[0], extent[2] + row, 0));
    unsigned char* target = SheetPixel(sheet, box, row);
    for (int column = 0; column < box.width; ++column, source += 4, target += 3) {
      const int cover = source[3];
      for (int channel = 0; channel < 3; ++channel) {
        const int blended = target[channel] * (255 - cover) + source[channel] * cover;
        target[channel] = static_cast<unsigned char>((blended + 127) / 255);
      }
    }
  }
}

vtkSmartPointer<vtkTextProperty> TextPropertyOf(const TextStyle& style) {
  auto property = vtkSmartPointer<vtkTextProperty>::New();
  property->SetFontFamilyToArial();
  property->SetFontSize(style.sizePixels);
  property->SetBold(style.bold);
  property->SetColor(TextColour[0], TextColour[1], TextColour[2]);
  property->SetJustificationToLeft();
  property->SetVerticalJustificationToBottom();
  return property;
}

// The width in pixels of `text` as DrawText draws it in `style`.
int TextWidth(const std::string& text, const TextStyle& style) {
  int bounds[4] = {0, -1, 0, -1};
  vtkFreeTypeTools::GetInstance()->GetBoundingBox(
      TextPropertyOf(style), vtkStdString(SheetText(text)), DotsPerInch, bounds);
  return bounds[1] - bounds[0] + 1;
}

// "TABLE: COUNTS" keeping `kept` bytes of the table's name, the first half and the last,
// with "..." between them when some are left out.
std::string ElidedTitle(const std::string& table, std::size_t kept, const std::string& counts) {
  const std::string name = kept >= table.size() ? table
                                                : table.substr(0, (kept + 1) / 2) + "..." +
                                                      table.substr(table.size() - kept / 2);
  return name + ": " + counts;
}

// Draws `text` in `box`, centred from top to bottom, and cut to the box.
void DrawText(const std::string& text, const TextStyle& style, Alignment alignment,
              const PixelBox& box, vtkImageData* sheet) {
  const auto property = TextPropertyOf(style);
  auto ink = vtkSmartPointer<vtkImageData>::New();
  int textSize[2] = {0, 0};  // the text's own pixels at the bottom left of the image
  if (!vtkFreeTypeTools::GetInstance()->RenderString(property, vtkStdString(SheetText(text)),
                                                     DotsPerInch, ink, textSize)) {
    return;
  }
  const int width = std::min(textSize[0], box.width);
  const int height = std::min(textSize[1], box.height);
  const int left = alignment == Alignment::Centre ? box.left + (box.width - width) / 2 : box.left;
  BlendInk(ink, {left, box.top + (box.height - height) / 2, width, height}, sheet);
}

// The turn about one axis ("-30x"), for the headers.
std::string TurnLabel(int angleIndex, char axis) {
  return AxisSuffix(ViewAnglesDegrees[angleIndex], axis);
}

}  // namespace

void ComposeContactSheet(const Thumbnails& thumbnails, const std::string& title,
                         vtkImageData* sheet) {
  sheet->SetDimensions(SheetWidth, SheetHeight, 1);
  sheet->AllocateScalars(VTK_UNSIGNED_CHAR, 3);
  FillBackground(sheet);
  DrawText(title, TitleStyle, Alignment::Left, TitleBox(), sheet);
  for (int yIndex = 0; yIndex < AngleCount; ++yIndex) {
    DrawText(TurnLabel(yIndex, 'y'), AxisStyle, Alignment::Left, RowLabelBox(yIndex), sheet);
  }
  for (int xIndex = 0; xIndex < AngleCount; ++xIndex) {
    DrawText(TurnLabel(xIndex, 'x'), BlockHeaderStyle, Alignment::Centre, BlockHeaderBox(xIndex),
             sheet);
    for (int zIndex = 0; zIndex < AngleCount; ++zIndex) {
      DrawText(TurnLabel(zIndex, 'z'), AxisStyle, Alignment::Centre,
               ColumnHeaderBox(xIndex, zIndex), sheet);
      for (int yIndex = 0; yIndex < AngleCount; ++yIndex) {
        const std::string suffix = ViewName("", ViewAnglesDegrees[xIndex],
                                            ViewAnglesDegrees[yIndex], ViewAnglesDegrees[zIndex]);
        PlaceThumbnail(thumbnails[ViewIndex(xIndex, yIndex, zIndex)],
                       ThumbnailBox(xIndex, yIndex, zIndex), sheet);
        DrawText(suffix, ViewLabelStyle, Alignment::Centre, ViewLabelBox(xIndex, yIndex, zIndex),
                 sheet);
      }
    }
  }
}

// A long path cut the title off at the sheet's right edge, the table's file name and
// counts with it: the most of the name that fits is kept, found by halving.
std::string FittedTitle(const std::string& table, const std::string& counts) {
  const int width = TitleBox().width;
  if (TextWidth(table + ": " + counts, TitleStyle) <= width) return table + ": " + counts;
  std::size_t fits = 0;  // the most bytes of the name known to fit
  std::size_t tooMany = table.size();
  while (tooMany - fits > 1) {
    const std::size_t kept = fits + (tooMany - fits) / 2;
    if (TextWidth(ElidedTitle(table, kept, counts), TitleStyle) <= width) {
      fits = kept;
    } else {
      tooMany = kept;
    }
  }
  return ElidedTitle(table, fits, counts);
}

bool WriteContactSheet(vtkImageData* sheet, const std::string& name, std::string& failure) {
  ReplacementFile file(name);
  if (!file.IsUsable()) return false;
  auto writer = vtkSmartPointer<vtkJPEGWriter>::New();
  const CaughtErrors writeErrors(writer);
  writer->SetInputData(sheet);
  writer->SetFileName(file.WritePath().c_str());
  if (!WroteWithoutError(writer.Get())) {
    failure = writer->GetErrorCode() == vtkErrorCode::OutOfDiskSpaceError
                  ? "cannot be written: the disk is full"
                  : "cannot be written";
    return false;
  }
  return file.PutInPlace();
}

}  // namespace outline_extrude::sheet
