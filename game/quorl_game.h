// The one controller of play: the tap protocol for plugs and sockets, the count of
// freed ropes, the well-done sequence, the level number and the board dressing.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "game/board.h"
#include "game/board_links.h"
#include "game/board_state.h"
#include "persist/singleton.h"

namespace quorl {

class RodPlugger;
class PlugPlace;
class Rope;
class RopeManager;
class PlugPlacesManager;
class GameController;
class LevelModel;

class QuorlGame : public TaviSingleton<QuorlGame> {
  QUORL_COMPONENT(QuorlGame, TaviSingleton<QuorlGame>)
 public:
  engine::Ref<engine::GameObject> woman;
  int clipIndexForPlugs = 0;
  int clipIndexForPrefabs = 0;
  bool clipChangedForPlugs = false;
  bool clipChangedForPrefabs = false;

  static RopeManager* ropeManager();
  static PlugPlacesManager* plugPlacesManager();
  static LevelLoader* levelsManager();  // LevelsManager, through the board's links
  static GameController* gameController();
  const LevelModel* curLevelModel() const;

  bool isPlayable() const { return _isPlayable; }
  // True once a level load found no level it could build: there is no board to play.
  bool noLevel() const { return _noLevel; }
  RodPlugger* activeRodPlugger() const { return _activeRodPlugger.get(); }
  int totalFree() const { return _totalFree; }
  int totalFreeDone() const { return _totalFreeDone; }

  void StartGame();
  void EditorMode();
  void EditorModeExit();
  void OnRodPluggerClicked(RodPlugger* rodPlugger);
  void OnPlugSlotClicked(PlugPlace* plugPlace);
  void IsFree(Rope* rod);
  void LoadNextLevel();
  // Stores `level` as the current one, loads it and opens the main menu, as between levels
  // (the level map's replay).
  void LoadLevelAt(int level);
  // Rebuilds the current level from its start: same level, same stored progress, the
  // counters back to 0 and, in play, the checkers on again. A wrong move never traps.
  void RestartLevel();
  // A level is in play: started, not in the editor, not yet complete.
  bool isInPlay() const;
  // Takes back the last move: the board exactly as it was before it. A lifted plug is put
  // back first (a lift is no move yet). Ignored while a plug moves or a rope is reeled in,
  // and outside play; back to the level's start or its last free, never past a free.
  void Undo();
  // The moves Undo can still take back.
  int undoCount() const { return static_cast<int>(_undoBoards.size()); }
  // Something for Undo to take back: a move, or a lifted plug.
  bool canUndo() const;
  // Shows the next move of a shortest solution from the board as it is (NextHint, the level
  // tool's own): the hinted plug glows, then the socket to seat it in is marked. With a plug
  // lifted, the board is the one it left. Ignored while a plug moves or a rope is reeled in, and
  // outside play; past the search's bounds no hint is shown (and the log says so), never a guess.
  // A deep board's search goes on over the next frames (hintSearching) and shows the hint when
  // it is found, unless the board changed first.
  void Hint();
  bool hintSearching() const { return _hintSearch != nullptr; }
  double hintFirstSeconds = kHintFirstSeconds;  // the tap's own share of the search (0: none)
  // The hint on show until a move, an undo, a restart or a free changes the board.
  const std::optional<BoardMove>& hint() const { return _hint; }
  Rope* hintedRope() const;
  PlugPlace* hintedSocket() const;
  // The hinted socket is marked once the hinted plug is lifted or kHintSocketDelay after the tap.
  bool hintSocketShown() const;
  static constexpr double kHintSocketDelay = 0.6;  // s: first the plug, then where it goes
  void ResetGame();
  void ResetOriginRopes();

  // The level's moves so far: each plug seated in another socket counts, a move taken back
  // by Undo no longer does; a restart starts again from 0.
  int moves() const { return _moves; }
  // Hints bought on this level; each counts as a move toward par.
  int hintsUsed() const { return _hintsUsed; }
  // What par is measured against: moves and hints together.
  int score() const { return _moves + _hintsUsed; }

  // The level numbers run 0..28 and then start again at 0.
  static int NextLevelNumber(int level);
  static int ClipIndexForPlugs(int level);
  static int ClipIndexForPrefabs(int level);

 protected:
  void Start() override;

 private:
  void ClipSystemForPlugs();
  void ClipSystemForPrefabs();
  void SwapPlugPlace(RodPlugger* ropePlugger, PlugPlace* plugPlace);
  engine::Task ShowWellDone();
  // The hint search under way, a slice a frame, then its hint shown.
  engine::Task SearchOnForHint();
  void ShowHint(const BoardSearch& search);
  // No hint on show or on its way: the board it was for is gone.
  void ForgetHint();
  int RopeCount() const;
  void SetCheckersOn();
  // A tap the rules ignore while a plug is lifted: the plug shakes.
  void Ignored();
  // The lifted plug goes back into its own socket: no move.
  void PutBack(Rope* rope);
  void ForgetMoves();
  // Stops the level under way: no lifted plug, no moves, the ropes off the board.
  void ClearBoard();
  // A new start of the level: no moves, no hints.
  void ResetCount();
  // Where a hint's price is to be charged; true when the hint may be shown. Hints are free until
  // the wallet can spend.
  bool ChargeForHint();
  bool AnyPlugMoving() const;
  bool AnyRopeFreeing() const;

  engine::Ref<RodPlugger> _activeRodPlugger;
  engine::TaskHandle _corou;
  bool _isPlayable = false;
  bool _isEditing = false;
  int _totalFree = 0;
  int _totalFreeDone = 0;
  bool _noLevel = false;
  int _moves = 0;
  int _hintsUsed = 0;
  std::vector<BoardSnapshot> _undoBoards;    // the board before each move, newest last
  std::optional<BoardSnapshot> _liftedFrom;  // the board as the lifted plug left its socket
  std::optional<BoardMove> _hint;            // rope in roster order, socket index
  double _hintAt = 0;                        // when it was asked for
  std::unique_ptr<BoardSearch> _hintSearch;  // for the board as it is, until found
  engine::TaskHandle _hintTask;
};

}  // namespace quorl
