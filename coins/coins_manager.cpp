/*
 * Keeps the wallet in the preference store and animates what the player sees of it. A change goes
 * through setCurCoin, which stores the new value at once while a task lets the coin bar's text
 * catch up. A spread runs in its own task: coins burst out, hang, then fly to the icon as the
 * whole amount is paid. Spreads may overlap; spreadAndCollectCount tracks them, and the bar closes
 * when it falls to 0.
 */
#include "coins/coins_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "coins/coin_bar.h"
#include "coins/coin_spread.h"
#include "engine/core/instantiate.h"
#include "engine/core/lifecycle.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/io/prefs.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/time/time.h"
#include "persist/game_manager.h"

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
  return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

int CoinsManager::curCoin() const { return engine::Prefs::GetInt(KEY_COIN_CURRENT, 0); }

void CoinsManager::setCurCoin(int value) {
  // This must come before the store is written, since curCoin() still has to read the old value as
  // the start of the count. Without a live manager only the store changes.
  if (CoinsManager* wallet = instance()) wallet->LerpCoin(curCoin(), value, 1.0f);
  engine::Prefs::SetInt(KEY_COIN_CURRENT, value);
}

void CoinsManager::AddCoin(int amount) { setCurCoin(Saturate(static_cast<int64_t>(curCoin()) + amount)); }

void CoinsManager::SubstractCoin(int amount) {
  // Worked out in 64 bits, as taking a negative amount from a large count could pass the int
  // range.
  const int64_t left = static_cast<int64_t>(curCoin()) - amount;
  setCurCoin(left <= 0 ? 0 : Saturate(left));
}

void CoinsManager::LerpCoin(int cur, int tar, float timeMultipler) {
  // Two counts would write the same text in turn. The new one starts from the stored value, not
  // from the number on show: if 0 to 100 is interrupted at 40 by 50 more, the text goes on from
  // 100 to 150.
  StopTask(coinCorou);
  CoinBar* bar = CoinBar::instance();
  coinCorou = StartTask(LerpCoinIE(bar ? bar->curCoin() : nullptr, cur, tar, timeMultipler));
}

engine::Task CoinsManager::LerpCoinIE(engine::Ref<engine::Text> showText, int cur, int tar, float timeMultipler) {
  engine::MotionProgress progress(1.0f);
  progress.rate = timeMultipler;
  const float from = static_cast<float>(cur);
  // The difference of two ints may not fit an int, so it is taken in 64 bits before the
  // conversion.
  const float span = static_cast<float>(static_cast<int64_t>(tar) - cur);
  while (!progress.done()) {
    // Truncated toward zero, as the count shows whole coins.
    if (showText) showText->text = std::to_string(static_cast<int64_t>(from + span * progress.value()));
    progress.advance();
    co_await GameManager::waitForEndOfFrame();
  }
  // Floats hold whole numbers exactly only up to 16,777,216, so the final text comes from the
  // integer itself.
  if (showText) showText->text = std::to_string(tar);
}

}  // namespace quorl

namespace quorl {

void CoinsManager::SpreadAndCollectGold(engine::Transform* parent, int goldAmount) {
  StartTask(SpreadAndCollectGoldIE(parent, goldAmount));
  // The task cannot lower the count before this line, because SpreadFinished comes only after the
  // hang.
  ++spreadAndCollectCount;
}

std::vector<engine::Ref<CoinSpread>> CoinsManager::CreateGoldSpreads(engine::Transform* parent, int amountSpread) {
  std::vector<engine::Ref<CoinSpread>> spreads;
  if (amountSpread <= 0) return spreads;
  if (_coinSprites.empty())
    engine::Log::Warning("CoinsManager: no coin pictures in _coinSprites; the coins fly without one");
  const engine::Vec3 origin = parent ? parent->position() : engine::Vec3{};
  for (int i = 0; i < amountSpread; ++i) {
    CoinSpread* coin = CreateGoldSpread();
    // A template that fails once would fail for the remaining coins too, so one warning is enough.
    if (!coin) break;
    coin->transform()->setPosition(origin);
    spreads.emplace_back(coin);
  }
  return spreads;
}

CoinSpread* CoinsManager::CreateGoldSpread() {
  if (!_coinSpreadPrefab) {
    engine::Log::Warning("CoinsManager: no _coinSpreadPrefab, a coin spread pays without coins");
    return nullptr;
  }
  engine::GameObject* copy = engine::Instantiate(_coinSpreadPrefab.get(), transform());
  CoinSpread* coin = copy ? copy->GetComponent<CoinSpread>() : nullptr;
  if (!coin) {
    engine::Log::Warning("CoinsManager: the coin template has no CoinSpread");
    // A copy without the component could not fly and would stay behind under the manager.
    if (copy) engine::DestroyImmediate(copy);
    return nullptr;
  }
  if (engine::Image* picture = coin->coinImage()) picture->sprite = GetRandomGoldSprite();
  copy->SetActive(true);
  return coin;
}

std::shared_ptr<engine::Sprite> CoinsManager::GetRandomGoldSprite() const {
  if (_coinSprites.empty()) return nullptr;
  return _coinSprites[engine::Random::Range(0, static_cast<int>(_coinSprites.size()))];
}

engine::Vec2 CoinsManager::GetRandomPosInCircle(engine::Vec3 tarPos) {
  const engine::Vec2 c = engine::Random::InsideUnitCircle();
  // The unit circle is scaled to the burst radius: around (1, 2), a draw of (0.4, -0.8) gives (2,
  // 0).
  return {tarPos.x + kBurstRadius * c.x, tarPos.y + kBurstRadius * c.y};
}

namespace {
// How long a spread has run, for its log lines ("0.50 s in").
std::string SecondsIn(double start) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s in", engine::Time::time() - start);
  return text;
}
}  // namespace

// The parent is held as a Ref because the task outlives the call.
engine::Task CoinsManager::SpreadAndCollectGoldIE(engine::Ref<engine::Transform> parent, int amount) {
  const double start = engine::Time::time();
  const std::string spread = "CoinsManager: spread of " + std::to_string(amount) + ": ";
  const std::vector<engine::Ref<CoinSpread>> spreads =
      CreateGoldSpreads(parent.get(), std::min(amount / kGoldPerCoin, kMaxCoinsPerSpread));
  const std::string made = std::to_string(spreads.size()) + " coins";
  engine::Log::Info(spread + made + " spring out");
  const engine::Vec3 origin = parent ? parent->position() : engine::Vec3{};
  // Shared by the callbacks of this spread, so whichever coin arrives last writes the log line.
  auto out = std::make_shared<size_t>(0);
  for (const engine::Ref<CoinSpread>& coin : spreads) {
    const engine::Vec2 p = GetRandomPosInCircle(origin);
    coin->LerpTo({p.x, p.y, 0.0f}, kFlightRate, [out, total = spreads.size(), spread, made, start] {
      if (++*out == total) engine::Log::Info(spread + made + " hang, " + SecondsIn(start));
    });
  }
  CoinBar* bar = CoinBar::instance();
  // A bar that an earlier spread already brought in is not slid in again.
  if (bar && bar->curMenuState() != MenuState::sub) bar->Sub(kBarSlideTime);
  // The wait starts with the burst, so the half second of outward flight is part of it and the
  // coins hang still for about 1.5 s.
  co_await engine::WaitSeconds(kHangTime);

  // Each spread closes its own count when its last coin has arrived.
  auto left = std::make_shared<int>(0);
  engine::Ref<engine::RectTransform> icon;
  // The bar is looked up again because it may have gone during the wait. With a null icon the
  // coins finish where they hang and still count as arrived.
  if ((bar = CoinBar::instance()) && bar->iconCoin()) icon = bar->iconCoin()->rectTransform();
  for (const engine::Ref<CoinSpread>& coin : spreads)
    if (coin) ++*left;  // a coin destroyed meanwhile never arrives
  const std::string flying = std::to_string(*left) + " coins";
  for (const engine::Ref<CoinSpread>& coin : spreads) {
    if (!coin) continue;
    engine::Ref<engine::GameObject> coinObject = coin->gameObject();
    coin->LerpToGoldIcon(
        icon, kFlightRate, [self = engine::Ref<CoinsManager>(this), left, coinObject, spread, flying, start] {
          if (--*left == 0) {
            engine::Log::Info(spread + flying + " reached the coin icon and vanished, " + SecondsIn(start));
            if (self) self->SpreadFinished();
          }
          if (coinObject) engine::Destroy(coinObject.get());
        });
  }
  // The payment does not wait for the coins to land, so the text counts up while they fly.
  const int before = curCoin();
  AddCoin(amount);
  engine::Log::Info(spread + flying + " fly to the coin bar, " + SecondsIn(start) + "; the wallet goes from " +
                    std::to_string(before) + " to " + std::to_string(curCoin()));
  // With no coin in flight no callback will close this spread.
  if (*left == 0) SpreadFinished();
}

void CoinsManager::SpreadFinished() {
  if (spreadAndCollectCount > 0) --spreadAndCollectCount;
  // With two spreads running, the first to finish leaves 1 and the bar stays open for the second.
  if (spreadAndCollectCount == 0)
    if (CoinBar* bar = CoinBar::instance()) {
      engine::Log::Info("CoinsManager: no spread left, the coin bar closes");
      bar->Close(kBarSlideTime);
    }
}

}  // namespace quorl
