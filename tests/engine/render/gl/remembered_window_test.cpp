// The game's window under a display (skipped without one; the xvfb_ run has one): it opens
// where the player left it and goes fullscreen and back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/window_glfw.h"
#include "engine/io/prefs.h"
#include "engine/render/renderer.h"
#include "tests/support/display.h"

namespace engine {
namespace {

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
    Result<std::unique_ptr<GlfwWindow>> window = GlfwWindow::Open(options_);
    EXPECT_TRUE(window) << window.message();
    return window ? std::move(*window) : nullptr;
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
