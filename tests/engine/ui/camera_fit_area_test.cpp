// A camera's fitted board keeps to the part of the screen the UI lays out for it (below a
// bar, inside the safe area), whatever the window's shape: whole in view, as large as the
// tighter side allows (a narrow window cuts only the sides it may cut) and at the area's top.
#include "engine/ui/camera_fit_area.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "tests/engine/ui/ui_test_util.h"

using namespace engine;

namespace {

using CameraFitAreaTest = uitest::UiTest;

TEST_F(CameraFitAreaTest, TheBoardFillsTheAreaBelowTheBarOnEveryShape) {
  struct Case {
    int width, height;
    Screen::Insets insets;
    bool heightBound;  // the area's height limits the board, else the width it must keep
  };
  const Case cases[] = {
      {390, 844, {}, false},              // a tall phone: the sides are cut to what must show
      {390, 844, {0, 0, 47, 34}, false},  // the same with a notch and a home bar
      {360, 640, {}, false},              // a small phone
      {1280, 720, {}, true},              // a wide desktop window
      {540, 960, {}, false},              // the desktop's first window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " top inset " << c.insets.top);
    uitest::Fresh(c.width, c.height);
    Screen::SetSafeInsets(c.insets);
    GameObject* eye = CreateGameObject("Main Camera");
    eye->transform()->setPosition({0.25f, 1.1f, 8.2f});
    Camera* camera = eye->AddComponent<Camera>();
    CameraFit* fit = eye->AddComponent<CameraFit>();
    fit->center = {0.25f, 0.95f, 0};
    fit->size = {3.3f, 3.8f};
    fit->cropWidth = 3.1f;
    fit->align = {0.5f, 1};
    GameObject* canvas = uitest::MakeCanvas();
    GameObject* below = CreateGameObject("BoardArea", canvas->transform());
    auto* rt = below->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 0};
    rt->sizeDelta = {0, -354};  // a bar of 354 units along the top
    rt->safeArea = true;
    below->AddComponent<CameraFitArea>()->cameraFit = fit;
    uitest::Steps(2);

    const Rect area = rt->screenRect();
    ASSERT_GT(area.height, 0);
    EXPECT_NEAR(area.y, c.insets.bottom, 0.5f);
    const auto seen = [&](float x, float y) { return camera->WorldToScreenPoint({x, y, 0}); };
    const Vec3 lowLeft = seen(0.25f - 1.65f, 0.95f - 1.9f), highRight = seen(0.25f + 1.65f, 0.95f + 1.9f);
    const Vec3 keptLeft = seen(0.25f - 1.55f, 0.95f), keptRight = seen(0.25f + 1.55f, 0.95f);
    // Whole in height, the kept width whole, and the middle of the width in the middle.
    EXPECT_GE(lowLeft.y, area.y - 0.5f);
    EXPECT_NEAR(highRight.y, area.y + area.height, 0.5f) << "at the area's top, right under the bar";
    EXPECT_GE(keptLeft.x, area.x - 0.5f);
    EXPECT_LE(keptRight.x, area.x + area.width + 0.5f);
    EXPECT_NEAR(0.5f * (keptLeft.x + keptRight.x), area.x + 0.5f * area.width, 0.5f);
    // As large as it can be: it touches the area on its tighter side.
    if (c.heightBound) EXPECT_NEAR(lowLeft.y, area.y, 0.5f);
    else EXPECT_NEAR(keptRight.x - keptLeft.x, area.width, 0.5f);
    // A tap goes where the board is seen.
    const Ray ray = camera->PixelToRay({keptLeft.x, keptLeft.y});
    const float along = (0 - ray.origin.z) / ray.direction.z;
    EXPECT_NEAR(ray.origin.x + ray.direction.x * along, 0.25f - 1.55f, 1e-3f);
  }
  Screen::SetSafeInsets({});
}

}  // namespace
