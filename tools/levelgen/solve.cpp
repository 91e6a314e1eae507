#include <cstdio>

#include "tools/levelgen/commands.h"
#include "tools/levelgen/live_board.h"
#include "tools/levelgen/proof.h"

namespace quorl::levelgen {
namespace {

// The level's start, and the board after `--from` moves when given.
bool Start(const Options& o, BoardState* start, std::string* error) {
  if (!StartState(o.level, start, error)) return false;
  auto play = [](const Move& m, BoardState* state, std::string* why) {
    BoardState next;
    next.time = state->time;
    if (!PlayMove(m, &next, why)) return false;
    *state = std::move(next);
    return true;
  };
  return PlayMoves(o.from, SocketCount(), play, start, error);
}

}  // namespace

int Solve(const Options& o) {
  std::string error;
  BoardState start;
  if (!Start(o, &start, &error)) {
    std::fprintf(stderr, "level %d: %s\n", o.level, error.c_str());
    return 1;
  }
  Proof p;
  if (!Prove(o, start, ProofAsk{}, &p, &error)) {
    std::fprintf(stderr, "level %d: %s\n", o.level, error.c_str());
    return 1;
  }
  const Search& s = p.search;
  const double perSecond = s.seconds > 0 ? s.movesPlayed / s.seconds : 0;
  if (o.json) {
    std::printf("{\"level\":%d,\"ropes\":%d,\"solved\":%s,\"minimalMoves\":%d,\"moves\":[", o.level, p.ropes,
                s.solutionDepth >= 0 ? "true" : "false", s.solutionDepth);
    std::vector<Move> path = s.solutionDepth >= 0 ? s.Path(s.solutionNode) : std::vector<Move>{};
    for (size_t i = 0; i < path.size(); ++i)
      std::printf("%s{\"rope\":%d,\"socket\":%d}", i ? "," : "", path[i].rope, path[i].socket);
    std::printf("],\"statesExplored\":%zu,\"movesPlayed\":%ld,\"seconds\":%.2f,\"movesPerSecond\":%.1f}\n",
                s.nodes.size(), s.movesPlayed, s.seconds, perSecond);
  } else if (s.solutionDepth < 0) {
    std::printf("level %d: no solution within 12 moves (%zu states explored)\n", o.level, s.nodes.size());
  } else {
    std::printf("level %d: %d ropes, shortest solution %d moves: %s\n", o.level, p.ropes, s.solutionDepth,
                MovesText(s.Path(s.solutionNode)).c_str());
    std::printf("states explored %zu, moves played %ld in %.1f s (%.1f moves/s on %d workers)\n", s.nodes.size(),
                s.movesPlayed, s.seconds, perSecond, Jobs(o));
  }
  return s.solutionDepth >= 0 ? 0 : 1;
}

}  // namespace quorl::levelgen
