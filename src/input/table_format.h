// Table format: the one definition of an outline table's rows, shared by the reader
// that reads them, the checker that explains them and the importer that writes them.
// Fields, their order and defaults, what separates them and the colour range live here;
// the number syntax is number_syntax.h's. Reads and writes nothing itself.
//
// Line 1 is a header and is ignored. Every later line is a data row
//   x, y, z, z2, group, r1, g1, b1, r2, g2, b2
// or an outline break. Each field is followed by one separator character (any
// character but white space); reading a line stops at the first missing or malformed
// field, which keeps its default with all fields after it. x, y and z are required.
#pragma once

#include "input/outline_types.h"

#include <array>
#include <cstdint>

namespace outline_extrude {

// The fields of a row, in the order they are read.
enum TableField : int {
  FieldX,
  FieldY,
  FieldZ,
  FieldZ2,
  FieldGroup,
  FieldR1,
  FieldG1,
  FieldB1,
  FieldR2,
  FieldG2,
  FieldB2,
  TableFieldCount
};

// The name of each field, as the sample tables' headers and the reports call it.
constexpr std::array<const char*, TableFieldCount> TableFieldNames = {
    "x", "y", "z", "z2", "group", "r1", "g1", "b1", "r2", "g2", "b2"};

// The first field of each colour; each colour has three components, red, green, blue.
constexpr int FirstBottomColourField = FieldR1;
constexpr int FirstTopColourField = FieldR2;

// One data row. Every field starts at its default: the coordinates and the colour
// components at MissingValue, the group at 0; a field that is not read keeps it.
struct TableRow {
  double x = MissingValue;
  double y = MissingValue;
  double z = MissingValue;
  double z2 = MissingValue;
  std::int32_t group = 0;
  std::int32_t r1 = MissingValue, g1 = MissingValue, b1 = MissingValue;
  std::int32_t r2 = MissingValue, g2 = MissingValue, b2 = MissingValue;
};

// The separator tables are written with; any character but white space reads as one.
constexpr char UsualSeparator = ',';

// Space, or one of "\t\n\v\f\r" (which follow each other in ASCII): skipped around
// fields, and never a separator.
constexpr bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A character that can be part of a number: a digit, a sign, "." or an exponent mark.
// In the part of a row that was read, every other character but white space is a
// separator.
constexpr bool IsNumberCharacter(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// A colour component is valid from 0 to 255, both included.
constexpr std::int32_t MinColourComponent = 0;
constexpr std::int32_t MaxColourComponent = 255;

constexpr bool IsValidColourComponent(std::int32_t value) {
  return value >= MinColourComponent && value <= MaxColourComponent;
}

constexpr bool IsValidColour(std::int32_t r, std::int32_t g, std::int32_t b) {
  return IsValidColourComponent(r) && IsValidColourComponent(g) && IsValidColourComponent(b);
}

}  // namespace outline_extrude
