/*
 * Builds the JSON by joining strings: the two report functions lay out the outer object, and the
 * helpers make the counts, outlines and findings inside it. Paths, codes and messages go through
 * JsonString, while numbers and the fixed names of orientations and caps need no escaping and go
 * in bare. Each object ends with a line feed, so the reports of several tables can follow one
 * another, one to a line.
 */
#include "check/json_report.h"

#include "names/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace outline_extrude::check {

namespace {

std::string CodePointEscape(unsigned char byte) {
  char escape[7];
  std::snprintf(escape, sizeof escape, "\\u%04x", byte);
  return escape;
}

const char* OrientationName(Orientation orientation) {
  switch (orientation) {
    case Orientation::Clockwise: return "clockwise";
    case Orientation::CounterClockwise: return "counter-clockwise";
    case Orientation::Degenerate: break;
  }
  return "degenerate";
}

const char* CapStateName(CapState caps) {
  switch (caps) {
    case CapState::Complete: return "complete";
    case CapState::Incomplete: return "incomplete";
    case CapState::Folded: return "folded";
    case CapState::None: break;
  }
  return "none";
}

std::string OutlineObject(const OutlineCheck& outline) {
  // An outline passed over has no orientation to speak of.
  const char* orientation =
      outline.corners < 3 ? "too-few-corners" : OrientationName(outline.orientation);
  return "{\"first_line\":" + std::to_string(outline.firstLine) +
         ",\"last_line\":" + std::to_string(outline.lastLine) +
         ",\"corners\":" + std::to_string(outline.corners) + ",\"orientation\":\"" + orientation +
         "\",\"caps\":\"" + CapStateName(outline.caps) + "\"}";
}

std::string CountsObject(const TableCheck& check) {
  vtkIdType triangles = 0;
  for (const OutlineCheck& outline : check.outlines) {
    triangles += outline.capTriangles + outline.wallTriangles;
  }
  // A finding is either a warning or a note, so the notes are the rest: 5 findings with 2 warnings
  // leave 3.
  return "{\"rows\":" + std::to_string(check.rows) +
         ",\"outlines\":" + std::to_string(check.outlines.size()) +
         ",\"capped_completely\":" + std::to_string(check.CompletelyCappedCount()) +
         ",\"triangles\":" + std::to_string(triangles) +
         ",\"warnings\":" + std::to_string(check.WarningCount()) +
         ",\"notes\":" + std::to_string(check.findings.size() - check.WarningCount()) + "}";
}

std::string FindingObject(const Finding& finding) {
  // Column 0, for a finding of no one field, is written too, so the key is there in every finding.
  return "{\"line\":" + std::to_string(finding.line) +
         ",\"column\":" + std::to_string(finding.column) + ",\"severity\":\"" +
         (finding.severity == Severity::Warning ? "warning" : "note") +
         "\",\"code\":" + JsonString(finding.code) + ",\"message\":" + JsonString(finding.message) +
         "}";
}

// "[a,b,...]" of the objects `toObject` makes of `items`.
template <typename Items, typename ToObject>
std::string JsonList(const Items& items, ToObject toObject) {
  std::string list = "[";
  for (const auto& item : items) {
    // The opening bracket alone has size 1, so the first item gets no comma; no items give "[]".
    if (list.size() > 1) list += ',';
    list += toObject(item);
  }
  return list + "]";
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (std::size_t k = 0; k < text.size();) {
    // Unsigned, since a plain char may be signed: byte 0xe9 would then be negative and pass for a
    // control character below 0x20.
    const auto byte = static_cast<unsigned char>(text[k]);
    if (byte >= 0x80) {
      const std::size_t length = Utf8SequenceLength(text, k);
      if (length > 0) {
        json.append(text.substr(k, length));
        k += length;
      } else {
        json += CodePointEscape(byte);
        ++k;
      }
      continue;
    }
    if (byte == '"' || byte == '\\') {
      json += '\\';
      json += static_cast<char>(byte);
    } else if (byte < 0x20 || byte == 0x7f) {
      json += CodePointEscape(byte);
    } else {
      json += static_cast<char>(byte);
    }
    ++k;
  }
  return json + "\"";
}

std::string JsonReport(const TableCheck& check) {
  return "{\"schema\":" + std::to_string(JsonSchema) + ",\"table\":" + JsonString(check.table) +
         ",\"counts\":" + CountsObject(check) +
         ",\"outlines\":" + JsonList(check.outlines, OutlineObject) +
         ",\"findings\":" + JsonList(check.findings, FindingObject) + "}\n";
}

std::string JsonErrorReport(const std::string& table, const std::string& what) {
  return "{\"schema\":" + std::to_string(JsonSchema) + ",\"table\":" + JsonString(table) +
         ",\"error\":" + JsonString(what) + "}\n";
}

}  // namespace outline_extrude::check
