// One flying coin of a coin spread. Its place is a world position (its transform's),
// and its picture is drawn where the main camera sees that position, so a coin can
// spring out of a point in the scene and fly into a widget of the canvas.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tasks/task.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace quorl {

class CoinSpread : public engine::Component {
  QUORL_COMPONENT(CoinSpread, engine::Component)
 public:
  engine::RectTransform* rectTransform() const { return _rectTransform.get(); }
  engine::Image* coinImage() const { return _coinImage.get(); }
  // False while a flight runs, true once the last one reached its target.
  bool isDone() const { return _isDone; }

  // Flies to tarPos at timeMul flights per second; a running flight stops first.
  void LerpTo(engine::Vec3 tarPos, float timeMul, std::function<void()> onDone = {});
  // Flies into the widget, following it while it moves.
  void LerpToGoldIcon(engine::Ref<engine::RectTransform> goldIcon, float timeMul, std::function<void()> onDone = {});

  // Where the coin flying into a widget is headed: the point seen at the widget's
  // centre, at the given depth in front of the camera.
  static engine::Vec3 IconDestination(const engine::RectTransform& goldIcon, float depth);

 protected:
  void LateUpdate() override;

 private:
  engine::Task LerpToIE(engine::Vec3 tarPos, float timeMul, std::function<void()> onDone);
  engine::Task LerpToGoldIconIE(engine::Ref<engine::RectTransform> goldIcon, float timeMul,
                                std::function<void()> onDone);
  void ShowWherePositionIsSeen();

  engine::Ref<engine::RectTransform> _rectTransform;
  engine::Ref<engine::Image> _coinImage;
  engine::TaskHandle lerpCorou;
  bool _isDone = false;
};

}  // namespace quorl
