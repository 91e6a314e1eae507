/*
 * Frees a rigid rod in two chained tasks and logs its lifts. SetFreeIE waits until the plug is
 * still, throws confetti and hands the callback to ReleaseIE, which after a fixed delay gives up
 * the socket, hides the rod and reports back.
 */
#include "game/rod.h"

#include "check/rod_checker.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "game/board.h"
#include "game/game_controller.h"
#include "game/plug_place.h"
#include "game/rod_plugger.h"
#include "persist/game_manager.h"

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
// Lets the log line be built even when the plug or the hover place is unset.
std::string NameOf(const engine::Component* c) { return c ? c->gameObject()->name : "null"; }
}  // namespace

void Rod::OnUnplugging(PlugPlace& socket) {
  engine::Log::Info("rodPlugger " + NameOf(rodPlugger.get()) + "curPlugPlace.unplugPlace" +
                    NameOf(socket.unplugPlace.get()) + " curPlugPlace " + NameOf(&socket));
}

engine::Task Rod::SetFreeIE(Callback onDone) {
  while (isPluggerBusy) co_await GameManager::waitForEndOfFrame();
  // The handle is reused below for ReleaseIE, so whatever it still holds is stopped first;
  // stopping it later would cancel the release and its callback.
  StopTask(_ropePluggerCorou);
  engine::Log::Info("@LOG SetFreeIE");
  if (GameController* controller = GameController::instance())
    controller->AddConfetti(transform()->position() + engine::Vec3(0, 1.8f, 0));
  _ropePluggerCorou = StartTask(ReleaseIE(std::move(onDone)));
}

engine::Task Rod::ReleaseIE(Callback onDone) {
  co_await engine::WaitSeconds(kReleaseDelay);
  if (PlugPlace* socket = curPlugPlace.get()) Board::Release(*socket);
  gameObject()->SetActive(false);
  // Called last, so the callback finds the socket released and the rod inactive.
  if (onDone) onDone();
}

}  // namespace quorl
