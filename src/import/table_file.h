// Table file: one outline table as the importer writes it (table_format.h): the header
// line with the frame's words after the field names, then one row per corner and an
// empty line between outlines, every number one that the reader reads back to the same
// single-precision value. Written under a hidden temporary name in the table's own
// folder (".NAME.XXXXXX.csv") and renamed onto the name only once complete, so that a
// failed or stopped import leaves the earlier table as it was.
#pragma once

#include "import/cap_coverage.h"
#include "import/feature_values.h"

#include <cstdio>
#include <string>

namespace outline_extrude::import {

class TableFile {
 public:
  // Prepares to write the table `path`; creates nothing yet.
  explicit TableFile(std::string path) : path_(std::move(path)) {}
  // Removes the temporary file unless it was put in place.
  ~TableFile();
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  const std::string& Path() const { return path_; }

  // Creates the temporary file and writes the header: the field names (the colours
  // only `withColours`), then " # " and `frameText`. False, with the reason, when the
  // file cannot be made.
  bool Open(bool withColours, const std::string& frameText, std::string& error);

  // Appends one outline: a row per corner, an empty line before it unless it is the
  // first. The colours are written when the header named them.
  void WriteOutline(const PlanRing& corners, const RowValues& values);

  long OutlineCount() const { return outlineCount_; }

  // Completes the file and renames it onto the table. False, with the reason and the
  // temporary file removed, when a write failed or the rename did.
  bool PutInPlace(std::string& error);

 private:
  std::string path_;
  std::string temporaryPath_;
  std::FILE* file_ = nullptr;
  bool withColours_ = false;
  long outlineCount_ = 0;
  std::string row_;  // scratch
};

// `value` (a float's value) as the shortest text that the table reader reads back to
// it exactly, without an exponent.
std::string SinglePrecisionText(double value);

}  // namespace outline_extrude::import
