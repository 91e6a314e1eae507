/*
 * Handles the pause menu's buttons: other menus open over it, and a level can be skipped for
 * coins. SkipLevel pays, records the skip and loads the next level in one batch. A refusal leaves
 * the menu open with the reason; success closes it and passes the level to the end screen's check.
 */
#include "menus/menu_pause.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/io/prefs.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "game/quorl_game.h"
#include "menus/menu_all_solved.h"
#include "menus/menu_level_map.h"
#include "menus/menu_settings.h"
#include "menus/menu_theme.h"
#include "persist/kel_game_utilities.h"
#include "persist/level_goals.h"

namespace quorl {

QUORL_DESCRIBE(MenuPause) {
  t.Field("_messageText", &MenuPause::_messageText);
  t.Method("Open", &MenuPause::Open);
  t.Method("Resume", &MenuPause::Resume);
  t.Method("OpenSettings", &MenuPause::OpenSettings);
  t.Method("OpenTheme", &MenuPause::OpenTheme);
  t.Method("OpenLevelMap", &MenuPause::OpenLevelMap);
  t.Method("SkipLevel", &MenuPause::SkipLevel);
}

void MenuPause::Open() {
  MenuAbs::Open();
  // Clears a refusal left from an earlier opening.
  Say("");
}

void MenuPause::Resume() { Close(); }

void MenuPause::OpenSettings() {
  if (MenuSettings* settings = MenuSettings::instance()) settings->Open();
}

void MenuPause::OpenTheme() {
  if (MenuTheme* theme = MenuTheme::instance()) theme->Open();
}

void MenuPause::OpenLevelMap() {
  if (MenuLevelMap* map = MenuLevelMap::instance()) map->Open();
}

void MenuPause::Say(const std::string& text) {
  if (_messageText) _messageText->text = text;
}

void MenuPause::SkipLevel() {
  // A second tap after a skip has closed the menu must not pay again.
  if (!_isOpened) return;
  QuorlGame* game = QuorlGame::instance();
  if (!game || !game->isInPlay()) return;
  // Read before the next level loads, because the record, the log and AfterLevel all mean the
  // skipped one.
  const int level = KelGameUtilities::LevelCurrent();
  std::string refusal;
  {
    // The price and the next level land together, as a reward does.
    engine::Prefs::Batch skip;
    if (KelGameUtilities::SpendCoin(kSkipPrice, &refusal)) {
      LevelGoals::RecordSkip(level);
      game->LoadNextLevel();
    }
  }
  // An empty refusal stands for success here, so a failed payment has to fill it.
  if (!refusal.empty()) {
    engine::Log::Info("@LOG Skip refused: " + refusal);
    Say(refusal);
    return;
  }
  engine::Log::Info("@LOG Skip: level " + std::to_string(level + 1));
  Close();
  MenuAllSolved::AfterLevel(level);
}

}  // namespace quorl
