/*
 * Formats one layer's findings and its closing summary. Warn and Note both go through Print, which
 * writes a finding at once and limits the lines per code, while Summary builds its text from the
 * counters that the importer raises through Counts(). The two are independent: Print changes none
 * of those counters, so a caller must count and report separately.
 */
#include "import/import_report.h"

namespace outline_extrude::import {

namespace {

std::string Counted(std::int64_t count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// "2 point, 1 line" style list of the non-zero entries, or empty.
template <typename Counts, typename Names>
std::string Breakdown(const Counts& counts, const Names& names) {
  // Each entry puts the name before its number: counts {0, 2, 1} give names[1] with 2, then
  // names[2] with 1. `names` must have at least as many entries as `counts`.
  std::string text;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    if (counts[k] == 0) continue;
    text += (text.empty() ? "" : ", ") + std::string(names[k]) + " " + std::to_string(counts[k]);
  }
  return text;
}

template <typename Counts>
std::int64_t Sum(const Counts& counts) {
  std::int64_t sum = 0;
  for (const std::int64_t count : counts) sum += count;
  return sum;
}

}  // namespace

void LayerReport::Warn(std::int64_t feature, const char* code, const std::string& message) {
  // Counted before Print applies its limit, so warnings that are not printed still show in
  // WarningCount.
  ++warnings_;
  Print(feature, "warning", code, message);
}

void LayerReport::Note(std::int64_t feature, const char* code, const std::string& message) {
  // Leaves WarningCount alone, but uses up the same per-code allowance as Warn.
  Print(feature, "note", code, message);
}

void LayerReport::Print(std::int64_t feature, const char* severity, const char* code,
                        const std::string& message) {
  // `printed` is the number of earlier findings with this code. With a limit of 10, findings 1 to
  // 10 are printed, the 11th is replaced by the closing note and later ones print nothing.
  const int printed = printed_[code]++;
  if (printed > FindingLimit) return;
  std::string line = subject_ + (feature > 0 ? ":" + std::to_string(feature) : "") + ": ";
  if (printed == FindingLimit) {
    line += std::string("note: more ") + code + " findings in this layer are counted only";
  } else {
    line += std::string(severity) + ": " + message;
  }
  line += std::string(" [") + code + "]\n";
  std::fputs(line.c_str(), out_);
}

std::string LayerReport::Summary(const std::string& table) const {
  const LayerCounts& c = counts_;
  std::string line =
      subject_ + ": " + Counted(c.featuresRead, "feature", "features") + " read, " +
      Counted(c.outlinesWritten, "outline", "outlines") + " written" +
      (table.empty() ? "" : " to " + table) + ", " + Counted(c.ringsReversed, "ring", "rings") +
      " reversed, " + Counted(c.holesBridged, "hole", "holes") + " bridged, " +
      std::to_string(c.repaired) + " repaired, " + std::to_string(Sum(c.skipped)) + " skipped";
  const std::string skipped = Breakdown(c.skipped, SkipReasonNames);
  if (!skipped.empty()) line += " (" + skipped + ")";
  line += ", " + Counted(Sum(c.defaulted), "attribute", "attributes") + " defaulted";
  const std::string defaulted = Breakdown(c.defaulted, AttributeNames);
  if (!defaulted.empty()) line += " (" + defaulted + ")";
  if (c.incompleteCaps > 0)
    line += ", " + std::to_string(c.incompleteCaps) + " with incomplete caps";
  return line + "\n";
}

}  // namespace outline_extrude::import
