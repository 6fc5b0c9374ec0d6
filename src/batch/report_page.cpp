/*
 * Builds two kinds of HTML page as strings: the batch's list of tables and one table's list of
 * pictures. ReportPage walks the entries once, adding an EntryHtml block for each and counting for
 * the filter, then sets the parts between PageStart and the closing tags. Names, notes and
 * messages pass through Shown, while links and image addresses go in as they are, so the caller
 * must hand them over already fit for a quoted attribute, as UrlPath makes them. Nothing is kept
 * between calls.
 */
#include "batch/report_page.h"

#include "names/printable_text.h"

#include <cstdio>

namespace outline_extrude::batch {

namespace {

// Inline, so that the page works from a file and from any server, with no request
// elsewhere. The radio buttons before the list filter it: no script is needed. A table
// out of sight is not laid out until it comes near (content-visibility), so that a page
// of a thousand tables opens as fast as one of a few.
constexpr const char* Style = R"(body{font:15px/1.4 sans-serif;margin:1.5em;color:#222}
h1{font-size:1.4em}.summary{font-size:1.1em}
.tables{list-style:none;padding:0}
.tables>li{border:1px solid #ccc;border-left:6px solid #3a3;margin:0 0 1em;padding:.5em 1em;
content-visibility:auto;contain-intrinsic-size:auto 360px}
.tables>li.warned{border-left-color:#e90}.tables>li.failed{border-left-color:#c22}
.tables>li.waiting{border-left-color:#aaa;color:#777}
h2{font-size:1.05em;margin:.2em 0;overflow-wrap:anywhere}.tables p{margin:.3em 0}
.sheet{width:704px;max-width:100%;height:200px;object-fit:contain;background:#eee}
.warnings{color:#a50;font-family:monospace;overflow-wrap:anywhere}
.files li{display:inline;margin-right:1.5em}.files{padding:0}
.filter label{margin-right:1.5em}
#show-failed:checked~.tables>li:not(.failed),#show-warned:checked~.tables>li:not(.warned){display:none}
)";

std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Text from a table or a program, on the page: control characters as \xNN, then HTML.
std::string Shown(std::string_view text) { return EscapeHtml(PrintableText(text)); }

// `waiting`: the tables not finished, those never started among them.
std::string SummaryText(const ReportSummary& summary, int waiting) {
  // The not-started figure is `waiting`, counted from the entries, and not the tally's notStarted;
  // the time likewise is the summary's and not the tally's.
  const BatchTally& tally = summary.tally;
  std::string text = std::to_string(tally.converted) + " converted (" +
                     std::to_string(tally.withWarnings) + " with warnings), " +
                     std::to_string(tally.failed) + " failed, " + std::to_string(tally.skipped) +
                     " skipped, " + std::to_string(tally.stopped) + " stopped, " +
                     std::to_string(waiting) + " not started";
  text += summary.over ? "; wall time " : "; running, ";
  text += FormatDuration(summary.seconds) + (summary.over ? "" : " so far");
  return text + "; -j " + std::to_string(summary.jobs);
}

std::string EntryClass(const ReportEntry& entry) {
  if (!entry.finished) return "waiting";
  // A failed table with warnings gets both classes, so both filters show it; its edge takes the
  // failed colour because that rule stands later in Style.
  std::string classes = entry.failed ? "failed" : "done";
  if (!entry.warnings.empty()) classes += " warned";
  return classes;
}

std::string FileLinks(const std::vector<LinkedFile>& files) {
  std::string html = "<ul class=\"files\">";
  for (const LinkedFile& file : files) {
    // A negative size marks a file that is not there: it is named without a link. An empty file
    // has size 0 and keeps its link.
    if (file.size < 0) {
      html += "<li>" + Shown(file.label) + " (missing)</li>";
      continue;
    }
    html += "<li><a href=\"" + file.href + "\">" + Shown(file.label) + "</a> " +
            FormatSize(file.size) + "</li>";
  }
  return html + "</ul>\n";
}

std::string SheetHtml(const ReportEntry& entry) {
  if (entry.sheet.empty()) {
    // Without a picture the note tells why, and without a note the entry says nothing of it.
    return entry.sheetNote.empty()
               ? ""
               : "<p class=\"note\">no contact sheet: " + Shown(entry.sheetNote) + "</p>\n";
  }
  const std::string image =
      "<img class=\"sheet\" src=\"" + entry.sheet +
      "\" loading=\"lazy\" width=\"704\" height=\"200\" alt=\"contact sheet of " +
      Shown(entry.table) + "\">";
  if (entry.viewsPage.empty()) return "<p>" + image + "</p>\n";
  return "<p><a href=\"" + entry.viewsPage + "\" title=\"its 54 pictures\">" + image + "</a></p>\n";
}

// Its duration and counts, on one line; nothing when it has neither.
std::string DetailsHtml(const ReportEntry& entry) {
  std::string details;
  if (entry.seconds >= 0) {
    details += "<span class=\"duration\">" + FormatDuration(entry.seconds) + "</span>";
  }
  if (!entry.counts.empty()) {
    // The inner parentheses build a std::string first, since two plain character pointers cannot
    // be added. The separator's bytes are UTF-8, the charset PageStart declares.
    details += (details.empty() ? "" : " \xc2\xb7 ") +
               ("<span class=\"counts\">" + Shown(entry.counts) + "</span>");
  }
  return details.empty() ? "" : "<p>" + details + "</p>\n";
}

std::string EntryHtml(const ReportEntry& entry, bool over) {
  std::string html =
      "<li class=\"" + EntryClass(entry) + "\">\n<h2>" + Shown(entry.table) + "</h2>\n";
  // An unfinished entry ends here, so its other fields need no values. Once the batch is over it
  // has no turn to wait for, hence the other word.
  if (!entry.finished) {
    return html + "<p class=\"status\">" + (over ? "not started" : "waiting") + "</p>\n</li>\n";
  }
  html += "<p class=\"status\">" + Shown(entry.line) + "</p>\n";
  html += DetailsHtml(entry);
  if (!entry.warnings.empty()) {
    html += "<ul class=\"warnings\">";
    for (const std::string& warning : entry.warnings) html += "<li>" + Shown(warning) + "</li>";
    html += "</ul>\n";
  }
  html += SheetHtml(entry);
  if (!entry.meshFiles.empty()) html += FileLinks(entry.meshFiles);
  return html + "</li>\n";
}

// The ids must match the selectors in Style, and the inputs must stand before the list within the
// same parent, since ~ reaches only later siblings. show-all needs no rule: with it chosen,
// nothing is hidden.
std::string FilterHtml(int all, int failed, int warned) {
  return "<input type=\"radio\" name=\"show\" id=\"show-all\" checked><label for=\"show-all\">all "
         "(" +
         std::to_string(all) +
         ")</label>\n<input type=\"radio\" name=\"show\" id=\"show-failed\"><label "
         "for=\"show-failed\">failed (" +
         std::to_string(failed) +
         ")</label>\n<input type=\"radio\" name=\"show\" id=\"show-warned\"><label "
         "for=\"show-warned\">with warnings (" +
         std::to_string(warned) + ")</label>\n";
}

// The title goes in as HTML, so the caller escapes it first; body and html stay open for the
// caller to close.
std::string PageStart(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<meta "
         "name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         // No icon: a server would be asked for /favicon.ico, and log its absence.
         "<link rel=\"icon\" href=\"data:,\">\n<title>" +
         title + "</title>\n<style>" + Style + "</style>\n</head>\n<body>\n";
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // One pass over the input, so the ampersand of a replacement is not escaped again. With both
  // quotes replaced, the result also fits inside an attribute value.
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string UrlPath(std::string_view path) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string url;
  for (const char c : path) {
    // Unsigned, since a byte above 127 could be negative as a char, and the shift below would then
    // index outside Hex.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                       c == '~' || c == '/';
    if (plain) {
      url += c;
    } else {
      url += '%';
      // High half, then low half: a space is 0x20 and becomes %20, a # is 0x23 and becomes %23.
      url += Hex[byte >> 4];
      url += Hex[byte & 15];
    }
  }
  return url;
}

std::string FormatSize(long long bytes) {
  // Units are powers of 1000, not 1024: 1536 reads 1.5 kB.
  if (bytes < 1000) return std::to_string(bytes) + " B";
  char text[32];
  const double value = static_cast<double>(bytes);
  if (bytes < 1000 * 1000) {
    std::snprintf(text, sizeof text, "%.1f kB", value / 1e3);
  } else if (bytes < 1000LL * 1000 * 1000) {
    std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.1f GB", value / 1e9);
  }
  return text;
}

std::string ReportPage(const ReportSummary& summary, const std::vector<ReportEntry>& entries) {
  int waiting = 0;
  int failed = 0;
  int warned = 0;
  std::string list;
  for (const ReportEntry& entry : entries) {
    waiting += entry.finished ? 0 : 1;
    // A table can be in both counts or in neither, so failed and warned need not add up to the
    // whole.
    failed += entry.finished && entry.failed ? 1 : 0;
    warned += entry.warnings.empty() ? 0 : 1;
    list += EntryHtml(entry, summary.over);
  }
  const int all = static_cast<int>(entries.size());
  return PageStart("outline-extrude-batch: " + Counted(all, "table", "tables")) +
         "<h1>outline-extrude-batch: " + Counted(all, "table", "tables") +
         "</h1>\n<p class=\"summary\">" + SummaryText(summary, waiting) +
         "</p>\n<div class=\"filter\">\n" + FilterHtml(all, failed, warned) +
         "<ol class=\"tables\">\n" + list + "</ol>\n</div>\n</body>\n</html>\n";
}

std::string ViewsPage(const std::string& table, const std::string& sheet,
                      const std::vector<LinkedFile>& pictures) {
  // The link back climbs two folders, so the page must be stored two levels below index.html.
  std::string html = PageStart(Shown(table) + ": pictures") + "<h1>" + Shown(table) +
                     "</h1>\n<p><a href=\"../../index.html\">back to the batch</a></p>\n";
  if (!sheet.empty()) {
    html += "<p><img src=\"" + sheet + "\" style=\"max-width:100%\" alt=\"contact sheet of " +
            Shown(table) + "\"></p>\n";
  }
  html += "<table>\n";
  // Two pictures make a row. Comparing k + 1 keeps an empty list from wrapping below zero, as
  // size() - 1 would, and an unpaired last picture gets no row: five give two rows. A missing
  // picture keeps its cell, so the columns stay aligned.
  for (std::size_t k = 0; k + 1 < pictures.size(); k += 2) {
    html += "<tr><td>" + FileLinks({pictures[k]}) + "</td><td>" + FileLinks({pictures[k + 1]}) +
            "</td></tr>\n";
  }
  return html + "</table>\n</body>\n</html>\n";
}

}  // namespace outline_extrude::batch
