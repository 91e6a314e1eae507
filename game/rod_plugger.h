// A rope's plug: the end the player taps to lift and seat.
#pragma once

#include "engine/core/scene.h"
#include "game/clickable.h"

namespace quorl {

class Rope;

class RodPlugger : public engine::Component, public IClickable {
  QUORL_COMPONENT(RodPlugger, engine::Component)
 public:
  engine::Ref<Rope> rodHost;

  void OnClicked() override;
};

}  // namespace quorl
