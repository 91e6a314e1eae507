#include "engine/render/camera_fit.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect/describe.h"

namespace engine {

QUORL_DESCRIBE(CameraFit) {
  t.Field("center", &CameraFit::center);
  t.Field("size", &CameraFit::size);
  t.Field("margin", &CameraFit::margin);
  t.Field("cropWidth", &CameraFit::cropWidth);
  t.Field("align", &CameraFit::align);
}

namespace {
constexpr float kDegrees = 57.2957795f;

// Where a span of `length` pixels starts in `room` pixels from `from`: placed by `align`
// when it fits, centred when it is cut.
float Place(float from, float room, float length, float align) {
  const float spare = room - length;
  return from + spare * (spare > 0 ? std::clamp(align, 0.0f, 1.0f) : 0.5f);
}
}  // namespace

void CameraFit::SetArea(PixelRect area) {
  if (area == _area) return;
  _area = area;
  Fit();
}

void CameraFit::Fit() {
  Camera* camera = GetComponent<Camera>();
  if (!camera) return;
  const PixelRect view = camera->pixelRect();
  const PixelRect area = _area.width > 0 && _area.height > 0 ? _area : view;
  const Vec3 middle = camera->worldToCameraMatrix().MultiplyPoint(center);
  const float distance = -middle.z;
  if (!(distance > 0) || !(view.width > 0) || !(view.height > 0)) return;
  // What the area must hold: the rectangle plus the margins on both sides; of its width only
  // what may not be cut.
  const float spanX = size.x / std::max(0.05f, 1.0f - 2.0f * margin.x);
  const float spanY = size.y / std::max(0.05f, 1.0f - 2.0f * margin.y);
  const float keepX = cropWidth > 0 ? std::min(spanX, cropWidth / std::max(0.05f, 1.0f - 2.0f * margin.x)) : spanX;
  // Pixels per world unit at the rectangle's distance: as many as the tighter side allows.
  const float perUnit = std::min(area.height / std::max(1e-4f, spanY), area.width / std::max(1e-4f, keepX));
  if (!(perUnit > 0)) return;
  const float fov = std::clamp(2.0f * std::atan(0.5f * view.height / (distance * perUnit)) * kDegrees, 1.0f, 170.0f);
  camera->fieldOfView = fov;
  // The lens shift that shows the rectangle's middle where it is placed in the area.
  const float tanHalf = std::tan(0.5f * fov / kDegrees);
  const float shown = view.height / (2.0f * distance * tanHalf);  // pixels per unit after the clamp
  const float x = Place(area.x, area.width, spanX * shown, align.x) + 0.5f * spanX * shown;
  const float y = Place(area.y, area.height, spanY * shown, align.y) + 0.5f * spanY * shown;
  const Vec2 seenWithoutShift{middle.x / (distance * tanHalf * camera->aspect()), middle.y / (distance * tanHalf)};
  const Vec2 wanted{2.0f * (x - view.x) / view.width - 1.0f, 2.0f * (y - view.y) / view.height - 1.0f};
  camera->lensShift = wanted - seenWithoutShift;
}

}  // namespace engine
