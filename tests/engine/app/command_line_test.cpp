// The command-line helper and the quorl program's options read through it.
#include "engine/app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/app.h"
#include "quorl_version.h"  // the number the build gave the game

using namespace engine;

namespace {

// Puts the program name in front, since the parser expects the arguments as main receives them. No
// null pointer ends the array, so the parser must go by the count. The result is -1 when the
// program should run, otherwise its exit code.
int Parse(std::vector<const char*> args, AppOptions* options, std::string* message) {
  args.insert(args.begin(), "quorl");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), options, message);
}

TEST(CommandLine, EveryOptionIsRead) {
  AppOptions o;
  std::string message;
  const std::string assets = ::testing::TempDir();  // --assets names a folder that exists
  EXPECT_EQ(Parse({"--headless", "--frames", "120", "--script", "s.txt", "--data-dir", "d", "--assets", assets.c_str(),
                   "--screenshot", "shot.png", "--verbose", "--debug", "--window", "443x960"},
                  &o, &message),
            -1);
  EXPECT_TRUE(o.verbose);
  EXPECT_TRUE(o.debug);
  EXPECT_EQ(o.windowWidth, 443);
  EXPECT_EQ(o.windowHeight, 960);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 120);
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_EQ(o.dataDir, "d");
  EXPECT_EQ(o.assets, assets);
  EXPECT_EQ(o.screenshot, "shot.png");

  // The options still hold the values parsed above, so this also shows that a parse starts again
  // from the defaults. Without --frames the count is -1, which keeps it apart from 0, a count that
  // may be asked for.
  EXPECT_EQ(Parse({}, &o, &message), -1);
  EXPECT_FALSE(o.headless);
  EXPECT_FALSE(o.verbose);
  EXPECT_FALSE(o.debug);
  EXPECT_EQ(o.windowWidth, 0);
  EXPECT_EQ(o.frames, -1);
  EXPECT_EQ(Parse({"--frames", "0"}, &o, &message), -1);
  EXPECT_EQ(o.frames, 0);
}

TEST(CommandLine, HelpAndBadOptionsGiveTheirExitCodes) {
  // An empty messagePart is found in any string, so for those cases only the exit code and the
  // usage text are really checked.
  struct Case {
    std::vector<const char*> args;
    int code;
    const char* messagePart;
  };
  // Parsing stops at --help, so in the second case the unknown option after it is never reached
  // and the code stays 0.
  const Case cases[] = {
      {{"--help"}, 0, ""},
      {{"--headless", "--help", "--bogus"}, 0, ""},
      {{"--crash-test"}, 2, "--crash-test needs --debug"},
      {{"--bogus"}, 2, "unknown option '--bogus'"},
      {{"--headless", "-x"}, 2, "unknown option '-x'"},
      {{"--frames"}, 2, "--frames needs a value"},
      {{"--frames", "ten"}, 2, "--frames needs a whole number of frames, not 'ten'"},
      {{"--frames", "12x"}, 2, "not '12x'"},
      {{"--frames", "-3"}, 2, "not '-3'"},
      {{"--frames", ""}, 2, "not ''"},
      {{"--frames", "1.5"}, 2, "not '1.5'"},
      {{"--script"}, 2, "--script needs a value"},
      {{"--data-dir"}, 2, "--data-dir needs a value"},
      {{"--assets"}, 2, "--assets needs a value"},
      {{"--screenshot"}, 2, "--screenshot needs a value"},
      {{"--window"}, 2, "--window needs a value"},
      {{"--window", "540"}, 2, "--window needs WIDTHxHEIGHT in pixels, like 540x960, not '540'"},
      {{"--window", "540x960x2"}, 2, "not '540x960x2'"},
      {{"--window", "0x960"}, 2, "not '0x960'"},
      {{"--window", "ax960"}, 2, "not 'ax960'"},
      // Numbers that do not fit would run for ever.
      {{"--frames", "99999999999999999999"}, 2, "--frames needs a whole number of frames, not '99999999999999999999'"},
      {{"--frames", "-1"}, 2, "not '-1'"},
      {{"--frames", "-99999999999999999999"}, 2, "not '-99999999999999999999'"},
      // An empty path would quietly mean the default (the real per-user folder).
      {{"--data-dir", ""}, 2, "--data-dir needs a path, not ''"},
      {{"--script", ""}, 2, "--script needs a path, not ''"},
      {{"--screenshot", ""}, 2, "--screenshot needs a path, not ''"},
      {{"--assets", ""}, 2, "--assets needs a folder that exists, not ''"},
      // The asset root is checked before anything could create it.
      {{"--assets", "/missing-quorl-assets"}, 2, "--assets needs a folder that exists, not '/missing-quorl-assets'"},
      {{"--assets", "/dev/null"}, 2, "--assets needs a folder that exists, not '/dev/null'"},
  };
  for (const Case& c : cases) {
    // The trace reads the first and last argument, so a case needs at least one.
    SCOPED_TRACE(std::string(c.args.front()) + " " + c.args.back());
    AppOptions o;
    std::string message;
    EXPECT_EQ(Parse(c.args, &o, &message), c.code);
    EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
    EXPECT_NE(message.find(Usage()), std::string::npos) << message;  // the usage comes with it
  }
  {
    // This stands outside the table because the table demands the usage text in the message, while
    // the version line must come without it.
    AppOptions o;
    std::string message;
    EXPECT_EQ(Parse({"--headless", "--version"}, &o, &message), 0);
    EXPECT_EQ(message, "quorl " QUORL_VERSION "\n");  // the version line alone
  }
  // The list is kept by hand: a new option is only checked against the usage text once it is added
  // here.
  for (const char* option : {"--headless", "--frames", "--script", "--data-dir", "--assets", "--screenshot", "--window",
                             "--verbose", "--debug", "--crash-test", "--version", "--help"})
    EXPECT_NE(Usage().find(option), std::string::npos) << option;
}

// The kinds of option a tool reads, and the order rules every program shares.
TEST(CommandLine, ToolOptionsAreReadAndBadValuesNamed) {
  struct Read {
    int count = -1;
    double seconds = 0;
    std::vector<std::string> pairs;
    bool quiet = false;
  };
  // Declares the options and parses in one go, so the pointers into r are used only while r is
  // alive. The third argument of Whole and Number is the wording for the error: "a count" gives
  // "--count needs a count, not '11'".
  auto parse = [](std::vector<const char*> args, Read* r, std::string* message) {
    CommandLine cl("tool", "usage: tool [--count N] [--seconds S] [--pair A:B ...] [--quiet]\n");
    // Both limits belong to the range: 10 is accepted below, while 0 and 11 are refused.
    cl.Whole("--count", &r->count, "a count", 1, 10);
    cl.Number("--seconds", &r->seconds, "a number of seconds", 0, 60);
    // The function runs once for each --pair, so the values add up in the order given. A failed
    // Status becomes the message after the program name: "12" has no colon and gives "tool: --pair
    // wants A:B, not 12".
    cl.Custom("--pair", [r](const std::string& v) {
      if (v.find(':') == std::string::npos) return Status::Fail("--pair wants A:B, not " + v);
      r->pairs.push_back(v);
      return Status();
    });
    cl.Flag("--quiet", &r->quiet);
    args.insert(args.begin(), "tool");
    return cl.Parse(static_cast<int>(args.size()), args.data(), message);
  };
  Read r;
  std::string message;
  // The options come in a different order from their declaration, with --pair split around the
  // others; neither may matter.
  ASSERT_EQ(parse({"--pair", "1:2", "--count", "10", "--quiet", "--seconds", "2.5", "--pair", "3:4"}, &r, &message),
            CommandLine::kRun)
      << message;
  EXPECT_EQ(r.count, 10);
  EXPECT_EQ(r.seconds, 2.5);
  EXPECT_EQ(r.pairs, (std::vector<std::string>{"1:2", "3:4"}));
  EXPECT_TRUE(r.quiet);

  struct Case {
    std::vector<const char*> args;
    int code;
    const char* message;
  };
  // The first argument that ends the parse decides the code: --bogus before --help gives 2, while
  // -h before --bogus gives 0. A flag takes no value, so the "yes" after --quiet is read as an
  // option of its own. 1e999 is too large for a double and is refused like nan, not taken as
  // infinity.
  const Case cases[] = {
      {{"--count", "11"}, 2, "tool: --count needs a count, not '11'\nusage: tool"},
      {{"--count", "0"}, 2, "tool: --count needs a count, not '0'"},
      {{"--count", "99999999999999999999"}, 2, "not '99999999999999999999'"},
      {{"--seconds", "-1"}, 2, "tool: --seconds needs a number of seconds, not '-1'"},
      {{"--seconds", "nan"}, 2, "not 'nan'"},
      {{"--seconds", "1e999"}, 2, "not '1e999'"},
      {{"--pair", "12"}, 2, "tool: --pair wants A:B, not 12\n"},
      {{"--pair"}, 2, "tool: --pair needs a value"},
      {{"--quiet", "yes"}, 2, "tool: unknown option 'yes'"},
      {{"--bogus", "--help"}, 2, "tool: unknown option '--bogus'"},  // read in order
      {{"--count", "3", "-h", "--bogus"}, 0, "usage: tool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    // Each case gets fresh values, so nothing read in an earlier case carries over.
    Read bad;
    EXPECT_EQ(parse(c.args, &bad, &message), c.code);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

}  // namespace
