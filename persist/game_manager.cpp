/*
 * Sets a 60 frames per second target and turns screen sleep off at start, and hands callers one
 * shared end-of-frame wait.
 */
#include "persist/game_manager.h"

#include "engine/reflect/describe.h"
#include "engine/time/time.h"

namespace quorl {

QUORL_DESCRIBE(GameManager) {}

const engine::WaitEndOfFrame& GameManager::waitForEndOfFrame() {
  static const engine::WaitEndOfFrame& shared = engine::EndOfFrame();
  return shared;
}

void GameManager::Start() {
  engine::Time::setTargetFrameRate(60);
  engine::Screen::setSleepTimeout(engine::Screen::kNeverSleep);
}

}  // namespace quorl
