// Report page: names and messages escaped, links percent-encoded, the summary, the
// classes the filter goes by, and the page of a table's pictures. How it shows in a
// browser is tested in Chromium (tests/scripts/report_page_browser_test.py).
#include "batch/report_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace outline_extrude::batch {

namespace {

// The ampersands that escaping adds must not be escaped again, or "&lt;" would turn into
// "&amp;lt;". Both kinds of quotes are covered because the text may stand inside an attribute.
TEST(EscapeHtml, EveryMarkupCharacter) {
  EXPECT_EQ(EscapeHtml("<img src=x onerror=alert(1)>"), "&lt;img src=x onerror=alert(1)&gt;");
  EXPECT_EQ(EscapeHtml("a&b \"c\" 'd'"), "a&amp;b &quot;c&quot; &#39;d&#39;");
}

// The colon is encoded too, so a file name such as "javascript:alert(1)" stays a relative path and
// is not read as a scheme. A literal percent sign becomes %25, and a UTF-8 letter is encoded byte
// by byte.
TEST(UrlPath, OnlyUnreservedBytesAndSlashesStay) {
  const struct {
    const char* path;
    const char* url;
  } cases[] = {
      {"../maps/site_3D.stl", "../maps/site_3D.stl"},
      {"maps/<img src=x>.csv", "maps/%3Cimg%20src%3Dx%3E.csv"},
      {"a\"b'c#d?e%f", "a%22b%27c%23d%3Fe%25f"},
      {"javascript:alert(1)", "javascript%3Aalert%281%29"},
      {"caf\xc3\xa9", "caf%C3%A9"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.path);
    EXPECT_EQ(UrlPath(entry.path), entry.url);
  }
}

// The units are powers of 1000, not 1024: 12345 bytes are 12.3 kB.
TEST(FormatSize, BytesKilobytesMegabytes) {
  EXPECT_EQ(FormatSize(0), "0 B");
  EXPECT_EQ(FormatSize(999), "999 B");
  EXPECT_EQ(FormatSize(12345), "12.3 kB");
  EXPECT_EQ(FormatSize(4000000), "4.0 MB");
}

// Leaves the sheet and the views page unset; a test that needs them adds them to the result.
ReportEntry Finished(const std::string& table, bool failed, std::vector<std::string> warnings) {
  ReportEntry entry;
  entry.table = table;
  entry.finished = true;
  entry.failed = failed;
  entry.line = table + ": a line";
  entry.warnings = std::move(warnings);
  return entry;
}

TEST(ReportPage, EscapesNamesAndMarksEachTableForTheFilter) {
  ReportSummary summary;
  summary.tally.converted = 1;
  summary.tally.withWarnings = 1;
  summary.tally.failed = 1;
  summary.jobs = 3;
  summary.seconds = 72;
  summary.over = true;
  ReportEntry hostile = Finished("<img src=x onerror=alert(1)>.csv", false, {"w <b>"});
  // Links are handed over already percent-encoded. The page must print this one as it stands,
  // since encoding it again would make %253C of %3C.
  hostile.sheet = "tables/1/%3Cimg_sheet.jpg";
  hostile.viewsPage = "tables/1/views.html";
  // An entry left at its defaults, apart from the name, is a table that has not run. The tally's
  // notStarted is not set here, yet the page has to say "1 not started".
  ReportEntry waiting;
  waiting.table = "never.csv";
  const std::string page = ReportPage(summary, {hostile, Finished("bad.csv", true, {}), waiting});

  EXPECT_EQ(page.find("<img src=x"), std::string::npos);
  EXPECT_NE(page.find("<h2>&lt;img src=x onerror=alert(1)&gt;.csv</h2>"), std::string::npos);
  EXPECT_NE(page.find("<li>w &lt;b&gt;</li>"), std::string::npos);
  EXPECT_NE(page.find("<li class=\"done warned\">"), std::string::npos);
  EXPECT_NE(page.find("<li class=\"failed\">"), std::string::npos);
  // The expected text includes the line breaks between the tags, so a change of the page's layout
  // alone fails here.
  EXPECT_NE(page.find("<li class=\"waiting\">\n<h2>never.csv</h2>\n<p class=\"status\">not "
                      "started</p>"),
            std::string::npos);
  EXPECT_NE(page.find("1 converted (1 with warnings), 1 failed, 0 skipped, 0 stopped, 1 not "
                      "started; wall time 1 min 12 s; -j 3"),
            std::string::npos);
  EXPECT_NE(page.find("<a href=\"tables/1/views.html\""), std::string::npos);
  EXPECT_NE(page.find("src=\"tables/1/%3Cimg_sheet.jpg\" loading=\"lazy\""), std::string::npos);
  EXPECT_NE(page.find("failed (1)"), std::string::npos);
  EXPECT_NE(page.find("with warnings (1)"), std::string::npos);
  // Self-contained: nothing is fetched from elsewhere.
  EXPECT_EQ(page.find("http"), std::string::npos);
  // Without script, the filter has to work from the classes in the markup alone.
  EXPECT_EQ(page.find("<script"), std::string::npos);
}

TEST(ViewsPage, ARowPerViewWithItsTwoPictures) {
  // A size of -1 marks a picture that does not exist, which the page shows as "(missing)" in place
  // of a size. The other one has 2048 bytes, shown as 2.0 kB.
  const std::vector<LinkedFile> pictures = {{"../../../maps/a_3D-30x-30y-30z.jpg", "a.jpg", 2048},
                                            {"../../../maps/a_3D-30x-30y-30z.png", "a.png", -1}};
  const std::string page = ViewsPage("maps/<a>.csv", "a_sheet.jpg", pictures);
  EXPECT_NE(page.find("<h1>maps/&lt;a&gt;.csv</h1>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"../../../maps/a_3D-30x-30y-30z.jpg\">a.jpg</a> 2.0 kB"),
            std::string::npos);
  EXPECT_NE(page.find("a.png (missing)"), std::string::npos);
  EXPECT_NE(page.find("<img src=\"a_sheet.jpg\""), std::string::npos);
}

}  // namespace

}  // namespace outline_extrude::batch
