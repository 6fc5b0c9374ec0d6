// Printable text: bytes from a table or the command line made safe for one line of a
// report, and unambiguous. Valid UTF-8 stays as it is, except the control characters: the
// C0 ones, DEL, and the C1 ones as UTF-8 writes them (C2 80 to C2 9F, which a terminal may
// take for an escape sequence: C2 9B is CSI), each byte escaped as \xNN. Every byte that is
// no part of valid UTF-8 (a lone 8-bit byte such as 9B, an overlong form, a surrogate, a
// sequence cut short) becomes \xNN too, and a backslash becomes \\, so that no two texts
// print alike.
#pragma once

#include <string>
#include <string_view>

namespace outline_extrude {

// `text` escaped as above, with each other character of `alsoEscaped` behind a backslash.
std::string PrintableText(std::string_view text, std::string_view alsoEscaped = "");

// The length of the valid UTF-8 sequence that starts at byte `at` of `text`: 1 for an
// ASCII byte, 2 to 4 for a longer one; 0 when none starts there (a continuation byte, C0
// or C1 as a lead, F5 to FF, a sequence cut short, an overlong form, a surrogate, or a
// code point beyond U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

}  // namespace outline_extrude
