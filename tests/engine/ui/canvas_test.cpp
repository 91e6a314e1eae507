/*
 * Checks how a canvas turns its 1080 x 1920 reference layout into window pixels, and how
 * RectTransforms place their rectangles inside it. Expected values are worked out in canvas units
 * with the origin at the lower left, then multiplied by the scale where a test asks for screen
 * values. Layout is read straight after a field, the safe insets or a parent changes, with no
 * frame stepped in between.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui.h"
#include "tests/engine/ui/ui_test_util.h"

using namespace engine;

namespace {

using CanvasTest = uitest::UiTest;
using RectTransformTest = uitest::UiTest;

// One window size with its expected results. The scale is the smaller of width / 1080 and height /
// 1920, and canvasSize is the window divided by it. For 720 x 1920 that is min(0.667, 1) = 0.667,
// giving 1080 x 2880 units.
struct ScaleCase {
  int width, height;
  float scale;      // window pixels per canvas unit
  Vec2 canvasSize;  // the window in canvas units
};

class CanvasScaleTest : public uitest::UiTestWithParam<ScaleCase> {};

TEST_P(CanvasScaleTest, FitsTheWholeReferenceAndMapsBothWays) {
  const ScaleCase c = GetParam();
  uitest::Fresh(c.width, c.height);
  Canvas* canvas = uitest::MakeCanvas()->GetComponent<Canvas>();

  EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
  EXPECT_NEAR(canvas->size().x, c.canvasSize.x, 0.05f);
  EXPECT_NEAR(canvas->size().y, c.canvasSize.y, 0.05f);
  // The whole 1080 x 1920 layout fits, touching the window on one side.
  const Vec2 reference = canvas->CanvasToScreen({1080, 1920});
  EXPECT_LE(reference.x, c.width + 0.01f);
  EXPECT_LE(reference.y, c.height + 0.01f);
  // Touching on at least one side shows that the scale is the largest that still fits; a smaller
  // one would pass the two checks above.
  EXPECT_TRUE(std::fabs(reference.x - c.width) < 0.01f || std::fabs(reference.y - c.height) < 0.01f);

  // Corners, centre and an uneven point, each sent to the screen and back, so an offset or a
  // swapped axis would show.
  for (Vec2 p : {Vec2{0, 0}, Vec2{540, 960}, Vec2{1080, 1920}, Vec2{17.5f, 1333}}) {
    const Vec2 screen = canvas->CanvasToScreen(p);
    EXPECT_NEAR(screen.x, p.x * c.scale, 0.01f);
    EXPECT_NEAR(screen.y, p.y * c.scale, 0.01f);
    const Vec2 back = canvas->ScreenToCanvas(screen);
    EXPECT_NEAR(back.x, p.x, 0.01f);
    EXPECT_NEAR(back.y, p.y, 0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, CanvasScaleTest,
                         ::testing::Values(ScaleCase{1080, 1920, 1.0f, {1080, 1920}},       // the reference
                                           ScaleCase{540, 960, 0.5f, {1080, 1920}},         // default window
                                           ScaleCase{1080, 1080, 0.5625f, {1920, 1920}},    // square: height limits
                                           ScaleCase{2160, 1920, 1.0f, {2160, 1920}},       // landscape
                                           ScaleCase{720, 1920, 2.0f / 3.0f, {1080, 2880}}  // tall phone: width limits
                                           ));

TEST_F(CanvasTest, MatchModeBlendsWidthAndHeight) {
  uitest::Fresh(1080, 1080);
  Canvas* canvas = uitest::MakeCanvas()->GetComponent<Canvas>();
  canvas->scaleMode = CanvasScaleMode::MatchWidthOrHeight;
  canvas->matchWidthOrHeight = 0;  // follow the width only
  // The width alone gives 1080 / 1080 = 1. The height alone, below, gives 1080 / 1920 = 0.5625.
  EXPECT_NEAR(canvas->scaleFactor(), 1.0f, 1e-5f);
  canvas->matchWidthOrHeight = 1;
  EXPECT_NEAR(canvas->scaleFactor(), 0.5625f, 1e-5f);
}

TEST_F(RectTransformTest, AnchorsPivotAndSizeGiveTheRectangle) {
  uitest::Fresh(540, 960);
  GameObject* canvas = uitest::MakeCanvas();
  GameObject* panel = CreateGameObject("Panel", canvas->transform());
  auto* prt = panel->AddComponent<RectTransform>();
  prt->anchorMin = {0, 0};
  prt->anchorMax = {1, 0.5f};  // stretched over the lower half, inset by 40 on each side
  prt->sizeDelta = {-80, -80};
  // The anchors span 1080 x 960 units. A sizeDelta of -80 leaves 1000 x 880, and the centred pivot
  // splits the loss evenly, 40 on each side.
  EXPECT_EQ(prt->rect(), Rect(40, 40, 1000, 880));

  GameObject* button = CreateGameObject("Button", panel->transform());
  auto* brt = button->AddComponent<RectTransform>();
  brt->anchorMin = brt->anchorMax = {1, 1};  // the panel's top-right corner
  brt->pivot = {1, 1};
  brt->sizeDelta = {200, 100};
  // The panel's top-right corner is (1040, 920). With the pivot at the button's own top right, the
  // rectangle starts 200 to the left and 100 below it.
  EXPECT_EQ(brt->rect(), Rect(840, 820, 200, 100));
  // Half the reference pixels in a 540 x 960 window.
  EXPECT_EQ(brt->screenRect(), Rect(420, 410, 100, 50));
  // The screen position is that of the pivot, not of the lower-left corner: (1040, 920) halved.
  EXPECT_EQ(brt->screenPosition(), Vec2(520, 460));
}

TEST_F(RectTransformTest, AnchoredPositionMovesTheRectangleAndItsChildren) {
  uitest::Fresh();
  GameObject* canvas = uitest::MakeCanvas();
  GameObject* panel = uitest::MakeWidget("Panel", canvas, {540, 960}, {600, 400});
  GameObject* label = CreateGameObject("Label", panel->transform());
  auto* lrt = label->AddComponent<RectTransform>();
  lrt->anchorMin = {0, 0};
  lrt->anchorMax = {1, 1};
  lrt->sizeDelta = {0, 0};  // covers the panel
  auto* prt = panel->GetComponent<RectTransform>();
  const Rect before = prt->rect();
  // Half the size is taken off the centre: 540 - 300 = 240 and 960 - 200 = 760.
  EXPECT_EQ(before, Rect(240, 760, 600, 400));
  EXPECT_EQ(lrt->rect(), before);

  // A panel slid off to the left by a whole screen width, as closed menus are.
  prt->anchoredPosition = {540 - 1080, 960};
  EXPECT_EQ(prt->rect(), Rect(240 - 1080, 760, 600, 400));
  EXPECT_EQ(lrt->rect(), prt->rect());

  // Moving by screen position goes through anchoredPosition.
  prt->SetScreenPosition({100, 200});
  EXPECT_NEAR(prt->screenPosition().x, 100, 1e-3f);
  EXPECT_NEAR(prt->screenPosition().y, 200, 1e-3f);
  // This window has one pixel per canvas unit, so the anchored position comes out equal to the
  // screen position.
  EXPECT_NEAR(prt->anchoredPosition.x, 100, 1e-3f);
}

TEST_F(RectTransformTest, SafeAreaObjectsKeepOutOfTheInsetsWhileBackdropsCoverTheScreen) {
  uitest::Fresh(540, 960);  // half the reference: an inset of 20 window pixels is 40 canvas units
  Screen::SetSafeInsets({.left = 10, .right = 0, .top = 20, .bottom = 15});
  GameObject* canvas = uitest::MakeCanvas();
  // The insets doubled are 20 at the left, 40 at the top and 30 at the bottom, which leaves 1080 -
  // 20 = 1060 by 1920 - 70 = 1850.
  EXPECT_EQ(canvas->GetComponent<Canvas>()->safeRect(), Rect(20, 30, 1060, 1850));
  GameObject* menu = CreateGameObject("Menu", canvas->transform());
  auto* mrt = menu->AddComponent<RectTransform>();
  mrt->anchorMin = {0, 0};
  mrt->anchorMax = {1, 1};
  mrt->sizeDelta = {0, 0};
  // Gets no RectTransform, so it takes the whole rectangle of Menu, which does not have the
  // safeArea flag set.
  GameObject* backdrop = CreateGameObject("Backdrop", menu->transform());
  GameObject* bar = CreateGameObject("Bar", menu->transform());
  auto* brt = bar->AddComponent<RectTransform>();
  brt->anchorMin = {0, 1};
  brt->anchorMax = {1, 1};  // along the top edge, 170 tall
  brt->pivot = {0.5f, 1};
  brt->sizeDelta = {0, 170};
  brt->anchoredPosition = {0, -30};
  // The top edge is 1920 - 30 = 1890, and 170 less gives 1720.
  EXPECT_EQ(brt->rect(), Rect(0, 1720, 1080, 170)) << "without the flag: under the notch";
  brt->safeArea = true;
  // The anchors now refer to the safe rectangle, whose top is 30 + 1850 = 1880. Less the offset of
  // 30 and the height of 170, the bar starts at 1680.
  EXPECT_EQ(brt->rect(), Rect(20, 1680, 1060, 170)) << "below the top inset, clear of the left one";
  Rect r;
  ASSERT_TRUE(UI::CanvasRectOf(backdrop, &r, nullptr));
  EXPECT_EQ(r, Rect(0, 0, 1080, 1920)) << "the backdrop still covers the whole screen";
  // Taps find the bar where it is drawn, inside the insets.
  bar->AddComponent<Image>();
  // This pixel is canvas point (540, 1700), inside the bar from 1680 up but below 1720, where it
  // began without the flag.
  EXPECT_EQ(UI::RaycastTop(Vec2{270, 850}), bar->GetComponent<Image>()) << "its lower edge, moved down";
  // Canvas x is 10 here, left of the bar's edge at 20.
  EXPECT_EQ(UI::RaycastTop(Vec2{5, 900}), nullptr) << "beside the left inset: nothing";
  Screen::SetSafeInsets({});
  EXPECT_EQ(brt->rect(), Rect(0, 1720, 1080, 170)) << "no insets: where it always was";
}

TEST_F(RectTransformTest, ObjectWithoutRectTransformStretchesOverItsParent) {
  uitest::Fresh();
  GameObject* canvas = uitest::MakeCanvas();
  GameObject* panel = uitest::MakeWidget("Panel", canvas, {300, 300}, {200, 100});
  GameObject* plain = CreateGameObject("Plain", panel->transform());
  Rect r;
  Canvas* c = nullptr;
  ASSERT_TRUE(UI::CanvasRectOf(plain, &r, &c));
  EXPECT_EQ(c, canvas->GetComponent<Canvas>());
  // The panel's own rectangle: 300 - 100 = 200 across and 300 - 50 = 250 up.
  EXPECT_EQ(r, Rect(200, 250, 200, 100));

  GameObject* loose = CreateGameObject("Loose");
  // No canvas lies above this object, so the call returns false. It also clears c, which still
  // held the canvas from the call before.
  EXPECT_FALSE(UI::CanvasRectOf(loose, &r, &c));
  EXPECT_EQ(c, nullptr);
}

}  // namespace
