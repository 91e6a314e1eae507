#include "tools/levelgen/proof.h"

#include <algorithm>

#include "tools/levelgen/pool.h"

namespace quorl::levelgen {

int DeadEndDepth(int ropes) { return ropes <= 3 ? 3 : 2; }

bool ProveOn(Explorer& explorer, const BoardState& start, const ProofAsk& ask, Proof* p, std::string* error) {
  p->ropes = static_cast<int>(start.board.ropes.size());
  p->deadEndDepth = ask.deadEndDepth;
  p->freeAtStart = start.ropesLeft() < p->ropes;
  SearchLimits limits;
  // The states within 3 moves are counted for the difficulty, and the dead-end check starts from
  // every state within its depth: the breadth-first part goes at least that far.
  limits.minDepth = std::max(3, ask.deadEndDepth);
  limits.maxDepth = std::max(ask.maxDepth, limits.minDepth);
  limits.stopAfterSolution = 0;
  limits.rejectBelow = ask.rejectBelow;
  if (!RunSearch(start, limits, explorer, &p->search, error)) return false;
  const bool tooShort = p->search.solutionDepth >= 0 && p->search.solutionDepth < ask.rejectBelow;
  if (ask.deadEndDepth >= 0 && p->search.solutionDepth >= 0 && !tooShort &&
      !FindDeadEnds(ask.deadEndDepth, explorer, &p->search, &p->deadEnds, error))
    return false;
  if (ask.anchorOrder && !tooShort) {
    p->solvedByAnchorOrder = SolvedByAnchorOrder(explorer, &p->search, error);
    if (!error->empty()) return false;
  }
  return true;
}

bool Prove(const Options& o, const BoardState& start, const ProofAsk& ask, Proof* p, std::string* error) {
  Pool pool(o.level, Jobs(o));
  return ProveOn(pool, start, ask, p, error);
}

}  // namespace quorl::levelgen
