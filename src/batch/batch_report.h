// Batch report: the folder of outline-extrude-batch --report. Keeps DIR/index.html
// (report_page.h) up to date as tables finish, replacing it whole through a temporary
// file, and makes under DIR/tables/N/ (N: the table's place in the batch) the contact
// sheet of each converted or skipped table, by running outline-extrude-sheet, and a page
// linking its 54 pictures; counts each table with the checker's JSON report. Waits for
// those children itself; touches nothing beside the tables and nothing else in DIR.
#pragma once

#include "batch/report_lines.h"
#include "batch/report_page.h"

#include <chrono>
#include <string>
#include <vector>

namespace outline_extrude::batch {

struct ReportSettings {
  std::string folder;      // DIR
  std::string sheetMaker;  // outline-extrude-sheet; empty: no sheets
  std::string checker;     // outline-extrude-check; empty: no counts
  int jobs = 1;
};

class BatchReport {
 public:
  // `tables`: every table of the batch, in its order, the paths that are no table first.
  BatchReport(ReportSettings settings, const std::vector<std::string>& tables);

  // Makes the folder and writes the first page; false with the reason in `error`.
  bool Begin(std::string& error);

  // A table finished (or was skipped, refused or found to be no table) with report line
  // `line`: its files are looked at, its sheet made, and the page rewritten when at
  // least a second has passed since the last time. False, with the reason in `error`,
  // when a file of the report could not be written.
  bool TableFinished(const TableOutcome& outcome, const std::string& line, const BatchTally& tally,
                     std::string& error);

  // The batch is over: the final page. False with the reason in `error`.
  bool End(const BatchTally& tally, std::string& error);

 private:
  // The first unfinished entry of `table`; null when there is none.
  ReportEntry* EntryOf(const std::string& table);
  // Makes the table's sheet and picture page in its folder under DIR.
  bool AddPictures(ReportEntry& entry, std::size_t place, std::string& error);
  bool WritePage(const BatchTally& tally, bool over, std::string& error);

  ReportSettings settings_;
  std::vector<ReportEntry> entries_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastWrite_;
};

// Replaces `path` with `text` through a temporary file in its folder, readable by all
// (for a web server); false with the reason in `error`, the old file left as it was.
bool ReplaceFileWithText(const std::string& path, const std::string& text, std::string& error);

}  // namespace outline_extrude::batch
