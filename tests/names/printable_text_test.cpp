// Printable text: every control character of a name or a table's text becomes \xNN,
// the C1 ones written in UTF-8 included; other bytes, accented letters among them,
// stay as they are.
#include "names/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace outline_extrude {

namespace {

TEST(PrintableText, EscapesControlCharactersOnly) {
  const struct {
    const char* name;
    std::string text;
    const char* alsoEscaped;
    std::string expected;
  } cases[] = {
      {"Plain", "maps/a.csv", "", "maps/a.csv"},
      {"Newline", "new\nline.csv", "", "new\\x0aline.csv"},
      {"TitleAndClearScreen", "\x1b]0;t\x07\x1b[2J", "", "\\x1b]0;t\\x07\\x1b[2J"},
      {"Delete", "a\x7f", "", "a\\x7f"},
      {"Nul", std::string("a\0b", 3), "", "a\\x00b"},
      // A name holding U+009B, the 8-bit CSI, cleared a terminal's screen all the same.
      {"C1ControlInUtf8",
       "a\xc2\x9b"
       "2J",
       "", "a\\xc2\\x9b2J"},
      {"C1NextLineInUtf8", "a\xc2\x85", "", "a\\xc2\\x85"},
      {"AccentedLettersStay", "caf\xc3\xa9 \xc2\xa0\xe2\x82\xac", "",
       "caf\xc3\xa9 \xc2\xa0\xe2\x82\xac"},
      {"LeadByteAtTheEnd", "a\xc2", "", "a\xc2"},
      {"AlsoEscaped", "say \"hi\\\"", "\"\\", "say \\\"hi\\\\\\\""},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(PrintableText(entry.text, entry.alsoEscaped), entry.expected);
  }
}

}  // namespace

}  // namespace outline_extrude
