#include "names/printable_text.h"

#include <cstdio>

std::string PrintableText(std::string_view text, std::string_view alsoEscaped) {
  std::string printable;
  printable.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      printable += escape;
      continue;
    }
    if (alsoEscaped.find(c) != std::string_view::npos) printable += '\\';
    printable += c;
  }
  return printable;
}
