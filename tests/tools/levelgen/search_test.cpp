// The level tool's search on a toy board without physics: two ropes, five sockets, a rope comes
// free when it is seated in its own socket (rope i in socket i), and rope 1 in socket 4 hooks
// fast (no move changes anything there any more). The real board plays its moves on the workers;
// the search must find the same answers from any explorer.
#include "tools/levelgen/search.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tools/levelgen/proof.h"

namespace quorl::levelgen {
namespace {

constexpr int kSockets = 5;

// The toy's own key: a socket digit per rope, x for a gone one.
std::string Sockets(const BoardState& b) {
  std::string k;
  for (const RopeSnapshot& r : b.board.ropes) k += r.gone ? 'x' : static_cast<char>('0' + r.socket);
  return k;
}

BoardState Board(const std::string& key) {
  BoardState b;
  for (char c : key) {
    RopeSnapshot r;
    r.gone = c == 'x';
    r.socket = r.gone ? -1 : c - '0';
    b.board.ropes.push_back(r);
  }
  return b;
}

class ToyBoard final : public Explorer {
 public:
  explicit ToyBoard(bool hooks = true) : hooks_(hooks) {}

  std::vector<Move> MovesOf(const BoardState& state) const override { return levelgen::MovesOf(state, kSockets); }
  bool Run(const std::vector<Task>& tasks, const std::vector<const BoardState*>& states,
           std::vector<BoardState>* results, std::string* /*error*/) override {
    results->clear();
    for (const Task& t : tasks) {
      BoardState b = *states[t.node];
      ++playedFrom[Sockets(b)];
      for (const Move& m : t.moves) b = Play(b, m);
      results->push_back(b);
    }
    return true;
  }
  BoardState Play(BoardState b, const Move& m) const {
    if (hooks_ && b.board.ropes[1].socket == 4) return b;
    RopeSnapshot& r = b.board.ropes[m.rope];
    r.socket = m.socket;
    if (m.socket == m.rope) r = RopeSnapshot{true, -1, false, {}};
    return b;
  }

  std::map<std::string, int> playedFrom;  // moves played from each state

 private:
  bool hooks_;
};

TEST(ToySearch, FindsTheShortestSolutionAndExpandsEachStateOnce) {
  ToyBoard toy;
  Proof p;
  ProofAsk ask;
  ask.deadEndDepth = 1;
  ask.anchorOrder = true;
  std::string error;
  ASSERT_TRUE(ProveOn(toy, Board("10"), ask, &p, &error)) << error;
  const Search& s = p.search;
  // Each rope's own socket holds the other: one must step aside first.
  ASSERT_EQ(s.solutionDepth, 3);
  BoardState b = Board("10");
  for (const Move& m : s.Path(s.solutionNode)) b = toy.Play(b, m);
  EXPECT_TRUE(b.solved()) << MovesText(s.Path(s.solutionNode));
  EXPECT_EQ(s.StatesWithin(1, false), 7);  // the start and its six moves
  for (const auto& [key, moves] : toy.playedFrom) {
    SCOPED_TRACE(key);
    EXPECT_EQ(static_cast<size_t>(moves), MovesOf(Board(key), kSockets).size()) << "a state is expanded once";
  }
  ASSERT_EQ(p.deadEnds.size(), 1u);
  EXPECT_EQ(Sockets(s.nodes[p.deadEnds[0]].state), "14");
  EXPECT_FALSE(p.solvedByAnchorOrder);
}

TEST(ToySearch, DeadEndsAndAnchorOrderFollowTheBoard) {
  const struct {
    const char* start;
    bool hooks;
    size_t deadEnds;
    bool anchorOrder;
  } cases[] = {{"10", false, 0, false}, {"23", true, 1, true}, {"23", false, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + (c.hooks ? " with the hook" : " without the hook"));
    ToyBoard toy(c.hooks);
    Proof p;
    ProofAsk ask;
    ask.deadEndDepth = 1;
    ask.anchorOrder = true;
    std::string error;
    ASSERT_TRUE(ProveOn(toy, Board(c.start), ask, &p, &error)) << error;
    EXPECT_EQ(p.deadEnds.size(), c.deadEnds);
    EXPECT_EQ(p.solvedByAnchorOrder, c.anchorOrder);
  }
}

TEST(ToySearch, MovesGoFromRopesOnTheBoardToEmptySockets) {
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
