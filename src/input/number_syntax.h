// Number syntax of the outline table: reads one real or one 32-bit integer at the start
// of a piece of text, in the classic "C" syntax whatever the locale. Knows nothing of
// fields, separators or lines; skips no white space.
#pragma once

#include <cstdint>

namespace outline_extrude {

// A real: optional sign, digits with an optional "." (at least one digit), optional
// exponent with at least one digit. No "inf", "nan" or hexadecimal forms, and nothing
// too large for a double. Returns the position after the number, or nullptr, leaving
// `value` untouched, when no real starts at `begin`.
const char* ParseReal(const char* begin, const char* end, double& value);

// An integer: optional sign and decimal digits, within signed 32 bits. Returns the
// position after it, or nullptr, leaving `value` untouched, when none starts at `begin`.
const char* ParseInteger(const char* begin, const char* end, std::int32_t& value);

}  // namespace outline_extrude
