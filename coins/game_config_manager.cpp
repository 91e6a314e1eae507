/*
 * Triples the per-level coin figure, taken from the live component or, without one, from the
 * default constant.
 */
#include "coins/game_config_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/log/log.h"
#include "engine/reflect/describe.h"

namespace quorl {

QUORL_DESCRIBE(GameConfigManager) { t.Field("CoinReceiveWhenDoneLevel", &GameConfigManager::CoinReceiveWhenDoneLevel); }

int GameConfigManager::CoinReceiveWatchVideoDoneLevel() const {
  // Widened before multiplying: 1,000,000,000 times 3 does not fit an int, so the result becomes
  // 2,147,483,647.
  const int64_t tripled = static_cast<int64_t>(CoinReceiveWhenDoneLevel) * 3;
  return static_cast<int>(
      std::clamp<int64_t>(tripled, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int GameConfigManager::TripledOfferPerLevel() {
  if (const GameConfigManager* config = instance()) return config->CoinReceiveWatchVideoDoneLevel();
  engine::Log::Warning("MenuWellDone: no GameConfigManager in the scene, the tripled offer uses the default figure");
  // With the default of 5 this offers 15.
  return kDefaultCoinReceiveWhenDoneLevel * 3;
}

}  // namespace quorl
