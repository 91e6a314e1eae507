/*
 * Moves a plug between its socket's two anchors and keeps the body's state in step with the
 * motion. SetPlugged and SetUnPlugged each start a LerpTo task whose start callback sets the state
 * and the busy flag, and whose end callback clears the flag. Both store their task in the same
 * handle and stop the previous one first, so two motions never pull at the plug together. The
 * socket is told of a lift as the motion starts, but of a seating only when it ends.
 */
#include "game/plug_host.h"

#include <algorithm>
#include <cmath>

#include "check/rod_checker.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/plug_place.h"
#include "game/rod.h"
#include "game/rod_plugger.h"
#include "game/rope.h"
#include "persist/game_manager.h"

namespace quorl {

namespace {
// The sideways part of a front-first path takes this share of the motion.
constexpr float kAcrossShare = 0.7f;

// In the front-first case x and y finish in the first 70% of the motion, and z moves only after
// that. At t = 0.35 the plug is halfway across and still at its starting depth; at t = 0.85 it is
// fully across and halfway in.
engine::Vec3 PathPoint(engine::Vec3 start, engine::Vec3 target, float t, bool frontFirst) {
  if (!frontFirst) return start + (target - start) * t;
  const float across = std::min(1.0f, t / kAcrossShare);
  const float in = std::max(0.0f, (t - kAcrossShare) / (1.0f - kAcrossShare));
  return {start.x + (target.x - start.x) * across, start.y + (target.y - start.y) * across,
          start.z + (target.z - start.z) * in};
}
}  // namespace

// onStart runs even when there is no transform, but onDone then does not. The reference is looked
// up again after each wait, since the object may have gone in the meantime. The last write puts
// the plug exactly on the target, whatever the final step was.
template <class State>
engine::Task PlugHost<State>::LerpTo(engine::Ref<engine::Transform> tarTF, engine::Vec3 tarPos, float inTime,
                                     Callback onStart, Callback onDone, bool frontFirst) {
  if (onStart) onStart();
  if (!tarTF) co_return;
  const engine::Vec3 start = tarTF->position();
  engine::MotionProgress motion(inTime);
  while (!motion.done()) {
    if (engine::Transform* tf = tarTF.get()) tf->setPosition(PathPoint(start, tarPos, motion.value(), frontFirst));
    motion.advance();
    co_await GameManager::waitForEndOfFrame();
  }
  if (engine::Transform* tf = tarTF.get()) tf->setPosition(tarPos);
  if (onDone) onDone();
}

template <class State>
void PlugHost<State>::SetPlugged() {
  this->StopTask(_ropePluggerCorou);
  this->StopTask(_shakeCorou);
  // A stopped ShakeIE never reaches its own reset, so the flag is cleared here.
  _shaking = false;
  PlugPlace* socket = curPlugPlace.get();
  if (!socket || !socket->pluggedPlace || !rodPlugger) return;
  const engine::Vec3 target = socket->pluggedPlace->position();
  const engine::Vec3 from = rodPlugger->transform()->position();
  // Hovering in front and bound for another socket: cross in front of the seated plugs.
  const bool frontFirst = std::abs(from.x - target.x) > 0.05f && from.z > target.z + 0.1f;
  _ropePluggerCorou = this->StartTask(LerpTo(
      rodPlugger->transform(), target, kPlugMotionTime,
      [this] {
        curRodState = State::plugged;
        isPluggerBusy = true;
        SetLiftedLook(false);
      },
      [this] {
        isPluggerBusy = false;
        if (PlugPlace* place = curPlugPlace.get()) place->SetPlugged();
      },
      frontFirst));
}

template <class State>
void PlugHost<State>::SetLiftedLook(bool lifted) {
  _liftedLook = lifted;
  RodPlugger* plug = rodPlugger.get();
  if (!plug) return;
  engine::Transform* tf = plug->transform();
  // A zero x means the size has not been read yet. It is stored before any scaling, so every lift
  // scales the original size and repeated lifts do not add up.
  if (_plugScale.x == 0) _plugScale = tf->localScale();
  tf->setLocalScale(lifted ? _plugScale * kLiftedScale : _plugScale);
  if (engine::GameObject* glow = plug->highlight.get()) glow->SetActive(lifted);
}

template <class State>
void PlugHost<State>::Shake() {
  if (curRodState != State::unplugged || !rodPlugger) return;
  this->StopTask(_shakeCorou);
  _shakeCorou = this->StartTask(ShakeIE());
}

// Swings the plug around the position it hovers at, which is why it first waits for the lift to
// end: the centre read earlier would be a point on the way up. The state is tested again after the
// wait, because the plug may have been seated or removed by then.
template <class State>
engine::Task PlugHost<State>::ShakeIE() {
  _shaking = true;
  // A tap during the lift shakes the plug once it hovers.
  while (isPluggerBusy && curRodState == State::unplugged) co_await GameManager::waitForEndOfFrame();
  if (curRodState != State::unplugged || !rodPlugger) {
    _shaking = false;
    co_return;
  }
  engine::Ref<engine::Transform> tf = rodPlugger->transform();
  const engine::Vec3 centre = tf->position();
  engine::MotionProgress motion(kShakeTime);
  while (!motion.done()) {
    // Three swings that die away.
    const float t = motion.value();
    // The sine runs through three full periods while its width shrinks linearly to zero. At t =
    // 1/12 the first peak is 0.06 * 11/12 = 0.055 units.
    const float offset = kShakeWidth * (1.0f - t) * std::sin(t * 6.0f * 3.14159265f);
    if (engine::Transform* plug = tf.get()) plug->setPosition(centre + engine::Vec3(offset, 0, 0));
    motion.advance();
    co_await GameManager::waitForEndOfFrame();
  }
  if (engine::Transform* plug = tf.get()) plug->setPosition(centre);
  _shaking = false;
}

template <class State>
void PlugHost<State>::SetUnPlugged() {
  this->StopTask(_ropePluggerCorou);
  PlugPlace* socket = curPlugPlace.get();
  if (!socket || !socket->unplugPlace || !rodPlugger) return;
  OnUnplugging(*socket);
  const engine::Vec3 target = socket->unplugPlace->position();
  _ropePluggerCorou = this->StartTask(LerpTo(
      rodPlugger->transform(), target, kPlugMotionTime,
      [this] {
        curRodState = State::unplugged;
        isPluggerBusy = true;
        SetLiftedLook(true);
        // The socket is released at the start of the lift, not when the plug arrives at the lift
        // point.
        if (PlugPlace* place = curPlugPlace.get()) place->SetUnPlugged();
      },
      [this] { isPluggerBusy = false; }));
}

template <class State>
void PlugHost<State>::SetPluggedAbs() {
  PlugPlace* socket = curPlugPlace.get();
  if (!socket || !socket->pluggedPlace) return;
  if (rodPlugger) rodPlugger->transform()->setPosition(socket->pluggedPlace->position());
  curRodState = State::plugged;
  socket->SetPlugged();
}

// The unplugged state keeps readyForFreeTest false until the body is seated again.
template <class State>
void PlugHost<State>::Reset() {
  curPlugPlace = nullptr;
  isPluggerBusy = false;
  curRodState = State::unplugged;
  isFree = false;
}

// isFree is set before the sequence starts, so readyForFreeTest already refuses the body while it
// is still being freed.
template <class State>
void PlugHost<State>::SetFree(Callback onDone) {
  isFree = true;
  if (rodChecker) rodChecker->isCheckFree(false);
  this->StopTask(_freeCorou);
  _freeCorou = this->StartTask(SetFreeIE(std::move(onDone)));
}

template <class State>
const std::vector<engine::RopeMesh>* PlugHost<State>::ParticleMeshes() const {
  return rodChecker ? rodChecker->ParticleMeshes() : nullptr;
}

template <class State>
std::vector<engine::RopeMesh>* PlugHost<State>::listMeshes() {
  return rodChecker ? rodChecker->listMeshes() : nullptr;
}

// The member templates are defined in this source file, so each State type in use needs an
// instantiation here; another one would fail to link.
template class PlugHost<RopeState>;
template class PlugHost<RodState>;

}  // namespace quorl
