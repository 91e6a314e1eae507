// Hint on the authored scene: from a wrong board, the play bar's hint button names a move, the
// hinted plug glows and then its socket alone is marked, and following the hints move by move
// frees every rope; a move made ends the hint on show.
#include <gtest/gtest.h>

#include <string>

#include "engine/log/log.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "persist/kel_game_utilities.h"
#include "tests/game/game_run.h"

namespace quorl::test {
namespace {

class HintPlay : public GameRunTest {
 protected:
  void Start(int level) {
    StartLevel(level);
    if (HasFatalFailure()) return;
    game = QuorlGame::instance();
    roster = RopeManager::instance();
    socketList = PlugPlacesManager::instance();
    RunSeconds(1.5);
  }
  // rope:socket with the controller's own tap handlers, the ropes left to settle.
  void Move(int r, int k) {
    game->OnRodPluggerClicked(plug(r));
    RunSeconds(0.5);
    game->OnPlugSlotClicked(socket(k));
    RunSeconds(3.5);
  }
  static engine::Button* HintButton() {
    engine::GameObject* go = engine::GameObject::Find("HintButton");
    return go ? go->GetComponent<engine::Button>() : nullptr;
  }
  static std::string Label() {
    engine::GameObject* go = engine::GameObject::Find("HintButtonLabel");
    engine::Text* text = go ? go->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "(no label)";
  }
  static bool Glows(const RodPlugger* p) { return p->highlight && p->highlight->activeSelf(); }
};

// A new player's first three hints are free; then each costs 50 coins, the button says so, and
// with too few coins it cannot be pressed; a hint asked for all the same is refused with a word
// and the coins stay as they were.
TEST_F(HintPlay, TheFirstThreeHintsAreFreeThenEachCostsFiftyCoinsAndNoneWithTooFew) {
  Start(0);
  KelGameUtilities::SetCoinGame(70);
  auto hintThenRestart = [&] {
    HintButton()->Click();
    const bool shown = game->hint().has_value();
    game->RestartLevel();
    RunSeconds(1.5);
    return shown;
  };
  for (int k = 0; k < KelGameUtilities::kFreeHints; ++k) {
    SCOPED_TRACE("free hint " + std::to_string(k));
    RunFrames(2);
    EXPECT_EQ(Label(), "HINT");
    ASSERT_TRUE(HintButton()->interactable);
    EXPECT_TRUE(hintThenRestart());
    EXPECT_EQ(KelGameUtilities::CoinGame(), 70);
  }
  RunFrames(2);
  EXPECT_EQ(Label(), "HINT 50");
  ASSERT_TRUE(HintButton()->interactable);
  EXPECT_TRUE(hintThenRestart());
  EXPECT_EQ(KelGameUtilities::CoinGame(), 20);
  RunFrames(2);
  EXPECT_EQ(Label(), "HINT 50");
  EXPECT_FALSE(HintButton()->interactable) << "20 coins buy no hint";
  engine::LogCapture log;
  game->Hint();
  EXPECT_FALSE(game->hint().has_value());
  EXPECT_EQ(KelGameUtilities::CoinGame(), 20) << "never below what a refused hint leaves";
  EXPECT_TRUE(log.Contains("Hint: Not enough coins: 50 needed, 20 in hand"));
}

TEST_F(HintPlay, FollowingTheHintsFromTheLevelZeroDetourFreesEveryRope) {
  Start(0);
  KelGameUtilities::SetCoinGame(1000);  // hints past the free ones are paid for
  ASSERT_NE(HintButton(), nullptr);
  for (auto [r, k] : {std::pair{1, 5}, {1, 3}, {0, 4}, {0, 0}, {1, 1}}) Move(r, k);
  ASSERT_EQ(game->totalFree(), 0) << "the detour frees nothing by itself";
  int hints = 0;
  while (game->totalFree() < 2 && hints < 6) {
    SCOPED_TRACE("hint " + std::to_string(hints));
    ASSERT_TRUE(HintButton()->interactable);
    engine::LogCapture log;
    HintButton()->Click();
    ASSERT_TRUE(game->hint().has_value());
    const BoardMove m = *game->hint();
    ++hints;
    EXPECT_TRUE(log.Contains("@LOG Hint: " + std::to_string(m.rope) + ":" + std::to_string(m.socket)));
    EXPECT_EQ(game->hintsUsed(), hints) << "each hint shown counts toward par";
    HintButton()->Click();
    EXPECT_EQ(game->hintsUsed(), hints) << "a second tap on the hint on show is no second hint";
    RunFrames(2);
    EXPECT_FALSE(HintButton()->interactable) << "one hint on show at a time";
    for (int r = 0; r < 2; ++r) EXPECT_EQ(Glows(plug(r)), r == m.rope) << "rope " << r;
    EXPECT_FALSE(socket(m.socket)->isMarked()) << "first the plug";
    RunSeconds(QuorlGame::kHintSocketDelay + 0.1);
    for (int k = 0; k < static_cast<int>(socketList->plugPlaces.size()); ++k)
      EXPECT_EQ(socket(k)->isMarked(), k == m.socket) << "socket " << k;
    Move(m.rope, m.socket);
    EXPECT_FALSE(game->hint().has_value()) << "the move ends the hint";
    RunSeconds(1.0);
  }
  EXPECT_EQ(game->totalFree(), 2) << "after " << hints << " hints";
}

// A deep board's search goes on over the frames after the tap (here every board's: the tap
// searches none of it): a second tap starts nothing, the hint found is the one the level tool
// gives, and a move made meanwhile ends the search with nothing shown or charged.
TEST_F(HintPlay, AHintSearchedOnOverFramesIsTheSameHintAndAMoveEndsIt) {
  Start(0);
  KelGameUtilities::SetCoinGame(1000);
  for (auto [r, k] : {std::pair{1, 5}, {1, 3}, {0, 4}, {0, 0}, {1, 1}}) Move(r, k);
  BoardMove expected;
  ASSERT_EQ(NextHint(StateOf(Board::Capture()), static_cast<int>(socketList->plugPlaces.size()), &expected),
            HintOutcome::Move);
  game->hintFirstSeconds = 0;
  HintButton()->Click();
  EXPECT_TRUE(game->hintSearching());
  EXPECT_FALSE(game->hint().has_value()) << "nothing searched at the tap";
  game->Hint();
  EXPECT_EQ(game->hintsUsed(), 0) << "a tap while searching is no second search";
  RunFrames(1);
  for (int k = 0; k < 10 && game->hintSearching(); ++k) RunFrames(1);
  ASSERT_FALSE(game->hintSearching());
  ASSERT_TRUE(game->hint().has_value());
  EXPECT_EQ(*game->hint(), expected);
  EXPECT_EQ(game->hintsUsed(), 1);

  // A plug seated while the search is under way ends it: nothing shown, nothing charged.
  Move(expected.rope, expected.socket);
  ASSERT_LT(game->totalFree(), 2);
  BoardMove next;
  ASSERT_EQ(NextHint(StateOf(Board::Capture()), static_cast<int>(socketList->plugPlaces.size()), &next),
            HintOutcome::Move);
  game->OnRodPluggerClicked(plug(next.rope));
  RunSeconds(0.5);
  HintButton()->Click();
  ASSERT_TRUE(game->hintSearching()) << "for the board the lifted plug left";
  game->OnPlugSlotClicked(socket(next.socket));
  EXPECT_FALSE(game->hintSearching()) << "the board it was for is gone";
  RunSeconds(1);
  EXPECT_FALSE(game->hint().has_value());
  EXPECT_EQ(game->hintsUsed(), 1);
}

}  // namespace
}  // namespace quorl::test
