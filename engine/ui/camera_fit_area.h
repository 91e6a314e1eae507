// The part of the screen a fitted camera view keeps to (CameraFit::SetArea), laid out as UI:
// the board between the play bar and the screen's bottom edge, inside the safe area when its
// RectTransform says so. On an object with a RectTransform under the canvas.
#pragma once

#include "engine/core/component.h"
#include "engine/render/camera_fit.h"

namespace engine {

class CameraFitArea final : public Component {
  QUORL_COMPONENT(CameraFitArea, Component)
 public:
  Ref<CameraFit> cameraFit;

  void Start() override { Apply(); }
  // Before the fit's LateUpdate, so a frame draws the layout it has (a turned phone, a notch).
  void Update() override { Apply(); }

 private:
  void Apply();
};

}  // namespace engine
