// Sheet layout: where everything sits on the contact sheet of a table's 27 views. One
// block per turn about x, side by side; in each block a row per turn about y and a
// column per turn about z; each view's suffix under its thumbnail; a header over each
// block and each column, a label left of each row, the title line on top. Positions
// only, in pixels from the sheet's top-left corner, rows counted downwards: nothing here
// draws or reads a picture.
#pragma once

#include "names/output_names.h"
#include "output/snapshot_renderer.h"

#include <iterator>

namespace outline_extrude::sheet {

// A rectangle of the sheet: its top-left pixel and its size.
struct PixelBox {
  int left;
  int top;
  int width;
  int height;
};

constexpr int AngleCount = static_cast<int>(std::size(ViewAnglesDegrees));
constexpr int ViewCount = AngleCount * AngleCount * AngleCount;

// A view shrinks by averaging blocks of 5 x 5 pixels into its 240 x 160 thumbnail.
constexpr int ViewShrinkFactor = 5;
constexpr int ThumbnailWidth = ImageWidth / ViewShrinkFactor;
constexpr int ThumbnailHeight = ImageHeight / ViewShrinkFactor;
static_assert(ThumbnailWidth * ViewShrinkFactor == ImageWidth &&
                  ThumbnailHeight * ViewShrinkFactor == ImageHeight,
              "a view must shrink by a whole factor");

constexpr int Margin = 16;              // around the whole sheet
constexpr int TitleHeight = 28;         // the title line
constexpr int BlockHeaderHeight = 32;   // "-30x" over each block, below the title
constexpr int ColumnHeaderHeight = 20;  // "-30z" over each column of a block
constexpr int RowLabelWidth = 48;       // "-30y" left of each row, once for all blocks
constexpr int ViewLabelHeight = 20;     // the view's suffix under its thumbnail
constexpr int CellGap = 8;              // between two cells of a block, across and down
constexpr int BlockGap = 32;            // between two blocks

constexpr int BlockWidth = AngleCount * ThumbnailWidth + (AngleCount - 1) * CellGap;
constexpr int RowPitch = ThumbnailHeight + ViewLabelHeight + CellGap;
constexpr int BlocksLeft = Margin + RowLabelWidth;
constexpr int ColumnHeadersTop = Margin + TitleHeight + BlockHeaderHeight;
constexpr int GridTop = ColumnHeadersTop + ColumnHeaderHeight;

constexpr int SheetWidth =
    BlocksLeft + AngleCount * BlockWidth + (AngleCount - 1) * BlockGap + Margin;
constexpr int SheetHeight = GridTop + AngleCount * RowPitch - CellGap + Margin;

// The place of a view in the converter's order (OutputNames: z turning fastest, then y,
// then x); each index counts through ViewAnglesDegrees.
constexpr int ViewIndex(int xIndex, int yIndex, int zIndex) {
  return (xIndex * AngleCount + yIndex) * AngleCount + zIndex;
}

constexpr PixelBox TitleBox() { return {Margin, Margin, SheetWidth - 2 * Margin, TitleHeight}; }

constexpr int BlockLeft(int xIndex) { return BlocksLeft + xIndex * (BlockWidth + BlockGap); }

constexpr int ColumnLeft(int xIndex, int zIndex) {
  return BlockLeft(xIndex) + zIndex * (ThumbnailWidth + CellGap);
}

constexpr int RowTop(int yIndex) { return GridTop + yIndex * RowPitch; }

constexpr PixelBox BlockHeaderBox(int xIndex) {
  return {BlockLeft(xIndex), Margin + TitleHeight, BlockWidth, BlockHeaderHeight};
}

constexpr PixelBox ColumnHeaderBox(int xIndex, int zIndex) {
  return {ColumnLeft(xIndex, zIndex), ColumnHeadersTop, ThumbnailWidth, ColumnHeaderHeight};
}

constexpr PixelBox RowLabelBox(int yIndex) {
  return {Margin, RowTop(yIndex), RowLabelWidth, ThumbnailHeight};
}

constexpr PixelBox ThumbnailBox(int xIndex, int yIndex, int zIndex) {
  return {ColumnLeft(xIndex, zIndex), RowTop(yIndex), ThumbnailWidth, ThumbnailHeight};
}

constexpr PixelBox ViewLabelBox(int xIndex, int yIndex, int zIndex) {
  return {ColumnLeft(xIndex, zIndex), RowTop(yIndex) + ThumbnailHeight, ThumbnailWidth,
          ViewLabelHeight};
}

}  // namespace outline_extrude::sheet
