// Synthetic views: a table's 27 JPEG views made without rendering, at the converter's
// size and with the library's JPEG writer as the converter uses it. Each view is flat in
// a colour of its own, with a black square at its top left, so that where a view lands,
// and which way up, shows in its pixels.
#pragma once

#include <array>
#include <string>

namespace outline_extrude {

using RgbColour = std::array<unsigned char, 3>;

// The colour of the view at `viewIndex` (the converter's order, z turning fastest): each
// component 40, 130 or 220 after the view's turn about x, y and z.
RgbColour SyntheticViewColour(int viewIndex);

// The black square at each view's top left, in view pixels.
constexpr int SyntheticMarkerSize = 200;
constexpr RgbColour SyntheticMarkerColour = {0, 0, 0};

// Writes one view of `width` x `height` pixels to `path`; false when it cannot.
bool WriteSyntheticView(const std::string& path, const RgbColour& colour, int width, int height);

// Writes the 27 views of the table at `tablePath` next to it, as converting it would name
// them; false when one cannot be written.
bool WriteSyntheticViews(const std::string& tablePath);

// Copies the table at `fromTable` and its 27 views to `toTable` and the views that name
// gives, replacing what is there, and sets the table 10 s older than the views.
void CopyConvertedTable(const std::string& fromTable, const std::string& toTable);

}  // namespace outline_extrude
