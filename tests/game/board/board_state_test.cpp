// The board's state key on hand-made ropes (the board's knots and sockets, ropes drawn as
// functions of how far along they are), and the braid model's moves and frees.
#include "game/board_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>

namespace quorl {
namespace {

constexpr float kSocketX[] = {-0.75f, -0.35f, 0.05f, 0.45f, 0.85f, 1.25f};
constexpr float kKnotX[] = {-0.75f, -0.35f, 0.05f, 0.45f};
constexpr float kPi = 3.14159265f;

using Shape = std::function<float(float)>;  // of the share of the rope from the knot, 0 to 1

float Bump(float f) { return std::sin(f * kPi); }

// A rope from its knot to its socket: across the board as `x` says (straight when empty), lifted
// by `up`, pushed along the knots-to-sockets run by `back` (a wiggle towards the knots).
RopeSnapshot Rope(int knot, int socket, const Shape& x = {}, const Shape& up = {}, const Shape& back = {}) {
  RopeSnapshot r;
  r.socket = socket;
  for (int k = 0; k <= 64; ++k) {
    const float f = k / 64.0f;
    const float across = x ? x(f) : kKnotX[knot] + (kSocketX[socket] - kKnotX[knot]) * f;
    const float run = f + (back ? back(f) : 0);
    r.particles.positions.push_back({across, 0.12f + 2.48f * run + (up ? up(f) : 0), 2.11f - 1.91f * run, 0});
  }
  return r;
}

BoardSnapshot Board(std::vector<RopeSnapshot> ropes) { return {std::move(ropes)}; }

// Rope 1 goes out left across rope 0 (seated in socket 0) and comes back: over it both times,
// or over and then under (a wrap).
float OutAndBack(float f) { return -0.35f - 0.6f * Bump(f); }
float OverTwice(float f) { return 0.3f * Bump(f); }
float OverThenUnder(float f) { return f < 0.5f ? 0.3f * Bump(2 * f) : -0.3f * Bump(2 * f - 1); }

struct KeyCase {
  const char* name;
  BoardSnapshot a, b;
  bool same;
};

TEST(BoardKey, TellsCrossingsApartAndIgnoresSlackAndSway) {
  const std::vector<KeyCase> cases = {
      {"one crossing, taut and with slack and sway",
       Board({Rope(0, 2, {}, [](float f) { return 0.2f * Bump(f); }), Rope(1, 1)}),
       Board({Rope(
                  0, 2, [](float f) { return -0.75f + 0.8f * f + 0.03f * std::sin(5 * kPi * f); },
                  [](float f) { return 0.45f * Bump(f) - 0.05f * Bump(2 * f); }),
              Rope(
                  1, 1, [](float f) { return -0.35f + 0.02f * std::sin(3 * kPi * f); },
                  [](float f) { return -0.1f * Bump(f); })}),
       true},
      {"one crossing, over or under", Board({Rope(0, 2, {}, [](float f) { return 0.2f * Bump(f); }), Rope(1, 1)}),
       Board({Rope(0, 2, {}, [](float f) { return -0.2f * Bump(f); }), Rope(1, 1)}), false},
      {"out and back over a rope is no crossing at all", Board({Rope(0, 0), Rope(1, 1)}),
       Board({Rope(0, 0), Rope(1, 1, OutAndBack, OverTwice)}), true},
      {"out over and back under is a wrap", Board({Rope(0, 0), Rope(1, 1)}),
       Board({Rope(0, 0), Rope(1, 1, OutAndBack, OverThenUnder)}), false},
      {"a wrap one way or the other", Board({Rope(0, 0), Rope(1, 1, OutAndBack, OverThenUnder)}),
       Board({Rope(0, 0), Rope(1, 1, OutAndBack, [](float f) { return -OverThenUnder(f); })}), false},
      {"a wiggle back towards the knots where it crosses",
       Board({Rope(0, 2, {}, [](float f) { return 0.2f * Bump(f); }), Rope(1, 1)}),
       Board({Rope(
                  0, 2, {}, [](float f) { return 0.2f * Bump(f); },
                  [](float f) { return f > 0.3f && f < 0.7f ? 0.25f * Bump((f - 0.3f) / 0.4f) : 0.0f; }),
              Rope(1, 1)}),
       true},
      {"the same ropes in other sockets", Board({Rope(0, 0), Rope(1, 1)}), Board({Rope(0, 0), Rope(1, 2)}), false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BoardKey(c.a) == BoardKey(c.b), c.same) << BoardKey(c.a) << " / " << BoardKey(c.b);
  }
}

TEST(BoardKey, AGoneRopeCountsAsNoStrand) {
  BoardSnapshot b = Board({Rope(0, 2, {}, [](float f) { return 0.2f * Bump(f); }), Rope(1, 1), Rope(2, 4)});
  b.ropes[1] = RopeSnapshot{true, -1, false, {}};
  EXPECT_EQ(BoardKey(b), "2,x,4|a.b");
}

TEST(BoardKey, ANonFiniteParticleIsPassedOver) {
  BoardSnapshot b = Board({Rope(0, 2, {}, [](float f) { return 0.2f * Bump(f); }), Rope(1, 1)});
  const std::string key = BoardKey(b);
  b.ropes[0].particles.positions[20].y = std::nanf("");
  b.ropes[1].particles.positions[30].x = INFINITY;
  EXPECT_EQ(BoardKey(b), key);
}

TEST(Braid, ACrossingAndItsUndoingCancel) {
  Braid b(3);
  b.Cross(0, true);
  b.Cross(1, false);
  EXPECT_NE(b, Braid(3));
  b.Cross(1, true);
  b.Cross(0, false);
  EXPECT_EQ(b, Braid(3));
}

TEST(Braid, AStrandIsSplitOnlyWhenNothingWindsRoundIt) {
  Braid b(3);
  b.Cross(1, true);  // strands 1 and 2 swap; strand 0 is left alone
  EXPECT_TRUE(b.IsSplitAt(0));
  EXPECT_FALSE(b.IsSplitAt(1));
  b.Cross(1, true);  // a full twist: 1 and 2 are back in place but wound round each other
  EXPECT_FALSE(b.IsSplitAt(1));
  EXPECT_FALSE(b.IsSplitAt(2));
  EXPECT_EQ(b.Winding(1, 2), 2);
  EXPECT_EQ(b.Winding(0, 1), 0);
  b.Cross(0, false);
  EXPECT_EQ(b.Winding(0, 1), 1);
  b.Cross(0, true);
  EXPECT_EQ(Braid(std::vector<Braid::Word>{{1}, {2, 3, -2}, {2}}).Winding(1, 2), 1) << "read back from the loops";
  b.Remove(0);
  EXPECT_EQ(b.Text(), "abaBA.abA");
  b.Remove(1);
  EXPECT_EQ(b.Text(), "a");
}

// Level 0 starts with rope 0 in socket 2 over rope 1 in socket 1 (the physics' own key of it).
BraidState LevelZero() {
  BraidState s{{2, 1}, Braid(2)};
  s.braid.Cross(0, true);
  return s;
}

TEST(BraidModel, TheLevelZeroDetourEndsInTheSolutionsSocketsStillCrossed) {
  BraidState s = LevelZero();
  EXPECT_EQ(s.Key(), "2,1|abA.a");
  std::vector<int> freed;
  for (BoardMove m : {BoardMove{1, 5}, {1, 3}, {0, 4}, {0, 0}, {1, 1}}) s = Play(s, m, &freed);
  EXPECT_TRUE(freed.empty());
  EXPECT_EQ(s.Key(), "0,1|abaBA.abA");  // what the real board's particles give there
  const BraidState solved = Play(LevelZero(), {0, 0}, &freed);
  EXPECT_TRUE(solved.solved());
  EXPECT_EQ(freed, (std::vector<int>{0, 1}));
  EXPECT_NE(s.Key(), (BraidState{{0, 1}, Braid(2)}.Key()));  // the same sockets, nothing crossed
}

TEST(BraidModel, ShortestSolutionFromTheDetourAndFromTheStart) {
  BraidState s = LevelZero();
  std::vector<BoardMove> solution;
  ASSERT_TRUE(ShortestSolution(s, 6, 10, 100000, &solution));
  EXPECT_EQ(solution, (std::vector<BoardMove>{{0, 0}}));
  for (BoardMove m : {BoardMove{1, 5}, {1, 3}, {0, 4}, {0, 0}, {1, 1}}) s = Play(s, m);
  ASSERT_TRUE(ShortestSolution(s, 6, 10, 100000, &solution));
  ASSERT_FALSE(solution.empty());
  for (const BoardMove& m : solution) s = Play(s, m);
  EXPECT_TRUE(s.solved());
  EXPECT_TRUE(ShortestSolution(s, 6, 10, 100000, &solution));
  EXPECT_TRUE(solution.empty());
}

// The fewest moves that free every rope, by a plain breadth-first search over the model's own
// states and keys: what the packed search must agree with.
int FewestMoves(const BraidState& from, int sockets, int limit) {
  std::vector<BraidState> level{from};
  std::set<std::string> seen{from.Key()};
  for (int depth = 0; depth <= limit; ++depth) {
    std::vector<BraidState> nextLevel;
    for (const BraidState& s : level) {
      if (s.solved()) return depth;
      for (const BoardMove& m : MovesOf(s, sockets)) {
        BraidState n = Play(s, m);
        if (seen.insert(n.Key()).second) nextLevel.push_back(std::move(n));
      }
    }
    level = std::move(nextLevel);
  }
  return -1;
}

TEST(BraidModel, ShortestSolutionAgreesWithABreadthFirstSearchOnTangledBoards) {
  std::mt19937 rng(7);
  int compared = 0;
  for (int board = 0; board < 40; ++board) {
    const int ropes = 3 + board % 2;
    BraidState s{{}, Braid(ropes)};
    for (int r = 0; r < ropes; ++r) s.sockets.push_back(r);
    for (int k = 0; k < 3 + board % 4; ++k) {  // a few random moves, none that frees the last rope
      const std::vector<BoardMove> moves = MovesOf(s, 6);
      BraidState n = Play(s, moves[rng() % moves.size()]);
      if (!n.solved()) s = std::move(n);
    }
    if (s.solved()) continue;
    const int fewest = FewestMoves(s, 6, 5);
    if (fewest < 0) continue;  // deeper than the plain search goes
    std::vector<BoardMove> way;
    SolveFigures figures;
    ASSERT_TRUE(ShortestSolution(s, 6, 16, 1000000, &way, &figures)) << s.Key();
    EXPECT_EQ(static_cast<int>(way.size()), fewest) << s.Key();
    // Boards of two and three ropes are in the lower bound's own table: their bound is their
    // distance.
    if (std::count_if(s.sockets.begin(), s.sockets.end(), [](int k) { return k >= 0; }) <= 3) {
      EXPECT_EQ(figures.startBound, fewest) << s.Key();
    }
    EXPECT_LE(figures.startBound, fewest) << s.Key();
    BraidState end = s;
    for (const BoardMove& m : way) end = Play(end, m);
    EXPECT_TRUE(end.solved()) << s.Key();
    ++compared;
  }
  EXPECT_GT(compared, 20);  // most boards are within the plain search's reach
}

// The search run a sliver at a time, as the game spreads a deep board's over frames, finds the
// way it finds at once, and its figures add up the slices.
TEST(BraidModel, ASearchRunInSlicesFindsTheSameWay) {
  std::mt19937 rng(11);
  BraidState s;
  std::vector<BoardMove> atOnce;
  SolveFigures once;
  for (int walk = 0; walk < 50 && once.states < 1000; ++walk) {  // a board deep enough to slice
    s = BraidState{{0, 1, 2, 3}, Braid(4)};
    for (int k = 0; k < 30; ++k) {
      const std::vector<BoardMove> moves = MovesOf(s, 6);
      BraidState n = Play(s, moves[rng() % moves.size()]);
      if (!n.solved()) s = std::move(n);
    }
    ASSERT_TRUE(ShortestSolution(s, 6, 24, 1000000, &atOnce, &once)) << s.Key();
  }
  ASSERT_GE(once.states, 1000);
  BoardSearch sliced(s, 6, 24, 1000000);
  int slices = 0;
  while (sliced.Run(1e-7) == BoardSearch::Status::Running) ++slices;
  EXPECT_GT(slices, 1);
  ASSERT_EQ(sliced.status(), BoardSearch::Status::Found);
  EXPECT_EQ(sliced.solution(), atOnce);
  EXPECT_EQ(sliced.figures().states, once.states);
}

}  // namespace
}  // namespace quorl
