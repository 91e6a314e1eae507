/*
 * Passes a plug's taps to QuorlGame and keeps its glow in step with the rope's lifted look and the
 * game's hint.
 */
#include "game/rod_plugger.h"

#include "engine/core/game_object.h"
#include "engine/reflect/describe.h"
#include "game/quorl_game.h"
#include "game/rope.h"

namespace quorl {

QUORL_DESCRIBE(RodPlugger) {
  t.Field("rodHost", &RodPlugger::rodHost);
  t.Field("highlight", &RodPlugger::highlight);
  t.Method("OnClicked", &RodPlugger::OnClicked);
}

void RodPlugger::Update() {
  engine::GameObject* glow = highlight.get();
  const Rope* rope = rodHost.get();
  if (!glow || !rope) return;
  // The lifted look's glow, lent to the plug a hint says to lift.
  const QuorlGame* game = QuorlGame::instance();
  // A freed rope takes no glow from a hint. Without a hint hintedRope() is null and cannot match,
  // as rope is non-null here.
  const bool shown = rope->isLiftedLook() || (game && !rope->isFree && game->hintedRope() == rope);
  if (glow->activeSelf() != shown) glow->SetActive(shown);
}

void RodPlugger::OnClicked() {
  if (QuorlGame* game = QuorlGame::instance()) game->OnRodPluggerClicked(this);
}

}  // namespace quorl
