#include "game/rod.h"

#include "check/rod_checker.h"
#include "engine/log/log.h"
#include "game/game_controller.h"
#include "game/game_manager.h"
#include "game/plug_place.h"
#include "game/rod_plugger.h"

namespace quorl {

QUORL_DESCRIBE(Rod) {
  t.Field("simRod", &Rod::simRod);
  t.Field("rodPlugger", &Rod::rodPlugger);
  t.Field("rodChecker", &Rod::rodChecker);
  t.Field("curPlugPlace", &Rod::curPlugPlace);
  t.Field("curRodState", &Rod::curRodState);
  t.Field("isPluggerBusy", &Rod::isPluggerBusy);
  t.Field("isFree", &Rod::isFree);
  t.Method("SetPluggedAbs", &Rod::SetPluggedAbs);
  t.Method("SetPlugged", &Rod::SetPlugged);
  t.Method("SetUnPlugged", &Rod::SetUnPlugged);
  t.Method("Reset", &Rod::Reset);
  t.Method("IsFree", &Rod::IsFree);
}

namespace {
std::string NameOf(const engine::Component* c) { return c ? c->gameObject()->name : "null"; }
}  // namespace

engine::Task Rod::LerpTo(engine::Ref<engine::Transform> tarTF, engine::Vec3 tarPos, float inTime, Callback onStart,
                         Callback onDone) {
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

void Rod::SetPlugged() {
  StopTask(_ropePluggerCorou);
  PlugPlace* socket = curPlugPlace.get();
  if (!socket || !socket->pluggedPlace || !rodPlugger) return;
  _ropePluggerCorou = StartTask(LerpTo(
      rodPlugger->transform(), socket->pluggedPlace->position(), kPlugMotionTime,
      [this] {
        curRodState = RodState::plugged;
        isPluggerBusy = true;
      },
      [this] {
        isPluggerBusy = false;
        if (PlugPlace* place = curPlugPlace.get()) place->SetPlugged();
      }));
}

void Rod::SetUnPlugged() {
  StopTask(_ropePluggerCorou);
  PlugPlace* socket = curPlugPlace.get();
  if (!socket || !socket->unplugPlace || !rodPlugger) return;
  engine::Log::Info("rodPlugger " + NameOf(rodPlugger.get()) + "curPlugPlace.unplugPlace" +
                    NameOf(socket->unplugPlace.get()) + " curPlugPlace " + NameOf(socket));
  _ropePluggerCorou = StartTask(LerpTo(
      rodPlugger->transform(), socket->unplugPlace->position(), kPlugMotionTime,
      [this] {
        curRodState = RodState::unplugged;
        isPluggerBusy = true;
        if (PlugPlace* place = curPlugPlace.get()) place->SetUnPlugged();
      },
      [this] { isPluggerBusy = false; }));
}

void Rod::SetPluggedAbs() {
  PlugPlace* socket = curPlugPlace.get();
  if (!socket || !socket->pluggedPlace) return;
  if (rodPlugger) rodPlugger->transform()->setPosition(socket->pluggedPlace->position());
  curRodState = RodState::plugged;
  socket->SetPlugged();
}

void Rod::Reset() {
  curPlugPlace = nullptr;
  isPluggerBusy = false;
  curRodState = RodState::unplugged;
  isFree = false;
}

void Rod::SetFree(Callback onDone) {
  isFree = true;
  if (rodChecker) rodChecker->isCheckFree(false);
  StopTask(_freeCorou);
  _freeCorou = StartTask(SetFreeIE(std::move(onDone)));
}

engine::Task Rod::SetFreeIE(Callback onDone) {
  while (isPluggerBusy) co_await GameManager::waitForEndOfFrame();
  StopTask(_ropePluggerCorou);
  engine::Log::Info("@LOG SetFreeIE");
  if (GameController* controller = GameController::instance())
    controller->AddConfetti(transform()->position() + engine::Vec3(0, 1.8f, 0));
  _ropePluggerCorou = StartTask(ReleaseIE(std::move(onDone)));
}

engine::Task Rod::ReleaseIE(Callback onDone) {
  co_await engine::WaitForSeconds(kReleaseDelay);
  if (PlugPlace* socket = curPlugPlace.get()) {
    socket->SetUnPlugged();
    socket->curRodPlugger = nullptr;
  }
  gameObject()->SetActive(false);
  if (onDone) onDone();
}

const std::vector<engine::RopeMesh>* Rod::ParticleMeshes() const {
  return rodChecker ? rodChecker->ParticleMeshes() : nullptr;
}

std::vector<engine::RopeMesh>* Rod::listMeshes() { return rodChecker ? rodChecker->listMeshes() : nullptr; }

}  // namespace quorl
