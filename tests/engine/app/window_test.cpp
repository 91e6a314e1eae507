#include <gtest/gtest.h>

#include "engine/app/window_glfw.h"

namespace engine {
namespace {

struct PointCase {
  const char* name;
  double x, y;
  int ww, wh, fw, fh;
  Vec2 expected;
};

class WindowToPixelsTest : public ::testing::TestWithParam<PointCase> {};

TEST_P(WindowToPixelsTest, MeasuresYFromTheBottom) {
  const PointCase& c = GetParam();
  EXPECT_EQ(WindowToPixels(c.x, c.y, c.ww, c.wh, c.fw, c.fh), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Points, WindowToPixelsTest,
                         ::testing::Values(PointCase{"top_left", 0, 0, 540, 960, 540, 960, {0, 960}},
                                           PointCase{"bottom_right", 540, 960, 540, 960, 540, 960, {540, 0}},
                                           PointCase{"middle", 270, 480, 540, 960, 540, 960, {270, 480}},
                                           PointCase{"dense_display", 100, 200, 540, 960, 1080, 1920, {200, 1520}},
                                           PointCase{"minimised", 10, 10, 0, 0, 0, 0, {10, -10}}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace engine
