/*
 * Checks that a camera's world points, window pixels, rays and matrices describe the same view,
 * then which camera counts as main, the drawing order, and lens values that could divide by zero.
 * Tests build cameras with the fixture's helper and compare results with hand-computed pixels or
 * send a point through one mapping and back through another. Expected pixels depend on the global
 * window size, so the fixture sets 540 by 960 before each test and restores the earlier size
 * afterwards.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/frame/frame.h"
#include "engine/physics/physics3d.h"
#include "engine/time/time.h"
#include "tests/support/engine_test.h"

namespace engine {
namespace {

class CameraTest : public test::CleanEngineTest {
 protected:
  // The old size must be read before SetSize overwrites it, otherwise TearDown would restore 540
  // by 960.
  void SetUp() override {
    CleanEngineTest::SetUp();
    savedW_ = Screen::width();
    savedH_ = Screen::height();
    Screen::SetSize(540, 960);
  }
  void TearDown() override {
    CleanEngineTest::TearDown();
    Screen::SetSize(savedW_, savedH_);
  }
  // The name matters to the caller, because Camera::main() looks for "Main Camera". With the
  // default arguments the camera sits at the origin and looks along -z.
  static Camera* MakeCamera(const std::string& name, Vec3 position = {}, Quat rotation = {}) {
    GameObject* go = CreateGameObject(name);
    go->transform()->setPosition(position);
    go->transform()->setRotation(rotation);
    return go->AddComponent<Camera>();
  }
  int savedW_ = 0, savedH_ = 0;
};

void ExpectNear(Vec3 a, Vec3 b, float eps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Subtracts the part of d that runs along the ray and measures what is left, so the direction must
// have unit length. From the origin along (0, 0, -1), the point (3, 0, -5) leaves (3, 0, 0), a
// distance of 3. Points behind the origin are measured against the extended line too.
float DistanceToRay(const Ray& ray, Vec3 p) {
  Vec3 d = p - ray.origin;
  return (d - ray.direction * Dot(d, ray.direction)).Length();
}

TEST_F(CameraTest, KnownProjectionsOfAnUnturnedCamera) {
  Camera* cam = MakeCamera("cam");
  // 30 degrees is half of the default 60 degree vertical field of view. At distance 5 the view
  // reaches 5 * tan30 = 2.887 up and, times the aspect of 0.5625, 1.624 sideways.
  const float tan30 = std::tan(30 * kDeg2Rad), aspect = 540.0f / 960.0f;
  struct Case {
    // Screen x and y are pixels from the bottom-left corner; z is the distance in front of the
    // camera, which the way back to the world needs.
    Vec3 world, screen;
  };
  const Case cases[] = {
      {{0, 0, -5}, {270, 480, 5}},                          // straight ahead: the centre
      {{0, 5 * tan30, -5}, {270, 960, 5}},                  // the top edge at half the field of view
      {{-5 * tan30 * aspect, 0, -5}, {0, 480, 5}},          // the left edge
      {{2 * tan30 * aspect, -2 * tan30, -2}, {540, 0, 2}},  // the bottom-right corner
      {{0, 0, 5}, {270, 480, -5}},                          // behind: negative distance
  };
  for (const Case& c : cases) {
    ExpectNear(cam->WorldToScreenPoint(c.world), c.screen, 1e-3f);
    ExpectNear(cam->PixelToWorld(c.screen), c.world, 1e-4f);
  }
  // Pixel (0, 0) is the bottom-left corner, so both sideways parts of the direction are negative.
  Ray ray = cam->PixelToRay({0, 0});
  ExpectNear(ray.direction, Vec3{-tan30 * aspect, -tan30, -1}.Normalized(), 1e-5f);
  EXPECT_NEAR(ray.origin.z, -cam->nearClipPlane, 1e-6f);  // starts on the near plane
}

// A turned camera: every point in view goes to the screen and back, and the ray
// through its pixel passes through it and hits a small ball placed there.
TEST_F(CameraTest, WorldToScreenToRayHitsThePoint) {
  Camera* cam = MakeCamera("cam", {1, 2, 10}, Quat::Euler(-10, 15, 5));
  cam->fieldOfView = 50;
  const Vec3 forward = cam->transform()->rotation() * Vec3{0, 0, -1};
  const Vec3 points[] = {{0, 0, 0}, {1.5f, -2, 3}, {-3, 4, -6}, {2, 2, -20}, {-0.5f, 1, 8}};
  for (Vec3 p : points) {
    SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y << ", " << p.z);
    Vec3 s = cam->WorldToScreenPoint(p);
    // The third component is depth along the view direction, not the straight-line distance to the
    // camera, so an off-axis point has a smaller value than its distance.
    EXPECT_NEAR(s.z, Dot(p - Vec3{1, 2, 10}, forward), 1e-4f);
    ExpectNear(cam->PixelToWorld(s), p, 1e-3f);
    Ray ray = cam->PixelToRay({s.x, s.y});
    EXPECT_LT(DistanceToRay(ray, p), 1e-3f);

    GameObject* ball = CreateGameObject("ball");
    ball->transform()->setPosition(p);
    ball->AddComponent<SphereCollider>()->radius = 0.05f;
    RaycastHit hit;
    // An assertion that stops the test, since the fields of the hit mean something only after a
    // hit.
    ASSERT_TRUE(Physics::Raycast(ray, &hit));
    EXPECT_EQ(hit.gameObject.get(), ball);
    // The ray meets the ball's surface, not its centre, so the hit lies one radius (0.05) from p,
    // with 0.001 left for rounding.
    EXPECT_LT(Distance(hit.point, p), 0.051f);
    // Must go at once, or this ball could stop the rays meant for the next points.
    DestroyImmediate(ball);
  }
}

// The drawing (the matrices), the screen points and the rays agree, also with the lens
// shifted (a fitted board drawn in one part of the window).
TEST_F(CameraTest, MatricesAgreeWithTheScreenPoints) {
  Camera* cam = MakeCamera("cam", {-2, 1, 4}, Quat::Euler(20, -30, 0));
  // The camera's own position has to become the origin of camera space.
  ExpectNear(cam->worldToCameraMatrix().MultiplyPoint({-2, 1, 4}), {0, 0, 0}, 1e-5f);
  for (Vec2 shift : {Vec2{0, 0}, Vec2{0.3f, -0.45f}}) {
    SCOPED_TRACE(::testing::Message() << "shift " << shift.x << ", " << shift.y);
    cam->lensShift = shift;
    Mat4 viewProj = cam->projectionMatrix() * cam->worldToCameraMatrix();
    const Vec3 points[] = {{0, 0, 0}, {-1, 2, -3}, {3, -1, -8}};
    for (Vec3 p : points) {
      Vec3 ndc = viewProj.MultiplyPoint(p);
      Vec3 s = cam->WorldToScreenPoint(p);
      // Normalised coordinates run from -1 to 1 across the viewport, so 0 lands on pixel 270 and 1
      // on 540.
      EXPECT_NEAR((ndc.x + 1) * 0.5f * 540, s.x, 1e-2f);
      EXPECT_NEAR((ndc.y + 1) * 0.5f * 960, s.y, 1e-2f);
      // Camera space looks along -z, so its z is the screen point's distance with the sign turned.
      EXPECT_NEAR(cam->worldToCameraMatrix().MultiplyPoint(p).z, -s.z, 1e-4f);
      EXPECT_LT(DistanceToRay(cam->PixelToRay({s.x, s.y}), p), 1e-3f);
      ExpectNear(cam->PixelToWorld(s), p, 1e-3f);
    }
  }
  // Straight ahead is seen where the shift says, not in the middle.
  Camera* ahead = MakeCamera("ahead");
  // The shift is in normalised units, where half the window is 1: x = (0.5 + 1) / 2 = 0.75 of the
  // width, pixel 405, and y = (-0.25 + 1) / 2 = 0.375 of the height, pixel 360.
  ahead->lensShift = {0.5f, -0.25f};
  ExpectNear(ahead->WorldToScreenPoint({0, 0, -5}), {0.75f * 540, 0.375f * 960, 5}, 1e-3f);
}

TEST_F(CameraTest, ViewportIsTheWindowUnlessSet) {
  Camera* cam = MakeCamera("cam");
  EXPECT_EQ(cam->pixelRect(), (PixelRect{0, 0, 540, 960}));
  Screen::SetSize(800, 600);
  EXPECT_EQ(cam->pixelRect(), (PixelRect{0, 0, 800, 600}));
  ExpectNear(cam->WorldToScreenPoint({0, 0, -1}), {400, 300, 1}, 1e-3f);

  // Screen points stay in window pixels, offset by the viewport's corner: the centre is 100 + 200
  // / 2 = 200 across and 50 + 100 / 2 = 100 up.
  cam->setPixelRect({100, 50, 200, 100});
  EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
  ExpectNear(cam->WorldToScreenPoint({0, 0, -1}), {200, 100, 1}, 1e-3f);
  ExpectNear(cam->PixelToRay({200, 100}).direction, {0, 0, -1}, 1e-6f);
  Screen::SetSize(1024, 768);  // a set viewport does not follow the window
  EXPECT_EQ(cam->pixelRect(), (PixelRect{100, 50, 200, 100}));
  // Resetting picks up the window's present size, not the size it had when the viewport was set.
  cam->resetPixelRect();
  EXPECT_EQ(cam->pixelRect(), (PixelRect{0, 0, 1024, 768}));
}

TEST_F(CameraTest, MainCameraPrefersTheOneNamedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* first = MakeCamera("Side");
  Camera* second = MakeCamera("Other");
  // Without a camera of the preferred name, the earliest created usable one is taken.
  EXPECT_EQ(Camera::main(), first);
  Camera* mainCam = MakeCamera("Main Camera");
  EXPECT_EQ(Camera::main(), mainCam);
  mainCam->setEnabled(false);
  EXPECT_EQ(Camera::main(), first);
  mainCam->setEnabled(true);
  // Switching off the component or its whole object both take a camera out of the choice, and the
  // fallback moves on to the next usable one.
  mainCam->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), first);
  first->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), second);
  DestroyImmediate(second->gameObject());
  EXPECT_EQ(Camera::main(), nullptr);
  mainCam->gameObject()->SetActive(true);
  EXPECT_EQ(Camera::main(), mainCam);
}

// Lower depths come first, and equal depths keep creation order, so a stays ahead of c. Disabled
// cameras are left out.
TEST_F(CameraTest, AllCamerasByDepth) {
  Camera* a = MakeCamera("a");
  Camera* b = MakeCamera("b");
  Camera* c = MakeCamera("c");
  a->depth = 2;
  b->depth = -1;
  c->depth = 2;
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{b, a, c}));
  b->setEnabled(false);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{a, c}));
}

TEST_F(CameraTest, DegenerateLensValuesStayFinite) {
  Camera* cam = MakeCamera("cam");
  struct Case {
    float fov, nearPlane, farPlane;
  };
  // In turn: no opening angle, a half angle of 90 degrees where the tangent blows up, a near plane
  // at zero, a far plane in front of the near one, and NaN.
  const Case cases[] = {
      {0, 0.3f, 100}, {180, 0.3f, 100}, {60, 0, 100}, {60, 1, 0.5f}, {std::nanf(""), std::nanf(""), 100}};
  for (const Case& c : cases) {
    cam->fieldOfView = c.fov;
    cam->nearClipPlane = c.nearPlane;
    cam->farClipPlane = c.farPlane;
    Ray ray = cam->PixelToRay({10, 20});
    Vec3 s = cam->WorldToScreenPoint({1, 1, -3});
    Mat4 proj = cam->projectionMatrix();
    EXPECT_TRUE(std::isfinite(ray.direction.x) && std::isfinite(ray.origin.z)) << c.fov;
    EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y)) << c.fov;
    for (float v : proj.m) EXPECT_TRUE(std::isfinite(v)) << c.fov;
  }
  // An empty window has no aspect ratio to compute. The camera still carries the NaN values of the
  // last case, so both conditions are met together.
  Screen::SetSize(0, 0);
  EXPECT_TRUE(std::isfinite(cam->PixelToRay({0, 0}).direction.x));
  EXPECT_TRUE(std::isfinite(cam->WorldToScreenPoint({0, 0, 0}).x));  // on the camera itself
}

}  // namespace
}  // namespace engine
