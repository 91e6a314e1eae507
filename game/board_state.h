// The puzzle as it is: a board is which socket holds each rope and how the ropes cross (a braid,
// game/braid.h), read from the solver's particles. Boards with the same key cross the same way,
// however much slack, sway or settling noise their ropes have; boards that only share their
// sockets differ. The same state predicts a move without the physics: the lifted plug passes over
// the ropes seated between its old and new socket, and a rope that nothing crosses comes free.
// The shortest solution from any board (the hint) is a search over these states.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/braid.h"

namespace quorl {

// A plug move: rope (roster order) to socket.
struct BoardMove {
  int rope = 0;
  int socket = 0;
  bool operator==(const BoardMove&) const = default;
};

struct BraidState {
  std::vector<int> sockets;  // by rope in roster order; -1 for a rope gone
  Braid braid;               // over the ropes still on the board: knots in roster order, tops in socket order

  bool solved() const;
  std::string Key() const;  // "S,S,x|braid": the sockets (x for gone) and the braid's words
};

// The state of a captured board. The knots stand left to right in roster order and the sockets in
// index order, as on the game's board.
BraidState StateOf(const BoardSnapshot& board);
// The braid of the ropes' particles (only the ropes still on the board, in roster order).
Braid BraidOf(const std::vector<const engine::RopeParticleState*>& ropes);
// The key of a captured board: StateOf(board).Key().
std::string BoardKey(const BoardSnapshot& board);

// Every rope still on the board to every empty socket, rope by rope.
std::vector<BoardMove> MovesOf(const BraidState& state, int socketCount);
// The board after `move` and the frees it leads to (each freed rope in *freed, when given).
BraidState Play(const BraidState& state, const BoardMove& move, std::vector<int>* freed = nullptr);

struct SolveFigures {
  long states = 0;     // distinct states reached
  int startBound = 0;  // the search's lower bound on the moves from the start
  double seconds = 0;
};
// A shortest sequence of moves that frees every rope, by A* over the states (game/board_search.cpp);
// empty when the board is solved. False when none is found within `maxMoves`, `maxStates` or, when
// above 0, `maxKeyBytes` (the states' packed records together, a bound on memory).
bool ShortestSolution(const BraidState& from, int socketCount, int maxMoves, long maxStates,
                      std::vector<BoardMove>* solution, SolveFigures* figures = nullptr, long maxKeyBytes = 0);

// The same search a slice at a time: the game spreads a deep board's search over frames, and
// the way found is the same however it is sliced. ShortestSolution runs one to its end.
class BoardSearch {
 public:
  enum class Status { Running, Found, Failed };
  BoardSearch(const BraidState& from, int socketCount, int maxMoves, long maxStates, long maxKeyBytes = 0);
  ~BoardSearch();
  BoardSearch(const BoardSearch&) = delete;
  BoardSearch& operator=(const BoardSearch&) = delete;
  // Searches on until the way is found, a bound is reached or, when above 0, `seconds` have
  // passed (then it stays Running, to be run again).
  Status Run(double seconds = 0);
  Status status() const;
  const std::vector<BoardMove>& solution() const;  // once Found
  const SolveFigures& figures() const;             // so far, over every run

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// How far a hint looks (bench/bench_hint.cpp measures the hardest boards): past a bound there is
// no hint rather than a guess. The game searches for kHintFirstSeconds at the tap and goes on in
// slices of kHintSliceSeconds a frame: a hint mostly appears at once, a very deep board's a
// moment later, and play never stalls.
constexpr int kHintMoves = 24;
constexpr long kHintStates = 400000;
constexpr long kHintKeyBytes = 192L << 20;  // about 530 bytes a state with four ropes
constexpr double kHintFirstSeconds = 0.08;
constexpr double kHintSliceSeconds = 0.004;
enum class HintOutcome { Move, Solved, None };
// The hint's search from `from`, within the hint's bounds, not run yet.
std::unique_ptr<BoardSearch> StartHint(const BraidState& from, int socketCount);
// What a finished hint search shows: the first move of its way (*move, for HintOutcome::Move).
HintOutcome HintOf(const BoardSearch& search, BoardMove* move);
// The hint's search run to its end: the game's Hint button (a slice at a time) and `levelgen
// hint` (at once) give the same move.
HintOutcome NextHint(const BraidState& from, int socketCount, BoardMove* move, SolveFigures* figures = nullptr);

}  // namespace quorl
