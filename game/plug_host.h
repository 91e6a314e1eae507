// What a rope and its rigid counterpart share: the socket the body belongs to, seated
// or lifted, moving or not, free or not, and the 0.25 s plug motions between the
// socket's two anchor points. State is the body's own two-valued enumeration.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "check/checked_host.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/rope/rope_mesh.h"

namespace quorl {

class RodPlugger;
class RodChecker;
class PlugPlace;

template <class State>
class PlugHost : public CheckedHost {
 public:
  bool readyForFreeTest() const override { return !isPluggerBusy && !isFree && curRodState != State::unplugged; }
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
  // A short side-to-side shake of the lifted plug: the sign of a tap the rules ignore.
  void Shake();
  bool isShaking() const { return _shaking; }
  bool isLiftedLook() const { return _liftedLook; }

  const std::vector<engine::RopeMesh>* ParticleMeshes() const;
  std::vector<engine::RopeMesh>* listMeshes();

  static constexpr float kPlugMotionTime = 0.25f;
  static constexpr float kLiftedScale = 1.3f;  // a lifted plug is drawn this much bigger
  static constexpr float kShakeTime = 0.3f;
  static constexpr float kShakeWidth = 0.06f;  // world units either side

 protected:
  // Runs before a lift starts (the rigid variant logs it).
  virtual void OnUnplugging(PlugPlace& /*socket*/) {}
  virtual engine::Task SetFreeIE(Callback onDone) = 0;
  // frontFirst: cross sideways at the start's depth, then go in, so a plug moving to
  // another socket passes in front of the seated plugs rather than through them.
  engine::Task LerpTo(engine::Ref<engine::Transform> tarTF, engine::Vec3 tarPos, float inTime, Callback onStart,
                      Callback onDone, bool frontFirst = false);
  engine::Task ShakeIE();
  void SetLiftedLook(bool lifted);

  engine::TaskHandle _ropePluggerCorou;
  engine::TaskHandle _freeCorou;
  engine::TaskHandle _shakeCorou;
  bool _shaking = false;
  bool _liftedLook = false;
  engine::Vec3 _plugScale{};  // the plug's authored size, read at the first lift
};

}  // namespace quorl
