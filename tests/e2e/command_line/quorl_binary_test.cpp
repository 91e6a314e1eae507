// The real quorl binary: help, a bad option, and a short headless run.
#include <cstdio>
#include <filesystem>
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

  // A known option with a value that is no number gets the same exit code as an unknown option.
  RunResult bad = RunQuorl("--headless --frames lots");
  EXPECT_EQ(bad.code, 2) << bad.output;
}

// No script is given, so the frame count alone sets the length: 120 frames are 2 s of game time at
// 60 frames a second.
TEST_F(QuorlBinary, HeadlessRunOfAHundredTwentyFramesExitsZero) {
  RunResult r = RunQuorl("--headless --frames 120 --data-dir '" + dataDir + "'");
  EXPECT_EQ(r.code, 0) << r.output;
}

TEST_F(QuorlBinary, BadScriptExitsOneAndNamesTheLine) {
  const std::string script = dataDir + "/bad.script";
  FILE* f = std::fopen(script.c_str(), "w");
  // Stops the test here, since writing through a null FILE pointer is undefined.
  ASSERT_NE(f, nullptr);
  std::fputs("at 0.5 tap 10 20\nat 1 jump\n", f);
  // Closing flushes the buffered text; the binary is another process and could otherwise find the
  // file empty.
  std::fclose(f);
  RunResult r = RunQuorl("--headless --frames 10 --data-dir '" + dataDir + "' --script '" + script + "'");
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("script line 2: unknown command 'jump'"), std::string::npos) << r.output;
}

// Inputs that used to run for ever, crash, or quietly mean something else: each is
// refused at once with a message, 2 for a bad command line, 1 for bad script content.
TEST_F(QuorlBinary, InputThatCannotEndOrMeansSomethingElseIsRefused) {
  // Writes the script at once and returns its path already in shell quotes, so the files exist as
  // soon as the table below is built.
  auto script = [&](const char* name, const char* text) {
    const std::string path = dataDir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text, f);
    std::fclose(f);
    return "'" + path + "'";
  };
  // Never created here, so the last check can tell whether the binary made it.
  const std::string missingAssets = dataDir + "/no-assets";
  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  // 99999999999999999999 is beyond 64 bits; 4294967296 is 2^32, which cut to 32 bits would become
  // plug 0; 1e300 is a valid double but a time no run reaches; /dev/zero can be read without end.
  const Case cases[] = {
      {"--frames 99999999999999999999", 2, "--frames needs a whole number of frames"},
      {"--data-dir ''", 2, "--data-dir needs a path, not ''"},
      {"--assets '" + missingAssets + "'", 2, "--assets needs a folder that exists"},
      {"--script '" + dataDir + "'", 2, "is not a regular file"},
      {"--script /dev/zero", 2, "the script /dev/zero is not a regular file"},
      {"--script " + script("far.script", "at 1e300 tap 1 1\n"), 1, "script line 1: bad time '1e300'"},
      {"--script " + script("plug.script", "at 0 tap-plug 4294967296\n"), 1, "script line 1: tap-plug needs an index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The case's arguments come last, so the empty --data-dir follows a good one and must still be
    // refused.
    RunResult r = RunQuorl("--headless --data-dir '" + dataDir + "' " + c.args);
    EXPECT_EQ(r.code, c.code) << r.output;
    EXPECT_TRUE(r.HasSubstring(c.message)) << r.output;
  }
  EXPECT_FALSE(std::filesystem::exists(missingAssets));  // refused before anything made it
}

}  // namespace
