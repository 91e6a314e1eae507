// The command line, the script grammar and the script player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/input/input.h"
#include "engine/time/time.h"
#include "tests/engine/core/engine_fixture.h"

using namespace engine;
using engine::test::RunFrames;

namespace {

int Parse(std::vector<const char*> args, AppOptions* options, std::string* message) {
  args.insert(args.begin(), "quorl");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), options, message);
}

TEST(CommandLine, EveryOptionIsRead) {
  AppOptions o;
  std::string message;
  EXPECT_EQ(Parse({"--headless", "--frames", "120", "--script", "s.txt", "--data-dir", "d", "--assets", "a",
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
  EXPECT_EQ(o.assets, "a");
  EXPECT_EQ(o.screenshot, "shot.png");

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
  struct Case {
    std::vector<const char*> args;
    int code;
    const char* messagePart;
  };
  const Case cases[] = {
      {{"--help"}, 0, ""},
      {{"--headless", "--help", "--bogus"}, 0, ""},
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    AppOptions o;
    std::string message;
    EXPECT_EQ(Parse(c.args, &o, &message), c.code);
    EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
    EXPECT_NE(message.find(Usage()), std::string::npos) << message;  // the usage comes with it
  }
  for (const char* option : {"--headless", "--frames", "--script", "--data-dir", "--assets", "--screenshot", "--window",
                             "--verbose", "--debug", "--help"})
    EXPECT_NE(Usage().find(option), std::string::npos) << option;
}

// ---- the script grammar ----

TEST(Script, EveryCommandParses) {
  const std::string text =
      "# a whole-line comment\n"
      "\n"
      "at 0.5 tap 100 200.5\n"
      "   at 1 tap-plug 3   # a trailing comment\n"
      "at 1 tap-socket 0\n"
      "at 1.25 tap-ui Canvas/PlayButton\n"
      "at 2 key-down W\n"
      "at 2 key-up space\n"
      "at 3 type Anna Lee\n"
      "at 4 resize 300 1000\n";
  std::vector<ScriptCommand> c;
  std::string error;
  ASSERT_TRUE(ParseScript(text, &c, &error)) << error;
  ASSERT_EQ(c.size(), 8u);
  EXPECT_EQ(c[0].kind, ScriptCommand::Kind::Tap);
  EXPECT_EQ(c[0].time, 0.5);
  EXPECT_EQ(c[0].position, (Vec2{100, 200.5f}));
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[1].kind, ScriptCommand::Kind::TapPlug);
  EXPECT_EQ(c[1].index, 3);
  EXPECT_EQ(c[1].line, 4);
  EXPECT_EQ(c[2].kind, ScriptCommand::Kind::TapSocket);
  EXPECT_EQ(c[2].index, 0);
  EXPECT_EQ(c[3].kind, ScriptCommand::Kind::TapUi);
  EXPECT_EQ(c[3].text, "Canvas/PlayButton");
  EXPECT_EQ(c[3].time, 1.25);
  EXPECT_EQ(c[4].kind, ScriptCommand::Kind::KeyDown);
  EXPECT_EQ(c[4].key, Key::W);
  EXPECT_EQ(c[5].kind, ScriptCommand::Kind::KeyUp);
  EXPECT_EQ(c[5].key, Key::Space);
  EXPECT_EQ(c[6].kind, ScriptCommand::Kind::Type);
  EXPECT_EQ(c[6].text, "Anna Lee");
  EXPECT_EQ(c[6].line, 9);
  EXPECT_EQ(c[7].kind, ScriptCommand::Kind::Resize);
  EXPECT_EQ(c[7].position, (Vec2{300, 1000}));

  ASSERT_TRUE(ParseScript("", &c, &error));
  EXPECT_TRUE(c.empty());
  ASSERT_TRUE(ParseScript("# nothing but a comment", &c, &error));
  EXPECT_TRUE(c.empty());
}

TEST(Script, WindowsLineEndsAndCommentsAfterTextAreNotPartOfTheCommand) {
  std::vector<ScriptCommand> c;
  std::string error;
  ASSERT_TRUE(ParseScript("at 1 tap 10 20\r\nat 2 type Anna   # the name\r\nat 3 key-down S\r\n", &c, &error)) << error;
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].position, (Vec2{10, 20}));
  EXPECT_EQ(c[1].text, "Anna");
  EXPECT_EQ(c[2].key, Key::S);
}

TEST(Script, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"tap 1 2", "script line 1: expected 'at TIME COMMAND', found 'tap'"},
      {"# ok\nat", "script line 2: missing time"},
      {"at x tap 1 2", "script line 1: bad time 'x'"},
      {"at -1 tap 1 2", "script line 1: bad time '-1'"},
      {"at nan tap 1 2", "script line 1: bad time 'nan'"},
      {"at inf tap 1 2", "script line 1: bad time 'inf'"},
      {"at 1", "script line 1: missing command"},
      {"at 1 jump", "script line 1: unknown command 'jump'"},
      {"at 1 tap 1", "script line 1: tap needs X Y"},
      {"at 1 tap a b", "script line 1: tap needs numbers X Y"},
      {"at 1 tap nan 5", "script line 1: tap needs numbers X Y"},
      {"at 1 tap 1 2 3", "script line 1: unexpected '3'"},
      {"at 1 tap-plug", "script line 1: tap-plug needs an index"},
      {"at 1 tap-plug -1", "script line 1: tap-plug needs an index"},
      {"at 1 tap-socket two", "script line 1: tap-socket needs an index"},
      {"at 1 tap-ui", "script line 1: tap-ui needs an object name"},
      {"at 1 key-down Q", "script line 1: key-down needs a key name"},
      {"at 1 key-up", "script line 1: key-up needs a key name"},
      {"at 1 key-down W extra", "script line 1: unexpected 'extra'"},
      {"at 1 resize 300", "script line 1: resize needs a width and a height in pixels"},
      {"at 1 resize 0 100", "script line 1: resize needs a width and a height in pixels"},
      {"at 1 resize 300 1000 2", "script line 1: unexpected '2'"},
      {"at 2 tap 1 2\n\nat 1 tap 1 2", "script line 3: times must not go backwards"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, &commands, &error));
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
  }
}

// ---- playing a script ----

using ScriptPlayerTest = engine::test::EngineTest;

TEST_F(ScriptPlayerTest, TapPressesInItsFrameAndReleasesInTheNext) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(ParseScript("at 0.05 tap 10 20\nat 0.05 tap 30 40\nat 0.1 key-down W\nat 0.2 key-up W\n"
                          "at 0.2 type hi",
                          &commands, &error));
  ScriptPlayer player(commands);
  FrameIo io;
  io.script = &player;
  std::vector<std::string> seen;
  for (int f = 1; f <= 13; ++f) {
    RunOneFrame(engine::test::kFrame, &io);
    ASSERT_TRUE(io.error.empty()) << io.error;
    Vec2 p = Input::mousePosition();
    std::string s = std::to_string(f) + ":";
    if (Input::GetMouseButtonDown(0)) s += " down " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
    if (Input::GetMouseButtonUp(0)) s += " up";
    if (Input::GetKey(Key::W)) s += " W";
    if (!Input::typedText().empty()) s += " typed " + Input::typedText();
    seen.push_back(s);
  }
  EXPECT_TRUE(player.finished());
  // Two taps due in one frame: one press per frame, so the second presses in the
  // frame that releases the first.
  EXPECT_EQ(seen, (std::vector<std::string>{"1:", "2:", "3: down 10,20", "4: down 30,40 up", "5: up", "6: W",
                                            "7: W", "8: W", "9: W", "10: W", "11: W", "12: typed hi", "13:"}));
}

TEST_F(ScriptPlayerTest, AimedTapsFailClearlyWithoutSomethingToAimWith) {
  for (const char* line : {"at 0 tap-plug 0", "at 0 tap-socket 1"}) {
    SCOPED_TRACE(line);
    std::vector<ScriptCommand> commands;
    std::string error;
    std::string text = "# first\n";
    text.append(line);
    ASSERT_TRUE(ParseScript(text, &commands, &error));
    ScriptPlayer player(commands);
    FrameIo io;
    io.script = &player;
    RunOneFrame(engine::test::kFrame, &io);
    EXPECT_NE(io.error.find("script line 2:"), std::string::npos) << io.error;
    EXPECT_NE(io.error.find("not available"), std::string::npos) << io.error;
  }
}

TEST_F(ScriptPlayerTest, ResolverAimsTheTap) {
  SetScriptResolver(ScriptCommand::Kind::TapSocket, [](const ScriptCommand& c, Vec2* point, std::string* error) {
    if (c.index > 3) {
      *error = "no socket " + std::to_string(c.index);
      return false;
    }
    *point = {100.0f * static_cast<float>(c.index), 50};
    return true;
  });
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(ParseScript("at 0 tap-socket 2\nat 0.1 tap-socket 9", &commands, &error));
  ScriptPlayer player(commands);
  FrameIo io;
  io.script = &player;
  RunOneFrame(engine::test::kFrame, &io);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), (Vec2{200, 50}));
  for (int i = 0; i < 6 && io.error.empty(); ++i) RunOneFrame(engine::test::kFrame, &io);
  EXPECT_EQ(io.error, "script line 2: no socket 9");
  SetScriptResolver(ScriptCommand::Kind::TapSocket, nullptr);
}

TEST_F(ScriptPlayerTest, ResizeGoesToTheWindowOrElseToTheScreen) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(ParseScript("at 0 resize 300 1000\nat 0.1 resize 960 540", &commands, &error));
  ScriptPlayer player(commands);
  FrameIo io;
  io.script = &player;
  RunOneFrame(engine::test::kFrame, &io);
  EXPECT_EQ(Screen::width(), 300);
  EXPECT_EQ(Screen::height(), 1000);
  std::vector<std::pair<int, int>> asked;
  player.SetResizer([&](int w, int h) { asked.push_back({w, h}); });
  for (int i = 0; i < 8; ++i) RunOneFrame(engine::test::kFrame, &io);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{960, 540}}));
  EXPECT_EQ(Screen::width(), 300) << "the window reports its size itself";
  Screen::SetSize(540, 960);
}

}  // namespace
