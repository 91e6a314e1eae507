// The real quorl binary: help, a bad option, and a short headless run.
#include <string>

#include "tests/support/quorl_run.h"

namespace {

using quorl::test::RunQuorl;
using quorl::test::RunResult;
using QuorlBinary = quorl::test::QuorlRunTest;

TEST_F(QuorlBinary, HelpExitsZeroWithTheUsage) {
  RunResult r = RunQuorl("--help");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("usage: quorl"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}

TEST_F(QuorlBinary, UnknownOptionExitsTwoWithTheUsage) {
  RunResult r = RunQuorl("--bogus");
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("unknown option '--bogus'"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("usage: quorl"), std::string::npos) << r.output;

  // A known option with a bad value ends the program with the same code as an unknown option.
  RunResult bad = RunQuorl("--headless --frames lots");
  EXPECT_EQ(bad.code, 2) << bad.output;
}

TEST_F(QuorlBinary, HeadlessRunOfAHundredTwentyFramesExitsZero) {
  // The arguments travel as one string, so the quotes keep a folder name with spaces together.
  // Naming a data folder keeps the run out of the user's real one.
  RunResult r = RunQuorl("--headless --frames 120 --data-dir '" + dataDir + "'");
  EXPECT_EQ(r.code, 0) << r.output;
}

TEST_F(QuorlBinary, BadScriptExitsTwoAndNamesTheLine) {
  const std::string script = dataDir + "/bad.script";
  FILE* f = std::fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("at 0.5 tap 10 20\nat 1 jump\n", f);
  // The file has to be closed before the program starts, or the text could still sit in the buffer
  // and the script would look empty.
  std::fclose(f);
  RunResult r = RunQuorl("--headless --frames 10 --data-dir '" + dataDir + "' --script '" + script + "'");
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("script line 2: unknown command 'jump'"), std::string::npos) << r.output;
}

}  // namespace
