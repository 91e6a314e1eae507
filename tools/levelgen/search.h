// The breadth-first search over the states of one level. Each level has one graph of states:
// every state is expanded at most once and its moves are kept, so the shortest solution, the
// count of nearby states, the dead-end check and the anchor-order check all read one graph, and a
// question about a state already known plays no move. Where a move leads is the Explorer's to
// say (the real board's workers, or a toy graph in the tests).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/levelgen/state.h"

namespace quorl::levelgen {

// Some moves to play one after another from the state of a node.
struct Task {
  int node;
  std::vector<Move> moves;
};

class Explorer {
 public:
  virtual std::vector<Move> MovesOf(const BoardState& state) const = 0;
  // Plays every task from states[task.node]; the states reached, in task order. False with
  // *error on a failure.
  virtual bool Run(const std::vector<Task>& tasks, const std::vector<const BoardState*>& states,
                   std::vector<BoardState>* results, std::string* error) = 0;

 protected:
  ~Explorer() = default;
};

struct Edge {
  Move move;
  int to = -1;
};

struct Node {
  BoardState state;
  int parent = -1;
  Move move;
  int depth = 0;            // moves from the start along the parent chain
  std::vector<Edge> edges;  // every move of an expanded node, to the state it reached
  bool expanded = false;
};

struct SearchLimits {
  int maxDepth = 8;           // stop expanding past this many moves
  int stopAfterSolution = 0;  // keep expanding this many moves past the first solution's depth
  int rejectBelow = 0;        // give up at once on a solution shorter than this (make wants longer)
  int minDepth = 0;           // expand at least this deep even past a solution
};

struct Search {
  std::vector<Node> nodes;
  std::map<std::string, int> byKey;
  int solutionDepth = -1;
  int solutionNode = -1;
  long movesPlayed = 0;
  double seconds = 0;

  std::vector<Move> Path(int node) const;
  int StatesWithin(int depth, bool includeSolved) const;
  // Nodes from which a solved one can be reached through the explored moves: backwards from the
  // solved states over the recorded edges.
  std::vector<bool> Solvable() const;
  // Unexpanded, unsolved nodes reachable from `roots` over known edges, the nearest ones only
  // (all of them at the smallest distance, so a batch keeps every worker busy).
  std::vector<int> NearestOpen(const std::vector<int>& roots) const;
};

// Breadth-first from the start, a layer at a time, so depths are distances from the start.
bool RunSearch(const BoardState& start, const SearchLimits& limits, Explorer& explorer, Search* s, std::string* error);

// Dead-end freedom: every state within `depth` moves of the start reaches a solved one. The
// states still unproven are expanded outwards, nearest first, until each is proven or nothing
// reachable from them is left to expand: those are the dead ends.
bool FindDeadEnds(int depth, Explorer& explorer, Search* s, std::vector<int>* dead, std::string* error);

// Whether seating plugs in their own sockets (rope i in socket i), in any order, frees every rope
// from the start: the whole sequence is played, not only where it meets the shortest solution.
// False with *error set on a failure.
bool SolvedByAnchorOrder(Explorer& explorer, Search* s, std::string* error);

}  // namespace quorl::levelgen
