// What a rope and its rigid counterpart share: the socket the body belongs to, seated
// or lifted, moving or not, free or not, and the 0.25 s plug motions between the
// socket's two anchor points. State is the body's own two-valued enumeration.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/scene.h"
#include "engine/rope/rope_mesh.h"

namespace quorl {

class RodPlugger;
class RodChecker;
class PlugPlace;

template <class State>
class PlugHost : public engine::Component {
 public:
  using Callback = std::function<void()>;

  // Set in the template.
  engine::Ref<RodPlugger> rodPlugger;
  engine::Ref<RodChecker> rodChecker;
  // The puzzle state.
  engine::Ref<PlugPlace> curPlugPlace;
  State curRodState = State::plugged;
  bool isPluggerBusy = false;
  bool isFree = false;

  void SetPluggedAbs();  // seat at once, no motion
  void SetPlugged();     // move the plug into curPlugPlace over 0.25 s
  void SetUnPlugged();   // lift it to the socket's lift point over 0.25 s
  void Reset();          // no socket, lifted, idle, not free
  // Marks the body free, stops its checker and starts its free sequence; onDone runs
  // at the sequence's end.
  void SetFree(Callback onDone);

  const std::vector<engine::RopeMesh>* ParticleMeshes() const;
  std::vector<engine::RopeMesh>* listMeshes();

  static constexpr float kPlugMotionTime = 0.25f;

 protected:
  // Runs before a lift starts (the rigid variant logs it).
  virtual void OnUnplugging(PlugPlace& /*socket*/) {}
  virtual engine::Task SetFreeIE(Callback onDone) = 0;
  engine::Task LerpTo(engine::Ref<engine::Transform> tarTF, engine::Vec3 tarPos, float inTime, Callback onStart,
                      Callback onDone);

  engine::TaskHandle _ropePluggerCorou;
  engine::TaskHandle _freeCorou;
};

}  // namespace quorl
