#include <gtest/gtest.h>

#include "engine/app/window_glfw.h"
#include "engine/io/prefs.h"
#include "engine/render/renderer.h"
#include "tests/support/display.h"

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

// The game's window under a display: where the player left it, and the whole screen (F11).
class RememberedWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!quorl::test::HaveDisplay()) GTEST_SKIP() << "no display; run under xvfb-run -a";
    previous_ = Prefs::Install(PrefStore::OpenInMemory());
    options_.visible = false;
    options_.rememberPlacement = true;
  }
  void TearDown() override {
    if (previous_) Prefs::Install(std::move(previous_));
    Graphics::SetRenderer(nullptr);
  }
  std::unique_ptr<GlfwWindow> Open() {
    std::string error;
    auto window = GlfwWindow::Open(options_, &error);
    EXPECT_TRUE(window) << error;
    return window;
  }
  WindowOptions options_;
  std::unique_ptr<PrefStore> previous_;
};

TEST_F(RememberedWindow, OpensAtTheSizeItWasLeftAtAndOnScreen) {
  {
    auto window = Open();
    ASSERT_TRUE(window);
    window->Resize(400, 600);
  }
  EXPECT_EQ(Prefs::GetInt("window.width"), 400);
  EXPECT_EQ(Prefs::GetInt("window.height"), 600);
  {
    auto window = Open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->framebufferWidth(), 400);
    EXPECT_EQ(window->framebufferHeight(), 600);
  }
  // Left on a monitor that is gone (or stored as nonsense): back on the one there is.
  Prefs::SetInt("window.x", 90000);
  Prefs::SetInt("window.y", -90000);
  Prefs::SetInt("window.height", 5000);
  {
    auto window = Open();
    ASSERT_TRUE(window);
    EXPECT_LE(window->framebufferHeight(), 1024);  // tests/support/with-xvfb's screen
  }
  EXPECT_GE(Prefs::GetInt("window.x"), 0);
  EXPECT_LE(Prefs::GetInt("window.x") + Prefs::GetInt("window.width"), 1280);
  EXPECT_GE(Prefs::GetInt("window.y"), 0);
}

TEST_F(RememberedWindow, FullscreenFillsTheMonitorAndComesBackToTheWindow) {
  options_.width = 300;
  options_.height = 500;
  {
    auto window = Open();
    ASSERT_TRUE(window);
    window->SetFullscreen(true);
    EXPECT_TRUE(window->fullscreen());
    EXPECT_EQ(window->framebufferWidth(), 1280);
    EXPECT_EQ(window->framebufferHeight(), 1024);
    EXPECT_EQ(Prefs::GetInt("window.fullscreen"), 1);
  }
  // The window closed in fullscreen keeps the size to come back to, and opens fullscreen.
  EXPECT_EQ(Prefs::GetInt("window.width"), 300);
  {
    auto window = Open();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->fullscreen());
    window->SetFullscreen(false);
    EXPECT_FALSE(window->fullscreen());
    EXPECT_EQ(window->framebufferWidth(), 300);
    EXPECT_EQ(window->framebufferHeight(), 500);
  }
  EXPECT_EQ(Prefs::GetInt("window.fullscreen"), 0);
}

}  // namespace
}  // namespace engine
