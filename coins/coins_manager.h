// The coin wallet: its own count in the preference store (separate from the progress
// store's coins), changed by AddCoin and SubstractCoin. Every change counts the coin
// bar's text up (or down) from the stored value to the new one over about a second.
// SpreadAndCollectGold pays with an animation: a coin for every 10 springs out of a
// point, hangs there 2 s and flies into the coin bar's icon while the bar counts up.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tasks/task.h"
#include "engine/ui/graphic.h"
#include "persist/singleton.h"

namespace quorl {

class CoinSpread;

class CoinsManager : public TaviSingleton<CoinsManager> {
  QUORL_COMPONENT(CoinsManager, TaviSingleton<CoinsManager>)
 public:
  static constexpr const char* KEY_COIN_CURRENT = "KEY_COIN_CURRENT";

  // The stored wallet count (0 when none is stored), read from the store every time.
  int curCoin() const;
  void AddCoin(int amount);
  // Never below 0: taking more than the wallet holds leaves 0.
  void SubstractCoin(int amount);

  // Pays goldAmount into the wallet after the coins' 2 s hang (see above). The coin bar
  // slides in and closes once the last coin of the last running spread has arrived.
  void SpreadAndCollectGold(engine::Transform* parent, int goldAmount);
  std::vector<engine::Ref<CoinSpread>> CreateGoldSpreads(engine::Transform* parent, int amountSpread);
  // One coin from the template, under the manager, shown; null without a template.
  CoinSpread* CreateGoldSpread();
  // A random picture of _coinSprites; null when there is none.
  std::shared_ptr<engine::Sprite> GetRandomGoldSprite() const;
  static engine::Vec2 GetRandomPosInCircle(engine::Vec3 tarPos);

  static constexpr int kGoldPerCoin = 10;
  // A spread shows at most this many coins, however much it pays: a million would make
  // 100,000 coins, seconds of frames and hundreds of megabytes for one animation.
  static constexpr int kMaxCoinsPerSpread = 100;
  static constexpr float kBurstRadius = 2.5f;  // world units
  static constexpr float kFlightRate = 2.0f;   // flights per second
  static constexpr float kHangTime = 2.0f;     // game seconds between burst and collection
  static constexpr float kBarSlideTime = 1.0f;

  // Spreads in progress: raised when one starts, lowered when its last coin arrives (or,
  // for a spread without coins, when it has paid).
  int spreadAndCollectCount = 0;

 private:
  void setCurCoin(int value);
  void LerpCoin(int cur, int tar, float timeMultipler);
  static engine::Task LerpCoinIE(engine::Ref<engine::Text> showText, int cur, int tar, float timeMultipler);
  engine::Task SpreadAndCollectGoldIE(engine::Ref<engine::Transform> parent, int amount);
  void SpreadFinished();

  engine::Ref<engine::GameObject> _coinSpreadPrefab;
  std::vector<std::shared_ptr<engine::Sprite>> _coinSprites;
  engine::TaskHandle coinCorou;
};

}  // namespace quorl
