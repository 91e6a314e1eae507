/*
 * On Start and on every Update, passes this object's laid-out rectangle, in window pixels, to the
 * CameraFit, if both exist.
 */
#include "engine/ui/camera_fit_area.h"

#include "engine/reflect/describe.h"
#include "engine/ui/canvas.h"

namespace engine {

QUORL_DESCRIBE(CameraFitArea) { t.Field("cameraFit", &CameraFitArea::cameraFit); }

void CameraFitArea::Apply() {
  CameraFit* fit = cameraFit.get();
  const RectTransform* rt = GetComponent<RectTransform>();
  if (!fit || !rt) return;
  const Rect r = rt->screenRect();
  fit->SetArea({r.x, r.y, r.width, r.height});
}

}  // namespace engine
