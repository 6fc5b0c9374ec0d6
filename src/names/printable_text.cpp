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

unsigned char ByteAt(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// A C1 control character as UTF-8 writes it: C2 followed by 80 to 9F.
bool IsC1Control(std::string_view text, std::size_t at) {
  return ByteAt(text, at) == 0xc2 && ByteAt(text, at + 1) <= 0x9f;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const unsigned char lead = ByteAt(text, at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char secondLow = 0x80;  // the range of the second byte, narrower after some leads
  unsigned char secondHigh = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) secondLow = 0xa0;   // overlong below
    if (lead == 0xed) secondHigh = 0x9f;  // surrogates above
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) secondLow = 0x90;   // overlong below
    if (lead == 0xf4) secondHigh = 0x8f;  // beyond U+10FFFF above
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (ByteAt(text, at + 1) < secondLow || ByteAt(text, at + 1) > secondHigh) return 0;
  for (std::size_t next = 2; next < length; ++next) {
    if (ByteAt(text, at + next) < 0x80 || ByteAt(text, at + next) > 0xbf) return 0;
  }
  return length;
}

std::string PrintableText(std::string_view text, std::string_view alsoEscaped) {
  std::string printable;
  printable.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0 || (length == 1 && IsC0OrDelete(ByteAt(text, i)))) {
      AppendEscaped(printable, ByteAt(text, i));
      ++i;
    } else if (length == 2 && IsC1Control(text, i)) {
      AppendEscaped(printable, ByteAt(text, i));
      AppendEscaped(printable, ByteAt(text, i + 1));
      i += 2;
    } else {
      // A backslash is escaped too: "a\x0ab" then cannot be a name holding a line end.
      if (length == 1 && (c == '\\' || alsoEscaped.find(c) != std::string_view::npos)) {
        printable += '\\';
      }
      printable.append(text.substr(i, length));
      i += length;
    }
  }
  return printable;
}

}  // namespace outline_extrude
