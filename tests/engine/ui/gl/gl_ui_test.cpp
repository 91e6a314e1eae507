// The UI drawn by the GL back end in a hidden window: a rounded panel, a button held
// down (tinted) and a text; checks known pixels. Runs under a virtual display (tests/support/with-xvfb); skipped
// when there is no display.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/app/window_glfw.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/render/renderer.h"
#include "tests/engine/ui/ui_test_util.h"
#include "tests/support/display.h"
#include "tests/support/status.h"

using namespace engine;

namespace {

// The real window, with a press fed after its own events.
class PressingWindow final : public WindowBackend {
 public:
  PressingWindow(WindowBackend* window, Vec2 at) : window_(window), at_(at) {}
  bool PollEvents() override {
    const bool open = window_->PollEvents();
    Input::PointerPress(at_);
    return open;
  }
  void Present() override { window_->Present(); }
  Status Screenshot(const std::string& path) override { return window_->Screenshot(path); }

 private:
  WindowBackend* window_;
  Vec2 at_;
};

using quorl::test::HaveDisplay;
using quorl::test::OutputPath;

bool Near(Color a, Color b, float tolerance = 0.03f) {
  return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

std::string Describe(Color c) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%f, %f, %f)", c.r, c.g, c.b);
  return buf;
}

TEST(GlUi, DrawsPanelsButtonsAndTextWithKnownPixels) {
  if (!HaveDisplay()) GTEST_SKIP() << "no display; run under xvfb-run -a";
  ResetEngine();
  WindowOptions options;
  options.visible = false;
  options.msaaSamples = 0;  // exact edge pixels
  std::string error;
  auto opened = GlfwWindow::Open(options);
  error = opened.message();
  std::unique_ptr<GlfwWindow> window;
  if (opened) window = *std::move(opened);
  ASSERT_TRUE(window) << error;
  UI::Init();
  ASSERT_EQ(Screen::width(), 540);

  const Color background(0.1f, 0.12f, 0.2f, 1), panelColor(0.9f, 0.3f, 0.2f, 1), buttonColor(0.2f, 0.8f, 0.4f, 1);
  GameObject* canvas = uitest::MakeCanvas();
  uitest::MakeWidget("Bg", canvas, {540, 960}, {1080, 1920})->AddComponent<Image>()->color = background;
  auto* panel = uitest::MakeWidget("Panel", canvas, {540, 1400}, {800, 400})->AddComponent<Image>();
  panel->color = panelColor;
  panel->cornerRadius = 120;
  GameObject* button = uitest::MakeWidget("Play", canvas, {540, 600}, {400, 200});
  button->AddComponent<Image>()->color = buttonColor;
  button->AddComponent<Button>();
  GameObject* hidden = uitest::MakeWidget("Hidden", canvas, {540, 600}, {100, 100});
  hidden->AddComponent<Image>()->color = Color(1, 1, 0, 1);
  hidden->SetActive(false);
  GameObject* label = uitest::MakeWidget("Label", canvas, {540, 1400}, {800, 300});
  auto* text = label->AddComponent<Text>();
  text->text = "WWWW";
  text->fontSize = 160;
  text->color = Color::White();
  text->alignment = TextAnchor::MiddleCenter;

  const Vec2 at = uitest::ScreenCentre(button);
  PressingWindow pressing(window.get(), at);
  for (int frame = 0; frame < 2; ++frame) {  // pressed in the first frame, still held in the second
    FrameIo io;
    io.window = &pressing;
    RunOneFrame(1.0 / 60.0, &io);
    ASSERT_TRUE(button->GetComponent<Button>()->isHeld());
  }
  Texture shot(1, 1);
  ASSERT_TRUE(engine::test::Ok(Graphics::renderer().ReadFrame(&shot)));
  ASSERT_EQ(shot.width(), 540);
  EXPECT_TRUE(engine::test::Ok(shot.SavePng(OutputPath("ui_demo.png"))));

  // Canvas units are halved in a 540 x 960 window.
  const Color panelCentre = shot.GetPixel(270 - 150, 700);          // beside the text
  const Color panelCorner = shot.GetPixel(270 - 200 + 3, 600 + 3);  // inside the rounded-off corner
  const Color held = shot.GetPixel(270, 300 - 40);
  EXPECT_TRUE(Near(panelCentre, panelColor)) << Describe(panelCentre);
  EXPECT_TRUE(Near(panelCorner, background)) << Describe(panelCorner);
  const Color tinted(buttonColor.r * 0.78f, buttonColor.g * 0.78f, buttonColor.b * 0.78f, 1);
  EXPECT_TRUE(Near(held, tinted)) << Describe(held);  // held: tinted, and the hidden widget is not drawn
  // The white text covers a good part of its line and nothing outside the panel.
  int white = 0, strayWhite = 0;
  for (int y = 0; y < 960; y += 2)
    for (int x = 0; x < 540; x += 2) {
      const Color c = shot.GetPixel(x, y);
      if (c.r < 0.95f || c.g < 0.95f || c.b < 0.95f) continue;
      if (x > 70 && x < 470 && y > 600 && y < 800) ++white;
      else ++strayWhite;
    }
  EXPECT_GT(white, 400);
  EXPECT_EQ(strayWhite, 0);
  window.reset();
  ResetEngine();
}

}  // namespace
