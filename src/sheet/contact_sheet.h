// Contact sheet: one picture of a table's 27 views at a glance, laid out as
// sheet_layout.h says: the thumbnails in their cells, each with its view's suffix under
// it, a header over each block and column, a label left of each row and the title line.
// Draws text with the library's own fonts (no display, no system font). Writes the
// picture as a JPEG that takes its name only once complete (replacement_file.h). Reads
// no file: the thumbnails and the title come ready-made.
#pragma once

#include "sheet/view_thumbnails.h"

#include <string>

class vtkImageData;

namespace outline_extrude::sheet {

// Composes the sheet into `sheet` (not null): SheetWidth x SheetHeight, three channels,
// from `thumbnails` (as ReadThumbnails makes them) and `title`. Text is drawn with every
// byte outside printable ASCII, which the fonts lack, written as \xNN.
void ComposeContactSheet(const Thumbnails& thumbnails, const std::string& title,
                         vtkImageData* sheet);

// The title line "TABLE: COUNTS", no wider than the title box: when the whole of it is
// wider, the middle of `table` gives way to "...", so that the start of its path, its
// file name and the counts stay on the sheet.
std::string FittedTitle(const std::string& table, const std::string& counts);

// Writes `sheet` to `name` as a JPEG through a replacement file. True when the complete
// picture took the name. False otherwise, with the earlier file under the name as it was
// and `failure` saying why in a few words, or left empty when the replacement file has
// already said it on standard error (a name held by a directory, a failed rename).
bool WriteContactSheet(vtkImageData* sheet, const std::string& name, std::string& failure);

}  // namespace outline_extrude::sheet
