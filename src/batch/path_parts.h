// Path parts: a path's folder and file name as the batch's file work needs them, by its
// last slash. Looks at text only: nothing is resolved and no file is touched.
#pragma once

#include <string>

namespace outline_extrude::batch {

// The folder part of a path without its last slash: "." when it has none, "/" for a
// file in the root.
std::string FolderOf(const std::string& path);

// What follows the last slash; the whole path when it has none.
std::string FileNameOf(const std::string& path);

}  // namespace outline_extrude::batch
