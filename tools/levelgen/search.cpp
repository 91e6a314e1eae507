/*
 * Grows one graph of board states and answers questions by walking it. RunSearch must come first:
 * it puts the start at node 0 and expands layer by layer. FindDeadEnds and SolvedByAnchorOrder
 * then read the same graph and, where an unexpanded node blocks the answer, expand a batch through
 * ExpandNodes and look again. The Explorer supplies the moves and their results, while byKey keeps
 * each board to a single node.
 */
#include "tools/levelgen/search.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace quorl::levelgen {

// Follows parents back to the start and reverses. Node 0 has no move of its own, so the start
// gives an empty path, as does -1.
std::vector<Move> Search::Path(int node) const {
  std::vector<Move> path;
  for (int n = node; n > 0; n = nodes[n].parent) path.push_back(nodes[n].move);
  std::reverse(path.begin(), path.end());
  return path;
}

int Search::StatesWithin(int depth, bool includeSolved) const {
  int n = 0;
  for (const Node& node : nodes) n += node.depth <= depth && (includeSolved || !node.state.solved()) ? 1 : 0;
  return n;
}

// Turns the edges round and floods back from the solved nodes; with 0 to 1 to 2 and 2 solved, all
// three are marked. False means only that no route is known so far, as unexpanded nodes have no
// edges yet.
std::vector<bool> Search::Solvable() const {
  std::vector<std::vector<int>> into(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i)
    for (const Edge& e : nodes[i].edges) into[e.to].push_back(static_cast<int>(i));
  std::vector<bool> ok(nodes.size(), false);
  std::vector<int> todo;
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].state.solved()) ok[i] = true, todo.push_back(static_cast<int>(i));
  while (!todo.empty()) {
    const int n = todo.back();
    todo.pop_back();
    for (int from : into[n])
      if (!ok[from]) ok[from] = true, todo.push_back(from);
  }
  return ok;
}

// Once a layer holds an open node the rest of that layer is still scanned, but the walk goes no
// deeper. If root 0 leads to 1 (expanded) and 2 (unexpanded), the result is just 2. An empty
// result means that everything reachable is expanded or solved.
std::vector<int> Search::NearestOpen(const std::vector<int>& roots) const {
  std::vector<int> dist(nodes.size(), -1), layer, open;
  for (int r : roots)
    if (dist[r] < 0) dist[r] = 0, layer.push_back(r);
  while (!layer.empty() && open.empty()) {
    std::vector<int> next;
    for (int n : layer) {
      if (!nodes[n].expanded && !nodes[n].state.solved()) {
        open.push_back(n);
        continue;
      }
      for (const Edge& e : nodes[n].edges)
        if (dist[e.to] < 0) dist[e.to] = dist[n] + 1, next.push_back(e.to);
    }
    if (open.empty()) layer = std::move(next);
  }
  return open;
}

namespace {

// Plays every move of the given nodes and records where each one leads; new states join the
// graph one move deeper than the node they came from.
bool ExpandNodes(const std::vector<int>& ids, Explorer& explorer, Search* s, std::string* error) {
  std::vector<Task> tasks;
  for (int n : ids) {
    if (s->nodes[n].expanded || s->nodes[n].state.solved()) continue;
    for (const Move& m : explorer.MovesOf(s->nodes[n].state)) tasks.push_back({n, {m}});
  }
  // These pointers reach into s->nodes, so no node may be added until Run has returned.
  std::vector<const BoardState*> states(s->nodes.size(), nullptr);
  for (const Task& t : tasks) states[t.node] = &s->nodes[t.node].state;
  std::vector<BoardState> results;
  auto t0 = std::chrono::steady_clock::now();
  const bool ran = explorer.Run(tasks, states, &results, error);
  s->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Leaves before any node or edge is added, so a failed batch leaves its nodes unexpanded.
  if (!ran) return false;
  s->movesPlayed += static_cast<long>(tasks.size());
  for (size_t i = 0; i < tasks.size(); ++i) {
    const std::string key = results[i].key();
    auto it = s->byKey.find(key);
    int id;
    if (it == s->byKey.end()) {
      id = static_cast<int>(s->nodes.size());
      const int depth = s->nodes[tasks[i].node].depth + 1;
      // The first arrival fixes parent and depth. Depth is therefore sure to be the shortest
      // distance only while layers are expanded in order, as RunSearch does.
      s->nodes.push_back({std::move(results[i]), tasks[i].node, tasks[i].moves.front(), depth, {}, false});
      s->byKey[key] = id;
    } else {
      id = it->second;
    }
    // Recorded for known boards too: Solvable needs every way in, not only the parent links.
    s->nodes[tasks[i].node].edges.push_back({tasks[i].moves.front(), id});
  }
  for (int n : ids) s->nodes[n].expanded = true;
  return true;
}

}  // namespace

bool RunSearch(const BoardState& start, const SearchLimits& limits, Explorer& explorer, Search* s, std::string* error) {
  s->nodes.push_back({start, -1, {}, 0, {}, false});
  s->byKey[start.key()] = 0;
  if (start.solved()) {
    s->solutionDepth = 0;
    s->solutionNode = 0;
  }
  std::vector<int> layer{0};
  for (int depth = 1; depth <= limits.maxDepth && !layer.empty(); ++depth) {
    // With a solution at depth 5, stopAfterSolution 1 and minDepth 3, layer 6 is still expanded
    // and the loop ends at 7.
    if (s->solutionDepth >= 0 && depth > s->solutionDepth + limits.stopAfterSolution && depth > limits.minDepth) break;
    // Ends the search whatever minDepth says. The function still returns true, so the caller has
    // to look at solutionDepth.
    if (s->solutionDepth >= 0 && s->solutionDepth < limits.rejectBelow) break;
    const size_t before = s->nodes.size();
    if (!ExpandNodes(layer, explorer, s, error)) return false;
    std::vector<int> next;
    // New nodes are appended, so the ids from `before` on are exactly the next layer.
    for (size_t id = before; id < s->nodes.size(); ++id) {
      next.push_back(static_cast<int>(id));
      if (s->nodes[id].state.solved() && s->solutionDepth < 0) {
        s->solutionDepth = depth;
        s->solutionNode = static_cast<int>(id);
      }
    }
    layer = std::move(next);
  }
  return true;
}

// Judges only states already in the graph, so RunSearch must have gone at least `depth` deep.
// Solvable is recomputed each round because a new edge may prove many older states at once.
bool FindDeadEnds(int depth, Explorer& explorer, Search* s, std::vector<int>* dead, std::string* error) {
  for (;;) {
    const std::vector<bool> ok = s->Solvable();
    std::vector<int> open;
    for (size_t i = 0; i < s->nodes.size(); ++i)
      if (s->nodes[i].depth <= depth && !ok[i]) open.push_back(static_cast<int>(i));
    const std::vector<int> next = s->NearestOpen(open);
    if (open.empty() || next.empty()) {
      *dead = std::move(open);
      return true;
    }
    if (!ExpandNodes(next, explorer, s, error)) return false;
  }
}

// Walks from the start over edges with equal rope and socket, expands the unexpanded nodes met as
// one batch, then walks again. Known nodes cost no further play. A plain "no" leaves *error
// untouched, which tells it from a failure.
bool SolvedByAnchorOrder(Explorer& explorer, Search* s, std::string* error) {
  for (;;) {
    std::vector<int> layer{0}, open;
    std::set<int> seen{0};
    while (!layer.empty()) {
      std::vector<int> next;
      for (int n : layer) {
        if (s->nodes[n].state.solved()) return true;
        if (!s->nodes[n].expanded) {
          open.push_back(n);
          continue;
        }
        for (const Edge& e : s->nodes[n].edges)
          if (e.move.rope == e.move.socket && seen.insert(e.to).second) next.push_back(e.to);
      }
      layer = std::move(next);
    }
    if (open.empty()) return false;
    if (!ExpandNodes(open, explorer, s, error)) return false;
  }
}

}  // namespace quorl::levelgen
