// The bar shown while a level is in play: the level number, the coin count, the hint, undo and
// restart buttons, the level's moves against its par and the pause button. It keeps out of the
// way of the menus: hidden whenever no level is in play (between levels, in the editor, once
// the last rope is free). While it shows and no menu is over the board, the screen is kept from
// sleeping (Screen::sleepTimeout).
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"

namespace quorl {

class PlayBar : public engine::Component {
  QUORL_COMPONENT(PlayBar, engine::Component)
 public:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The restart, undo and hint buttons' operations.
  void RestartLevel();
  void Undo();
  void Pause();
  // "Moves 2 · par 3" (no par shown when none is recorded).
  static std::string MovesText(int moves, int par);
  // "HINT" while free, else with its price; "HINT …" while a deep board's hint is searched for.
  static std::string HintLabel(int price, bool searching = false);
  void Hint();
  void OnChangeCurrentLevel(int level);
  void OnChangeCoin(int coins);

 private:
  void Show(bool shown);

  engine::Ref<engine::GameObject> _components;  // the bar's content
  engine::Ref<engine::Text> _levelText;
  engine::Ref<engine::Button> _undoButton;  // dimmed while there is nothing to take back
  engine::Ref<engine::Text> _movesText;
  int _shownScore = -1;
  int _shownPar = -1;
  engine::Ref<engine::Button> _hintButton;  // dimmed while a hint is on show or too dear
  engine::Ref<engine::Text> _hintLabel;
  int _shownHintPrice = -1;
  bool _shownSearching = false;
  int _level = 0;      // as last announced, so a frame never reads the preference store
  int _coins = 0;      // likewise
  int _hintPrice = 0;  // read at start, on a coin change and after a hint
  bool _wasHinting = false;
  bool _subscribed = false;
};

}  // namespace quorl
