// The application-level component: a steady 60 frames per second, a screen that never
// sleeps, and the one end-of-frame wait that the ropes' motions share. It survives
// scene reloads. It sits with the singletons, below the game's folders: the board, the
// checkers, the menus and the coins all share its wait.
#pragma once

#include "engine/core/component.h"
#include "persist/singleton.h"

namespace quorl {

class GameManager : public PersistentSingleton<GameManager> {
  QUORL_COMPONENT(GameManager, PersistentSingleton<GameManager>)
 public:
  static const engine::WaitEndOfFrame& waitForEndOfFrame();

 protected:
  void Start() override;
};

}  // namespace quorl
