/*
 * Measures how hard a level is on the braid model alone, without the live board. Prove finds a
 * shortest solution from the start, collects the boards near it breadth first, then lets threads
 * find the distance from each unsolved one to a solution. ProofHeader turns the figures into the
 * text lines that a solution script carries.
 */
#include "tools/levelgen/proof.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <unordered_map>

#include "tools/levelgen/live_board.h"

namespace quorl::levelgen {

namespace {

std::vector<Move> MovesOfPath(const std::vector<BoardMove>& path) {
  std::vector<Move> out;
  out.reserve(path.size());
  for (const BoardMove& m : path) out.push_back({m.rope, m.socket});
  return out;
}

}  // namespace

// Backtracks over the orders: each step seats one plug in its own socket and recurses, and the
// first order that ends solved stops the search. Boards are not remembered, so one reached by two
// orders may be searched twice.
bool SolvedByAnchorOrder(const BraidState& start, int sockets) {
  if (start.solved()) return true;
  for (const BoardMove& m : MovesOf(start, sockets))
    if (m.rope == m.socket && SolvedByAnchorOrder(Play(start, m), sockets)) return true;
  return false;
}

// Expects a fresh Proof, since `worst` is only ever raised from the value it holds.
bool Prove(const BraidState& start, int sockets, int depth, int jobs, Proof* p) {
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<BoardMove> path;
  SolveFigures f;
  p->solved = ShortestSolution(start, sockets, kSearchMoves, kSearchStates, &path, &f, kSearchKeyBytes);
  p->solution = MovesOfPath(path);
  p->statesExplored = f.states;
  // Every board within `depth` moves, breadth first, each once.
  struct Board {
    BraidState state;
    std::vector<BoardMove> path;
  };
  std::vector<Board> near{{start, {}}};
  std::unordered_map<std::string, int> seen{{start.Key(), 0}};
  // The vector doubles as the queue and grows during the walk, hence the index: push_back may move
  // the elements. Boards at `depth` and solved boards stay in the list but are not expanded.
  for (size_t head = 0; head < near.size(); ++head) {
    if (static_cast<int>(near[head].path.size()) >= depth || near[head].state.solved()) continue;
    for (const BoardMove& m : MovesOf(near[head].state, sockets)) {
      BraidState next = Play(near[head].state, m);
      // The first path to reach a board is kept; in breadth-first order no later one is shorter.
      if (!seen.emplace(next.Key(), static_cast<int>(near.size())).second) continue;
      std::vector<BoardMove> to = near[head].path;
      to.push_back(m);
      near.push_back({std::move(next), std::move(to)});
    }
  }
  std::vector<int> open;
  for (int i = 0; i < static_cast<int>(near.size()); ++i)
    if (!near[i].state.solved()) open.push_back(i);
  p->statesWithin = static_cast<int>(open.size());
  // Their distances, on `jobs` threads (the model is plain data).
  std::vector<int> distance(open.size(), -1);
  std::vector<long> explored(open.size(), 0);
  // The counter gives each index to one thread, which writes only its own slots of `distance` and
  // `explored`. `near` and `open` must not change until the joins, so no lock is needed.
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next++) < open.size();) {
      std::vector<BoardMove> solution;
      SolveFigures figures;
      if (ShortestSolution(near[open[k]].state, sockets, kSearchMoves, kSearchStates, &solution, &figures,
                           kSearchKeyBytes))
        distance[k] = static_cast<int>(solution.size());
      explored[k] = figures.states;
    }
  };
  std::vector<std::thread> threads;
  for (int j = 0; j < std::max(1, jobs); ++j) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  bool all = true;
  for (size_t k = 0; k < open.size(); ++k) {
    p->statesExplored += explored[k];
    all = all && distance[k] >= 0;
    // Distances 4, 6, -1, 6 give a worst of 6 with the second board, since ties keep the earlier
    // one; the -1 makes the whole proof false.
    if (distance[k] > p->worst) {
      p->worst = distance[k];
      p->worstBoard = MovesOfPath(near[open[k]].path);
    }
  }
  p->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return p->solved && all;
}

// The labels are fixed at 3, so they fit only a proof made with a depth of 3.
std::vector<std::string> ProofHeader(int level, int ropes, const Proof& p) {
  return {"Level " + std::to_string(level) + ": " + std::to_string(ropes) + " ropes, solved by levelgen.",
          "minimal-moves " + std::to_string(p.solution.size()), "states-within-3 " + std::to_string(p.statesWithin),
          "worst-within-3 " + std::to_string(p.worst), "moves " + MovesText(p.solution)};
}

}  // namespace quorl::levelgen
