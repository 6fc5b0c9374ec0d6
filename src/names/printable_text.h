// Printable text: bytes from a table or the command line made safe for one line of a
// report. Control characters become \xNN: the C0 ones, DEL, and the C1 ones as UTF-8
// writes them (C2 80 to C2 9F, which a terminal may take for an escape sequence: C2 9B
// is CSI), each byte on its own. All other bytes stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace outline_extrude {

// `text` with control characters (and each character of `alsoEscaped`, behind a
// backslash) escaped.
std::string PrintableText(std::string_view text, std::string_view alsoEscaped = "");

}  // namespace outline_extrude
