// The coin wallet: its own count in the preference store (separate from the progress
// store's coins), changed by AddCoin and SubstractCoin. Every change counts the coin
// bar's text up (or down) from the stored value to the new one over about a second.
#pragma once

#include <memory>
#include <vector>

#include "engine/tasks/task.h"
#include "engine/ui/graphic.h"
#include "persist/singleton.h"

namespace quorl {

class CoinsManager : public TaviSingleton<CoinsManager> {
  QUORL_COMPONENT(CoinsManager, TaviSingleton<CoinsManager>)
 public:
  static constexpr const char* KEY_COIN_CURRENT = "KEY_COIN_CURRENT";

  // The stored wallet count (0 when none is stored), read from the store every time.
  int curCoin() const;
  void AddCoin(int amount);
  // Never below 0: taking more than the wallet holds leaves 0.
  void SubstractCoin(int amount);

  int spreadAndCollectCount = 0;

 private:
  void setCurCoin(int value);
  void LerpCoin(int cur, int tar, float timeMultipler);
  static engine::Task LerpCoinIE(engine::Ref<engine::Text> showText, int cur, int tar, float timeMultipler);

  engine::Ref<engine::GameObject> _coinSpreadPrefab;
  std::vector<std::shared_ptr<engine::Sprite>> _coinSprites;
  engine::TaskHandle coinCorou;
};

}  // namespace quorl
