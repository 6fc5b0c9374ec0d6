// Printable text: bytes from a table or the command line made safe for one line of a
// report. Control characters become \xNN; all other bytes stay as they are.
#pragma once

#include <string>
#include <string_view>

// `text` with control characters (and each character of `alsoEscaped`, behind a
// backslash) escaped.
std::string PrintableText(std::string_view text, std::string_view alsoEscaped = "");
