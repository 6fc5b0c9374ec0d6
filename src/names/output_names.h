// Output names: what a converted table leaves next to itself, and the name of its
// contact sheet in a folder of the user's. The converter writes the former files; the
// front-end commands look for them. Knows names only: no file is touched and nothing
// here renders.
#pragma once

#include "names/stages.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace outline_extrude {

// The four mesh files in writing order, each with the stage that writes it.
struct MeshFile {
  const char* extension;
  int stage;
};
constexpr MeshFile MeshFiles[] = {
    {".stl", StlStage}, {".ply", PlyStage}, {".vtk", VtkStage}, {".vtp", VtpStage}};

// The turns of the views about each axis; 27 views take every combination.
constexpr int ViewAnglesDegrees[] = {-30, 0, 30};

// Four mesh files and a .jpg and a .png picture for each of the 27 views.
constexpr int OutputFileCount = 4 + 2 * 27;

// True when the argument ends in ".csv" (exactly, lower case): the only table names.
bool HasTableName(const std::string& argument);

// The table's path without its last four characters, followed by "_3D".
std::string BaseName(const std::string& tablePath);

// The suffix of a turn about one axis ('x', 'y' or 'z'): its sign, two digits and the
// axis ("-30x", "+30z"). The zero angle is written "-00".
std::string AxisSuffix(int angleDegrees, char axis);

// The view's name: baseName followed by the x, y and z suffixes ("-30x-00y+30z").
std::string ViewName(const std::string& baseName, int angleXDegrees, int angleYDegrees,
                     int angleZDegrees);

// Every output path of the table, in writing order: the mesh files, then each view's
// .jpg and .png (z turning fastest, then y, then x).
std::vector<std::string> OutputNames(const std::string& tablePath);

// The converter writes each output FOLDER/STEM.EXT through a temporary file
// FOLDER/.STEM.XXXXXX.EXT in the same folder (XXXXXX: six random letters or digits),
// STEM cut so that the file name fits in NAME_MAX bytes, and renames it into place.
constexpr std::size_t TemporaryRandomLength = 6;
constexpr std::size_t FileNameLimit = 255;

// The temporary file name (no folder) of the output file `outputFileName` (no folder)
// with `randomPart`: ".STEM.RANDOM.EXT", EXT being the last four bytes of the name (all
// of a shorter one) and STEM what comes before, cut to fit.
std::string TemporaryFileName(std::string_view outputFileName, std::string_view randomPart);

// Six letters or digits for a temporary name, fresh for every call.
std::string TemporaryRandomPart();

// True when `fileName` (no folder) has that temporary form for the output file
// `outputFileName` (no folder), with TemporaryRandomLength letters or digits.
bool IsTemporaryNameOf(std::string_view fileName, std::string_view outputFileName);

// The table's contact sheet in `folder`: the table's file name without ".csv", followed by
// "_sheet.jpg" ("sheets/site_sheet.jpg" for "maps/site.csv" in "sheets"). Tables of one
// file name in different folders get the same name. `tablePath` has a table name
// (HasTableName).
std::string SheetName(const std::string& folder, const std::string& tablePath);

}  // namespace outline_extrude
