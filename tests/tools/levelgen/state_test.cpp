// The level tool's moves between boards and their text.
#include "tools/levelgen/state.h"

#include <gtest/gtest.h>

#include <string>

namespace quorl::levelgen {
namespace {

// One character stands for one rope: a digit is the socket it sits in, x a rope that is gone and
// gets socket -1. So "x3" is rope 0 gone and rope 1 in socket 3.
BoardState Board(const std::string& sockets) {
  BoardState b;
  for (char c : sockets) {
    RopeSnapshot r;
    r.gone = c == 'x';
    r.socket = r.gone ? -1 : c - '0';
    b.board.ropes.push_back(r);
  }
  return b;
}

TEST(LevelgenMoves, MovesGoFromRopesOnTheBoardToEmptySockets) {
  // Rope 0 is gone and offers nothing; rope 1 may go to 0, 1 or 2, not to its own socket 3.
  EXPECT_EQ(MovesText(MovesOf(Board("x3"), 4)), "1:0,1:1,1:2");
  EXPECT_TRUE(IsMoveOf(Board("02"), 4, {1, 3}));
  EXPECT_FALSE(IsMoveOf(Board("02"), 4, {1, 0})) << "socket 0 is taken";
  EXPECT_FALSE(IsMoveOf(Board("x2"), 4, {0, 1})) << "rope 0 is gone";
  std::vector<Move> moves;
  EXPECT_TRUE(ParseMoves("1:5,0:0", &moves));
  EXPECT_EQ(MovesText(moves), "1:5,0:0");
  EXPECT_FALSE(ParseMoves("1-5", &moves));
}

}  // namespace
}  // namespace quorl::levelgen
