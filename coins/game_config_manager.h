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
};

}  // namespace quorl
