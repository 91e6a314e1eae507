// A perspective camera on a scene object. It looks along its object's local -z with
// local +y up; screen points are pixels with the origin at the bottom-left of the
// window, and a screen point's z is the distance in front of the camera (along its
// view direction).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ray.h"

namespace engine {

// A rectangle of window pixels, origin bottom-left.
struct PixelRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

class Camera final : public Component {
  QUORL_COMPONENT(Camera, Component)
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  uint32_t cullingMask = kAllLayers;  // layers the renderer draws
  float depth = 0;                    // lower depth renders first
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
  // Moves the view's middle off the viewport's middle, in halves of the viewport (x right,
  // y up): what lies ahead of the camera is seen at (1 + lensShift) / 2 of the viewport, so a
  // fitted rectangle can sit in one part of the window without turning the camera.
  Vec2 lensShift{0, 0};
  ~Camera() override;

  // The enabled camera on a live object named "Main Camera", else the first
  // enabled camera; null when there is none.
  static Camera* main();
  // Enabled cameras on live objects, by depth (ties in the order they were enabled). The list
  // is reused by the next call.
  static const std::vector<Camera*>& allCameras();

  // The whole window unless a viewport was set.
  PixelRect pixelRect() const;
  void setPixelRect(PixelRect rect);
  void resetPixelRect();
  float aspect() const;

  Mat4 worldToCameraMatrix() const;  // the view matrix (the object's scale is ignored)
  Mat4 cameraToWorldMatrix() const;
  Mat4 projectionMatrix() const;  // OpenGL clip space, depth -1..1

  // From the near plane through the pixel.
  Ray PixelToRay(Vec2 pixel) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 PixelToWorld(Vec3 screen) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Clamped lens values: a degenerate scene field must not give NaNs.
  float SafeFov() const;
  float SafeNear() const;
  float SafeFar() const;
  Vec2 SafeShift() const;
  // The view-space direction through a pixel, at depth 1 in front of the camera.
  Vec3 ViewDirection(Vec2 pixel) const;
  bool registered_ = false;
  bool customRect_ = false;
  PixelRect rect_{};
};

}  // namespace engine
