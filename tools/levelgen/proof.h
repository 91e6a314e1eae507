// The proof of a level over the true states (game/board_state.h), on the braid model: the
// shortest solution from the start, and the worst distance to a solution over every board within
// `depth` moves of it (every board can be undone move by move, so none is dead: what a player who
// strays meets is its distance), and whether anchor order alone solves it.
#pragma once

#include <vector>

#include "game/board_state.h"
#include "tools/levelgen/state.h"

namespace quorl::levelgen {

struct Proof {
  std::vector<Move> solution;  // a shortest one; `solved` false when none within the search's reach
  bool solved = false;
  int statesWithin = 0;          // distinct boards within `depth` moves that are not solved
  int worst = -1;                // the largest distance to a solution among them
  std::vector<Move> worstBoard;  // the moves from the start to one such board
  long statesExplored = 0;       // by all the searches together
  double seconds = 0;
};
// False when a board within `depth` moves has no solution within reach (or the start has none).
bool Prove(const BraidState& start, int sockets, int depth, int jobs, Proof* p);

// Whether seating plugs in their own sockets (rope i in socket i), in some order, frees every rope.
bool SolvedByAnchorOrder(const BraidState& start, int sockets);

// The script header lines of a proven level (ScriptOfLine's `header`).
std::vector<std::string> ProofHeader(int level, int ropes, const Proof& p);

}  // namespace quorl::levelgen
