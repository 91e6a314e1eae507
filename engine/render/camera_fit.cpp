/*
 * Measures how far the center lies in front of the Camera on the same object, then overwrites that
 * camera's field of view with the larger of the angles needed for height and width.
 */
#include "engine/render/camera_fit.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect/describe.h"
#include "engine/render/camera.h"

namespace engine {

QUORL_DESCRIBE(CameraFit) {
  t.Field("center", &CameraFit::center);
  t.Field("size", &CameraFit::size);
  t.Field("margin", &CameraFit::margin);
}

namespace {
constexpr float kDegrees = 57.2957795f;
}  // namespace

float CameraFit::FitFieldOfView(float distance, Vec2 size, float aspect, Vec2 margin, float authored) {
  if (!(distance > 0) || !(aspect > 0)) return authored;
  // What the view must span: the rectangle plus the margins on both sides.
  const float spanY = size.y / std::max(0.05f, 1.0f - 2.0f * margin.y);
  const float spanX = size.x / std::max(0.05f, 1.0f - 2.0f * margin.x);
  const float forHeight = 2.0f * std::atan(0.5f * spanY / distance);
  const float forWidth = 2.0f * std::atan(0.5f * spanX / (distance * aspect));
  const float fov = std::max(forHeight, forWidth) * kDegrees;
  return std::clamp(std::max(fov, authored), 1.0f, 170.0f);
}

void CameraFit::Fit() {
  Camera* camera = GetComponent<Camera>();
  if (!camera) return;
  // Saved once, because later reads would return this class's own result and the view could never
  // narrow again.
  if (_authoredFov < 0) _authoredFov = camera->fieldOfView;
  const float distance = -camera->worldToCameraMatrix().MultiplyPoint(center).z;
  camera->fieldOfView = FitFieldOfView(distance, size, camera->aspect(), margin, _authoredFov);
}

}  // namespace engine
