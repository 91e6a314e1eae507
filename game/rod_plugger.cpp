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

void RodPlugger::OnClicked() {
  if (QuorlGame* game = QuorlGame::instance()) game->OnRodPluggerClicked(this);
}

}  // namespace quorl
