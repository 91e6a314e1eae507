// One box of a rope's tangle-test chain: a 2D box collider and the rope it shadows.
#pragma once

#include "check/checked_host.h"
#include "engine/core/component.h"
#include "engine/physics/physics2d.h"

namespace quorl {

class RodCheckBoxCollider2D : public engine::Component {
  QUORL_COMPONENT(RodCheckBoxCollider2D, engine::Component)
 public:
  engine::BoxCollider2D* bc2D() const { return _bc2D.get(); }
  CheckedHost* hostRope() const { return _hostRope.get(); }
  void setHostRope(CheckedHost* rope) { _hostRope = rope; }

  engine::Ref<engine::BoxCollider2D> _bc2D;  // set on the check-box template

 private:
  engine::Ref<CheckedHost> _hostRope;
};

}  // namespace quorl
