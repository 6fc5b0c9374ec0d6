// Report page: the HTML of outline-extrude-batch --report, from what the batch knows of
// each table: a summary, a filter by status that needs no script and no server, and
// per table its line, duration, warnings, contact sheet, mesh files and counts; and a
// page per table linking its 54 pictures. Every name and message is escaped, every
// link is a relative, percent-encoded path. Makes text only: writes and runs nothing.
#pragma once

#include "batch/report_lines.h"

#include <string>
#include <string_view>
#include <vector>

namespace outline_extrude::batch {

// A file the page links to.
struct LinkedFile {
  std::string href;     // relative to the page
  std::string label;    // shown, unescaped
  long long size = -1;  // in bytes; -1: missing
};

// One table as the page shows it.
struct ReportEntry {
  std::string table;  // as the batch names it
  bool finished = false;
  bool failed = false;  // on the failure list
  std::string line;     // its report line once finished
  double seconds = -1;  // the conversion's wall time; -1: none
  std::vector<std::string> warnings;
  std::string sheet;      // href of its contact sheet; empty: none
  std::string sheetNote;  // why a sheet that was due is not there
  std::string viewsPage;  // href of its page of pictures; empty: none
  std::vector<LinkedFile> meshFiles;
  std::string counts;  // what the checker counted; empty: not counted
};

struct ReportSummary {
  BatchTally tally;
  int jobs = 1;
  double seconds = 0;  // wall time so far
  bool over = false;   // the batch has ended
};

// `text` with & < > " ' as character references.
std::string EscapeHtml(std::string_view text);

// A relative file path as a URL path: every byte but letters, digits, "-._~/"
// percent-encoded, so that no name can end the attribute or read as a scheme or query.
std::string UrlPath(std::string_view path);

// "512 B", "12.3 kB", "4.0 MB".
std::string FormatSize(long long bytes);

// The whole index page.
std::string ReportPage(const ReportSummary& summary, const std::vector<ReportEntry>& entries);

// The page of one table's pictures, two folders below the index: its sheet, then a row
// per view with its .jpg and .png (`pictures` in the converter's order, a .jpg then
// its .png).
std::string ViewsPage(const std::string& table, const std::string& sheet,
                      const std::vector<LinkedFile>& pictures);

}  // namespace outline_extrude::batch
