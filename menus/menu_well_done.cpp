#include "menus/menu_well_done.h"

#include "game/quorl_game.h"
#include "persist/kel_game_utilities.h"

namespace quorl {

QUORL_DESCRIBE(MenuWellDone) {
  t.Method("Open", &MenuWellDone::Open);
  t.Method("Close", &MenuWellDone::Close);
  t.Method("GetReward", &MenuWellDone::GetReward);
  t.Method("GetX3Reward", &MenuWellDone::GetX3Reward);
}

void MenuWellDone::Open() { _isOpened = true; }

void MenuWellDone::Close() { _isOpened = false; }

void MenuWellDone::GetReward() {
  KelGameUtilities::SetCoinGame(KelGameUtilities::CoinGame() + kReward);
  if (QuorlGame* game = QuorlGame::instance()) game->LoadNextLevel();
  Close();
}

}  // namespace quorl
