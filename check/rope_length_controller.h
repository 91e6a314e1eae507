// Changes a rope's rest length through its cursor: reels a freed rope in to nothing,
// restores the starting length on request, and lets W and S (held) shorten and
// lengthen the rope while debugging is on.
#pragma once

#include "engine/core/component.h"
#include "engine/rope/rope_components.h"

namespace quorl {

class RopeLengthController : public engine::Component {
  QUORL_COMPONENT(RopeLengthController, engine::Component)
 public:
  float speed = 4.0f;  // rest-length units per second of game time
  engine::Ref<engine::RopeCursor> cursor;
  engine::Ref<engine::RopeActorComponent> rope;
  float originLength = 0.0f;

  void ShortenRope();
  engine::Task CRShortenRope();
  void ResetLength();

 protected:
  void Start() override;
  void Update() override;

 private:
  void ChangeLength(float length);
  float RestLength() const;
};

}  // namespace quorl
