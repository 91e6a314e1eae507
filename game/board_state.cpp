#include "game/board_state.h"

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

// The ropes drawn on the plane of the knots' row and the sockets' row: u across the board (x),
// t from the knots towards the sockets (-z); h, the height (y), says which rope is over.
struct Point {
  float u, t, h;
};

struct Crossing {
  int over, under;        // strands
  float overAt, underAt;  // where along each: segment index plus the share of that segment
  bool underGoesLeft;     // the under rope passes from the over rope's right to its left
};

// Every crossing of the drawing, a rope with itself too.
std::vector<Crossing> CrossingsOf(const std::vector<std::vector<Point>>& ropes) {
  std::vector<Crossing> out;
  const int n = static_cast<int>(ropes.size());
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j)
      for (size_t a = 0; a + 1 < ropes[i].size(); ++a)
        for (size_t b = i == j ? a + 2 : 0; b + 1 < ropes[j].size(); ++b) {
          const Point &p = ropes[i][a], &q = ropes[i][a + 1], &r = ropes[j][b], &s = ropes[j][b + 1];
          if (std::max(p.u, q.u) < std::min(r.u, s.u) || std::max(r.u, s.u) < std::min(p.u, q.u) ||
              std::max(p.t, q.t) < std::min(r.t, s.t) || std::max(r.t, s.t) < std::min(p.t, q.t))
            continue;
          const float du1 = q.u - p.u, dt1 = q.t - p.t, du2 = s.u - r.u, dt2 = s.t - r.t;
          const float det = du1 * dt2 - dt1 * du2;
          if (det == 0) continue;
          const float alpha = ((r.u - p.u) * dt2 - (r.t - p.t) * du2) / det;
          const float beta = ((r.u - p.u) * dt1 - (r.t - p.t) * du1) / det;
          if (alpha < 0 || alpha >= 1 || beta < 0 || beta >= 1) continue;
          const float hi = p.h + alpha * (q.h - p.h), hj = r.h + beta * (s.h - r.h);
          const bool iOver = hi > hj;
          Crossing c;
          c.over = iOver ? i : j;
          c.under = iOver ? j : i;
          c.overAt = iOver ? a + alpha : b + beta;
          c.underAt = iOver ? b + beta : a + alpha;
          // The over rope's direction crossed with the under rope's.
          const float turn = iOver ? du1 * dt2 - dt1 * du2 : du2 * dt1 - dt2 * du1;
          c.underGoesLeft = turn > 0;
          out.push_back(c);
        }
  return out;
}

// The ropes' loops read off a drawing as a knot diagram (Wirtinger's way): each rope starts with
// its knot's loop, keeps it where it passes over, and where it passes under another its loop is
// conjugated by the other's loop at that point. Followed from the knots, every rope reaches its
// socket with its loop as a word in the knots' loops: the braid's action, whatever wiggles or
// slack the ropes have on the way. Ropes cannot pass through each other, so at a crossing they
// are apart in height by at least their thickness: no settling noise flips one. False where ropes
// wait on each other in a ring (a rope doubling back round another against the drawing's
// direction), or where the loops are no braid's (the loop round all the knots must stay the
// same: a rope slipped round another's end where the drawing does not see it).
bool ReadDiagram(const std::vector<std::vector<Point>>& drawn, bool force, Braid* out) {
  const int n = static_cast<int>(drawn.size());
  // Knots and sockets left to right.
  std::vector<int> byKnot(n), byTop(n), knot(n);
  for (int i = 0; i < n; ++i) byKnot[i] = byTop[i] = i;
  std::stable_sort(byKnot.begin(), byKnot.end(), [&](int a, int b) { return drawn[a].front().u < drawn[b].front().u; });
  std::stable_sort(byTop.begin(), byTop.end(), [&](int a, int b) { return drawn[a].back().u < drawn[b].back().u; });
  for (int p = 0; p < n; ++p) knot[byKnot[p]] = p;

  const std::vector<Crossing> crossings = CrossingsOf(drawn);
  std::vector<std::vector<int>> under(n);  // each rope's under-crossings along it
  for (int c = 0; c < static_cast<int>(crossings.size()); ++c) under[crossings[c].under].push_back(c);
  for (auto& list : under)
    std::sort(list.begin(), list.end(), [&](int a, int b) { return crossings[a].underAt < crossings[b].underAt; });
  // Each rope's loops so far: loops[i][k] holds after its k-th under-crossing.
  std::vector<std::vector<Braid::Word>> loops(n);
  for (int i = 0; i < n; ++i) loops[i].push_back({knot[i] + 1});
  // The over rope's loop at a crossing is known once that rope is followed past it.
  auto overLoop = [&](const Crossing& c, bool latest) -> const Braid::Word* {
    const std::vector<int>& list = under[c.over];
    const size_t before =
        static_cast<size_t>(std::lower_bound(list.begin(), list.end(), c.overAt,
                                             [&](int k, float at) { return crossings[k].underAt < at; }) -
                            list.begin());
    if (before < loops[c.over].size()) return &loops[c.over][before];
    return latest ? &loops[c.over].back() : nullptr;
  };
  for (bool moved = true, latest = false; moved || latest;) {
    const bool stuck = !moved;
    moved = false;
    for (int i = 0; i < n; ++i)
      while (loops[i].size() <= under[i].size()) {
        const Crossing& c = crossings[under[i][loops[i].size() - 1]];
        const Braid::Word* by = overLoop(c, latest);
        if (!by) break;
        loops[i].push_back(Braid::Conjugate(*by, loops[i].back(), !c.underGoesLeft));
        moved = true;
        latest = false;
      }
    // In a ring, and asked to read on anyway: with the loop last known.
    latest = force && !moved && !stuck;
  }
  std::vector<Braid::Word> tops;
  for (int p = 0; p < n; ++p) {
    if (loops[byTop[p]].size() <= under[byTop[p]].size()) return false;
    tops.push_back(loops[byTop[p]].back());
  }
  *out = Braid(std::move(tops));
  return out->IsBraid();
}

}  // namespace

// The drawing looks at the board from above the ropes' run (t along -z, the height y deciding
// over and under); where a rope doubles back in that drawing, from across the run (t along the
// ropes' slope from the knots up to the sockets).
Braid BraidOf(const std::vector<const engine::RopeParticleState*>& ropes) {
  const int n = static_cast<int>(ropes.size());
  if (n < 2) return Braid(n);
  struct View {
    float ty, tz, hy, hz;  // t = ty y + tz z, h = hy y + hz z
  };
  constexpr View kViews[] = {{0, -1, 1, 0}, {0.79f, -0.61f, 0.61f, 0.79f}};
  std::vector<std::vector<std::vector<Point>>> views;
  for (const View& v : kViews) {
    std::vector<std::vector<Point>>& drawn = views.emplace_back();
    for (const engine::RopeParticleState* r : ropes) {
      std::vector<Point> line;
      for (const engine::Vec4& p : r->positions)  // a particle a level text left non-finite is passed over
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
          line.push_back({p.x, v.ty * p.y + v.tz * p.z, v.hy * p.y + v.hz * p.z});
      if (line.size() < 2) return Braid(n);
      drawn.push_back(std::move(line));
    }
  }
  Braid braid(n);
  for (const auto& drawn : views)
    if (ReadDiagram(drawn, false, &braid)) return braid;
  ReadDiagram(views.front(), true, &braid);  // no view reads clean (seen once in 9,235 moves): the closest
  return braid;
}

bool BraidState::solved() const {
  return !sockets.empty() && std::all_of(sockets.begin(), sockets.end(), [](int s) { return s < 0; });
}

std::string BraidState::Key() const {
  std::string k;
  for (size_t i = 0; i < sockets.size(); ++i) {
    if (i) k.push_back(',');
    k += sockets[i] < 0 ? "x" : std::to_string(sockets[i]);
  }
  return k + "|" + braid.Text();
}

BraidState StateOf(const BoardSnapshot& board) {
  BraidState s;
  std::vector<const engine::RopeParticleState*> ropes;
  for (const RopeSnapshot& r : board.ropes) {
    s.sockets.push_back(r.gone ? -1 : r.socket);
    if (!r.gone) ropes.push_back(&r.particles);
  }
  s.braid = BraidOf(ropes);
  return s;
}

std::string BoardKey(const BoardSnapshot& board) { return StateOf(board).Key(); }

std::vector<BoardMove> MovesOf(const BraidState& state, int socketCount) {
  std::vector<bool> taken(socketCount, false);
  for (int s : state.sockets)
    if (s >= 0 && s < socketCount) taken[s] = true;
  std::vector<BoardMove> moves;
  for (int r = 0; r < static_cast<int>(state.sockets.size()); ++r) {
    if (state.sockets[r] < 0) continue;
    for (int s = 0; s < socketCount; ++s)
      if (!taken[s]) moves.push_back({r, s});
  }
  return moves;
}

namespace {

// The ropes on the board by top position: in socket order.
std::vector<int> ByTop(const BraidState& state) {
  std::vector<int> ropes;
  for (int r = 0; r < static_cast<int>(state.sockets.size()); ++r)
    if (state.sockets[r] >= 0) ropes.push_back(r);
  std::sort(ropes.begin(), ropes.end(), [&](int a, int b) { return state.sockets[a] < state.sockets[b]; });
  return ropes;
}

}  // namespace

// The lifted plug travels above every seated rope, so its rope passes over each rope seated
// between the two sockets, one after another; then every rope that nothing crosses is reeled in,
// and the others may come free in turn.
BraidState Play(const BraidState& state, const BoardMove& move, std::vector<int>* freed) {
  BraidState next = state;
  const std::vector<int> order = ByTop(state);
  const int from = state.sockets[move.rope];
  int top = static_cast<int>(std::find(order.begin(), order.end(), move.rope) - order.begin());
  for (int r : order) {
    const int s = state.sockets[r];
    if (from < move.socket && s > from && s < move.socket) next.braid.Cross(top++, true);
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const int s = state.sockets[*it];
    if (move.socket < from && s < from && s > move.socket) next.braid.Cross(--top, false);
  }
  next.sockets[move.rope] = move.socket;
  for (bool again = true; again;) {
    again = false;
    const std::vector<int> now = ByTop(next);
    for (int p = 0; p < static_cast<int>(now.size()) && !again; ++p) {
      if (!next.braid.IsSplitAt(p)) continue;
      next.braid.Remove(p);
      next.sockets[now[p]] = -1;
      if (freed) freed->push_back(now[p]);
      again = true;
    }
  }
  return next;
}

}  // namespace quorl
