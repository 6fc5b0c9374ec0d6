// Printable text: every control character of a name or a table's text becomes \xNN,
// the C1 ones written in UTF-8 included, and so does every byte that is no part of valid
// UTF-8; a backslash becomes \\; other characters, accented letters among them, stay as
// they are.
#include "names/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace outline_extrude {

namespace {

TEST(PrintableText, EscapesControlCharactersAndKeepsLetters) {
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
      {"AlsoEscaped", "say \"hi\\\"", "\"\\", "say \\\"hi\\\\\\\""},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(PrintableText(entry.text, entry.alsoEscaped), entry.expected);
  }
}

// A raw 8-bit C1 byte (9B, the 8-bit CSI) passed through unescaped, and the names
// "a\x0ab.csv" (a backslash, x, 0, a) and "a<LF>b.csv" printed alike: every byte outside
// valid UTF-8 is escaped, and so is the backslash.
TEST(PrintableText, EscapesEveryByteOutsideValidUtf8AndTheBackslash) {
  const struct {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"Raw8BitCsi",
       "a\x9b"
       "2J",
       "a\\x9b2J"},
      {"LoneContinuationAndLatin1", "caf\xe9 \x80", "caf\\xe9 \\x80"},
      {"LeadByteAtTheEnd", "a\xc2", "a\\xc2"},
      {"LeadByteBeforeAscii",
       "\xe2\x82"
       "b",
       "\\xe2\\x82b"},
      {"OverlongSlash", "\xc0\xaf", "\\xc0\\xaf"},
      {"OverlongThreeBytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"BeyondUnicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"FourByteLetterStays", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"Backslash", "a\\x0ab.csv", "a\\\\x0ab.csv"},
      {"LineEndIsNotBackslashText", "a\nb.csv", "a\\x0ab.csv"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(PrintableText(entry.text), entry.expected);
  }
}

}  // namespace

}  // namespace outline_extrude
