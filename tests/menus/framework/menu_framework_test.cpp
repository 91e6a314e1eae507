// The sliding panel and the menu fade: reversal mid-way, locked and inactive panels,
// zero durations, jumps during a slide, and a fade restarted mid-way.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/reflect/describe.h"
#include "menus/menu_abs.h"
#include "menus/menu_component.h"
#include "tests/menus/menu_fixture.h"

namespace quorl::test {
namespace {

using engine::Color;
using engine::Vec2;

// A menu that exposes the base fade, to drive it like the game's menus do.
class FadeMenu : public MenuAbs<FadeMenu> {
  QUORL_COMPONENT(FadeMenu, MenuAbs<FadeMenu>)
 public:
  // Described by QUORL_DESCRIBE below, so the scene text can set it by path. Fade reads its
  // current colour as the starting point.
  engine::Ref<engine::Image> image;
  engine::TaskHandle corou;
  // The starting colour is whatever the image shows at the call, so a fade restarted midway goes
  // on from there. The same handle is passed on each call, which ties a new fade to the one it
  // replaces.
  void Fade(Color to, float inTime, std::function<void()> onStart, std::function<void()> onDone) {
    ColorLerp(corou, image, image->color, to, inTime, std::move(onStart), std::move(onDone));
  }
};

}  // namespace

// Stands between the two unnamed namespaces; FadeMenu is still visible here because both belong to
// the same source file.
QUORL_DESCRIBE(FadeMenu) { t.Field("image", &FadeMenu::image); }

namespace {

// Opened at y 0, closed at y -1000, sub at y -400; the panel starts opened.
const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, 0]}},
      {"type": "MenuComponent", "fields": {"_rectTransform": "Canvas/Panel",
        "_openedPos": [0, 0], "_closedPos": [0, -1000], "_subPos": [0, -400]}}]},
    {"name": "Content", "active": false},
    {"name": "Menu", "components": [
      {"type": "Image", "fields": {"color": [1, 1, 1, 1]}},
      {"type": "FadeMenu", "fields": {"image": "Canvas/Menu", "components": "Canvas/Content"}}]}
  ]}]})";

class MenuFrameworkTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Load(kScene);
    RunFrames(1);  // Starts done; the frame time is the headless 1/60 s from here on
    panel = Find<MenuComponent>("Panel");
    menu = Find<FadeMenu>("Menu");
    // A fatal failure in SetUp keeps the test body from running, so the tests use both pointers
    // without checking them again.
    ASSERT_TRUE(panel && menu);
  }
  float PanelY() { return PositionOf("Panel").y; }

  MenuComponent* panel = nullptr;
  FadeMenu* menu = nullptr;
};

TEST_F(MenuFrameworkTest, SlideReversedMidwayRestartsFromWhereItIsAndLastsItsFullTime) {
  panel->Close(0.5f);
  // 15 frames at 1/60 s are 0.25 s, half of the slide: half-way from 0 to -1000 is -500.
  RunFrames(15);
  EXPECT_NEAR(PanelY(), -500, 1);

  panel->Open(0.5f);
  EXPECT_EQ(panel->curMenuState(), MenuState::open);
  EXPECT_NEAR(PanelY(), -500, 1) << "the new slide leaves from where the old one stopped";
  RunFrames(15);
  // Half of the new slide's full 0.5 s: half-way from -500 back to 0.
  EXPECT_NEAR(PanelY(), -250, 1);
  // Together with the 15 frames above this makes 31, one more than the 30 of 0.5 s, so the end
  // position can be compared exactly.
  RunFrames(16);
  EXPECT_EQ(PositionOf("Panel"), (Vec2{0, 0}));
}

TEST_F(MenuFrameworkTest, LockedPanelKeepsItsStateAndPosition) {
  panel->Sub(0.0f);
  RunFrames(2);
  ASSERT_EQ(PositionOf("Panel"), (Vec2{0, -400}));
  panel->setIsLocked(true);
  // A timed request in each direction and a zero-time one, since the lock has to hold for both
  // kinds.
  const std::function<void()> requests[] = {[&] { panel->Open(0.5f); }, [&] { panel->Close(0.5f); },
                                            [&] { panel->Close(0.0f); }};
  for (const auto& request : requests) {
    request();
    // 40 frames outlast the 30 of a half-second slide, so a slide that had wrongly begun would
    // have finished and be seen.
    RunFrames(40);
    EXPECT_EQ(panel->curMenuState(), MenuState::sub);
    EXPECT_EQ(PositionOf("Panel"), (Vec2{0, -400}));
  }
  panel->setIsLocked(false);
  panel->Open(0.0f);
  RunFrames(1);
  EXPECT_EQ(PositionOf("Panel"), (Vec2{0, 0})) << "unlocked, it takes requests again";
}

TEST_F(MenuFrameworkTest, InactivePanelRecordsTheRequestButDoesNotMove) {
  panel->gameObject()->SetActive(false);
  panel->Close(0.5f);
  EXPECT_EQ(panel->curMenuState(), MenuState::close);
  // Time passes both while the panel is off and after it is on again: the request is neither
  // carried out unseen nor taken up later. Only the recorded state changes.
  RunFrames(40);
  panel->gameObject()->SetActive(true);
  RunFrames(40);
  EXPECT_EQ(PositionOf("Panel"), (Vec2{0, 0}));
  EXPECT_EQ(panel->curMenuState(), MenuState::close);
}

TEST_F(MenuFrameworkTest, DeactivatingThePanelMidSlideStopsIt) {
  panel->Close(0.5f);
  RunFrames(10);
  const float y = PanelY();
  // Off and on again with no frame between, so it is the deactivation itself that ends the slide,
  // not a missed step. The exact comparison below would catch even one further step.
  panel->gameObject()->SetActive(false);
  panel->gameObject()->SetActive(true);
  RunFrames(40);
  EXPECT_EQ(PanelY(), y);
}

TEST_F(MenuFrameworkTest, ZeroTimeShowsTheStartForOneFrameThenTheTarget) {
  panel->Close(0.0f);
  EXPECT_EQ(PositionOf("Panel"), (Vec2{0, 0}));
  RunFrames(1);
  EXPECT_EQ(PositionOf("Panel"), (Vec2{0, -1000}));

  int started = 0, done = 0;
  menu->Fade(
      Color(1, 1, 1, 0), 0.0f, [&] { ++started; }, [&] { ++done; });
  // The start callback runs inside the call to Fade, while the new colour and the completion
  // callback wait for the next frame.
  EXPECT_EQ(started, 1);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(menu->image->color, Color(1, 1, 1, 1));
  RunFrames(1);
  EXPECT_EQ(menu->image->color, Color(1, 1, 1, 0));
  EXPECT_EQ(done, 1) << "the completion callback runs also for a zero duration";
}

TEST_F(MenuFrameworkTest, SetAsClosedJumpsButTheRunningSlideOverwritesItOnItsNextStep) {
  panel->Sub(0.5f);
  RunFrames(10);
  const float y = PanelY();
  // Makes sure the slide is well under way: after 10 of its 30 frames an even slide to -400 is
  // near -133.
  ASSERT_LT(y, -50);
  // Moves the panel without touching its state or the running slide. The slide's next step does
  // not build on the position it finds, so the jump to -1000 is seen for one frame only.
  panel->SetAsClosed();
  EXPECT_EQ(PositionOf("Panel"), (Vec2{0, -1000}));
  EXPECT_EQ(panel->curMenuState(), MenuState::sub);
  RunFrames(1);
  EXPECT_GT(PanelY(), -400) << "back on the slide toward the sub position";
  EXPECT_LT(PanelY(), y);
  RunFrames(30);
  EXPECT_EQ(PositionOf("Panel"), (Vec2{0, -400}));
}

TEST_F(MenuFrameworkTest, FadeRestartedMidwayStartsFromTheReachedColourAndDropsTheFirstEnd) {
  int firstDone = 0, secondDone = 0;
  menu->Fade(Color(1, 1, 1, 0), 0.5f, nullptr, [&] { ++firstDone; });
  RunFrames(15);
  // Alpha goes from 1 to 0 in 30 frames, so after 15 it is 0.5.
  EXPECT_NEAR(menu->image->color.a, 0.5f, 0.01f);

  menu->Fade(Color(1, 1, 1, 1), 0.5f, nullptr, [&] { ++secondDone; });
  EXPECT_NEAR(menu->image->color.a, 0.5f, 0.01f);
  RunFrames(15);
  // Half of the way from 0.5 back to 1. A fade given only the 0.25 s left of the first one would
  // already be at 1 here.
  EXPECT_NEAR(menu->image->color.a, 0.75f, 0.01f) << "the second fade lasts its own full 0.5 s";
  RunFrames(16);
  EXPECT_EQ(menu->image->color, Color(1, 1, 1, 1));
  EXPECT_EQ(firstDone, 0);
  EXPECT_EQ(secondDone, 1);
}

TEST_F(MenuFrameworkTest, BaseOpenAndCloseShowAndHideTheContentThroughTheInterface) {
  // Calls go through the interface pointer, to check that they reach the implementation of the
  // menu behind it.
  IMenu* asMenu = menu;
  EXPECT_FALSE(asMenu->isOpened());
  asMenu->Open();
  EXPECT_TRUE(asMenu->isOpened());
  // Find gives nothing for a hidden object, so it serves here as the test of visibility. Content
  // starts inactive in the scene text.
  EXPECT_TRUE(engine::GameObject::Find("Content"));
  asMenu->Close();
  EXPECT_FALSE(asMenu->isOpened());
  EXPECT_FALSE(engine::GameObject::Find("Content"));
  EXPECT_EQ(FadeMenu::instance(), menu);
}

}  // namespace
}  // namespace quorl::test
