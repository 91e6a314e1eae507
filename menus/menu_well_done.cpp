#include "menus/menu_well_done.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/game_object.h"
#include "engine/io/prefs.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "game/quorl_game.h"
#include "persist/kel_game_utilities.h"

namespace quorl {

QUORL_DESCRIBE(MenuWellDone) {
  t.Field("_menuComponents", &MenuWellDone::_menuComponents);
  t.Field("_bg", &MenuWellDone::_bg);
  t.Field("_fillRewardProgress", &MenuWellDone::_fillRewardProgress);
  t.Field("_fillRewardProgressText", &MenuWellDone::_fillRewardProgressText);
  t.Field("_rewardX3Amount", &MenuWellDone::_rewardX3Amount);
  t.Field("_rewardAmount", &MenuWellDone::_rewardAmount);
  t.Field("_loadingx3RewardGO", &MenuWellDone::_loadingx3RewardGO);
  t.Method("GetReward", &MenuWellDone::GetReward);
  t.Method("GetX3Reward", &MenuWellDone::GetX3Reward);
}

namespace {
constexpr float kOpenAlpha = 0.5f;
}  // namespace

int MenuWellDone::X3RewardFor(int levelCurrent, int coinReceiveWatchVideoDoneLevel) {
  // In 64 bits: a damaged stored level must not overflow the product.
  const int64_t x3 = static_cast<int64_t>(coinReceiveWatchVideoDoneLevel) * levelCurrent;
  return static_cast<int>(std::clamp<int64_t>(x3, std::numeric_limits<int>::min(), kMaxX3Reward));
}

void MenuWellDone::Start() {
  // Real time, so the offer appears also while the game's time scale is 0.
  engine::Ref<engine::GameObject> loading = _loadingx3RewardGO;
  _offerTimer = engine::Timer::DelayedCall(kOfferDelay, [loading] {
    if (loading) loading->SetActive(true);
  });
}

void MenuWellDone::OnDestroy() { engine::Timer::Cancel(_offerTimer); }

void MenuWellDone::Open() {
  _isOpened = true;
  OpenBg(_bgCorou, _bg, kOpenAlpha, _menuSpeed);
  for (const engine::Ref<MenuComponent>& panel : _menuComponents)
    if (panel) panel->Open(_menuSpeed);
  if (components) components->SetActive(true);

  const auto& figure = tripledOfferPerLevel();
  const int perLevel = figure ? figure() : 0;
  if (_rewardX3Amount) _rewardX3Amount->text = std::to_string(X3RewardFor(KelGameUtilities::LevelCurrent(), perLevel));
  if (_rewardAmount) _rewardAmount->text = std::to_string(kReward);
}

void MenuWellDone::Close() {
  if (!_isOpened) return;
  _isOpened = false;
  CloseBg(_bgCorou, _bg, _menuSpeed);
  for (const engine::Ref<MenuComponent>& panel : _menuComponents)
    if (panel) panel->Close(_menuSpeed);
  if (components) components->SetActive(false);
}

void MenuWellDone::GetReward() {
  // One payment per opening: a second tap while the panel slides out would otherwise
  // pay again and skip a level.
  if (!_isOpened) return;
  {
    // The coins and the next level land together: a kill between them would pay twice.
    engine::Prefs::Batch reward;
    const int64_t coins = static_cast<int64_t>(KelGameUtilities::CoinGame()) + kReward;
    KelGameUtilities::SetCoinGame(static_cast<int>(std::min<int64_t>(coins, std::numeric_limits<int>::max())));
    if (QuorlGame* game = QuorlGame::instance()) game->LoadNextLevel();
  }
  Close();
}

void MenuWellDone::GetX3Reward() {}

}  // namespace quorl
