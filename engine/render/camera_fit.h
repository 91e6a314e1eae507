// Keeps a world rectangle facing the camera whole in view and as large as it can be inside
// an area of the window (the whole viewport unless a layout sets one, SetArea): the field of
// view follows the tighter side of the area and the lens shift (Camera::lensShift) puts the
// rectangle in the area, without moving or turning the camera. On the camera's object,
// beside the Camera.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/camera.h"

namespace engine {

class CameraFit final : public Component {
  QUORL_COMPONENT(CameraFit, Component)
 public:
  Vec3 center;        // the rectangle's middle, in world space
  Vec2 size{1, 1};    // its width and height, in world units
  Vec2 margin{0, 0};  // room kept free around it, as a fraction of the area (x each side, y each side)
  // Where the area is too narrow for the whole width, the sides may leave it down to this
  // width (what must be seen), so a tall screen shows the rectangle larger; 0 keeps it all.
  float cropWidth = 0;
  // Where the rectangle sits in the room the area has to spare (0 left or bottom, 1 right or top).
  Vec2 align{0.5f, 0.5f};

  void Start() override { Fit(); }
  void LateUpdate() override { Fit(); }

  // The part of the window to fit into, in window pixels; an empty one is the whole viewport.
  void SetArea(PixelRect area);
  PixelRect area() const { return _area; }

 private:
  void Fit();
  PixelRect _area{};
};

}  // namespace engine
