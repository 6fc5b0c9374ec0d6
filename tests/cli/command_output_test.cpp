// Command output: one escaped line per message, the usage error's form, the version
// line, and writes to standard output that fail on a full device or a closed stream.
#include "cli/command_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace outline_extrude::cli {

namespace {

// What `print` wrote to a temporary file.
template <typename Print>
std::string Printed(Print print) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  print(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

TEST(PrintMessage, OneLineWithTheCommandsNameAndControlCharactersEscaped) {
  EXPECT_EQ(Printed([](std::FILE* err) { PrintMessage(err, "cmd", "a\nb.csv: \x1b[31mno"); }),
            "cmd: a\\x0ab.csv: \\x1b[31mno\n");
}

TEST(PrintUsageError, PointsToHelp) {
  EXPECT_EQ(Printed([](std::FILE* err) { PrintUsageError(err, "cmd", "unknown option -x"); }),
            "cmd: unknown option -x (see --help)\n");
}

TEST(VersionText, NameAndVersion) {
  EXPECT_EQ(VersionText("cmd"), std::string("cmd ") + OUTLINE_EXTRUDE_VERSION_FOR_TESTS + "\n");
}

TEST(WriteAndFlush, FullDeviceIsAFailureWithItsError) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  int error = 0;
  EXPECT_FALSE(WriteAndFlush(full, "report\n", error));
  EXPECT_EQ(error, ENOSPC);
  std::fclose(full);
}

TEST(WriteAndFlush, WrittenTextArrivesWhole) {
  int error = 0;
  EXPECT_EQ(Printed([&](std::FILE* out) { EXPECT_TRUE(WriteAndFlush(out, "a\nb\n", error)); }),
            "a\nb\n");
}

}  // namespace

}  // namespace outline_extrude::cli
