// The rigid counterpart of Rope: the same socket protocol on a rigid rod body. Nothing
// in the game drives it; its IsFree reports nothing.
#pragma once

#include <functional>

#include "engine/core/scene.h"
#include "engine/rope/rope_components.h"
#include "engine/rope/rope_mesh.h"

namespace quorl {

class RodPlugger;
class RodChecker;
class PlugPlace;

enum class RodState : int32_t { plugged = 0, unplugged = 1 };

class Rod : public engine::Component {
  QUORL_COMPONENT(Rod, engine::Component)
 public:
  using Callback = std::function<void()>;

  engine::Ref<engine::RopeActorComponent> simRod;
  engine::Ref<RodPlugger> rodPlugger;
  engine::Ref<RodChecker> rodChecker;
  engine::Ref<PlugPlace> curPlugPlace;
  RodState curRodState = RodState::plugged;
  bool isPluggerBusy = false;
  bool isFree = false;

  void SetPluggedAbs();
  void SetPlugged();
  void SetUnPlugged();
  void Reset();
  void IsFree() {}
  void SetFree(Callback onDone);

  const std::vector<engine::RopeMesh>* ParticleMeshes() const;
  std::vector<engine::RopeMesh>* listMeshes();

  static constexpr float kPlugMotionTime = 0.25f;
  static constexpr float kReleaseDelay = 1.0f;

 private:
  engine::Task LerpTo(engine::Ref<engine::Transform> tarTF, engine::Vec3 tarPos, float inTime, Callback onStart,
                      Callback onDone);
  engine::Task SetFreeIE(Callback onDone);
  engine::Task ReleaseIE(Callback onDone);

  engine::TaskHandle _ropePluggerCorou;
  engine::TaskHandle _freeCorou;
};

}  // namespace quorl
