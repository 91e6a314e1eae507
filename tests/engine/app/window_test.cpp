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

// A laptop's screen with a second monitor to its right; the first is the primary one.
const std::vector<WindowRect> kTwoMonitors = {{0, 0, 1366, 738}, {1366, 0, 1920, 1050}};

struct PlaceCase {
  const char* name;
  WindowRect wanted;
  std::vector<WindowRect> areas;
  WindowRect expected;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PlaceOnMonitorsTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceOnMonitorsTest, KeepsTheWindowOnAMonitorThatIsThere) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(PlaceOnMonitors(c.wanted, c.areas), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, PlaceOnMonitorsTest,
    ::testing::Values(PlaceCase{"inside_stays", {100, 20, 540, 700}, kTwoMonitors, {100, 20, 540, 700}},
                      PlaceCase{"on_the_second_stays", {2000, 100, 540, 900}, kTwoMonitors, {2000, 100, 540, 900}},
                      // the second monitor was unplugged: back onto the first, centred
                      PlaceCase{"gone_monitor", {2000, 100, 540, 700}, {{0, 0, 1366, 738}}, {413, 19, 540, 700}},
                      // a sliver on the screen cannot be grabbed: centred on the primary
                      PlaceCase{"sliver_left", {-530, 100, 540, 600}, kTwoMonitors, {413, 69, 540, 600}},
                      // hanging over an edge: moved inside the monitor it mostly is on
                      PlaceCase{"over_the_edge", {1200, 500, 540, 600}, kTwoMonitors, {1366, 450, 540, 600}},
                      PlaceCase{"too_tall_shrinks", {10, 10, 540, 960}, {{0, 0, 1366, 738}}, {10, 0, 540, 738}},
                      PlaceCase{"no_monitors", {7, 8, 540, 960}, {}, {7, 8, 540, 960}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace engine
