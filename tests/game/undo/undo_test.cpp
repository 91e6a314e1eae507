// Undo on the authored scene: a move taken back leaves the board exactly as it was before the
// move, move after move back to the level's start, never past a freed rope; a lifted plug goes
// back first, and requests that do not fit (a plug in motion, the editor) change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/ui/button.h"
#include "tests/game/game_run.h"

namespace quorl::test {
namespace {

class UndoPlay : public GameRunTest {
 protected:
  void Start(int level, double seconds = 1.5) {
    StartLevel(level);
    if (HasFatalFailure()) return;
    game = QuorlGame::instance();
    roster = RopeManager::instance();
    socketList = PlugPlacesManager::instance();
    RunSeconds(seconds);
  }
  // Plays rope:socket with the controller's own tap handlers and lets the ropes swing; returns
  // the board as it was when the plug left its socket.
  BoardSnapshot Move(int r, int k) {
    BoardSnapshot before = Board::Capture();
    game->OnRodPluggerClicked(plug(r));
    RunSeconds(0.5);
    game->OnPlugSlotClicked(socket(k));
    RunSeconds(3.5);
    EXPECT_EQ(rope(r)->curPlugPlace.get(), socket(k)) << r << ":" << k;
    return before;
  }
  // The play bar's undo button, pressed as the scene binds it.
  static engine::Button* UndoButton() {
    engine::GameObject* go = engine::GameObject::Find("UndoButton");
    return go ? go->GetComponent<engine::Button>() : nullptr;
  }
  // Five moves on level 27 (a solution of seven, not its shortest) whose fifth frees a rope, as a
  // script times them.
  static constexpr const char* kLevel27FreeOnFifth =
      "at 1.5083 tap-plug 2\nat 2.0083 tap-socket 2\n"
      "at 6.5250 tap-plug 0\nat 7.0250 tap-socket 4\n"
      "at 12.5417 tap-plug 1\nat 13.0417 tap-socket 3\n"
      "at 17.0583 tap-plug 3\nat 17.5583 tap-socket 1\n"
      "at 22.3750 tap-plug 0\nat 22.8750 tap-socket 0\n";
};

TEST_F(UndoPlay, AMoveTakenBackLeavesTheBoardAsItWasBeforeItToTheBit) {
  Start(0);
  ASSERT_TRUE(game->isInPlay());
  EXPECT_FALSE(game->canUndo());
  const BoardSnapshot before = Move(1, 5);
  EXPECT_EQ(game->undoCount(), 1);
  engine::LogCapture log;
  game->Undo();
  ExpectSameBoard(Board::Capture(), before);
  ExpectLinksBothWays();
  EXPECT_TRUE(log.Contains("@LOG Undo: 0"));
  EXPECT_EQ(game->undoCount(), 0);
  // Nothing left to take back: the board stays as it is.
  log.Clear();
  const BoardSnapshot start = Board::Capture();
  game->Undo();
  ExpectSameBoard(Board::Capture(), start);
  EXPECT_FALSE(log.ContainsSubstring("Undo"));
  // The restored board plays on: the level's solution frees both ropes.
  game->OnRodPluggerClicked(plug(0));
  RunSeconds(0.5);
  game->OnPlugSlotClicked(socket(0));
  RunSeconds(4.0);
  EXPECT_EQ(game->totalFree(), 2);
}

TEST_F(UndoPlay, MovesTakenBackOneByOneReachTheLevelsStart) {
  Start(27);
  ASSERT_NE(UndoButton(), nullptr);
  RunFrames(1);
  EXPECT_FALSE(UndoButton()->interactable) << "nothing to take back yet";
  // A wrong start on level 27; the undo button takes it back.
  std::vector<BoardSnapshot> before;
  for (auto [r, k] : {std::pair{1, 2}, {0, 5}, {2, 3}, {0, 1}}) before.push_back(Move(r, k));
  ASSERT_EQ(game->totalFree(), 0);
  EXPECT_EQ(game->undoCount(), 4);
  EXPECT_TRUE(UndoButton()->interactable);
  while (!before.empty()) {
    SCOPED_TRACE("back to before move " + std::to_string(before.size()));
    UndoButton()->Click();
    EXPECT_EQ(game->undoCount(), static_cast<int>(before.size()) - 1);
    ExpectSameBoard(Board::Capture(), before.back());
    ExpectLinksBothWays();
    before.pop_back();
    RunSeconds(0.5);
  }
  EXPECT_FALSE(game->canUndo());
  RunFrames(1);
  EXPECT_FALSE(UndoButton()->interactable);
  // Back at the start, the level's stored shortest solution frees every rope.
  for (auto [r, k] : {std::pair{1, 5}, {2, 2}, {0, 4}, {3, 3}, {1, 1}, {0, 0}}) {
    game->OnRodPluggerClicked(plug(r));
    RunSeconds(0.5);
    game->OnPlugSlotClicked(socket(k));
    RunSeconds(4);
  }
  RunSeconds(3);
  EXPECT_EQ(game->totalFree(), 4);
}

TEST_F(UndoPlay, UndoStopsAtAFree) {
  Start(27, 0);
  PlayScript(kLevel27FreeOnFifth, static_cast<int>(25.0 / kFrame));
  ASSERT_EQ(game->totalFree(), 1);
  for (int i = 0; i < 600 && game->totalFreeDone() < 1; ++i) RunFrames(1);  // the rope is reeled in
  ASSERT_EQ(game->totalFreeDone(), 1);
  EXPECT_EQ(game->undoCount(), 0) << "the moves before the free are gone";
  const BoardSnapshot afterFree = Board::Capture();
  game->Undo();
  ExpectSameBoard(Board::Capture(), afterFree);
  // A move after the free is taken back to the board after the free: the rope stays freed.
  const BoardSnapshot before = Move(3, 5);
  ASSERT_EQ(game->totalFree(), 1) << "a move that frees nothing";
  EXPECT_EQ(game->undoCount(), 1);
  game->Undo();
  ExpectSameBoard(Board::Capture(), before);
  EXPECT_EQ(game->totalFree(), 1);
  int gone = 0;
  for (const RopeSnapshot& r : Board::Capture().ropes) gone += r.gone;
  EXPECT_EQ(gone, 1);
}

TEST_F(UndoPlay, ALiftedPlugGoesBackFirstAndAPlugInMotionIsLeftAlone) {
  Start(0);
  Move(1, 5);
  PlugPlace* own = rope(0)->curPlugPlace.get();
  // Lifted: Undo puts the plug back, the move stays.
  game->OnRodPluggerClicked(plug(0));
  RunSeconds(0.5);
  ASSERT_TRUE(game->canUndo());
  game->Undo();
  EXPECT_EQ(game->activeRodPlugger(), nullptr);
  RunSeconds(0.5);
  EXPECT_EQ(rope(0)->curRodState, RopeState::plugged);
  EXPECT_EQ(rope(0)->curPlugPlace.get(), own);
  EXPECT_EQ(game->undoCount(), 1);
  // Put back by a tap: no move either.
  game->OnRodPluggerClicked(plug(0));
  RunSeconds(0.5);
  game->OnRodPluggerClicked(plug(0));
  RunSeconds(0.5);
  EXPECT_EQ(game->undoCount(), 1);
  // A plug still on its way into its new socket: Undo waits for a still board.
  game->OnRodPluggerClicked(plug(0));
  RunSeconds(0.5);
  game->OnPlugSlotClicked(socket(3));
  ASSERT_TRUE(rope(0)->isPluggerBusy);
  game->Undo();
  EXPECT_EQ(game->undoCount(), 2);
  EXPECT_EQ(rope(0)->curPlugPlace.get(), socket(3));
  RunSeconds(0.5);
  game->Undo();
  EXPECT_EQ(game->undoCount(), 1);
  EXPECT_EQ(rope(0)->curPlugPlace.get(), own);
}

TEST_F(UndoPlay, TheEditorHasNoUndo) {
  Start(0);
  Move(1, 5);
  game->EditorMode();
  EXPECT_FALSE(game->canUndo());
  game->OnRodPluggerClicked(plug(0));
  RunSeconds(0.5);
  game->OnPlugSlotClicked(socket(3));
  RunSeconds(1.0);
  const BoardSnapshot edited = Board::Capture();
  game->Undo();
  ExpectSameBoard(Board::Capture(), edited);
  EXPECT_EQ(game->undoCount(), 0) << "nor does it keep the author's moves";
}

}  // namespace
}  // namespace quorl::test
