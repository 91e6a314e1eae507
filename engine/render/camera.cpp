/*
 * Keeps the list of enabled cameras and converts between world space and window pixels. OnEnable
 * and OnDisable maintain the list, which main and allCameras filter at each call. The matrices and
 * the pixel conversions build on the same clamped lens values, aspect and scale-free pose, so that
 * a picked pixel agrees with the projected picture; a change to the projection in one has to be
 * made in the others.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/log/assert.h"
#include "engine/reflect/describe.h"
#include "engine/time/time.h"

namespace engine {

// lensShift and the viewport are not described, so they are set from code; a scene file naming
// them fails the strict key check.
QUORL_DESCRIBE(Camera) {
  t.Field("fieldOfView", &Camera::fieldOfView);
  t.Field("nearClipPlane", &Camera::nearClipPlane);
  t.Field("farClipPlane", &Camera::farClipPlane);
  t.Field("cullingMask", &Camera::cullingMask);
  t.Field("depth", &Camera::depth);
  t.Field("backgroundColor", &Camera::backgroundColor);
}

namespace {

// Holds borrowed pointers in the order of enabling; a camera that is disabled and enabled again
// moves to the end.
std::vector<Camera*>& Registry() {
  static auto* cameras = new std::vector<Camera*>();  // never destroyed: outlives scene teardown
  return *cameras;
}

void Unregister(Camera* c) {
  auto& list = Registry();
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

}  // namespace

// Covers a camera destroyed while still enabled, which would otherwise leave a dangling pointer in
// the list.
Camera::~Camera() {
  if (registered_) Unregister(this);
}

void Camera::OnEnable() {
  QUORL_ASSERT(!registered_, "OnEnable and OnDisable alternate");
  // Keeps a repeated enable from listing the camera twice, should the assert let it pass.
  if (registered_) return;
  registered_ = true;
  Registry().push_back(this);
}

void Camera::OnDisable() {
  QUORL_ASSERT(registered_, "OnEnable and OnDisable alternate");
  if (!registered_) return;
  registered_ = false;
  Unregister(this);
}

Camera* Camera::main() {
  Camera* first = nullptr;
  for (Camera* c : Registry()) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->gameObject()->name == "Main Camera") return c;
    if (!first) first = c;
  }
  return first;
}

// Depths 1, 0, 1 come out as second, first, third camera: the strict comparison never swaps
// equals. Calling this again while looping over the result rewrites the list being looped over.
const std::vector<Camera*>& Camera::allCameras() {
  static std::vector<Camera*> out;
  out.clear();
  for (Camera* c : Registry())
    if (c->isActiveAndEnabled()) out.push_back(c);
  // Insertion sort: stable, and without the scratch buffer of a stable sort (few cameras).
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t j = i; j > 0 && out[j]->depth < out[j - 1]->depth; --j) std::swap(out[j], out[j - 1]);
  return out;
}

// Without a custom viewport the window size is read at each call, so a resize takes effect at
// once.
PixelRect Camera::pixelRect() const {
  if (customRect_) return rect_;
  return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

void Camera::setPixelRect(PixelRect rect) {
  rect_ = rect;
  customRect_ = true;
}

void Camera::resetPixelRect() { customRect_ = false; }

float Camera::aspect() const {
  PixelRect r = pixelRect();
  // An empty viewport counts as square, which avoids a division by zero.
  return r.width > 0 && r.height > 0 ? r.width / r.height : 1.0f;
}

// Clamping keeps half the angle above 0 and below 90 degrees, so its tangent stays positive and
// finite: 0 becomes 0.001 and 200 becomes 179. NaN and infinity give 60.
float Camera::SafeFov() const { return std::isfinite(fieldOfView) ? Clamp(fieldOfView, 1e-3f, 179.0f) : 60.0f; }
Vec2 Camera::SafeShift() const {
  const auto finite = [](float v) { return std::isfinite(v) ? Clamp(v, -10.0f, 10.0f) : 0.0f; };
  return {finite(lensShift.x), finite(lensShift.y)};
}
float Camera::SafeNear() const { return std::isfinite(nearClipPlane) ? std::max(nearClipPlane, 1e-5f) : 0.3f; }
float Camera::SafeFar() const {
  float n = SafeNear();
  // The far plane must lie beyond the near one, or the projection's depth range collapses: near
  // 0.3 with far 0.2 gives 1.3.
  return std::isfinite(farClipPlane) && farClipPlane > n ? farClipPlane : n + 1.0f;
}

Mat4 Camera::cameraToWorldMatrix() const {
  const Transform* t = transform();
  if (!t) return Mat4::Identity();
  return Mat4::TRS(t->position(), t->rotation().Normalized(), {1, 1, 1});
}

Mat4 Camera::worldToCameraMatrix() const { return cameraToWorldMatrix().Inverse(); }

// With lensShift.x 0.5, a point at z = -4 gains 2 in clip x; divided by w = 4 that is 0.5, so the
// view's middle lands at 75% of the width.
Mat4 Camera::projectionMatrix() const {
  Mat4 m = Mat4::Perspective(SafeFov(), aspect(), SafeNear(), SafeFar());
  // clip.w is -z: these add lensShift to the projected x and y at every depth.
  m.at(0, 2) = -SafeShift().x;
  m.at(1, 2) = -SafeShift().y;
  return m;
}

// View space: x right, y up, the camera looking down -z. A pixel maps to the view
// direction ((ndc.x - shift.x) * aspect * tanHalf, (ndc.y - shift.y) * tanHalf, -1).
Vec3 Camera::ViewDirection(Vec2 pixel) const {
  PixelRect r = pixelRect();
  float w = r.width > 0 ? r.width : 1.0f, h = r.height > 0 ? r.height : 1.0f;
  float tanHalf = std::tan(SafeFov() * kDeg2Rad * 0.5f);
  float ndcX = 2.0f * (pixel.x - r.x) / w - 1.0f;
  float ndcY = 2.0f * (pixel.y - r.y) / h - 1.0f;
  const Vec2 shift = SafeShift();
  // With z at -1 the vector is not of unit length; multiplied by a distance it reaches exactly
  // that depth. In an 800x600 window with a 90 degree view, pixel (800, 300) gives about (1.33, 0,
  // -1).
  return {(ndcX - shift.x) * aspect() * tanHalf, (ndcY - shift.y) * tanHalf, -1.0f};
}

Ray Camera::PixelToRay(Vec2 pixel) const {
  const Vec3 viewDir = ViewDirection(pixel);
  const Transform* t = transform();
  Vec3 pos = t ? t->position() : Vec3{};
  Quat rot = t ? t->rotation().Normalized() : Quat{};
  Vec3 worldDir = rot * viewDir;
  // As worldDir covers one unit of depth, this start lies on the near plane for every pixel, not
  // on a sphere around the camera.
  return Ray(pos + worldDir * SafeNear(), worldDir);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Transform* t = transform();
  Vec3 pos = t ? t->position() : Vec3{};
  Quat rot = t ? t->rotation().Normalized() : Quat{};
  // The conjugate undoes a rotation only for a unit quaternion, hence the Normalized above.
  Vec3 v = rot.Conjugate() * (world - pos);
  float dist = -v.z;
  // On the camera's own plane the projection is undefined: keep it finite.
  float divisor = std::fabs(dist) > 1e-7f ? dist : std::copysign(1e-7f, dist);
  float tanHalf = std::tan(SafeFov() * kDeg2Rad * 0.5f);
  const Vec2 shift = SafeShift();
  float ndcX = v.x / (divisor * tanHalf * aspect()) + shift.x;
  float ndcY = v.y / (divisor * tanHalf) + shift.y;
  PixelRect r = pixelRect();
  // A point 10 ahead and 5 up, seen at 90 degrees in an 800x600 window, gives (400, 450, 10).
  // Behind the camera z is negative and x and y are mirrored, so check z before using them.
  return {r.x + (ndcX + 1.0f) * 0.5f * r.width, r.y + (ndcY + 1.0f) * 0.5f * r.height, dist};
}

// Undoes WorldToScreenPoint: (400, 450, 10) from the example there becomes (0, 5, -10) in view
// space. At z = 0 every pixel gives the camera's own position.
Vec3 Camera::PixelToWorld(Vec3 screen) const {
  const float dist = screen.z;
  const Vec3 v = ViewDirection({screen.x, screen.y}) * dist;
  const Transform* t = transform();
  Vec3 pos = t ? t->position() : Vec3{};
  Quat rot = t ? t->rotation().Normalized() : Quat{};
  return pos + rot * v;
}

}  // namespace engine
