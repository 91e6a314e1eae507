/*
 * Plays out the freeing of a rope and dresses its knot and spool in the rope's colour. IsFree
 * reports to QuorlGame, which counts the rope and calls SetFree with a callback. SetFreeIE then
 * lets the plug finish moving, starts the effects and the reeling in, and waits for the body to
 * become short before it gives up the socket and reports back. The game's well-done sequence waits
 * for those callbacks.
 */
#include "game/rope.h"

#include "check/rod_checker.h"
#include "check/rope_length_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "game/board.h"
#include "game/game_controller.h"
#include "game/nut_controller.h"
#include "game/plug_place.h"
#include "game/quorl_game.h"
#include "game/rod_plugger.h"
#include "game/spool_lead.h"
#include "persist/game_manager.h"

namespace quorl {

QUORL_DESCRIBE(Rope) {
  t.Field("simRope", &Rope::simRope);
  t.Field("rodPlugger", &Rope::rodPlugger);
  t.Field("rodChecker", &Rope::rodChecker);
  t.Field("curPlugPlace", &Rope::curPlugPlace);
  t.Field("curRodState", &Rope::curRodState);
  t.Field("isPluggerBusy", &Rope::isPluggerBusy);
  t.Field("isFree", &Rope::isFree);
  t.Field("ropeLengthController", &Rope::ropeLengthController);
  t.Field("tangleParticleEffectKnut", &Rope::tangleParticleEffectKnut);
  t.Field("tangleParticleEffectPlugger", &Rope::tangleParticleEffectPlugger);
  t.Field("knut", &Rope::knut);
  t.Field("nut", &Rope::nut);
  t.Field("lead", &Rope::lead);
  t.Method("SetPluggedAbs", &Rope::SetPluggedAbs);
  t.Method("SetPlugged", &Rope::SetPlugged);
  t.Method("SetUnPlugged", &Rope::SetUnPlugged);
  t.Method("Reset", &Rope::Reset);
  t.Method("OnNextLevel", &Rope::OnNextLevel);
  t.Method("ResetRopeLength", &Rope::ResetRopeLength);
}

// Without a body the length reads 0, which ends the wait in SetFreeIE as long as kReeledInLength
// is not negative.
float Rope::RestLength() const {
  const engine::RopeActorComponent* body = simRope.get();
  return body ? body->restLength() : 0.0f;
}

void Rope::IsFree() {
  if (QuorlGame* game = QuorlGame::instance()) game->IsFree(this);
}

engine::Task Rope::SetFreeIE(Callback onDone) {
  while (isPluggerBusy) co_await GameManager::waitForEndOfFrame();
  StopTask(_ropePluggerCorou);
  if (GameController* controller = GameController::instance())
    controller->AddConfetti(transform()->position() + engine::Vec3(0, kConfettiHeight, 0));
  FreeEffect();
  // The shortening runs as a task of its own, so its progress is polled through the body's rest
  // length.
  co_await engine::WaitWhile([this] { return RestLength() > kReeledInLength; });
  engine::Log::Info("@LOG SetFreeIE");
  if (PlugPlace* socket = curPlugPlace.get()) Board::Release(*socket);  // shown since FreeEffect
  // Called while the rope is still active, unlike Rod, which hides itself first.
  if (onDone) onDone();
  gameObject()->SetActive(false);
}

void Rope::FreeEffect() {
  // Started on the length controller, so stopping this rope's own plug task does not end it.
  if (RopeLengthController* length = ropeLengthController.get()) length->StartTask(length->CRShortenRope());
  if (NutController* n = nut.get()) n->TurnNut();
  // Only makes the socket visible during the reeling in; it is released when SetFreeIE ends.
  if (PlugPlace* socket = curPlugPlace.get()) socket->SetUnPlugged();
  if (tangleParticleEffectKnut) tangleParticleEffectKnut->Play();
  if (tangleParticleEffectPlugger) tangleParticleEffectPlugger->Play();
  // Only the renderers of knot and plug go dark, their objects stay active; OnNextLevel switches
  // both on again.
  if (knut) knut->setEnabled(false);
  if (rodPlugger)
    if (auto* renderer = rodPlugger->GetComponent<engine::MeshRenderer>()) renderer->setEnabled(false);
}

namespace {

// A copy of the renderer's material in `colour`, shaded (1 = as the rope is).
void Tint(engine::MeshRenderer* renderer, engine::Color colour, float shade) {
  if (!renderer || !renderer->material()) return;
  // Coloured on a copy, since the material is shared by pointer and other renderers holding it
  // would change colour too. A red of 0.8 at shade 0.75 becomes 0.6; alpha is set to 1.
  auto own = std::make_shared<engine::Material>(*renderer->material());
  own->SetColor(engine::Color(colour.r * shade, colour.g * shade, colour.b * shade, 1.0f));
  renderer->SetMaterial(std::move(own));
}

}  // namespace

void Rope::Start() { WearRopeColour(); }

void Rope::WearRopeColour() {
  const auto* blueprint = GetComponent<engine::RopeBlueprintComponent>();
  if (!blueprint) return;
  // The knot a little darker than the rope, so it still reads as its end.
  Tint(knut.get(), blueprint->color, 0.75f);
  if (NutController* spool = nut.get()) Tint(spool->GetComponent<engine::MeshRenderer>(), blueprint->color, 1.0f);
}

// Undoes the hiding done by FreeEffect. QuorlGame calls it while clearing the board, for freed and
// unfreed ropes alike.
void Rope::OnNextLevel() {
  if (knut) knut->setEnabled(true);
  if (rodPlugger)
    if (auto* renderer = rodPlugger->GetComponent<engine::MeshRenderer>()) renderer->setEnabled(true);
}

// Brings back a rope that SetFreeIE left inactive and reeled in.
void Rope::ResetRopeLength() {
  gameObject()->SetActive(true);
  if (RopeLengthController* length = ropeLengthController.get()) length->ResetLength();
}

}  // namespace quorl
