/*
 * Checks the arithmetic that sizes a canvas for a window and places child rectangles inside their
 * parents. The scaler derives one scale from the window size, and canvas size, both point mappings
 * and the projection have to agree with it. The window size is always passed in, so no real window
 * is needed. Coordinates grow upwards from the bottom-left corner.
 */
#include "engine/render/canvas_math.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

struct ScaleCase {
  Vec2 screen;
  // 0 follows the width ratio alone and 1 the height ratio alone; values between blend the two.
  float match;
  float scale;
};

class CanvasScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CanvasScaleTest, BlendsWidthAndHeightRatios) {
  CanvasScaler c;
  c.matchWidthOrHeight = GetParam().match;
  EXPECT_NEAR(c.ScaleFactor(GetParam().screen), GetParam().scale, 1e-5f);
}

// The default reference is 1080 by 1920. A 1080 square has ratios 1 and 0.5625, and half way gives
// sqrt(1 * 0.5625) = 0.75, where a plain average would give 0.78. With no width the scale falls
// back to 1, so dividing by it still works.
INSTANTIATE_TEST_SUITE_P(Screens, CanvasScaleTest,
                         ::testing::Values(ScaleCase{{540, 960}, 0.0f, 0.5f},  // the default window: half size
                                           ScaleCase{{540, 960}, 1.0f, 0.5f}, ScaleCase{{1080, 1920}, 0.5f, 1.0f},
                                           ScaleCase{{1080, 1080}, 0.0f, 1.0f},     // a square window matched on width
                                           ScaleCase{{1080, 1080}, 1.0f, 0.5625f},  // ... or on height
                                           ScaleCase{{1080, 1080}, 0.5f, 0.75f},    // geometric mean half way
                                           ScaleCase{{0, 960}, 0.5f, 1.0f},         // a minimised window
                                           ScaleCase{{2160, 3840}, 0.3f, 2.0f}));

TEST(CanvasScaler, ReferenceAndWindowPixelsMapBothWays) {
  CanvasScaler c;
  const Vec2 screen{540, 960};
  // Canvas size is the window divided by the scale: 540 / 0.5 = 1080 and 960 / 0.5 = 1920.
  EXPECT_EQ(c.CanvasSize(screen), Vec2(1080, 1920));
  EXPECT_EQ(c.ReferenceToScreen({540, 960}, screen), Vec2(270, 480));  // the centre stays the centre
  EXPECT_EQ(c.ScreenToReference({270, 480}, screen), Vec2(540, 960));
  // Here the width and height ratios differ and the scale is not a round number, so the round trip
  // is compared with a tolerance.
  const Vec2 odd{777, 1301};
  const Vec2 p{123.5f, 1700.25f};
  const Vec2 back = c.ScreenToReference(c.ReferenceToScreen(p, odd), odd);
  EXPECT_NEAR(back.x, p.x, 1e-3f);
  EXPECT_NEAR(back.y, p.y, 1e-3f);
}

TEST(CanvasScaler, ProjectionCoversTheCanvas) {
  CanvasScaler c;
  const Vec2 screen{540, 960};
  const Mat4 proj = c.Projection(screen);
  // The projection takes canvas units, not window pixels: (1080, 1920) is the top-right corner
  // even though the window is 540 by 960.
  const Vec3 lo = proj.MultiplyPoint({0, 0, 0}), hi = proj.MultiplyPoint({1080, 1920, 0});
  EXPECT_NEAR(lo.x, -1, 1e-5f);
  EXPECT_NEAR(lo.y, -1, 1e-5f);
  EXPECT_NEAR(hi.x, 1, 1e-5f);
  EXPECT_NEAR(hi.y, 1, 1e-5f);
}

struct LayoutCase {
  // Becomes part of the generated test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Rect expected;
};

class LayoutRectTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutRectTest, PlacesTheChild) {
  // The parent's corner is away from zero, so a result that forgot to add it would not match.
  const Rect parent(100, 200, 1000, 2000);
  const LayoutCase& c = GetParam();
  EXPECT_EQ(LayoutRect(parent, c.anchorMin, c.anchorMax, c.pivot, c.anchoredPosition, c.sizeDelta), c.expected);
}

// Size is the span between the anchors plus sizeDelta, and the pivot lands on the anchor point
// plus anchoredPosition. For centred_button the anchor point is (600, 1200), moved to (600, 900);
// taking off half of 400 by 120 gives the corner (400, 840).
INSTANTIATE_TEST_SUITE_P(
    Anchors, LayoutRectTest,
    ::testing::Values(
        LayoutCase{"stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, Rect(100, 200, 1000, 2000)},
        LayoutCase{"stretch_inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -200}, Rect(150, 300, 900, 1800)},
        LayoutCase{"centred_button",
                   {0.5f, 0.5f},
                   {0.5f, 0.5f},
                   {0.5f, 0.5f},
                   {0, -300},
                   {400, 120},
                   Rect(400, 840, 400, 120)},
        LayoutCase{"top_left_corner", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 100}, Rect(120, 2070, 200, 100)},
        LayoutCase{"bottom_strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 50}, {0, 150}, Rect(100, 250, 1000, 150)},
        // A panel slid one parent width to the right, as the sliding menus do.
        LayoutCase{"slid_out", {0, 0}, {1, 1}, {0.5f, 0.5f}, {1000, 0}, {0, 0}, Rect(1100, 200, 1000, 2000)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Rect, ContainsItsEdges) {
  const Rect r(10, 20, 30, 40);
  EXPECT_TRUE(r.Contains({10, 20}));
  // The far edges, 10 + 30 and 20 + 40, count as inside, so a point on an edge shared by two
  // rectangles is in both.
  EXPECT_TRUE(r.Contains({40, 60}));
  EXPECT_TRUE(r.Contains(r.center()));
  EXPECT_FALSE(r.Contains({9.99f, 30}));
  EXPECT_FALSE(r.Contains({20, 60.01f}));
}

}  // namespace
}  // namespace engine
