/*
 * Shows the closing screen once the last level is passed and all are solved. AfterLevel makes both
 * checks and opens the live instance, Open fills in the title and star total, and ShowMap closes
 * this screen before the map opens.
 */
#include "menus/menu_all_solved.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "menus/menu_level_map.h"
#include "persist/level_goals.h"

namespace quorl {

QUORL_DESCRIBE(MenuAllSolved) {
  t.Field("_titleText", &MenuAllSolved::_titleText);
  t.Field("_starsText", &MenuAllSolved::_starsText);
  t.Method("Open", &MenuAllSolved::Open);
  t.Method("ShowMap", &MenuAllSolved::ShowMap);
}

void MenuAllSolved::Open() {
  MenuAbs::Open();
  const std::string title = "Well done, all " + std::to_string(LevelGoals::kLevelCount) + " solved";
  if (_titleText) _titleText->text = title;
  // Three stars a level is the most: 29 levels give 87.
  const std::string stars =
      "\u2605 " + std::to_string(LevelGoals::StarTotal()) + " of " + std::to_string(3 * LevelGoals::kLevelCount);
  if (_starsText) _starsText->text = stars;
  engine::Log::Info("@LOG " + title + ", " + stars);
}

void MenuAllSolved::ShowMap() {
  Close();
  if (MenuLevelMap* map = MenuLevelMap::instance()) map->Open();
}

void MenuAllSolved::AfterLevel(int level) {
  // Levels count from zero, so of 29 only level 28 gets past this.
  if (level != LevelGoals::kLevelCount - 1 || !LevelGoals::AllSolved()) return;
  if (MenuAllSolved* screen = instance()) screen->Open();
}

}  // namespace quorl
