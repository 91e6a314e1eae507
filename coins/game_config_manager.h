// Per-level coin figures of the game, set in the scene data.
#pragma once

#include "persist/singleton.h"

namespace quorl {

class GameConfigManager : public TaviSingleton<GameConfigManager> {
  QUORL_COMPONENT(GameConfigManager, TaviSingleton<GameConfigManager>)
 public:
  static constexpr int kDefaultCoinReceiveWhenDoneLevel = 5;

  int CoinReceiveWhenDoneLevel = kDefaultCoinReceiveWhenDoneLevel;

  // Three times the per-level figure, read afresh each time (saturating, never wrapping).
  int CoinReceiveWatchVideoDoneLevel() const;
  // The well-done menu's tripled offer per level: the scene's figure, or the default
  // one (with a warning) when the scene has no GameConfigManager.
  static int TripledOfferPerLevel();
};

}  // namespace quorl
