/*
 * Runs the menu between levels. Start opens it and at once calls PlayGame. PlayGame and Close both
 * fade the backdrop and slide the panels away, but only PlayGame starts the game when the fade
 * ends. The fades share one task handle, so a new fade stops the old one together with its end
 * step.
 */
#include "menus/menu_main.h"

#include <cstdint>
#include <string>

#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "game/quorl_game.h"
#include "menus/menu_level_map.h"
#include "menus/menu_settings.h"
#include "menus/menu_theme.h"
#include "persist/kel_game_utilities.h"

namespace quorl {

QUORL_DESCRIBE(MenuMain) {
  t.Field("_currentLevelText", &MenuMain::_currentLevelText);
  t.Field("_menuComponents", &MenuMain::_menuComponents);
  t.Field("_bg", &MenuMain::_bg);
  t.Method("PlayGame", &MenuMain::PlayGame);
  t.Method("OpenChallenge", &MenuMain::OpenChallenge);
  t.Method("OpenSettings", &MenuMain::OpenSettings);
  t.Method("OpenTheme", &MenuMain::OpenTheme);
  t.Method("OpenEditor", &MenuMain::OpenEditor);
  t.Method("OpenLevelMap", &MenuMain::OpenLevelMap);
  t.Method("ResetGame", &MenuMain::ResetGame);
}

// Places the panels at their closed position, so the first slide leaves from there and not from
// where the scene put them.
void MenuMain::Awake() {
  MenuAbs::Awake();
  for (const engine::Ref<MenuComponent>& panel : _menuComponents)
    if (panel) panel->SetAsClosed();
}

// The text is set directly once, without waiting for a level change. Open must come before
// PlayGame: the other way round, its fade would stop the one that starts the game.
void MenuMain::Start() {
  KelGameUtilities::OnChangeCurrentLevel += IntHandler(this, &MenuMain::OnChangeCurrentLevel);
  _subscribed = true;
  OnChangeCurrentLevel(KelGameUtilities::LevelCurrent());
  Open();
  PlayGame();
}

void MenuMain::OnDestroy() {
  // Runs only if Start subscribed; a handler left behind would call into a destroyed menu.
  if (_subscribed) KelGameUtilities::OnChangeCurrentLevel -= IntHandler(this, &MenuMain::OnChangeCurrentLevel);
  _subscribed = false;
}

void MenuMain::Open() {
  _isOpened = true;
  // The main menu opens over a transparent background: the board stays in view.
  OpenBg(_bgCorou, _bg, 0.0f, kFadeTime);
  SlidePanels(MenuState::open);
}

void MenuMain::Close() {
  _isOpened = false;
  CloseBg(_bgCorou, _bg, kFadeTime);
  SlidePanels(MenuState::close);
}

// Replaces the base test of the content object: only the open flag and the panels' slides count
// here, not the backdrop fade.
bool MenuMain::ownsScreen() const {
  if (_isOpened) return true;
  for (const engine::Ref<MenuComponent>& panel : _menuComponents)
    if (panel && panel->isSliding()) return true;
  return false;
}

void MenuMain::PlayGame() {
  QuorlGame* board = QuorlGame::instance();
  // With no level the message is shown and nothing fades or slides, so an open menu stays open.
  if (board && board->noLevel()) {
    if (engine::Text* text = _currentLevelText.get()) text->text = kNoLevelText;
    return;
  }
  _isOpened = false;
  // The board is looked up again when the fade ends, since it may be gone by then. Reopening the
  // menu before that cancels the start.
  CloseBg(_bgCorou, _bg, kFadeTime, [] {
    if (QuorlGame* game = QuorlGame::instance()) game->StartGame();
  });
  SlidePanels(MenuState::close);
}

// Any state but open closes the panels.
void MenuMain::SlidePanels(MenuState to) {
  for (const engine::Ref<MenuComponent>& panel : _menuComponents) {
    if (!panel) continue;
    if (to == MenuState::open) panel->Open(kFadeTime);
    else panel->Close(kFadeTime);
  }
}

void MenuMain::OpenChallenge() {}

void MenuMain::OpenSettings() {
  // The settings open over the main menu, which stays open underneath.
  if (MenuSettings* settings = MenuSettings::instance()) settings->Open();
}

void MenuMain::OpenTheme() {
  if (MenuTheme* theme = MenuTheme::instance()) theme->Open();
}

void MenuMain::OpenEditor() {
  // Without an editor to hand over to, closing would strand the player with no menu.
  const auto& findEditor = editorMenu();
  // The link may be unset or may return null; both end in the warning with this menu still open.
  IMenu* editor = findEditor ? findEditor() : nullptr;
  if (!editor) {
    engine::Log::Warning("OpenEditor: the scene has no level editor");
    return;
  }
  Close();
  editor->Open();
}

void MenuMain::OpenLevelMap() {
  if (MenuLevelMap* map = MenuLevelMap::instance()) map->Open();
}

void MenuMain::ResetGame() {
  engine::Log::Info("resetting");
  if (QuorlGame* game = QuorlGame::instance()) game->ResetGame();
}

void MenuMain::OnChangeCurrentLevel(int level) {
  QuorlGame* board = QuorlGame::instance();
  if (board && board->noLevel()) return;  // the message stays until a level loads
  // Widened before adding one, so the largest int cannot overflow; level 0 reads "Level 1".
  if (engine::Text* text = _currentLevelText.get())
    text->text = "Level " + std::to_string(static_cast<int64_t>(level) + 1);
}

}  // namespace quorl
