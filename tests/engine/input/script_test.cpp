// The script grammar and the script player: the engine's verbs, and verbs of the kinds
// a game registers (a tap aimed at a numbered target, an act on a whole amount that
// may fail and may be unavailable in a run).
#include "engine/input/script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/frame/frame.h"
#include "engine/input/input.h"
#include "engine/time/time.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/status.h"

using namespace engine;

namespace {

// The game's tap-plug and tap-socket are of this kind.
void RegisterSlotVerb(ScriptAim aim) {
  // Registering a name again replaces its definition, which lets a test swap the null aim from
  // SetUp for a working one. The aimedBy text is what the error messages name when there is no
  // aim.
  RegisterScriptVerb("tap-slot", {.args = ScriptArgs::Index, .aim = std::move(aim), .aimedBy = "slot finder"});
}

// Gives each test two extra verbs: tap-slot, which has no aim until a test supplies one, and pay,
// which writes its amounts into the fixture. The verb table lives outside the fixture while pay's
// callbacks hold a pointer to it, so SetUp and TearDown must stay a pair.
class ScriptTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterSlotVerb(nullptr);
    // The game's spread-coins is of this kind.
    RegisterScriptVerb(
        "pay", {.args = ScriptArgs::Whole,
                .taps = false,
                .act =
                    [this](const ScriptCommand& c) {
                      // The failure returns before the amount is stored, so paid_ holds only the
                      // amounts that went through.
                      if (c.index == 13) return Status::Fail("no wallet for 13");
                      paid_.push_back(c.index);
                      return Status();
                    },
                .unavailable = [this] { return payUnavailable_.empty() ? Status() : Status::Fail(payUnavailable_); }});
  }
  void TearDown() override {
    // Empty definitions take the place of the ones from SetUp, so that no callback pointing at
    // this fixture is left behind once it is gone.
    RegisterScriptVerb("tap-slot", {});
    RegisterScriptVerb("pay", {});
    EngineTest::TearDown();
  }
  // Amounts in the order they were paid, which lets a test check both that an act ran and that
  // nothing ran after it.
  std::vector<int> paid_;
  // Empty means pay may run. The callback reads this field each time it is asked, so a test can
  // set it after SetUp.
  std::string payUnavailable_;
};

// ---- the script grammar ----

TEST_F(ScriptTest, EveryCommandParses) {
  // Covers each kind of argument, along with leading spaces, a blank line, comments and two pairs
  // of commands that share a time, as times may repeat but not go back.
  const std::string text =
      "# a whole-line comment\n"
      "\n"
      "at 0.5 tap 100 200.5\n"
      "   at 1 tap-slot 3   # a trailing comment\n"
      "at 1 tap-slot 0\n"
      "at 1.25 tap-ui Canvas/PlayButton\n"
      "at 2 key-down W\n"
      "at 2 key-up space\n"
      "at 3 type Anna Lee\n"
      "at 4 resize 300 1000\n";
  std::vector<ScriptCommand> c;
  std::string error;
  ASSERT_TRUE(engine::test::Ok(engine::test::Into(ParseScript(text), &c)));
  ASSERT_EQ(c.size(), 8u);
  EXPECT_EQ(c[0].verb, "tap");
  EXPECT_EQ(c[0].time, 0.5);
  EXPECT_EQ(c[0].position, (Vec2{100, 200.5f}));
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[1].verb, "tap-slot");
  EXPECT_EQ(c[1].index, 3);
  EXPECT_EQ(c[1].line, 4);
  EXPECT_EQ(c[2].verb, "tap-slot");
  EXPECT_EQ(c[2].index, 0);
  EXPECT_EQ(c[3].verb, "tap-ui");
  EXPECT_EQ(c[3].text, "Canvas/PlayButton");
  EXPECT_EQ(c[3].time, 1.25);
  EXPECT_EQ(c[4].verb, "key-down");
  EXPECT_EQ(c[4].key, Key::W);
  EXPECT_EQ(c[5].verb, "key-up");
  EXPECT_EQ(c[5].key, Key::Space);
  EXPECT_EQ(c[6].verb, "type");
  // The text runs to the end of the line, so the space inside it is kept and the second word is
  // not refused as an extra argument.
  EXPECT_EQ(c[6].text, "Anna Lee");
  EXPECT_EQ(c[6].line, 9);
  EXPECT_EQ(c[7].verb, "resize");
  // A resize has no fields of its own: width and height travel in position as x and y.
  EXPECT_EQ(c[7].position, (Vec2{300, 1000}));

  // An empty script is a success with no commands. The vector still holds eight commands from
  // above, so this also shows that the old ones are replaced and not added to.
  ASSERT_TRUE(engine::test::Ok(engine::test::Into(ParseScript(""), &c)));
  EXPECT_TRUE(c.empty());
  ASSERT_TRUE(engine::test::Ok(engine::test::Into(ParseScript("# nothing but a comment"), &c)));
  EXPECT_TRUE(c.empty());
}

TEST_F(ScriptTest, WindowsLineEndsAndCommentsAfterTextAreNotPartOfTheCommand) {
  std::vector<ScriptCommand> c;
  std::string error;
  // A carriage return left on the line would become part of the key name S or of the number 20,
  // and the spaces before the comment would become part of the typed text.
  ASSERT_TRUE(engine::test::Ok(
      engine::test::Into(ParseScript("at 1 tap 10 20\r\nat 2 type Anna   # the name\r\nat 3 key-down S\r\n"), &c)));
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].position, (Vec2{10, 20}));
  EXPECT_EQ(c[1].text, "Anna");
  EXPECT_EQ(c[2].key, Key::S);
}

// Goes through the refusals row by row and expects each message to begin with the line at fault.
TEST_F(ScriptTest, ErrorsNameTheLine) {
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
      {"at 1 tap-slot", "script line 1: tap-slot needs an index"},
      {"at 1 tap-slot -1", "script line 1: tap-slot needs an index"},
      {"at 1 tap-slot two", "script line 1: tap-slot needs an index"},
      {"at 1 tap-plug 0", "script line 1: unknown command 'tap-plug'"},  // the game's, not registered here
      {"at 1 tap-ui", "script line 1: tap-ui needs an object name"},
      {"at 1 key-down Q", "script line 1: key-down needs a key name"},
      {"at 1 key-up", "script line 1: key-up needs a key name"},
      {"at 1 key-down W extra", "script line 1: unexpected 'extra'"},
      {"at 1 resize 300", "script line 1: resize needs a width and a height in pixels"},
      {"at 1 resize 0 100", "script line 1: resize needs a width and a height in pixels"},
      {"at 1 resize 300 1000 2", "script line 1: unexpected '2'"},
      {"at 2 tap 1 2\n\nat 1 tap 1 2", "script line 3: times must not go backwards"},
      // A run waits for the last command: a time past the limit would never end.
      {"at 0 tap 1 1\nat 1e300 tap 1 1", "script line 2: bad time '1e300' (at most 1000000 s)"},
      {"at 1000000.5 tap 1 1", "script line 1: bad time '1000000.5'"},
      // Indices that do not fit an int are refused, never wrapped to a small one.
      {"at 1 tap-slot 4294967296", "script line 1: tap-slot needs an index"},
      {"at 1 tap-slot 18446744073709551616", "script line 1: tap-slot needs an index"},
      {"at 1 tap-slot 99999999999999999999", "script line 1: tap-slot needs an index"},
      {"at 1 tap-slot -4294967296", "script line 1: tap-slot needs an index"},
      {"at 1 pay", "script line 1: pay needs a whole number from -1000000 to 1000000"},
      {"at 1 pay 2.5", "script line 1: pay needs a whole number from -1000000 to 1000000"},
      {"at 1 pay 1000001", "script line 1: pay needs a whole number from -1000000 to 1000000"},
      {"at 1 pay -1000001", "script line 1: pay needs a whole number from -1000000 to 1000000"},
      {"at 1 pay 4294967296", "script line 1: pay needs a whole number from -1000000 to 1000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ScriptCommand> commands;
    std::string error;
    error = ParseScript(c.text).message();
    // Checked on its own because a script that was wrongly accepted leaves no message at all.
    EXPECT_FALSE(error.empty());
    // Only the start is compared, so an expected text may stop early: the row for 1000000.5 ends
    // after the quoted time, while the row for 1e300 also spells out the limit.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
  }
}

// The other side of the refusals above: 1000000 passes as a time and as an index, and -1000000 as
// an amount, where 1000000.5 and -1000001 are refused. A limit that became exclusive by mistake
// would fail here.
TEST_F(ScriptTest, TheLimitsThemselvesAreAccepted) {
  std::vector<ScriptCommand> c;
  std::string error;
  ASSERT_TRUE(
      engine::test::Ok(engine::test::Into(ParseScript("at 1000000 tap-slot 1000000\nat 1000000 pay -1000000"), &c)));
  EXPECT_EQ(c[0].time, 1e6);
  EXPECT_EQ(c[0].index, 1000000);
  EXPECT_EQ(c[1].index, -1000000);
}

// ---- reading a script file ----

TEST_F(ScriptTest, OnlyRegularFilesOfAtMostOneMegabyteAreRead) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes that run at the same time out of each other's
  // files.
  const fs::path dir = fs::path(::testing::TempDir()) / ("script-file-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto write = [&](const char* name, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anyone reads the path. Binary mode keeps the byte count exact, which the size limit
    // below depends on.
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  };
  const std::string good = write("good.script", "at 1 tap 2 3\n");
  // Exactly the limit must still be read and one byte more must be refused. The content does not
  // matter, as reading does not parse it.
  const std::string atLimit = write("limit.script", std::string(kMaxScriptBytes, '#'));
  const std::string over = write("over.script", std::string(kMaxScriptBytes + 1, '#'));

  std::string text, error;
  ASSERT_TRUE(engine::test::Ok(engine::test::Into(ReadScriptFile(good), &text)));
  EXPECT_EQ(text, "at 1 tap 2 3\n");
  ASSERT_TRUE(engine::test::Ok(engine::test::Into(ReadScriptFile(atLimit), &text)));
  EXPECT_EQ(text.size(), kMaxScriptBytes);

  struct Case {
    std::string path;
    std::string error;
  };
  // Each row must fail with a message that names the path. The device is refused for what it is,
  // since a reader that went on until the end of the file would never finish.
  const Case cases[] = {
      {dir.string(), "the script " + dir.string() + " is not a regular file"},  // a folder reads as nothing
      {"/dev/zero", "the script /dev/zero is not a regular file"},              // endless
      {over, "the script file " + over + " is larger than 1 MB"},
      {(dir / "missing.script").string(), "cannot read the script file " + (dir / "missing.script").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    error.clear();
    error = ReadScriptFile(c.path).message();
    EXPECT_FALSE(error.empty());
    // Compares the beginning only, so the test does not pin down anything that follows the path.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
  }
  fs::remove_all(dir);
}

// ---- playing a script ----

using ScriptPlayerTest = ScriptTest;

// Plays taps, a key and typed text through real frames and writes down what the game would see in
// each one, so that the timing of every edge is checked at once.
TEST_F(ScriptPlayerTest, TapPressesInItsFrameAndReleasesInTheNext) {
  std::vector<ScriptCommand> commands;
  std::string error;
  // With frames of a sixtieth of a second, 0.05 s falls in frame 3, 0.1 s in frame 6 and 0.2 s in
  // frame 12, and those are the frames where the expected list changes.
  ASSERT_TRUE(engine::test::Ok(
      engine::test::Into(ParseScript("at 0.05 tap 10 20\nat 0.05 tap 30 40\nat 0.1 key-down W\nat 0.2 key-up W\n"
                                     "at 0.2 type hi"),
                         &commands)));
  ScriptPlayer player(commands);
  FrameIo io;
  io.script = &player;
  std::vector<std::string> seen;
  // One frame more than the script needs: frame 13 shows that the typed text lasts for a single
  // frame.
  for (int f = 1; f <= 13; ++f) {
    RunOneFrame(engine::test::kFrame, &io);
    ASSERT_TRUE(io.status.ok()) << io.status.message();
    // Input is read after the frame has run, so the edges of a frame must stay readable until the
    // next one begins.
    Vec2 p = Input::pointerPosition();
    std::string s = std::to_string(f) + ":";
    if (Input::PointerWentDown()) s += " down " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
    if (Input::PointerWentUp()) s += " up";
    if (Input::KeyHeld(Key::W)) s += " W";
    if (!Input::typedText().empty()) s += " typed " + Input::typedText();
    seen.push_back(s);
  }
  EXPECT_TRUE(player.finished());
  // Two taps due in one frame: one press per frame, so the second presses in the
  // frame that releases the first.
  EXPECT_EQ(seen, (std::vector<std::string>{"1:", "2:", "3: down 10,20", "4: down 30,40 up", "5: up", "6: W", "7: W",
                                            "8: W", "9: W", "10: W", "11: W", "12: typed hi", "13:"}));
}

// Taps that need something to aim with are refused twice, by the check before a run and by the
// player itself, each with its own wording.
TEST_F(ScriptPlayerTest, AimedTapsFailClearlyWithoutSomethingToAimWith) {
  struct Case {
    const char* line;
    const char* beforeRun;
    const char* whilePlaying;
  };
  // Neither verb has an aim here: tap-slot was registered with a null one in SetUp, and tap-ui has
  // no UI to look in. The slot row's messages carry the aimedBy text of its registration.
  const Case cases[] = {
      {"at 0 tap-slot 0", "script line 2: tap-slot is not available in this build (no slot finder yet)",
       "script line 2: tap-slot is not available: this build has no slot finder to aim with"},
      {"at 0 tap-ui Canvas/Play", "script line 2: tap-ui is not available in this build (no UI yet)",
       "script line 2: tap-ui is not available: this build has no UI to aim with"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<ScriptCommand> commands;
    std::string error;
    std::string text = "# first\n";
    text.append(c.line);
    ASSERT_TRUE(engine::test::Ok(engine::test::Into(ParseScript(text), &commands)));
    error = ScriptCanRun(commands).message();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error, c.beforeRun);
    // Plays the script although the check has just refused it, since the player must not depend on
    // a caller having asked first.
    ScriptPlayer player(commands);
    FrameIo io;
    io.script = &player;
    RunOneFrame(engine::test::kFrame, &io);
    EXPECT_EQ(io.status.message(), c.whilePlaying);
  }
}

TEST_F(ScriptPlayerTest, TheVerbsAimPlacesTheTap) {
  // Replaces the null aim from SetUp. Slots up to 3 lie 100 apart, so slot 2 gives (200, 50), and
  // anything above 3 fails.
  RegisterSlotVerb([](const ScriptCommand& c) -> Result<Vec2> {
    if (c.index > 3) return Status::Fail("no socket " + std::to_string(c.index));
    return Vec2{100.0f * static_cast<float>(c.index), 50};
  });
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(engine::test::Ok(engine::test::Into(ParseScript("at 0 tap-slot 2\nat 0.1 tap-slot 9"), &commands)));
  // Slot 9 does not trouble this check: it asks whether the verbs can run at all, and a target
  // that cannot be found shows up only when its tap is due.
  EXPECT_TRUE(engine::test::Ok(ScriptCanRun(commands)));
  ScriptPlayer player(commands);
  FrameIo io;
  io.script = &player;
  RunOneFrame(engine::test::kFrame, &io);
  EXPECT_TRUE(Input::PointerWentDown());
  EXPECT_EQ(Input::pointerPosition(), (Vec2{200, 50}));
  // The second tap is due at 0.1 s, in frame 6. One frame has run, so six more are enough, and the
  // loop stops at the first failure so that its message is still in io.
  for (int i = 0; i < 6 && io.status.ok(); ++i) RunOneFrame(engine::test::kFrame, &io);
  // The aim gives only the reason; the script line in front of it is added on the way out.
  EXPECT_EQ(io.status.message(), "script line 2: no socket 9");
}

TEST_F(ScriptPlayerTest, AnActRunsAtItsTimeAndAFailingOneStopsTheRunNamingItsLine) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(
      engine::test::Ok(engine::test::Into(ParseScript("at 0 pay -25\nat 0.1 pay 13\nat 0.2 pay 7"), &commands)));
  EXPECT_TRUE(engine::test::Ok(ScriptCanRun(commands)));
  ScriptPlayer player(commands);
  FrameIo io;
  io.script = &player;
  RunOneFrame(engine::test::kFrame, &io);
  // Time 0 is due in the very first frame, and the negative amount arrives with its sign.
  EXPECT_EQ(paid_, std::vector<int>{-25});
  // Twenty more frames would reach well past 0.2 s, so if the failure at 0.1 s went unnoticed the
  // 7 would be paid and the check below would fail.
  for (int i = 0; i < 20 && io.status.ok(); ++i) RunOneFrame(engine::test::kFrame, &io);
  EXPECT_EQ(io.status.message(), "script line 2: no wallet for 13");
  EXPECT_EQ(paid_, std::vector<int>{-25}) << "nothing after the failure";
}

TEST_F(ScriptPlayerTest, AVerbUnavailableInThisRunIsRefusedBeforeAndWhilePlaying) {
  // Set before the check is asked and after the verb was registered, which works because the
  // callback reads the field afresh.
  payUnavailable_ = "it is a debugging aid";
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(engine::test::Ok(engine::test::Into(ParseScript("at 0 tap 1 1\nat 0 pay 100"), &commands)))
      << "it still parses";
  error = ScriptCanRun(commands).message();
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error, "script line 2: pay is not available: it is a debugging aid");
  ScriptPlayer player(commands);
  FrameIo io;
  io.script = &player;
  // Both commands are due at time 0, but the tap comes first, so the loop allows a few frames for
  // the player to reach the second.
  for (int i = 0; i < 3 && io.status.ok(); ++i) RunOneFrame(engine::test::kFrame, &io);
  EXPECT_EQ(io.status.message(), "script line 2: pay is not available: it is a debugging aid");
  // The refusal comes before the act: pay must not have been called even once.
  EXPECT_TRUE(paid_.empty());
}

TEST_F(ScriptPlayerTest, ResizeGoesToTheWindowOrElseToTheScreen) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(
      engine::test::Ok(engine::test::Into(ParseScript("at 0 resize 300 1000\nat 0.1 resize 960 540"), &commands)));
  ScriptPlayer player(commands);
  FrameIo io;
  io.script = &player;
  // With no act set for resize, the player changes the screen's size directly.
  RunOneFrame(engine::test::kFrame, &io);
  EXPECT_EQ(Screen::width(), 300);
  EXPECT_EQ(Screen::height(), 1000);
  std::vector<std::pair<int, int>> asked;
  // From here on this player hands resize to the act instead. It is set between the two commands,
  // so one script shows both ways.
  player.SetAct("resize", [&](const ScriptCommand& c) {
    asked.push_back({static_cast<int>(c.position.x), static_cast<int>(c.position.y)});
    return Status();
  });
  // The second resize is due in frame 6, and these frames run up to frame 9, so a repeated request
  // would also show up in the list.
  for (int i = 0; i < 8; ++i) RunOneFrame(engine::test::kFrame, &io);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{960, 540}}));
  EXPECT_EQ(Screen::width(), 300) << "the window reports its size itself";
  // The screen's size is shared state outside the player, so the test does not leave its own odd
  // size behind.
  Screen::SetSize(540, 960);
}

}  // namespace
