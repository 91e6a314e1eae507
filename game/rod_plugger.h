// A rope's plug: the end the player taps to lift and seat.
#pragma once

#include "engine/core/component.h"
#include "game/clickable.h"

namespace quorl {

class Rope;

class RodPlugger : public engine::Component, public IClickable {
  QUORL_COMPONENT(RodPlugger, engine::Component)
 public:
  engine::Ref<Rope> rodHost;
  // Shown while the plug is lifted (set in the rope template), and while a hint names its rope.
  engine::Ref<engine::GameObject> highlight;

  void OnClicked() override;
  void Update() override;
};

}  // namespace quorl
