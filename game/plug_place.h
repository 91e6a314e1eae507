// A socket of the board: where a plug rests (pluggedPlace), where a lifted plug
// hovers (unplugPlace), and which plug occupies it. Shown while empty, hidden while
// a plug is seated in it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "game/clickable.h"

namespace quorl {

class RodPlugger;

class PlugPlace : public engine::Component, public IClickable {
  QUORL_COMPONENT(PlugPlace, engine::Component)
 public:
  engine::Ref<engine::Transform> pluggedPlace;
  engine::Ref<engine::Transform> unplugPlace;
  engine::Ref<RodPlugger> curRodPlugger;
  // Shown, gently pulsing, while a lifted plug may be seated here (the socket is empty); while a
  // hint is on show, only at the hint's socket.
  engine::Ref<engine::GameObject> marker;

  void SetPlugged();    // hides the socket
  void SetUnPlugged();  // shows it again
  void OnClicked() override;
  void Update() override;

  bool isMarked() const;
  static constexpr float kMarkPulse = 0.12f;  // relative size change of the pulse

 private:
  engine::Vec3 _markScale{};  // the marker's authored size
};

}  // namespace quorl
