#include "menus/menu_main.h"

#include "engine/log/log.h"
#include "game/quorl_game.h"

namespace quorl {

QUORL_DESCRIBE(MenuMain) {
  t.Method("Open", &MenuMain::Open);
  t.Method("Close", &MenuMain::Close);
  t.Method("PlayGame", &MenuMain::PlayGame);
  t.Method("ResetGame", &MenuMain::ResetGame);
}

void MenuMain::Start() {
  Open();
  PlayGame();
}

void MenuMain::Open() {
  _isOpened = true;
  StopTask(_bgCorou);
}

void MenuMain::Close() {
  _isOpened = false;
  StopTask(_bgCorou);
}

void MenuMain::PlayGame() {
  _isOpened = false;
  StopTask(_bgCorou);
  _bgCorou = StartTask(PlayAfterFade());
}

engine::Task MenuMain::PlayAfterFade() {
  co_await engine::WaitForSeconds(kFadeTime);
  if (QuorlGame* game = QuorlGame::instance()) game->StartGame();
}

void MenuMain::ResetGame() {
  engine::Log::Info("resetting");
  if (QuorlGame* game = QuorlGame::instance()) game->ResetGame();
}

}  // namespace quorl
