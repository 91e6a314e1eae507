// Keeps a world rectangle facing the camera whole in view whatever the window's shape:
// the camera's vertical field of view widens when the window is too narrow for the
// rectangle's width (a tall phone), and stays at the authored view otherwise (wide
// windows fit the height). On the camera's object, beside the Camera.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class CameraFit final : public Component {
  QUORL_COMPONENT(CameraFit, Component)
 public:
  Vec3 center;        // the rectangle's middle, in world space
  Vec2 size{1, 1};    // its width and height, in world units
  Vec2 margin{0, 0};  // room kept free around it, as a fraction of the view (x each side, y each side)

  void Start() override { Fit(); }
  void LateUpdate() override { Fit(); }

  // The vertical field of view (degrees) that shows `size` at `distance` with `margin`
  // on a window of `aspect` (width / height), never narrower than `authored`.
  static float FitFieldOfView(float distance, Vec2 size, float aspect, Vec2 margin, float authored);

 private:
  void Fit();
  float _authoredFov = -1;  // the Camera's own field of view, read at the first fit
};

}  // namespace engine
