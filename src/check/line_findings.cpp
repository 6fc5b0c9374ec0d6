#include "check/line_findings.h"

#include "names/printable_text.h"

#include "input/table_format.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace outline_extrude::check {

namespace {

// A message quotes at most this many bytes of a line: lines may be megabytes long.
constexpr std::size_t QuotedTextLimit = 24;

// Only white space: a line holds no LF, so this is white space as the format has it.
bool IsBlank(std::string_view text) { return std::all_of(text.begin(), text.end(), IsWhiteSpace); }

// The text in double quotes, cut after QuotedTextLimit bytes and escaped, so that a
// finding stays on one line.
std::string Quoted(std::string_view text) {
  const std::string cut = text.size() > QuotedTextLimit ? "..." : "";
  return "\"" + PrintableText(text.substr(0, QuotedTextLimit), "\"\\") + cut + "\"";
}

// The components of a colour whose first field is `firstField` that the row holds.
int ComponentsRead(int fieldsRead, int firstField) {
  return std::clamp(fieldsRead - firstField, 0, 3);
}

std::string ColourText(std::int32_t r, std::int32_t g, std::int32_t b, int componentsRead) {
  const std::int32_t components[] = {r, g, b};
  std::string text = "(";
  for (int k = 0; k < 3; ++k) {
    if (k > 0) text += ", ";
    text += k < componentsRead ? std::to_string(components[k]) : "missing";
  }
  return text + ")";
}

// Why a colour of `componentsRead` components (1 to 3) is no colour; empty when it is one.
std::string ColourFault(std::int32_t r, std::int32_t g, std::int32_t b, int componentsRead) {
  if (componentsRead < 3) return ColourText(r, g, b, componentsRead) + " lacks a component";
  if (!IsValidColour(r, g, b)) {
    return ColourText(r, g, b, componentsRead) + " has a component outside " +
           std::to_string(MinColourComponent) + ".." + std::to_string(MaxColourComponent);
  }
  return "";
}

// Within the part of a row that was read, the characters that are neither part of a
// number nor white space.
bool IsSeparator(char c) { return !IsNumberCharacter(c) && !IsWhiteSpace(c); }

}  // namespace

void LineFindings::OnLine(const TableLine& line) {
  switch (line.kind) {
    case TableLineKind::Empty: outlineOpen_ = false; break;
    case TableLineKind::Break:
      CheckBreak(line);
      outlineOpen_ = false;
      break;
    case TableLineKind::Row:
      rowLines_.push_back(line.number);
      rowPlans_.push_back({line.fields->x, line.fields->y});
      CheckRow(line);
      outlineOpen_ = true;
      break;
  }
}

// A line of white space is as good as an empty one. A line that ends an outline, or
// whose x could be read (a row with a typo), is a warning; a line between outlines that
// starts with no number (a comment, a second header) only ends what was ended already.
void LineFindings::CheckBreak(const TableLine& line) {
  if (IsBlank(line.text)) return;
  const std::string field = TableFieldNames[static_cast<std::size_t>(line.fieldsRead)];
  const std::string text = Quoted(line.text.substr(line.stopOffset));
  if (outlineOpen_ || line.fieldsRead > 0) {
    findings_.push_back(
        {line.number, Severity::Warning, "unreadable-line",
         "not a row: " + field + " cannot be read from " + text + "; the outline ends here"});
  } else {
    findings_.push_back(
        {line.number, Severity::Note, "unreadable-line",
         "not a row (" + field + " cannot be read from " + text + "); it lies between outlines"});
  }
}

void LineFindings::CheckRow(const TableLine& line) {
  const std::string_view rest = line.text.substr(line.stopOffset);
  if (line.fieldsRead < TableFieldCount && !rest.empty()) {
    const std::string field = TableFieldNames[static_cast<std::size_t>(line.fieldsRead)];
    findings_.push_back({line.number, Severity::Warning, "row-cut-short",
                         "row read up to " + field + ": " + Quoted(rest) + " is not a number; " +
                             field + " and the fields after it keep their defaults"});
  }
  CheckSeparators(line);
  CheckColours(line);
}

// Numbers are made of digits, signs, "." and exponents only, so any other character in
// the part of a row that was read is a separator. Two kinds of them mean the row is
// not read as it was written: most often a decimal comma among ";" separators.
void LineFindings::CheckSeparators(const TableLine& line) {
  const std::string_view read = line.text.substr(0, line.stopOffset);
  const auto first = std::find_if(read.begin(), read.end(), IsSeparator);
  if (first == read.end()) return;
  // Rows of one kind of separator, nearly all of them, end the look here.
  const auto other =
      std::find_if(first, read.end(), [&](char c) { return IsSeparator(c) && c != *first; });
  if (other == read.end()) return;
  std::string separators;
  for (const char c : read) {
    if (IsSeparator(c) && separators.find(c) == std::string::npos) separators += c;
  }
  std::string named;
  for (std::size_t k = 0; k < separators.size(); ++k) {
    named += (k == 0                       ? ""
              : k + 1 == separators.size() ? " and "
                                           : ", ") +
             Quoted(separators.substr(k, 1));
  }
  findings_.push_back({line.number, Severity::Warning, "mixed-separators",
                       "the row mixes the separators " + named +
                           ": a decimal comma? Numbers take \".\" as the decimal point"});
}

// A bottom colour that is given but is no colour whitens both points; then a top colour
// that is given but is no colour copies the bottom one.
void LineFindings::CheckColours(const TableLine& line) {
  const TableRow& row = *line.fields;
  const int bottomRead = ComponentsRead(line.fieldsRead, FirstBottomColourField);
  const int topRead = ComponentsRead(line.fieldsRead, FirstTopColourField);
  const std::string bottomFault =
      bottomRead > 0 ? ColourFault(row.r1, row.g1, row.b1, bottomRead) : "";
  if (!bottomFault.empty()) {
    findings_.push_back(
        {line.number, Severity::Warning, "colour-fallback",
         "bottom colour " + bottomFault + ": both colours of the row become white"});
    return;
  }
  const std::string topFault = topRead > 0 ? ColourFault(row.r2, row.g2, row.b2, topRead) : "";
  if (!topFault.empty()) {
    findings_.push_back({line.number, Severity::Warning, "colour-fallback",
                         "top colour " + topFault + ": the bottom colour is used for it"});
  }
}

}  // namespace outline_extrude::check
