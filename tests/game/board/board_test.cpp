// The board's one owner of seating and snapshots, on the authored scene: seating keeps both
// sides of the rope-socket link, and a captured board applied again is the same board to the
// bit, on the live board that has moved on and on a fresh load of the level.
#include "game/board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "tests/game/game_run.h"

namespace quorl::test {
namespace {

class BoardOwner : public GameRunTest {
 protected:
  void SetUp() override {
    GameRunTest::SetUp();
    Start();
  }
  void Start() {
    StartLevel(0);
    if (HasFatalFailure()) return;
    game = QuorlGame::instance();
    roster = RopeManager::instance();
    socketList = PlugPlacesManager::instance();
    RunSeconds(1.5);  // play has started and the ropes hang
    ASSERT_TRUE(game->isInPlay());
  }
  int EmptySocket() const {
    for (size_t k = 0; k < socketList->plugPlaces.size(); ++k)
      if (!socket(static_cast<int>(k))->curRodPlugger) return static_cast<int>(k);
    return -1;
  }
};

TEST_F(BoardOwner, SeatingKeepsBothSidesOfTheLink) {
  Rope* r = rope(0);
  PlugPlace* from = r->curPlugPlace.get();
  const int to = EmptySocket();
  ASSERT_GE(to, 0);
  Board::Seat(*r, *socket(to));
  EXPECT_EQ(r->curPlugPlace.get(), socket(to));
  EXPECT_EQ(socket(to)->curRodPlugger.get(), r->rodPlugger.get());
  EXPECT_EQ(from->curRodPlugger.get(), nullptr) << "the socket left behind holds no plug";
  // A socket that records another rope's plug is not the leaving rope's to clear.
  from->curRodPlugger = rope(1)->rodPlugger;
  Board::Seat(*r, *from);
  EXPECT_EQ(socket(to)->curRodPlugger.get(), nullptr);
  EXPECT_EQ(from->curRodPlugger.get(), r->rodPlugger.get());
  Board::Release(*from);
  EXPECT_EQ(from->curRodPlugger.get(), nullptr);
  EXPECT_TRUE(from->gameObject()->activeSelf());
  EXPECT_EQ(r->curPlugPlace.get(), from) << "the rope still names the socket it left";
}

TEST_F(BoardOwner, ACapturedBoardAppliedAgainIsTheSameToTheBit) {
  const BoardSnapshot before = Board::Capture();
  ASSERT_EQ(before.ropes.size(), roster->ropes().size());
  ASSERT_FALSE(before.ropes[0].particles.positions.empty());
  // The board moves on: a plug goes to another socket and every rope swings.
  const int to = EmptySocket();
  game->OnRodPluggerClicked(plug(0));
  RunSeconds(0.5);
  game->OnPlugSlotClicked(socket(to));
  RunSeconds(1.0);
  ASSERT_EQ(rope(0)->curPlugPlace.get(), socket(to));
  std::string error;
  ASSERT_TRUE(Board::Apply(before, &error)) << error;
  ExpectSameBoard(Board::Capture(), before);
  ExpectLinksBothWays();
  // The same snapshot on a fresh load of the level: the search's way of restoring a board.
  Start();
  ASSERT_TRUE(Board::Apply(before, &error)) << error;
  ExpectSameBoard(Board::Capture(), before);
  ExpectLinksBothWays();
}

TEST_F(BoardOwner, ASnapshotThatDoesNotFitIsRefusedWithTheReason) {
  const BoardSnapshot good = Board::Capture();
  BoardSnapshot fewer = good, badSocket = good, badParticles = good;
  fewer.ropes.pop_back();
  badSocket.ropes[1].socket = 99;
  badParticles.ropes[0].particles.positions.pop_back();
  const struct {
    const BoardSnapshot* board;
    const char* reason;
  } cases[] = {{&fewer, "the board has 2 ropes, the state 1"},
               {&badSocket, "rope 1 names socket 99"},
               {&badParticles, "rope 0's particles do not fit the board"}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Board::Apply(*c.board, &error));
    EXPECT_EQ(error, c.reason);
  }
}

}  // namespace
}  // namespace quorl::test
