// The game's folders link upward here, at start-up: the board reaches the level loader
// and the menus, the checkers the theme's materials, the menus the level editor and
// the coin figures, each through a link its own folder declares. So the folders form
// one direction of use (README "Module graph") and app/ is the only place that knows them all.
#include "check/rod_checker.h"
#include "coins/game_config_manager.h"
#include "game/board_links.h"
#include "levels/levels_manager.h"
#include "levels/menu_editor.h"
#include "menus/audio_setting.h"
#include "menus/menu_main.h"
#include "menus/menu_theme.h"
#include "menus/menu_well_done.h"
#include "menus/vibration.h"
#include "persist/kel_game_utilities.h"

namespace quorl {
namespace {

void LinkGameFolders() {
  BoardLinks& board = BoardLinks::Get();
  board.levelLoader = []() -> LevelLoader* { return LevelsManager::instance(); };
  board.openMainMenu = [] {
    if (MenuMain* menu = MenuMain::instance()) menu->Open();
  };
  board.openWellDone = [] {
    if (MenuWellDone* menu = MenuWellDone::instance()) menu->Open();
  };
  board.vibrate = [] { VibrationMaster::Vibrate(); };
  board.isAudio = [] { return AudioMaster::isAudio(); };
  board.menusOwnScreen = &MenusOwnScreen;
  RodChecker::themeMaterials() = []() -> const RodChecker::Materials* {
    const MenuTheme* theme = MenuTheme::instance();
    return theme ? &theme->_materialRope : nullptr;
  };
  MenuMain::editorMenu() = []() -> IMenu* { return MenuEditor::instance(); };
  MenuWellDone::tripledOfferPerLevel() = &GameConfigManager::TripledOfferPerLevel;
  KelGameUtilities::levelCount() = &LevelsManager::maxLevel;
}

// Every program of the game takes app/'s objects, so the links are in place before
// any scene is built (types register the same way).
[[maybe_unused]] const bool kGameFoldersLinked = (LinkGameFolders(), true);

}  // namespace
}  // namespace quorl
