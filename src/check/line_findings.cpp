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

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The field that stopped reading and where it begins. A letter glued to a number
// ("12,1O,0") reads as the separator after it, and the field after fails: the field
// with the letter is named then, from where it begins, unless the letter is the
// line's own separator.
struct FailedField {
  int field;
  std::size_t offset;
};
FailedField FieldThatFailed(const TableLine& line) {
  const std::string_view text = line.text;
  std::size_t end = line.stopOffset;
  while (end > 0 && IsWhiteSpace(text[end - 1])) --end;
  if (line.fieldsRead == 0 || end == 0 || !IsLetter(text[end - 1])) {
    return {line.fieldsRead, line.stopOffset};
  }
  const char letter = text[end - 1];
  if (*std::find_if(text.begin(), text.end(), IsSeparator) == letter) {
    return {line.fieldsRead, line.stopOffset};
  }
  std::size_t begin = end - 1;
  while (begin > 0 && IsNumberCharacter(text[begin - 1])) --begin;
  return {line.fieldsRead - 1, begin};
}

// Numbers and white space only, with white space between two numbers: a row of an
// export that separates its fields by spaces or tabs.
bool IsWhiteSpaceSeparated(std::string_view text) {
  if (std::find_if(text.begin(), text.end(), IsSeparator) != text.end()) return false;
  const auto first = std::find_if(text.begin(), text.end(), IsNumberCharacter);
  const auto gap = std::find_if(first, text.end(), IsWhiteSpace);
  return std::find_if(gap, text.end(), IsNumberCharacter) != text.end();
}

// Holds a WKT polygon or a GeoJSON geometry.
bool HoldsGeometry(std::string_view text) {
  std::string upper(text.substr(0, std::min(text.size(), std::size_t{4096})));
  for (char& c : upper) c = IsLetter(c) ? static_cast<char>(c & ~0x20) : c;
  return upper.find("POLYGON") != std::string::npos ||
         upper.find("\"COORDINATES\"") != std::string::npos;
}

}  // namespace

std::vector<Finding> LineFindings::TakeFindings() {
  if (whiteSpaceLine_ > 0) {
    findings_.push_back({whiteSpaceLine_, Severity::Warning, "white-space-separated",
                         "the fields of this line and perhaps others are separated by white "
                         "space, which never separates fields: put a separator such as \"" +
                             std::string(1, UsualSeparator) + "\" after each field"});
  }
  if (geometryLine_ > 0) {
    findings_.push_back({geometryLine_, Severity::Warning, "geometry-column",
                         "the table holds geometries (WKT or GeoJSON), first at this line, "
                         "which are no outline rows: make an outline table of it with "
                         "outline-extrude-import"});
  } else if (quotedLine_ > 0) {
    findings_.push_back({quotedLine_, Severity::Warning, "quoted-fields",
                         "fields in double quotes, first at this line, are not read: a row "
                         "takes bare numbers"});
  }
  return std::move(findings_);
}

void LineFindings::OnLine(const TableLine& line) {
  NoteExportForm(line);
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
  // A line of white-space-separated numbers is told once, for the table.
  if (IsBlank(line.text) || IsWhiteSpaceSeparated(line.text)) return;
  const FailedField failed = FieldThatFailed(line);
  const std::string field = TableFieldNames[static_cast<std::size_t>(failed.field)];
  const std::string text = Quoted(line.text.substr(failed.offset));
  if (outlineOpen_ || line.fieldsRead > 0) {
    findings_.push_back(
        {line.number, Severity::Warning, "unreadable-line",
         "not a row: " + field + " cannot be read from " + text + "; the outline ends here",
         failed.offset + 1});
  } else {
    findings_.push_back(
        {line.number, Severity::Note, "unreadable-line",
         "not a row (" + field + " cannot be read from " + text + "); it lies between outlines",
         failed.offset + 1});
  }
}

// A line of a form that other exports write is noted once for the table.
void LineFindings::NoteExportForm(const TableLine& line) {
  if (whiteSpaceLine_ == 0 && IsWhiteSpaceSeparated(line.text)) whiteSpaceLine_ = line.number;
  if (quotedLine_ == 0 && line.text.find('"') != std::string_view::npos) {
    quotedLine_ = line.number;
  }
  if (geometryLine_ == 0 && HoldsGeometry(line.text)) geometryLine_ = line.number;
}

void LineFindings::CheckRow(const TableLine& line) {
  const std::string_view rest = line.text.substr(line.stopOffset);
  if (line.fieldsRead < TableFieldCount && !rest.empty()) {
    const std::string field = TableFieldNames[static_cast<std::size_t>(line.fieldsRead)];
    findings_.push_back({line.number, Severity::Warning, "row-cut-short",
                         "row read up to " + field + ": " + Quoted(rest) + " is not a number; " +
                             field + " and the fields after it keep their defaults",
                         line.stopOffset + 1});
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
