/*
 * Publishes the inherited Open and Close by name for the challenge menu.
 */
#include "menus/menu_challenge.h"

#include "engine/core/game_object.h"
#include "engine/reflect/describe.h"

namespace quorl {

QUORL_DESCRIBE(MenuChallenge) {
  t.Method("Open", &MenuChallenge::Open);
  t.Method("Close", &MenuChallenge::Close);
}

}  // namespace quorl
