#include "game/plug_host.h"

#include "check/rod_checker.h"
#include "game/game_manager.h"
#include "game/plug_place.h"
#include "game/rod.h"
#include "game/rod_plugger.h"
#include "game/rope.h"

namespace quorl {

template <class State>
engine::Task PlugHost<State>::LerpTo(engine::Ref<engine::Transform> tarTF, engine::Vec3 tarPos, float inTime,
                                     Callback onStart, Callback onDone) {
  if (onStart) onStart();
  if (!tarTF) co_return;
  const engine::Vec3 start = tarTF->position();
  engine::MotionProgress motion(inTime);
  while (!motion.done()) {
    if (engine::Transform* tf = tarTF.get()) tf->setPosition(start + (tarPos - start) * motion.value());
    motion.advance();
    co_await GameManager::waitForEndOfFrame();
  }
  if (engine::Transform* tf = tarTF.get()) tf->setPosition(tarPos);
  if (onDone) onDone();
}

template <class State>
void PlugHost<State>::SetPlugged() {
  this->StopTask(_ropePluggerCorou);
  PlugPlace* socket = curPlugPlace.get();
  if (!socket || !socket->pluggedPlace || !rodPlugger) return;
  const engine::Vec3 target = socket->pluggedPlace->position();
  _ropePluggerCorou = this->StartTask(LerpTo(
      rodPlugger->transform(), target, kPlugMotionTime,
      [this] {
        curRodState = State::plugged;
        isPluggerBusy = true;
      },
      [this] {
        isPluggerBusy = false;
        if (PlugPlace* place = curPlugPlace.get()) place->SetPlugged();
      }));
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

template <class State>
void PlugHost<State>::Reset() {
  curPlugPlace = nullptr;
  isPluggerBusy = false;
  curRodState = State::unplugged;
  isFree = false;
}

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

template class PlugHost<RopeState>;
template class PlugHost<RodState>;

}  // namespace quorl
