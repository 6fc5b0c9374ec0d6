#include "names/printable_text.h"

#include <cstdio>

namespace outline_extrude {

namespace {

void AppendEscaped(std::string& printable, unsigned char byte) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02x", byte);
  printable += escape;
}

bool IsC0OrDelete(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

// The lead byte of a C1 control character written in UTF-8, followed by its second byte.
bool StartsC1(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]) == 0xc2 && at + 1 < text.size() &&
         static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
         static_cast<unsigned char>(text[at + 1]) <= 0x9f;
}

}  // namespace

std::string PrintableText(std::string_view text, std::string_view alsoEscaped) {
  std::string printable;
  printable.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (StartsC1(text, i)) {
      AppendEscaped(printable, byte);
      AppendEscaped(printable, static_cast<unsigned char>(text[++i]));
      continue;
    }
    if (IsC0OrDelete(byte)) {
      AppendEscaped(printable, byte);
      continue;
    }
    if (alsoEscaped.find(c) != std::string_view::npos) printable += '\\';
    printable += c;
  }
  return printable;
}

}  // namespace outline_extrude
