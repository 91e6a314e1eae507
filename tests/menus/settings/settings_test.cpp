// The settings menu: the vibration switch stores the setting at once and confirms a
// switch to on with one 100 ms vibration when the knob arrives 0.25 s later; a second
// toggle stops the first turn and its confirmation; a fresh switch follows the stored
// setting once; the switch's looks swap at the middle of the fade; the sound switch
// stores its own setting; opening and closing fade and slide like the other menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/android/bridge.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "menus/audio_setting.h"
#include "menus/menu_settings.h"
#include "menus/vibration.h"
#include "tests/menus/menu_fixture.h"
#include "tests/support/temp_folder.h"

namespace quorl::test {
namespace {

using engine::Vec2;
using VibrationSettingsDatabase::VibrationSettingData;

// The text is one child of the panel: a button that calls the given MenuSettings method, an
// animator, and a Switcher wired to the four children. Paths are written out from the canvas, so
// the object must sit directly under Canvas/Panel with this very name or the references miss. The
// parts start in the off look: Off shown, On inactive, knob at x -55.
std::string SwitchObject(const std::string& name, const std::string& method) {
  const std::string path = "Canvas/Panel/" + name;
  return R"({"name": ")" + name + R"(", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [220, 110]}},
      {"type": "Image", "fields": {"color": [1, 1, 1, 0]}},
      {"type": "Button", "fields": {"onClick": [{"target": "Canvas/Settings", "method": "MenuSettings.)" +
         method + R"("}]}},
      {"type": "Animator", "fields": {
        "clips": [{"name": "Idle"},
                  {"name": "Toggle", "length": 1, "next": "Idle",
                   "tracks": [{"path": "Fader", "property": "color.a",
                               "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 0.75}, {"time": 1, "value": 0}]}],
                   "events": [{"time": 0.5, "method": "Switcher.OnMid", "target": ")" +
         path + R"("}]}],
        "transitions": [{"to": "Toggle", "trigger": "SwitchToggle"}]}},
      {"type": "Switcher", "fields": {"_onGobj": ")" +
         path + R"(/On", "_offGobj": ")" + path + R"(/Off",
        "_fader": ")" +
         path + R"(/Fader", "_faderAnim": ")" + path + R"(", "_swicherRT": ")" + path + R"(/Knob",
        "_swicherOnPos": [55, 0], "_swicherOffPos": [-55, 0]}}],
    "children": [
      {"name": "Off", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
      {"name": "On", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}]},
      {"name": "Fader", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"color": [1, 1, 1, 0]}}]},
      {"name": "Knob", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [-55, 0]}}, {"type": "Image"}]}]})";
}

// Panel starts at its closed position and Bg and Content start inactive, so a test can see opening
// change them. The two switches differ in name and method alone.
std::string Scene() {
  return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Bg", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"color": [0, 0, 0, 0]}}]},
    {"name": "Content", "active": false, "components": [{"type": "RectTransform"}]},
    {"name": "Panel", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, -1700]}},
      {"type": "MenuComponent", "fields": {"_rectTransform": "Canvas/Panel", "_openedPos": [0, -40],
        "_closedPos": [0, -1700], "_subPos": [0, -40]}}],
     "children": [)" +
         SwitchObject("AudioSwitch", "ToggleAudio") + "," + SwitchObject("VibrationSwitch", "ToggleVibration") + R"(]},
    {"name": "Settings", "components": [{"type": "MenuSettings", "fields": {
      "_menuComponents": ["Canvas/Panel"], "_bg": "Canvas/Bg", "components": "Canvas/Content",
      "_audioSwitcher": "Canvas/Panel/AudioSwitch", "_vibrateSwitcher": "Canvas/Panel/VibrationSwitch"}}]}
  ]}]})";
}

// Each test gets its own data folder, with both settings and the Android bridge reset before and
// after it. A test calls Start first, since menu(), At() and the rest look up objects of the
// loaded scene.
class SettingsTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    engine::Folders::SetUserDataFolder(data_.path());
    // ResetInstance drops the copy held in memory, so the next read goes to the file in the folder
    // just set and not to a value left by an earlier test.
    Serializable<VibrationSettingData>::ResetInstance();
    Serializable<AudioSettingData>::ResetInstance();
    engine::Android::ResetBridge();
  }
  void TearDown() override {
    Serializable<VibrationSettingData>::ResetInstance();
    Serializable<AudioSettingData>::ResetInstance();
    engine::Android::ResetBridge();
    SceneTest::TearDown();
  }

  // The stored settings as a player left them, then the scene.
  void Start(bool vibrate, bool audio = true) {
    ASSERT_TRUE(
        engine::Files::WriteText(VibrationFile(), std::string("{\"isVibrate\":") + (vibrate ? "true" : "false") + "}"));
    ASSERT_TRUE(engine::Files::WriteText(data_ / "(AudioSettingData).tavi",
                                         std::string("{\"isAudio\":") + (audio ? "true" : "false") + "}"));
    Load(Scene());
    RunFrames(1);
  }
  std::string VibrationFile() const { return data_ / "(VibrationSettingData).tavi"; }
  // Reading the file itself, not the instance in memory, lets a test show that a toggle has
  // reached the disk.
  std::string StoredVibration() const { return engine::Files::ReadText(VibrationFile()).value(); }

  MenuSettings* menu() { return MenuSettings::instance(); }
  Switcher* vibrateSwitch() { return menu()->vibrateSwitcher(); }
  // An object by its path from the canvas ("Panel/VibrationSwitch/On"), live or not.
  static engine::GameObject* At(const std::string& path) {
    // The path is relative to the canvas, and a wrong one gives null. knob() and shown() use the
    // result directly, so they need a path that exists in Scene().
    engine::Transform* t = engine::GameObject::Find("Canvas")->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  static Vec2 knob(const std::string& switchName) {
    return At("Panel/" + switchName + "/Knob")->GetComponent<engine::RectTransform>()->anchoredPosition;
  }
  static bool shown(const std::string& path) { return At(path)->activeInHierarchy(); }

  static int VibrateCalls(int64_t milliseconds) {
    const auto calls = engine::Android::RecordedCalls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const engine::BridgeCall& c) {
      return c.op == engine::BridgeOp::Call && c.name == "vibrate" && c.args.size() == 1 &&
             c.args[0] == engine::JavaValue(milliseconds);
    }));
  }
  // Wider than VibrateCalls: a vibration counts whatever its duration and whichever of the two
  // ways it goes over the bridge. When both give 1, the single vibration was the one of 100 ms.
  static int AnyVibration() {
    const auto calls = engine::Android::RecordedCalls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const engine::BridgeCall& c) {
      return c.op == engine::BridgeOp::Vibrate || c.name == "vibrate";
    }));
  }

  // Opens the menu and lets the panel and the switches settle.
  void OpenSettled() {
    menu()->Open();
    // 40 frames of 1/60 s are 0.667 s, longer than the 0.25 s turn a switch makes when its stored
    // setting is on. The recorded calls are cleared afterwards, so a test counts from zero what
    // its own toggles cause.
    RunFrames(40);
    engine::Android::ClearRecordedCalls();
  }

 private:
  engine::test::TempFolder data_;
};

TEST_F(SettingsTest, SwitchingVibrationOnStoresItAndConfirmsWithOneVibrationWhenTheKnobArrives) {
  Start(false);
  OpenSettled();
  ASSERT_FALSE(vibrateSwitch()->curState());

  menu()->ToggleVibration();
  EXPECT_EQ(StoredVibration(), "{\"isVibrate\":true}") << "stored at once";
  EXPECT_TRUE(vibrateSwitch()->curState());
  // 14 frames stay just short of 0.25 s and 16 are just past it. Frame 15 would fall on 0.25 s
  // itself, where rounding of the summed time could decide either way, so the test steps over it.
  RunFrames(14);  // 0.233 s
  EXPECT_EQ(AnyVibration(), 0) << "the confirmation waits for the knob";
  EXPECT_LT(knob("VibrationSwitch").x, 55.0f);
  RunFrames(2);  // 0.267 s
  EXPECT_EQ(VibrateCalls(100), 1);
  EXPECT_EQ(knob("VibrationSwitch"), (Vec2{55, 0}));
  RunFrames(60);
  EXPECT_EQ(AnyVibration(), 1) << "one confirmation, nothing more";

  // A fresh process reads the new value back.
  Serializable<VibrationSettingData>::ResetInstance();
  EXPECT_TRUE(VibrationMaster::isVibrate());
}

TEST_F(SettingsTest, SwitchingVibrationOffStoresItAndIsSilent) {
  Start(true);
  OpenSettled();
  // The switch has already followed the stored value while opening, so the toggle below is a real
  // turn from on to off.
  ASSERT_TRUE(vibrateSwitch()->curState());

  menu()->ToggleVibration();
  EXPECT_EQ(StoredVibration(), "{\"isVibrate\":false}");
  RunFrames(30);
  EXPECT_EQ(knob("VibrationSwitch"), (Vec2{-55, 0}));
  EXPECT_FALSE(vibrateSwitch()->curState());
  EXPECT_EQ(AnyVibration(), 0);
  VibrationMaster::Vibrate(100);
  // The list was cleared in OpenSettled, so zero covers the toggle, the 30 frames and the direct
  // Vibrate call above.
  EXPECT_EQ(engine::Android::RecordedCalls().size(), 0u) << "no bridge call at all while the setting is off";
}

// Toggling twice returns to the start value, and the last turn alone decides the confirmation:
// off, on, off ends without one, while on, off, on ends with the one of the second turn.
TEST_F(SettingsTest, TwoTogglesWithinAQuarterSecondStopTheFirstTurnAndItsConfirmation) {
  const struct {
    bool startOn;
    int confirmations;  // the second turn ends on the start value
  } cases[] = {{false, 0}, {true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startOn ? "starting on" : "starting off");
    Start(c.startOn);
    OpenSettled();
    menu()->ToggleVibration();
    // After 6 of the 15 frames of a turn the first one is still under way. Its confirmation would
    // be due 9 frames after the second toggle, well inside the 60 frames run below.
    RunFrames(6);  // 0.1 s
    menu()->ToggleVibration();
    EXPECT_EQ(VibrationMaster::isVibrate(), c.startOn) << "the setting ends as it started";
    EXPECT_EQ(StoredVibration(), std::string("{\"isVibrate\":") + (c.startOn ? "true" : "false") + "}");
    RunFrames(60);
    EXPECT_EQ(VibrateCalls(100), c.confirmations);
    EXPECT_EQ(AnyVibration(), c.confirmations) << "the first turn's confirmation never runs";
    EXPECT_EQ(knob("VibrationSwitch"), (Vec2{c.startOn ? 55.0f : -55.0f, 0}));
    // SetUp and TearDown run once around the whole test, so the loop itself drops the scene, both
    // settings in memory and the recorded calls before the next case.
    engine::ResetEngine();
    Serializable<VibrationSettingData>::ResetInstance();
    Serializable<AudioSettingData>::ResetInstance();
    engine::Android::ResetBridge();
  }
}

TEST_F(SettingsTest, AFreshSwitchOpenedWithVibrationOnTurnsOnceAndThenNeverAgain) {
  Start(true);
  ASSERT_FALSE(vibrateSwitch()->curState()) << "a switch starts off whatever its looks show";
  menu()->Open();
  EXPECT_TRUE(vibrateSwitch()->curState());
  RunFrames(20);
  EXPECT_EQ(knob("VibrationSwitch"), (Vec2{55, 0}));
  EXPECT_EQ(AnyVibration(), 0) << "following the stored setting is no confirmation";

  menu()->Close();
  RunFrames(40);
  menu()->Open();
  auto* animator = At("Panel/VibrationSwitch")->GetComponent<engine::Animator>();
  // Checked before a frame runs, since a frame could use up the trigger. The knob alone could not
  // show a second turn, because a turn from on to on would end at the same x 55.
  EXPECT_FALSE(animator->IsTriggerSet(Switcher::kToggleTrigger)) << "no second turn";
  RunFrames(40);
  EXPECT_EQ(knob("VibrationSwitch"), (Vec2{55, 0}));
  EXPECT_TRUE(vibrateSwitch()->curState());
}

TEST_F(SettingsTest, TheLookOfTheStateLeftShowsUntilTheMiddleOfTheFade) {
  Start(false);
  OpenSettled();
  menu()->ToggleVibration();
  auto* animator = At("Panel/VibrationSwitch")->GetComponent<engine::Animator>();
  // The Toggle clip is 1 s long, so speed 4 squeezes it into 1 / 4 = 0.25 s. Its OnMid event at
  // 0.5 s then falls at 0.125 s, between frames 7 and 8, and the checks at 0.05 s and 0.2 s stand
  // on either side of it.
  EXPECT_FLOAT_EQ(animator->speed, 4.0f) << "the fade lasts the turn's 0.25 s";
  RunFrames(3);  // 0.05 s
  EXPECT_TRUE(shown("Panel/VibrationSwitch/Off"));
  EXPECT_FALSE(shown("Panel/VibrationSwitch/On"));
  RunFrames(9);  // 0.2 s: past the middle
  EXPECT_TRUE(shown("Panel/VibrationSwitch/On"));
  EXPECT_FALSE(shown("Panel/VibrationSwitch/Off"));
}

TEST_F(SettingsTest, TheSoundSwitchStoresItsOwnSettingAndLeavesVibrationAlone) {
  Start(true, true);
  OpenSettled();
  EXPECT_EQ(knob("AudioSwitch"), (Vec2{55, 0})) << "it follows its stored setting on opening";

  menu()->ToggleAudio();
  EXPECT_FALSE(AudioMaster::isAudio());
  EXPECT_EQ(engine::Files::ReadText(engine::Folders::UserDataFolder() + "/(AudioSettingData).tavi").value(),
            "{\"isAudio\":false}");
  RunFrames(30);
  EXPECT_EQ(knob("AudioSwitch"), (Vec2{-55, 0}));
  // Vibration is on in this test, so the setting would not hold back a vibration caused by the
  // sound switch, which gives the zero count below its meaning.
  EXPECT_TRUE(VibrationMaster::isVibrate());
  EXPECT_EQ(AnyVibration(), 0);
}

TEST_F(SettingsTest, OpeningDimsAndSlidesInAndClosingUndoesItOnlyWhenOpen) {
  Start(false);
  menu()->Close();
  EXPECT_FALSE(log_.Contains("Close")) << "closing a closed menu is ignored";

  menu()->Open();
  EXPECT_TRUE(menu()->isOpened());
  EXPECT_TRUE(shown("Bg"));
  EXPECT_TRUE(shown("Content"));
  RunFrames(32);
  EXPECT_FLOAT_EQ(menu()->bg()->color.a, 0.5f);
  EXPECT_EQ(PositionOf("Panel"), (Vec2{0, -40}));

  menu()->Close();
  // The same line was absent after the first Close, so it marks a Close that took effect.
  EXPECT_TRUE(log_.Contains("Close"));
  EXPECT_FALSE(menu()->isOpened());
  EXPECT_FALSE(shown("Content")) << "the content hides at once";
  EXPECT_TRUE(shown("Bg")) << "the background hides at the end of its fade";
  RunFrames(32);
  EXPECT_FALSE(shown("Bg"));
  EXPECT_EQ(PositionOf("Panel"), (Vec2{0, -1700}));
}

}  // namespace
}  // namespace quorl::test
