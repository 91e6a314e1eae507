#include "coins/coins_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "coins/coin_bar.h"
#include "engine/io/prefs.h"
#include "game/game_manager.h"

namespace quorl {

QUORL_DESCRIBE(CoinsManager) {
  t.Field("_coinSpreadPrefab", &CoinsManager::_coinSpreadPrefab);
  t.Field("_coinSprites", &CoinsManager::_coinSprites);
  t.Field("spreadAndCollectCount", &CoinsManager::spreadAndCollectCount);
  t.Method("AddCoin", &CoinsManager::AddCoin);
  t.Method("SubstractCoin", &CoinsManager::SubstractCoin);
}

namespace {
// Sums beyond the int range saturate instead of wrapping into a nonsense count.
int Saturate(int64_t value) {
  return static_cast<int>(
      std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

int CoinsManager::curCoin() const { return engine::Prefs::GetInt(KEY_COIN_CURRENT, 0); }

void CoinsManager::setCurCoin(int value) {
  if (CoinsManager* wallet = instance()) wallet->LerpCoin(curCoin(), value, 1.0f);
  engine::Prefs::SetInt(KEY_COIN_CURRENT, value);
}

void CoinsManager::AddCoin(int amount) { setCurCoin(Saturate(static_cast<int64_t>(curCoin()) + amount)); }

void CoinsManager::SubstractCoin(int amount) {
  const int64_t left = static_cast<int64_t>(curCoin()) - amount;
  setCurCoin(left <= 0 ? 0 : Saturate(left));
}

void CoinsManager::LerpCoin(int cur, int tar, float timeMultipler) {
  StopTask(coinCorou);
  CoinBar* bar = CoinBar::instance();
  coinCorou = StartTask(LerpCoinIE(bar ? bar->curCoin() : nullptr, cur, tar, timeMultipler));
}

engine::Task CoinsManager::LerpCoinIE(engine::Ref<engine::Text> showText, int cur, int tar, float timeMultipler) {
  engine::MotionProgress progress(1.0f);
  progress.rate = timeMultipler;
  const float from = static_cast<float>(cur);
  const float span = static_cast<float>(static_cast<int64_t>(tar) - cur);
  while (!progress.done()) {
    // Truncated toward zero, as the count shows whole coins.
    if (showText) showText->text = std::to_string(static_cast<int64_t>(from + span * progress.value()));
    progress.advance();
    co_await GameManager::waitForEndOfFrame();
  }
  if (showText) showText->text = std::to_string(tar);
}

}  // namespace quorl
