/*
 * Shows the result of a solved level and pays for it. Open reads the level, score, par and hint
 * count, fixes both amounts and whether the offer is open, and writes them to the texts. The two
 * buttons then pay from these kept figures without working them out again. Pay records the solve,
 * adds the coins and asks for the next level in one batch, then closes the menu, which clears
 * _isOpened and so shuts both buttons until the next Open.
 */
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
#include "menus/menu_all_solved.h"
#include "menus/play_bar.h"
#include "persist/kel_game_utilities.h"
#include "persist/level_goals.h"

namespace quorl {

QUORL_DESCRIBE(MenuWellDone) {
  t.Field("_menuComponents", &MenuWellDone::_menuComponents);
  t.Field("_bg", &MenuWellDone::_bg);
  t.Field("_fillRewardProgress", &MenuWellDone::_fillRewardProgress);
  t.Field("_fillRewardProgressText", &MenuWellDone::_fillRewardProgressText);
  t.Field("_rewardX3Amount", &MenuWellDone::_rewardX3Amount);
  t.Field("_rewardAmount", &MenuWellDone::_rewardAmount);
  t.Field("_loadingx3RewardGO", &MenuWellDone::_loadingx3RewardGO);
  t.Field("_movesText", &MenuWellDone::_movesText);
  t.Field("_starsText", &MenuWellDone::_starsText);
  t.Field("_x3Caption", &MenuWellDone::_x3Caption);
  t.Field("_x3Button", &MenuWellDone::_x3Button);
  t.Method("GetReward", &MenuWellDone::GetReward);
  t.Method("GetX3Reward", &MenuWellDone::GetX3Reward);
}

namespace {
constexpr float kOpenAlpha = 0.5f;
}  // namespace

// With a per-level figure of 20, level 7 gives 140, and level 20 gives 400, which is cut to 300.
// Level 0 gives 0, so the offer adds nothing on the first level.
int MenuWellDone::X3RewardFor(int levelCurrent, int coinReceiveWatchVideoDoneLevel) {
  // In 64 bits: a damaged stored level must not overflow the product.
  const int64_t x3 = static_cast<int64_t>(coinReceiveWatchVideoDoneLevel) * levelCurrent;
  return static_cast<int>(std::clamp<int64_t>(x3, std::numeric_limits<int>::min(), kMaxX3Reward));
}

void MenuWellDone::Start() {
  // Real time, so the offer appears also while the game's time scale is 0.
  engine::Ref<engine::GameObject> loading = _loadingx3RewardGO;
  // The callback holds its own reference to the object, not to this menu, and tests it when the
  // timer fires.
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

  // Read now and kept in the members, since Pay records the solve and loads the next level, after
  // which the same calls may give other answers.
  const int level = KelGameUtilities::LevelCurrent();
  const QuorlGame* game = QuorlGame::instance();
  const int score = game ? game->score() : 0;
  const int par = LevelGoals::Par(level);
  const bool owed = LevelGoals::FirstPass(level);
  const auto& figure = tripledOfferPerLevel();
  // With no function linked, the figure is 0 and the offer comes to 0.
  const int perLevel = figure ? figure() : 0;
  _plain = owed ? kReward : 0;
  _offer = owed ? X3RewardFor(level, perLevel) : 0;
  // A missing game or par counts as 0, and a score of 0 would pass score <= par, so both must be
  // above 0. With par 3 and no hints, scores 1 to 3 open the offer and 4 closes it.
  _x3Available = owed && par > 0 && score > 0 && score <= par && game && game->hintsUsed() == 0;
  if (_rewardX3Amount) _rewardX3Amount->text = std::to_string(_offer);
  if (_rewardAmount) _rewardAmount->text = std::to_string(_plain);
  if (_movesText) _movesText->text = PlayBar::MovesText(score, par);
  const int stars = LevelGoals::Stars(score, par);
  if (_starsText) _starsText->text = StarsText(stars);
  engine::Log::Info("@LOG WellDone: moves " + std::to_string(score) + ", par " + std::to_string(par) + ", stars " +
                    std::to_string(stars) + (_x3Available ? ", offer open" : ", offer closed"));
  if (_x3Button) _x3Button->interactable = _x3Available;
  // When the offer is closed, the caption gives the reason: already paid, or else the moves to aim
  // for. If no par is recorded, the player's own score stands in as that number.
  if (_x3Caption) {
    if (_x3Available) _x3Caption->text = "x3 offer";
    else if (!owed) _x3Caption->text = "Paid once";
    else _x3Caption->text = std::string(kSolveInText) + std::to_string(par > 0 ? par : score) + " moves";
  }
}

// Stays true after Close for as long as a panel is still sliding.
bool MenuWellDone::ownsScreen() const {
  if (_isOpened) return true;
  for (const engine::Ref<MenuComponent>& panel : _menuComponents)
    if (panel && panel->isSliding()) return true;
  return false;
}

std::string MenuWellDone::StarsText(int stars) {
  std::string text;
  // Two stars give two filled signs and a hollow one; a count outside 0 to 3 still gives three
  // signs.
  for (int i = 0; i < 3; ++i) text += i < stars ? "\u2605" : "\u2606";
  return text;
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
  Pay(_plain);
}

void MenuWellDone::GetX3Reward() {
  // _x3Available keeps its value after Close, so the test of _isOpened is what stops a second tap.
  if (!_isOpened || !_x3Available) return;
  // The plain reward and the offer on top: the offer alone is below the plain reward on
  // the first levels.
  Pay(_plain + _offer);
}

void MenuWellDone::Pay(int amount) {
  // Taken before LoadNextLevel, because AfterLevel at the end is given the level just solved.
  const int level = KelGameUtilities::LevelCurrent();
  const QuorlGame* game = QuorlGame::instance();
  {
    // The coins, the best count and the next level land together: a kill between them
    // would pay twice.
    engine::Prefs::Batch reward;
    LevelGoals::RecordSolve(level, game ? game->score() : 0);
    // Added in 64 bits and capped, so a coin count near the int maximum stops there instead of
    // overflowing.
    const int64_t coins = static_cast<int64_t>(KelGameUtilities::CoinGame()) + amount;
    KelGameUtilities::SetCoinGame(static_cast<int>(std::min<int64_t>(coins, std::numeric_limits<int>::max())));
    if (QuorlGame* next = QuorlGame::instance()) next->LoadNextLevel();
  }
  engine::Log::Info("@LOG Reward: " + std::to_string(amount));
  Close();
  MenuAllSolved::AfterLevel(level);
}

}  // namespace quorl
