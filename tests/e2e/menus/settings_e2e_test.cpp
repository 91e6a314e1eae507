// The real quorl binary, headless with a script: the main menu's Settings opens the
// settings menu, the vibration switch stores its value in the record file, a fresh
// process reads it back (freed ropes then do not vibrate), switching vibration on ends
// with exactly one 100 ms vibration a quarter second after the tap, and the settings
// close back to a main menu whose Play still starts the level.
#include <filesystem>
#include <string>

#include "engine/io/files.h"
#include "tests/support/quorl_run.h"

namespace {

using quorl::test::RunQuorl;
using RunLog = quorl::test::RunResult;

std::string Script(const std::string& name) { return std::string(QUORL_TEST_DIR) + "/e2e/menus/scripts/" + name; }

class SettingsRun : public quorl::test::QuorlRunTest {
 protected:
  RunLog Play(const std::string& script, int frames = -1) {
    std::string args = "--headless --verbose --data-dir '" + dataDir + "' --script '" + Script(script) + "'";
    if (frames >= 0) args += " --frames " + std::to_string(frames);
    return RunQuorl(args);
  }
  std::string VibrationRecord() const {
    return engine::Files::ReadText(dataDir + "/(VibrationSettingData).tavi").value();
  }
};

const char* kVibrate100 = "Android: #3.vibrate(100L)";
const char* kFreedRopeVibration = "Android: Handheld.Vibrate()";

TEST_F(SettingsRun, TheVibrationSwitchIsStoredReadBackByAFreshProcessAndConfirmsOnlyWhenTurnedOn) {
  RunLog off = Play("settings_off.script");
  ASSERT_EQ(off.code, 0) << off.Joined();
  EXPECT_EQ(VibrationRecord(), "{\"isVibrate\":false}");
  EXPECT_EQ(off.Count(kFreedRopeVibration), 2) << "level 0's two ropes, before the switch\n" << off.Joined();
  EXPECT_FALSE(off.HasSubstring(".vibrate(")) << "turning vibration off is silent\n" << off.Joined();
  // Closed back to the main menu, whose Play starts level 1: its two ropes come free.
  const int closed = off.IndexOf("Close");
  ASSERT_GE(closed, 0) << off.Joined();
  EXPECT_GT(off.IndexOf("@LOG IsFree: 2/2", 1), closed) << off.Joined();
  EXPECT_EQ(off.Count(kFreedRopeVibration), 2) << "ropes freed with vibration off do not vibrate";

  // A fresh process on a copy of that data folder, stopped 0.2 s after the tap that
  // turns vibration on: the setting was read back, the knob is still moving.
  const std::string copy = dataDir + "-early";
  std::filesystem::copy(dataDir, copy, std::filesystem::copy_options::recursive);
  const int switchFrame = 11 * 60;  // the tap on the switch at 11 s
  RunLog early = RunQuorl("--headless --verbose --data-dir '" + copy + "' --script '" + Script("settings_on.script") +
                          "' --frames " + std::to_string(switchFrame + 12));
  const std::string earlyRecord = engine::Files::ReadText(copy + "/(VibrationSettingData).tavi").value();
  std::filesystem::remove_all(copy);
  ASSERT_EQ(early.code, 0) << early.Joined();
  EXPECT_GE(early.IndexOf("@LOG IsFree: 2/2"), 0) << early.Joined();
  EXPECT_EQ(early.Count(kFreedRopeVibration), 0) << "level 1's ropes freed with vibration stored off\n"
                                                 << early.Joined();
  EXPECT_EQ(earlyRecord, "{\"isVibrate\":true}") << "stored at the tap";
  EXPECT_FALSE(early.HasSubstring(".vibrate(")) << early.Joined();

  // The same run to the end: exactly one 100 ms vibration, after the setting was stored.
  RunLog on = Play("settings_on.script");
  ASSERT_EQ(on.code, 0) << on.Joined();
  EXPECT_EQ(on.Count(kFreedRopeVibration), 0) << on.Joined();
  EXPECT_EQ(on.Count(kVibrate100), 1) << on.Joined();
  int vibrateCalls = 0;
  for (const std::string& line : on.lines) vibrateCalls += line.find(".vibrate(") != std::string::npos;
  EXPECT_EQ(vibrateCalls, 1) << "no other vibrator call";
  EXPECT_GT(on.IndexOf(kVibrate100),
            on.IndexOf("<color=#00ff00ff>Saved Path: </color>: " + dataDir + "/(VibrationSettingData).tavi"))
      << on.Joined();
  EXPECT_EQ(VibrationRecord(), "{\"isVibrate\":true}");
}

}  // namespace
