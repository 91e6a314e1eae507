// One rope of the puzzle: which socket it belongs to, seated or lifted, moving or
// not, free or not; the 0.25 s plug motions between a socket's two anchor points, and
// the free sequence that reels a freed rope in and takes it off the board.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/rope/rope_components.h"
#include "game/plug_host.h"

namespace engine {
class MeshRenderer;
class ParticleSystem;

}  // namespace engine

namespace quorl {

class RopeLengthController;
class NutController;
class SpoolLead;

enum class RopeState : int32_t { plugged = 0, unplugged = 1 };

// The socket protocol and plug motions come from PlugHost.
class Rope : public PlugHost<RopeState> {
  QUORL_COMPONENT(Rope, CheckedHost)
 public:
  // Set in the rope template (rodPlugger and rodChecker too).
  engine::Ref<engine::RopeActorComponent> simRope;
  engine::Ref<RopeLengthController> ropeLengthController;
  engine::Ref<engine::ParticleSystem> tangleParticleEffectKnut;
  engine::Ref<engine::ParticleSystem> tangleParticleEffectPlugger;
  engine::Ref<engine::MeshRenderer> knut;
  engine::Ref<NutController> nut;
  engine::Ref<SpoolLead> lead;  // from the knot to the spool

  void IsFree();
  engine::RopeActorComponent* checkedBody() const override { return simRope.get(); }
  void ReportFree() override { IsFree(); }
  void OnNextLevel();
  void ResetRopeLength();
  // The knot and the spool wear the rope's own colour, so each end is told by its rope.
  void WearRopeColour();

  static constexpr float kReeledInLength = 0.05f;
  static constexpr float kConfettiHeight = 1.8f;

 private:
  void Start() override;
  engine::Task SetFreeIE(Callback onDone) override;
  void FreeEffect();
  float RestLength() const;
};

}  // namespace quorl
