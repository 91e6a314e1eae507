// The whole proof of a level on the live board's workers: the shortest solution, no dead end
// near the start, and whether anchor order alone solves it.
#pragma once

#include <string>
#include <vector>

#include "tools/levelgen/options.h"
#include "tools/levelgen/search.h"

namespace quorl::levelgen {

// How far from the start the dead-end check reaches: the whole neighbourhood a player can wander
// into early, deeper where there are fewer ropes (and so fewer states to prove).
int DeadEndDepth(int ropes);

// What a proof is asked for.
struct ProofAsk {
  int maxDepth = 12;         // the shortest solution is looked for this deep
  int rejectBelow = 0;       // stop at once on a shorter solution
  int deadEndDepth = -1;     // dead-end freedom this many moves out; -1: not checked
  bool anchorOrder = false;  // whether anchor order alone solves it
};

struct Proof {
  Search search;
  std::vector<int> deadEnds;
  int ropes = 0;
  int deadEndDepth = 0;
  bool freeAtStart = false;
  bool solvedByAnchorOrder = false;
};

// The proof over any explorer; Prove runs it on o.level's workers.
bool ProveOn(Explorer& explorer, const BoardState& start, const ProofAsk& ask, Proof* p, std::string* error);
bool Prove(const Options& o, const BoardState& start, const ProofAsk& ask, Proof* p, std::string* error);

}  // namespace quorl::levelgen
