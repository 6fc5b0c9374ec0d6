// The outline-extrude-import command: options, the sources named on the command line,
// the tables they become (one per source layer in the current folder, or one for all
// with -o), the report of each layer on standard output and a one-line message on
// standard error for each source or table that fails. Decides the exit status; a stop
// signal (SIGINT, SIGTERM, SIGHUP) ends the process by that signal between two features,
// the table in progress left unwritten.
#pragma once

#include <cstdio>
#include <string>

namespace outline_extrude::import {

constexpr int ImportClean = 0;   // every table written, no warning
constexpr int ImportWarned = 1;  // a warning: a feature skipped or repaired, ...
constexpr int ImportFailed = 2;  // a source cannot be read, a table cannot be written,
                                 // standard output failed, or a usage error

// Runs the command on `argv` and returns its exit status; reports go to `out`,
// messages to `err`.
int RunOutlineExtrudeImport(int argc, const char* const argv[], std::FILE* out, std::FILE* err);

// The table a layer becomes without -o: the source's file name without its extension,
// then "-" and the layer's name when the source has several layers, then ".csv"; every
// character but a letter, a digit, ".", "_" and "-" becomes "_".
std::string TableNameFor(const std::string& source, const std::string& layer, bool severalLayers);

}  // namespace outline_extrude::import
