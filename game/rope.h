// One rope of the puzzle: which socket it belongs to, seated or lifted, moving or
// not, free or not; the 0.25 s plug motions between a socket's two anchor points, and
// the free sequence that reels a freed rope in and takes it off the board.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/scene.h"
#include "engine/rope/rope_components.h"
#include "engine/rope/rope_mesh.h"

namespace engine {
class MeshRenderer;
class ParticleSystem;

}  // namespace engine

namespace quorl {

class RodPlugger;
class RodChecker;
class PlugPlace;
class RopeLengthController;
class NutController;

enum class RopeState : int32_t { plugged = 0, unplugged = 1 };

class Rope : public engine::Component {
  QUORL_COMPONENT(Rope, engine::Component)
 public:
  using Callback = std::function<void()>;

  // Set in the rope template.
  engine::Ref<engine::RopeActorComponent> simRope;
  engine::Ref<RodPlugger> rodPlugger;
  engine::Ref<RodChecker> rodChecker;
  engine::Ref<RopeLengthController> ropeLengthController;
  engine::Ref<engine::ParticleSystem> tangleParticleEffectKnut;
  engine::Ref<engine::ParticleSystem> tangleParticleEffectPlugger;
  engine::Ref<engine::MeshRenderer> knut;
  engine::Ref<NutController> nut;

  // The puzzle state.
  engine::Ref<PlugPlace> curPlugPlace;
  RopeState curRodState = RopeState::plugged;
  bool isPluggerBusy = false;
  bool isFree = false;

  void SetPluggedAbs();
  void SetPlugged();
  void SetUnPlugged();
  void Reset();
  void IsFree();
  void SetFree(Callback onDone);
  void OnNextLevel();
  void ResetRopeLength();

  const std::vector<engine::RopeMesh>* ParticleMeshes() const;
  std::vector<engine::RopeMesh>* listMeshes();

  static constexpr float kPlugMotionTime = 0.25f;
  static constexpr float kReeledInLength = 0.05f;
  static constexpr float kConfettiHeight = 1.8f;

 private:
  engine::Task LerpTo(engine::Ref<engine::Transform> tarTF, engine::Vec3 tarPos, float inTime, Callback onStart,
                      Callback onDone);
  engine::Task SetFreeIE(Callback onDone);
  void FreeEffect();
  float RestLength() const;

  engine::TaskHandle _ropePluggerCorou;
  engine::TaskHandle _freeCorou;
};

}  // namespace quorl
