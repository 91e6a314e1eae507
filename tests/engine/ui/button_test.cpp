/*
 * Sends pointer presses and releases to UI buttons and checks which bindings run. TapProbe is the
 * target of the bindings: Hit counts calls and HitWith stores arguments, so two buttons bound to
 * different methods can be told apart. ButtonTest builds the probe and a canvas before each test,
 * and MakeButton binds its buttons to that probe. The last two tests go without this fixture and
 * tap by object name through a ScriptPlayer handed to RunOneFrame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/script.h"
#include "engine/reflect/describe.h"
#include "engine/reflect/scene_data.h"
#include "tests/engine/ui/ui_test_util.h"
#include "tests/support/engine_test.h"
#include "tests/support/status.h"

using namespace engine;

namespace {

using ButtonSceneTest = uitest::UiTest;

// Counts the calls a button makes, and what the frame's Update saw of the press.
class TapProbe final : public Component {
  QUORL_COMPONENT(TapProbe, Component)
 public:
  int calls = 0;
  // Keeps each argument in order, so both the number of calls and their values can be checked.
  std::vector<int> arguments;
  int pressesSeenInUpdate = 0;
  void Hit() { ++calls; }
  void HitWith(int value) { arguments.push_back(value); }
  void Update() override {
    // Reads the same input the buttons react to, which shows whether a press on a button is still
    // visible to game code in that frame.
    if (Input::PointerWentDown()) ++pressesSeenInUpdate;
  }
};

// Bindings find their method by these names. "TapProbe.Missing", used further down, is
// deliberately not among them.
QUORL_DESCRIBE(TapProbe) {
  t.Method("Hit", &TapProbe::Hit);
  t.Method("HitWith", &TapProbe::HitWith);
}

// Builds one onClick entry. The argument can stay 0 for a method such as Hit that takes none.
MethodBinding Bind(GameObject* target, const std::string& method, int argument = 0) {
  MethodBinding b;
  b.target = target;
  b.method = method;
  b.argument = argument;
  return b;
}

class ButtonTest : public test::CleanEngineTest {
 protected:
  // The probe and the canvas must exist before MakeButton is called, since it binds to the one and
  // uses the other as its default parent.
  void SetUp() override {
    CleanEngineTest::SetUp();
    uitest::Fresh(540, 960);
    probeObject = CreateGameObject("Probe");
    probe = probeObject->AddComponent<TapProbe>();
    canvas = uitest::MakeCanvas();
  }
  // Centre and size are in canvas units, with the centre measured from the parent's lower-left
  // corner. In the 540 x 960 window a unit is half a pixel, so the 300 x 120 button covers 150 x
  // 60 pixels. The Image gives the raycast something to hit.
  GameObject* MakeButton(const std::string& name, Vec2 centre, GameObject* parent = nullptr) {
    GameObject* go = uitest::MakeWidget(name, parent ? parent : canvas, centre, {300, 120});
    go->AddComponent<Image>();
    go->AddComponent<Button>()->onClick.push_back(Bind(probeObject, "TapProbe.Hit"));
    return go;
  }
  GameObject* probeObject = nullptr;
  TapProbe* probe = nullptr;
  GameObject* canvas = nullptr;
};

TEST_F(ButtonTest, CallsItsBindingOnceOnTheReleaseOfEachTap) {
  GameObject* button = MakeButton("Play", {540, 960});
  // A second binding on the same button: one release has to run both, adding one to calls and a 7
  // to arguments.
  button->GetComponent<Button>()->onClick.push_back(Bind(probeObject, "TapProbe.HitWith", 7));
  const Vec2 at = uitest::ScreenCentre(button);
  // Canvas point (540, 960) at a scale of 0.5.
  EXPECT_EQ(at, Vec2(270, 480));

  uitest::Press(at);
  EXPECT_EQ(probe->calls, 0);
  EXPECT_TRUE(button->GetComponent<Button>()->isHeld());
  uitest::Steps(3);  // holding does nothing more
  EXPECT_EQ(probe->calls, 0);
  uitest::Release(at);
  EXPECT_EQ(probe->calls, 1);
  EXPECT_EQ(probe->arguments, std::vector<int>{7});
  uitest::Steps(3);
  EXPECT_EQ(probe->calls, 1);

  uitest::Tap(at);
  EXPECT_EQ(probe->calls, 2);
  EXPECT_EQ(probe->arguments, (std::vector<int>{7, 7}));
}

TEST_F(ButtonTest, ATapThatDoesNotStartAndEndOnTheButtonDoesNothing) {
  GameObject* button = MakeButton("Play", {540, 960});
  const Vec2 at = uitest::ScreenCentre(button);
  const Vec2 outside{10, 10};

  // Two half taps: the first begins on the button and ends outside, the second the other way
  // round. The press and the release must both fall on the button.
  uitest::Press(at);
  uitest::Release(outside);
  uitest::Press(outside);
  uitest::Release(at);
  EXPECT_EQ(probe->calls, 0);

  // The edge of the button still counts as on it.
  const Rect r = button->GetComponent<RectTransform>()->screenRect();
  // The lower-left corner, pixel (195, 450) for a 150 x 60 button centred on (270, 480).
  uitest::Tap(r.min());
  EXPECT_EQ(probe->calls, 1);
}

TEST_F(ButtonTest, InactiveOrNonInteractableButtonsDoNothing) {
  GameObject* button = MakeButton("Play", {540, 960});
  const Vec2 at = uitest::ScreenCentre(button);

  button->SetActive(false);
  uitest::Tap(at);
  EXPECT_EQ(probe->calls, 0);

  // Inactive because its parent is.
  button->SetActive(true);
  GameObject* panel = uitest::MakeWidget("Panel", canvas, {540, 960}, {1080, 1920});
  // The panel covers the whole canvas, so (540, 960) inside it is the same screen point and the
  // stored position stays valid.
  button->transform()->SetParent(panel->transform(), false);
  panel->SetActive(false);
  uitest::Tap(at);
  EXPECT_EQ(probe->calls, 0);

  panel->SetActive(true);
  button->GetComponent<Button>()->interactable = false;
  uitest::Tap(at);
  EXPECT_EQ(probe->calls, 0);

  // Each obstacle is lifted before the next one is set, so a tap that does nothing has a single
  // cause.
  button->GetComponent<Button>()->interactable = true;
  button->GetComponent<Button>()->setEnabled(false);
  uitest::Tap(at);
  EXPECT_EQ(probe->calls, 0);

  button->GetComponent<Button>()->setEnabled(true);
  // This tap lands on the same point as the earlier ones, so those failed because of the button's
  // state and not its place.
  uitest::Tap(at);
  EXPECT_EQ(probe->calls, 1);
}

TEST_F(ButtonTest, ButtonHiddenBetweenPressAndReleaseIsNotCalled) {
  GameObject* button = MakeButton("Play", {540, 960});
  const Vec2 at = uitest::ScreenCentre(button);
  uitest::Press(at);
  button->SetActive(false);
  // The button is hidden at this moment, so the release finds nothing to call. Showing it again
  // must not bring the old press back.
  uitest::Release(at);
  button->SetActive(true);
  uitest::Steps(1);
  EXPECT_EQ(probe->calls, 0);
  EXPECT_FALSE(button->GetComponent<Button>()->isHeld());
}

TEST_F(ButtonTest, TheTopmostWidgetTakesThePress) {
  // Two buttons on the same spot: the later sibling is drawn above and is hit.
  GameObject* below = MakeButton("Below", {540, 960});
  GameObject* above = MakeButton("Above", {540, 960});
  // Replaces the Hit binding, so calls counts taps on Below and arguments those on Above.
  above->GetComponent<Button>()->onClick = {Bind(probeObject, "TapProbe.HitWith", 2)};
  const Vec2 at = uitest::ScreenCentre(below);
  uitest::Tap(at);
  EXPECT_EQ(probe->calls, 0);
  EXPECT_EQ(probe->arguments, std::vector<int>{2});

  // A hidden top button lets the tap through to the one beneath.
  above->SetActive(false);
  uitest::Tap(at);
  EXPECT_EQ(probe->calls, 1);

  // A canvas sorted above wins over scene order; an image that takes no hits does not block.
  GameObject* overlay = uitest::MakeCanvas("Overlay", 5);
  GameObject* cover = uitest::MakeWidget("Cover", overlay, {540, 960}, {1080, 1920});
  // With raycastTarget off, the full-screen image is passed over although its canvas is sorted in
  // front.
  cover->AddComponent<Image>()->raycastTarget = false;
  uitest::Tap(at);
  EXPECT_EQ(probe->calls, 2);
  cover->GetComponent<Image>()->raycastTarget = true;
  uitest::Tap(at);
  EXPECT_EQ(probe->calls, 2);  // the cover takes it and does nothing
  EXPECT_EQ(UI::RaycastTop(at), cover->GetComponent<Image>());
  // Sorted behind the first canvas, the cover no longer takes the tap. Above is still hidden, so
  // Below gets it.
  overlay->GetComponent<Canvas>()->sortingOrder = -1;
  uitest::Tap(at);
  EXPECT_EQ(probe->calls, 3);
}

TEST_F(ButtonTest, AChildGraphicCarriesTheTapToItsButton) {
  GameObject* button = MakeButton("Play", {540, 960});
  // (150, 60) is the middle of the 300 x 120 button. The raycast returns the label's Text, not the
  // button's Image, so the tap has to find the Button on a parent of what was hit.
  GameObject* label = uitest::MakeWidget("Label", button, {150, 60}, {200, 80});
  label->AddComponent<Text>()->text = "Play";
  const Vec2 at = uitest::ScreenCentre(label);
  EXPECT_EQ(UI::RaycastTop(at), label->GetComponent<Text>());
  uitest::Tap(at);
  EXPECT_EQ(probe->calls, 1);
}

// A panel sliding up a step every frame, its button passing under a fixed finger: whatever part
// of a tap falls in the slide is taken by nothing, by the moving button or by a still one; from
// the first frame after the panel stopped, its buttons work. A resize counts as a move.
TEST_F(ButtonTest, ATapWhileAPanelSlidesIsTakenByNothingAndWorksOnceItStopped) {
  GameObject* panel = uitest::MakeWidget("Panel", canvas, {540, 400}, {1080, 600});
  GameObject* play = MakeButton("Play", {540, 300}, panel);
  GameObject* still = MakeButton("Still", {540, 1700});
  still->GetComponent<Button>()->onClick = {Bind(probeObject, "TapProbe.HitWith", 9)};
  auto* slide = panel->GetComponent<RectTransform>();
  const Vec2 finger = uitest::ScreenCentre(play), stillAt = uitest::ScreenCentre(still);
  auto step = [&](std::function<void()> events, bool moving) {
    // Four units are 2 pixels here. The two steps of a case move the button by at most 4 pixels,
    // while its edge is 30 from its centre, so it stays under the finger and a lost tap is due to
    // the motion.
    if (moving) slide->anchoredPosition.y += 4;  // as a slide's end-of-frame step does
    uitest::Step(std::move(events));
  };
  struct Case {
    const char* what;
    Vec2 at;
    bool pressMoving, releaseMoving;
  };
  const Case cases[] = {
      {"press and release while it slides", finger, true, true},
      {"pressed before, released while it slides", finger, false, true},
      {"pressed while it slides, released after", finger, true, false},
      {"a still button, while the panel slides", stillAt, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    slide->anchoredPosition = {540, 400};
    // Putting the panel back counts as a move too. Two steps let it settle, so that a case with
    // pressMoving false starts with the panel at rest.
    uitest::Steps(2);
    step([&] { Input::PointerPress(c.at); }, c.pressMoving);
    step([&] { Input::PointerRelease(c.at); }, c.releaseMoving);
    EXPECT_EQ(probe->calls, 0);
    EXPECT_TRUE(probe->arguments.empty());
    EXPECT_FALSE(play->GetComponent<Button>()->isHeld());
  }
  // Stopped: the first frame still sees the last step's move, the next one takes the tap.
  slide->anchoredPosition = {540, 400};
  // The last case left the panel 8 units higher, so the reset just above is itself a move. The
  // press of this tap falls in the frame that sees it and is dropped.
  uitest::Tap(finger);
  EXPECT_EQ(probe->calls, 0);
  uitest::Tap(finger);
  EXPECT_EQ(probe->calls, 1);
  uitest::Tap(stillAt);
  EXPECT_EQ(probe->arguments, std::vector<int>{9});

  Screen::SetSize(1080, 1920);
  uitest::Tap(stillAt);
  EXPECT_EQ(probe->arguments, std::vector<int>{9});
  // The resize raised the scale from 0.5 to 1, moving the button's centre from pixel (270, 850) to
  // (540, 1700), so the position must be asked for again.
  uitest::Tap(uitest::ScreenCentre(still));
  EXPECT_EQ(probe->arguments, (std::vector<int>{9, 9}));
}

TEST_F(ButtonTest, ThePressStillReachesTheGame) {
  GameObject* button = MakeButton("Play", {540, 960});
  uitest::Tap(uitest::ScreenCentre(button));
  EXPECT_EQ(probe->calls, 1);
  // The button acts on the press without hiding it from Update, which sees it in exactly one
  // frame.
  EXPECT_EQ(probe->pressesSeenInUpdate, 1);
}

TEST_F(ButtonTest, AFailingBindingWarnsAndTheOthersStillRun) {
  GameObject* button = MakeButton("Play", {540, 960});
  auto& bindings = button->GetComponent<Button>()->onClick;
  // Put in front of the working binding, so calls reaching 1 proves that the list is carried on
  // after a failure.
  bindings.insert(bindings.begin(), Bind(probeObject, "TapProbe.Missing"));
  LogCapture log;
  uitest::Tap(uitest::ScreenCentre(button));
  EXPECT_EQ(probe->calls, 1);
  EXPECT_TRUE(log.ContainsSubstring("TapProbe.Missing"));
}

TEST_F(ButtonSceneTest, ScriptedTapUiFindsTheButtonByNameFromSceneData) {
  uitest::Fresh(540, 960);
  const std::string scene = R"({"objects": [
    {"name": "Probe", "components": [{"type": "TapProbe"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Menu", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}],
       "children": [
        {"name": "Play", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
                                                "anchoredPosition": [0, 200], "sizeDelta": [400, 160]}},
          {"type": "Image", "fields": {"color": [0.2, 0.6, 1, 1], "cornerRadius": 40}},
          {"type": "Button", "fields": {"onClick": [{"target": "Probe", "method": "TapProbe.HitWith", "argument": 3}]}}]}]}]}]})";
  std::string error;
  ASSERT_TRUE(engine::test::Ok(SceneData::LoadText(scene, "ui.scene.json")));

  Rect r;
  ASSERT_TRUE(engine::test::Ok(engine::test::Into(UI::FindScreenRect("Play"), &r)));
  // Anchor and pivot are both at the bottom centre, so in canvas units the left edge is 540 - 200
  // = 340 and the bottom is 200. Halving (340, 200, 400, 160) gives this rectangle.
  EXPECT_EQ(r, Rect(170, 100, 200, 80));
  // A path from the canvas down names the same object as the bare name.
  ASSERT_TRUE(engine::test::Ok(engine::test::Into(UI::FindScreenRect("Canvas/Menu/Play"), &r)));
  error = UI::FindScreenRect("Nowhere").message();
  EXPECT_NE(error.find("Nowhere"), std::string::npos);
  error.clear();

  std::vector<ScriptCommand> commands;
  ASSERT_TRUE(engine::test::Ok(engine::test::Into(ParseScript("at 0 tap-ui Play\nat 0.5 tap-ui Play\n"), &commands)));
  ScriptPlayer player(commands);
  // Sixty frames make one second, enough for the tap at 0.5 s to be pressed and released. The loop
  // ends early on the first error so that its message is kept.
  for (int i = 0; i < 60 && error.empty(); ++i) {
    FrameIo io;
    io.script = &player;
    RunOneFrame(1.0 / 60.0, &io);
    error = io.status.message();
  }
  EXPECT_EQ(error, "");
  EXPECT_TRUE(player.finished());
  auto* probe = GameObject::Find("Probe")->GetComponent<TapProbe>();
  EXPECT_EQ(probe->arguments, (std::vector<int>{3, 3}));
}

TEST_F(ButtonSceneTest, TapUiOnAHiddenObjectFailsWithItsName) {
  uitest::Fresh(540, 960);
  GameObject* canvas = uitest::MakeCanvas();
  uitest::MakeWidget("Settings", canvas, {540, 960}, {100, 100})->SetActive(false);
  std::vector<ScriptCommand> commands;
  std::string error;
  // Parsing succeeds although the target is hidden. The name is looked up when the frame plays the
  // command, and the failure comes back in io.status.
  ASSERT_TRUE(engine::test::Ok(engine::test::Into(ParseScript("at 0 tap-ui Settings\n"), &commands)));
  ScriptPlayer player(commands);
  FrameIo io;
  io.script = &player;
  RunOneFrame(1.0 / 60.0, &io);
  EXPECT_NE(io.status.message().find("Settings"), std::string::npos) << io.status.message();
}

}  // namespace
