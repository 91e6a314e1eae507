/*
 * Every length change starts from the body's current rest length, moves it by speed times the
 * frame's delta and hands the result to the cursor. Start must run before ResetLength, because it
 * measures the length that ResetLength goes back to. ShortenRope starts a task that takes one step
 * per frame, beside the key steps of Update.
 */
#include "check/rope_length_controller.h"

#include "engine/input/input.h"
#include "engine/reflect/describe.h"
#include "engine/time/time.h"
#include "persist/game_manager.h"
#include "persist/game_settings.h"

namespace quorl {

QUORL_DESCRIBE(RopeLengthController) {
  t.Field("speed", &RopeLengthController::speed);
  t.Method("ShortenRope", &RopeLengthController::ShortenRope);
  t.Method("ResetLength", &RopeLengthController::ResetLength);
}

void RopeLengthController::Start() {
  cursor = GetComponent<engine::RopeCursor>();
  // Without a cursor the rope is null too, and RestLength then reads 0.
  rope = cursor ? cursor->GetComponent<engine::RopeActorComponent>() : nullptr;
  originLength = RestLength();
}

float RopeLengthController::RestLength() const {
  const engine::RopeActorComponent* body = rope.get();
  return body ? body->restLength() : 0.0f;
}

void RopeLengthController::ChangeLength(float length) {
  if (engine::RopeCursor* c = cursor.get()) c->ChangeLength(length);
}

void RopeLengthController::Update() {
  // A debugging aid: in a player's run W would free every rope with no tap.
  if (!TaviDebug::isDebug()) return;
  const float step = speed * engine::Time::deltaTime();
  if (engine::Input::KeyHeld(engine::Key::W)) ChangeLength(RestLength() - step);
  if (engine::Input::KeyHeld(engine::Key::S)) ChangeLength(RestLength() + step);
}

void RopeLengthController::ShortenRope() { StartTask(CRShortenRope()); }

engine::Task RopeLengthController::CRShortenRope() {
  while (rope) {
    const float length = RestLength() - speed * engine::Time::deltaTime();
    // The last step would overshoot: 0.05 left minus a step of 0.08 gives -0.03, so the length is
    // set to exactly 0.
    if (length <= 0) {
      ChangeLength(0);
      co_return;
    }
    ChangeLength(length);
    co_await GameManager::waitForEndOfFrame();
  }
}

void RopeLengthController::ResetLength() {
  if (engine::RopeActorComponent* body = rope.get()) body->ResetParticles();
  ChangeLength(originLength);
}

}  // namespace quorl
