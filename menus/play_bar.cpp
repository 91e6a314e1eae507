#include "menus/play_bar.h"

#include <cstdint>
#include <string>

#include "engine/core/game_object.h"
#include "engine/reflect/describe.h"
#include "engine/time/time.h"
#include "game/quorl_game.h"
#include "menus/menu_abs.h"
#include "menus/menu_pause.h"
#include "persist/kel_game_utilities.h"
#include "persist/level_goals.h"

namespace quorl {

QUORL_DESCRIBE(PlayBar) {
  t.Field("_components", &PlayBar::_components);
  t.Field("_levelText", &PlayBar::_levelText);
  t.Field("_undoButton", &PlayBar::_undoButton);
  t.Field("_movesText", &PlayBar::_movesText);
  t.Method("RestartLevel", &PlayBar::RestartLevel);
  t.Method("Undo", &PlayBar::Undo);
  t.Method("Pause", &PlayBar::Pause);
  t.Field("_hintButton", &PlayBar::_hintButton);
  t.Field("_hintLabel", &PlayBar::_hintLabel);
  t.Method("Hint", &PlayBar::Hint);
}

void PlayBar::Start() {
  KelGameUtilities::OnChangeCurrentLevel += IntHandler(this, &PlayBar::OnChangeCurrentLevel);
  _subscribed = true;
  OnChangeCurrentLevel(KelGameUtilities::LevelCurrent());
  KelGameUtilities::OnChangeCoin += IntHandler(this, &PlayBar::OnChangeCoin);
  OnChangeCoin(KelGameUtilities::CoinGame());
  Show(false);
}

void PlayBar::OnDestroy() {
  if (_subscribed) KelGameUtilities::OnChangeCurrentLevel -= IntHandler(this, &PlayBar::OnChangeCurrentLevel);
  if (_subscribed) KelGameUtilities::OnChangeCoin -= IntHandler(this, &PlayBar::OnChangeCoin);
  _subscribed = false;
}

void PlayBar::Update() {
  const QuorlGame* game = QuorlGame::instance();
  Show(game && game->isInPlay());
  if (engine::Button* undo = _undoButton.get()) undo->interactable = game && game->canUndo();
  // The button says what a hint costs, and with too few coins it cannot be pressed.
  // Taking a hint may end the free ones: the price is read again after the button's hint and
  // when a hint asked for elsewhere comes on show.
  const bool hinting = game && game->hint();
  if (hinting && !_wasHinting) _hintPrice = KelGameUtilities::HintPrice();
  _wasHinting = hinting;
  const int price = _hintPrice;
  const bool affordable = price <= _coins;
  // A deep board's hint is still being searched for: the button says so.
  const bool searching = game && game->hintSearching();
  if (engine::Button* hint = _hintButton.get())
    hint->interactable = game && game->isInPlay() && !game->hint() && !searching && affordable;
  if (engine::Text* label = _hintLabel.get(); label && (price != _shownHintPrice || searching != _shownSearching)) {
    label->text = HintLabel(price, searching);
    _shownHintPrice = price;
    _shownSearching = searching;
  }
  if (engine::Text* moves = _movesText.get(); moves && game) {
    const int score = game->score();
    const int par = LevelGoals::Par(_level);
    // Written only on a change: a steady frame makes no text.
    if (score != _shownScore || par != _shownPar) moves->text = MovesText(score, par);
    _shownScore = score;
    _shownPar = par;
  }
}

std::string PlayBar::MovesText(int moves, int par) {
  return "Moves " + std::to_string(moves) + (par > 0 ? " \u00b7 par " + std::to_string(par) : "");
}

std::string PlayBar::HintLabel(int price, bool searching) {
  if (searching) return "HINT \u2026";
  return price > 0 ? "HINT " + std::to_string(price) : "HINT";
}

void PlayBar::Pause() {
  if (MenuPause* pause = MenuPause::instance()) pause->Open();
}

// The screen stays on while a level is in play (a player thinking does not touch it) and
// follows the phone's own setting in the menus, the pause menu and the panels opened over
// the board included.
void PlayBar::Show(bool shown) {
  if (engine::GameObject* content = _components.get())
    if (content->activeSelf() != shown) content->SetActive(shown);
  const bool awake = shown && !MenusOwnScreen();
  const int sleep = awake ? engine::Screen::kNeverSleep : engine::Screen::kSystemSetting;
  if (engine::Screen::sleepTimeout() != sleep) engine::Screen::setSleepTimeout(sleep);
}

void PlayBar::RestartLevel() {
  if (QuorlGame* game = QuorlGame::instance()) game->RestartLevel();
}

void PlayBar::Undo() {
  if (QuorlGame* game = QuorlGame::instance()) game->Undo();
}

void PlayBar::Hint() {
  if (QuorlGame* game = QuorlGame::instance()) game->Hint();
  _hintPrice = KelGameUtilities::HintPrice();
}

void PlayBar::OnChangeCoin(int coins) {
  _coins = coins;
  _hintPrice = KelGameUtilities::HintPrice();
}

void PlayBar::OnChangeCurrentLevel(int level) {
  _level = level;
  if (engine::Text* text = _levelText.get()) text->text = "Level " + std::to_string(static_cast<int64_t>(level) + 1);
}

}  // namespace quorl
