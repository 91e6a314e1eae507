// The shortest way out of a board: A* over the braid model's states. A deep tangle is searched
// over hundreds of thousands of states, so each is kept packed (its key's bytes and its ropes'
// windings, side by side in one arena) and played on scratch words that are reused, never
// allocated per state; what it computes is the braid model's own Play, letter for letter.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/board_state.h"

namespace quorl {
namespace {

constexpr int kMaxRopes = 8;

// The loops are kept as their images in SL(2) over the integers modulo the prime 2^61 - 1, each
// knot's loop sent to a fixed matrix drawn at random: a homomorphism, so a crossing costs two
// products whatever the loops' length (their words grow without bound as a tangle deepens), and
// two boards with the same images cross the same way but for a coincidence of odds about one in
// 10^15 per pair of boards. The way found is replayed on the braid model before it is given.
constexpr uint64_t kPrime = (uint64_t{1} << 61) - 1;

// x y modulo 2^61 - 1: 2^61 is 1 there. A 128-bit product where the machine has one; in
// WebAssembly, where it is a library call, four 64-bit products of 32-bit halves (2^64 is 8).
uint64_t Mul(uint64_t x, uint64_t y) {
#if defined(__SIZEOF_INT128__) && !defined(__EMSCRIPTEN__)
  __extension__ typedef unsigned __int128 Wide;
  const Wide p = static_cast<Wide>(x) * y;
  const uint64_t r = (static_cast<uint64_t>(p) & kPrime) + static_cast<uint64_t>(p >> 61);
  return r >= kPrime ? r - kPrime : r;
#else
  const uint64_t xh = x >> 32, xl = x & 0xFFFFFFFFu, yh = y >> 32, yl = y & 0xFFFFFFFFu;
  const uint64_t high = xh * yh, mid = xh * yl + xl * yh, low = xl * yl;
  uint64_t r = (high << 3) + (mid >> 29) + ((mid & ((uint64_t{1} << 29) - 1)) << 32) + (low >> 61) + (low & kPrime);
  r = (r & kPrime) + (r >> 61);
  return r >= kPrime ? r - kPrime : r;
#endif
}
uint64_t Add(uint64_t x, uint64_t y) {
  const uint64_t r = x + y;
  return r >= kPrime ? r - kPrime : r;
}
uint64_t Neg(uint64_t x) { return x ? kPrime - x : 0; }

struct Mat {
  uint64_t a = 1, b = 0, c = 0, d = 1;
  bool operator==(const Mat&) const = default;
};
Mat operator*(const Mat& x, const Mat& y) {
  return {Add(Mul(x.a, y.a), Mul(x.b, y.c)), Add(Mul(x.a, y.b), Mul(x.b, y.d)), Add(Mul(x.c, y.a), Mul(x.d, y.c)),
          Add(Mul(x.c, y.b), Mul(x.d, y.d))};
}
Mat Inverse(const Mat& x) { return {x.d, Neg(x.b), Neg(x.c), x.a}; }  // the determinant is 1

// The knots' matrices, the same on every run.
const Mat* Knots() {
  static const std::vector<Mat> knots = [] {
    uint64_t seed = 0x51A7E5EEDull;
    auto next = [&] {
      uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      return (z ^ (z >> 31)) % (kPrime - 1) + 1;
    };
    auto inverse = [](uint64_t x) {
      uint64_t r = 1;
      for (uint64_t e = kPrime - 2; e; e >>= 1, x = Mul(x, x))
        if (e & 1) r = Mul(r, x);
      return r;
    };
    std::vector<Mat> out;
    for (int k = 0; k < kMaxRopes; ++k) {
      Mat m;
      m.a = next();
      m.b = next();
      m.c = next();
      m.d = Mul(Add(1, Mul(m.b, m.c)), inverse(m.a));
      out.push_back(m);
    }
    return out;
  }();
  return knots.data();
}

uint64_t HashBytes(const char* p, size_t n) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  while (n >= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    p += 8;
    n -= 8;
  }
  uint64_t v = 0;
  std::memcpy(&v, p, n);
  h = (h ^ v) * 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}

// The lower bound's table: how few moves a board of three ropes needs on the level's row of
// sockets, each move a rope to an empty socket over the ones between. A board of four has at
// least as many moves to make as the board of any three of its ropes in the same sockets: their
// moves are moves there, and a rope comes free there no later. A board is its three loops in top
// order (knots renumbered left to right) and the sockets taken, known by a 64-bit hash: two of
// the table's boards share one about once in 10^14 lookups.
struct Triple {
  Mat loop[3];
  // Braid::Cross on the loops by top position.
  void Cross(int left, bool leftOver) {
    Mat& a = loop[left];
    Mat& b = loop[left + 1];
    if (leftOver) {
      const Mat moved = a * b * Inverse(a);
      b = a;
      a = moved;
    } else {
      const Mat moved = Inverse(b) * a * b;
      a = b;
      b = moved;
    }
  }
  // The rope at top position `from` goes to `to`, over the ones between.
  Triple Moved(int from, int to) const {
    Triple t = *this;
    for (int i = from; i < to; ++i) t.Cross(i, true);
    for (int i = from - 1; i >= to; --i) t.Cross(i, false);
    return t;
  }
};

// Boards of up to three ropes by their hash, and how few moves each needs.
class MovesTable {
 public:
  explicit MovesTable(int reach) : reach_(reach) {}
  // At least this many moves; reach + 1 for a board farther than the table reaches.
  int AtLeast(uint64_t hash) const {
    if (keys_.empty()) return reach_ + 1;
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      if (keys_[i] == 0) return reach_ + 1;
      if (keys_[i] == hash) return moves_[i];
    }
  }
  // False when the board is known at as few moves already.
  bool Add(uint64_t hash, int moves) {
    if (2 * (count_ + 1) > keys_.size()) Grow();
    size_t i = hash & mask_;
    for (; keys_[i] != 0; i = (i + 1) & mask_)
      if (keys_[i] == hash) {
        if (moves_[i] <= moves) return false;
        moves_[i] = static_cast<uint8_t>(moves);
        return true;
      }
    ++count_;
    keys_[i] = hash;
    moves_[i] = static_cast<uint8_t>(moves);
    return true;
  }
  int reach() const { return reach_; }

 private:
  void Grow() {
    std::vector<uint64_t> keys(std::max<size_t>(1024, keys_.size() * 2), 0);
    std::vector<uint8_t> moves(keys.size(), 0);
    keys.swap(keys_);
    moves.swap(moves_);
    mask_ = keys_.size() - 1;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == 0) continue;
      size_t j = keys[i] & mask_;
      while (keys_[j] != 0) j = (j + 1) & mask_;
      keys_[j] = keys[i];
      moves_[j] = moves[i];
    }
  }
  int reach_;
  std::vector<uint64_t> keys_;  // 0 marks an empty slot
  std::vector<uint8_t> moves_;
  size_t mask_ = 0, count_ = 0;
};

// Every board of two or three ropes within kReach moves, found once per row length by a search out from
// the boards where a rope lies straight, at what the two others need in their sockets (from a
// table of two ropes found the same way). 95,552 boards on six sockets, about 30 ms; a reach of
// 12 holds 168,392 (54 ms) and saves a quarter of the states on the deepest boards.
class TripleMoves {
 public:
  static constexpr int kReach = 11;
  static constexpr int kMaxSockets = 12;

  // The table for a row of `sockets` sockets (at most kMaxSockets), built at the first ask.
  static const TripleMoves& Get(int sockets) {
    static std::mutex lock;  // levelgen's proofs search on several threads
    static std::unique_ptr<TripleMoves> tables[kMaxSockets + 1];
    const std::lock_guard<std::mutex> hold(lock);
    auto& table = tables[sockets];
    if (!table) table.reset(new TripleMoves(sockets));
    return *table;
  }
  // The loops by top position (two or three, the rest the identity) and the sockets taken (a bit
  // each).
  int AtLeast(const Triple& t, unsigned taken) const {
    return (__builtin_popcount(taken) == 2 ? pairs_ : triples_).AtLeast(Key(t, taken));
  }

 private:
  struct Board {
    Triple t;
    unsigned taken;
  };
  static uint64_t Key(const Triple& t, unsigned taken) {
    const uint64_t h =
        HashBytes(reinterpret_cast<const char*>(t.loop), sizeof t.loop) ^ (uint64_t{taken} * 0x9E3779B97F4A7C15ull);
    return h ? h : 1;
  }
  // Each move of a board of `ropes` ropes (their loops first in t.loop): a rope to an empty socket.
  template <class F>
  void ForMoves(const Board& b, int ropes, F&& f) const {
    int at[3], n = 0;
    for (int s = 0; s < sockets_; ++s)
      if (b.taken & (1u << s)) at[n++] = s;
    for (int from = 0; from < ropes; ++from)
      for (int s = 0; s < sockets_; ++s) {
        if (b.taken & (1u << s)) continue;
        int to = 0;
        for (int k = 0; k < ropes; ++k) to += k != from && at[k] < s;
        f(Board{b.t.Moved(from, to), (b.taken & ~(1u << at[from])) | (1u << s)});
      }
  }
  // Breadth first out from the boards in at[k] (k moves each) into `table`, within its reach.
  void Spread(std::vector<std::vector<Board>>* at, int ropes, MovesTable* table) const {
    for (int k = 0; k < table->reach(); ++k) {
      const auto& here = (*at)[static_cast<size_t>(k)];
      auto& after = (*at)[static_cast<size_t>(k) + 1];
      for (size_t i = 0; i < here.size(); ++i) {
        const Board b = here[i];
        if (table->AtLeast(Key(b.t, b.taken)) != k) continue;  // reached in fewer since
        ForMoves(b, ropes, [&](const Board& next) {
          if (table->Add(Key(next.t, next.taken), k + 1)) after.push_back(next);
        });
      }
    }
  }
  explicit TripleMoves(int sockets) : sockets_(sockets), pairs_(kPairReach), triples_(kReach) {
    Triple straight, pairStraight;
    for (int k = 0; k < 3; ++k) straight.loop[k] = Knots()[k];
    pairStraight = straight;
    pairStraight.loop[2] = Mat{};
    std::vector<std::vector<Board>> at(kPairReach + 1);
    for (unsigned taken = 0; taken < (1u << sockets); ++taken)
      if (__builtin_popcount(taken) == 2 && pairs_.Add(Key(pairStraight, taken), 0))
        at[0].push_back({pairStraight, taken});
    Spread(&at, 2, &pairs_);
    // A straight rope comes free: the pair at the left (or right) turned k half turns round each
    // other needs what that pair alone needs in its two sockets.
    at.assign(kReach + 1, {});
    for (int left = 0; left < 2; ++left)
      for (bool over : {true, false}) {
        Triple t = straight, pair = pairStraight;
        for (int k = 0; k <= kReach; ++k) {
          for (unsigned taken = 0; taken < (1u << sockets); ++taken) {
            if (__builtin_popcount(taken) != 3) continue;
            const unsigned pairTaken = left == 0 ? taken & ~(1u << (31 - __builtin_clz(taken))) : taken & (taken - 1);
            const int moves = pairs_.AtLeast(Key(pair, pairTaken));
            if (moves <= kReach && triples_.Add(Key(t, taken), moves))
              at[static_cast<size_t>(moves)].push_back({t, taken});
          }
          t.Cross(left, over);
          pair.Cross(0, over);
        }
      }
    Spread(&at, 3, &triples_);
  }

  static constexpr int kPairReach = 2 * kReach;  // two ropes k half turns apart need k moves at least
  int sockets_;
  MovesTable pairs_, triples_;
};

// A board being played: the ropes' sockets, the signed half turns of each pair of ropes, and
// each rope's loop under every choice of ropes taken off (a gone rope's loop is the identity):
// `image[gone][r]` for the ropes gone now is the board itself; the others are what a free
// leaves, kept only when `full`.
struct Work {
  int ropes = 0;
  const TripleMoves* triples = nullptr;  // the row's, when it has one
  bool full = false;
  unsigned gone = 0;                              // ropes off the board, a bit each
  int socket[kMaxRopes] = {};                     // -1 gone
  int twist[kMaxRopes][kMaxRopes] = {};           // [lower rope][higher rope]
  std::vector<std::array<Mat, kMaxRopes>> image;  // by set of ropes taken off

  Mat& Loop(int r) { return image[gone][static_cast<size_t>(r)]; }
  const Mat& Loop(int r) const { return image[gone][static_cast<size_t>(r)]; }
  // With four ropes on the board, the loops with each one taken off are kept too (`image[gone |
  // 1 << d]`): the three others' board, which the lower bound looks up.
  bool Subs() const { return ropes - __builtin_popcount(gone) == 4; }

  // The knot's loop of rope `r` once the ropes in `t` are off: the knots are renumbered left to
  // right among those left, so a board of three ropes has the same loops whichever three.
  static const Mat& KnotOf(unsigned t, int r) { return Knots()[__builtin_popcount(~t & ((1u << r) - 1))]; }

  // Ropes on the board by top position: in socket order.
  int ByTop(int* order) const {
    int n = 0;
    for (int r = 0; r < ropes; ++r)
      if (socket[r] >= 0) order[n++] = r;
    for (int i = 1; i < n; ++i)  // a handful: an insertion sort
      for (int j = i; j > 0 && socket[order[j - 1]] > socket[order[j]]; --j) std::swap(order[j - 1], order[j]);
    return n;
  }

  // `over` passes over `under`: the loop of the one passed over is conjugated by the other's
  // (Braid::Cross, by rope rather than by top position). `fromLeft` when `over` comes from the left.
  void Cross(int over, int under, bool fromLeft) {
    twist[std::min(over, under)][std::max(over, under)] += fromLeft ? 1 : -1;
    const unsigned pair = (1u << over) | (1u << under);
    auto cross = [&](unsigned t) {
      if ((t & gone) != gone || (t & pair)) return;  // a gone rope's loop is the identity
      auto& loops = image[t];
      const Mat& by = loops[static_cast<size_t>(over)];
      Mat& moved = loops[static_cast<size_t>(under)];
      moved = fromLeft ? by * moved * Inverse(by) : Inverse(by) * moved * by;
    };
    if (full) {
      for (unsigned t = 0; t < (1u << ropes); ++t) cross(t);
      return;
    }
    cross(gone);
    if (Subs())
      for (int d = 0; d < ropes; ++d)
        if (socket[d] >= 0) cross(gone | (1u << d));
  }

  // Whether the rope at top position `p` lies straight (Braid::IsSplitAt): its loop is its
  // knot's, it is the (p+1)-th rope left in the roster, and the loops left of it multiply to
  // the knots' on its left.
  bool IsSplitAt(const int* order, int p) const {
    const int r = order[p];
    int rank = 0;
    for (int q = 0; q < r; ++q) rank += socket[q] >= 0;
    if (rank != p || !(Loop(r) == Knots()[p])) return false;
    Mat left, straight;
    for (int k = 0; k < p; ++k) {
      left = left * Loop(order[k]);
      straight = straight * Knots()[k];
    }
    return left == straight;
  }

  // The braid model's Play (game/board_state.cpp). False when a rope would come free but the
  // board is not `full`: what the free leaves is not known then, and nothing is changed that
  // the caller keeps (it plays the move again on a full board).
  bool Play(const BoardMove& move, bool* freed) {
    int order[kMaxRopes];
    const int n = ByTop(order);
    const int from = socket[move.rope];
    for (int k = 0; k < n; ++k) {
      const int s = socket[order[k]];
      if (from < move.socket && s > from && s < move.socket) Cross(move.rope, order[k], true);
    }
    for (int k = n - 1; k >= 0; --k) {
      const int s = socket[order[k]];
      if (move.socket < from && s < from && s > move.socket) Cross(move.rope, order[k], false);
    }
    socket[move.rope] = move.socket;
    *freed = false;
    for (bool again = true; again;) {
      again = false;
      const int m = ByTop(order);
      for (int p = 0; p < m && !again; ++p) {
        if (!IsSplitAt(order, p)) continue;
        if (!full) return false;
        gone |= 1u << order[p];
        socket[order[p]] = -1;
        *freed = again = true;
      }
    }
    return true;
  }

  bool solved() const { return gone == (1u << ropes) - 1 && ropes > 0; }

  // No solution is shorter than this: a move passes its rope over each other rope at most once,
  // so it changes by one at most how often two ropes turn round each other, and only for pairs
  // with the moved rope in them, and a rope comes free only once nothing turns round it. So the
  // moves of a and b together are at least the half turns of the pair (a, b), for every pair:
  // the fewest moves that give every pair its due is at least as large as any weighting of the
  // pairs that puts at most 1 on each rope (the pairs' matchings, and for three ropes that turn
  // round each other half of each of their pairs).
  int MovesAtLeast() const {
    int on[kMaxRopes], n = 0;
    for (int r = 0; r < ropes; ++r)
      if (socket[r] >= 0) on[n++] = r;
    if (n == 0) return 0;
    auto w = [&](int a, int b) { return std::abs(twist[on[a]][on[b]]); };
    int best = 1;
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b) {
        best = std::max(best, w(a, b));
        for (int c = b + 1; c < n; ++c) best = std::max(best, (w(a, b) + w(b, c) + w(a, c) + 1) / 2);
      }
    if (n == 4) best = std::max({best, w(0, 1) + w(2, 3), w(0, 2) + w(1, 3), w(0, 3) + w(1, 2)});
    // The boards of three ropes in their sockets, from the table: the moves of those three ropes
    // are at least their board's. With four ropes, each rope is in three of the four threes (a third on each
    // of them), and two threes share two ropes (half on each, and half on the pair of the two
    // others).
    if (n == 2 && triples) {
      int order[kMaxRopes];
      ByTop(order);
      Triple board;
      board.loop[0] = Loop(order[0]);
      board.loop[1] = Loop(order[1]);
      best = std::max(best, triples->AtLeast(board, (1u << socket[on[0]]) | (1u << socket[on[1]])));
    }
    if (n == 3 || n == 4) {
      int order[kMaxRopes];
      ByTop(order);
      int three[4] = {};
      for (int d = n == 4 ? 0 : -1; d < (n == 4 ? 4 : 0); ++d) {
        const unsigned t = d < 0 ? gone : gone | (1u << on[d]);
        Triple board;
        for (int k = 0, m = 0; k < n; ++k)
          if (d < 0 || order[k] != on[d]) board.loop[m++] = image[t][static_cast<size_t>(order[k])];
        unsigned taken = 0;
        for (int k = 0; k < n; ++k)
          if (k != d) taken |= 1u << socket[on[k]];
        const int moves = triples ? triples->AtLeast(board, taken) : 1;
        best = std::max(best, moves);
        if (d >= 0) three[d] = moves;
      }
      if (n == 4) {
        best = std::max(best, (three[0] + three[1] + three[2] + three[3] + 2) / 3);
        for (int a = 0; a < 4; ++a)
          for (int b = a + 1; b < 4; ++b) best = std::max(best, (three[a] + three[b] + w(a, b) + 1) / 2);
      }
    }
    return best;
  }

  // The record kept of a board: each rope's socket (0 for gone, else socket + 1), the half
  // turns of the pairs still on, the loops of the ropes still on; equal keys, equal boards. With
  // four ropes on, the loops with each taken off follow in `subsOut` (they follow from the board).
  void Pack(std::string* out, std::string* subsOut) const {
    out->clear();
    subsOut->clear();
    for (int r = 0; r < ropes; ++r) out->push_back(static_cast<char>(socket[r] + 1));
    for (int a = 0; a < ropes; ++a)
      for (int b = a + 1; b < ropes; ++b)
        if (socket[a] >= 0 && socket[b] >= 0) {
          const int16_t t = static_cast<int16_t>(twist[a][b]);
          out->append(reinterpret_cast<const char*>(&t), sizeof t);
        }
    for (int r = 0; r < ropes; ++r)
      if (socket[r] >= 0) out->append(reinterpret_cast<const char*>(&Loop(r)), sizeof(Mat));
    if (!Subs()) return;
    for (int d = 0; d < ropes; ++d)
      if (socket[d] >= 0)
        for (int r = 0; r < ropes; ++r)
          if (r != d && socket[r] >= 0)
            subsOut->append(reinterpret_cast<const char*>(&image[gone | (1u << d)][static_cast<size_t>(r)]),
                            sizeof(Mat));
  }

  // A record (key and what follows it) back into a board that is not full.
  void Unpack(const char* p) {
    full = false;
    gone = 0;
    for (int r = 0; r < ropes; ++r) {
      socket[r] = static_cast<unsigned char>(p[r]) - 1;
      if (socket[r] < 0) gone |= 1u << r;
    }
    p += ropes;
    for (int a = 0; a < ropes; ++a)
      for (int b = a + 1; b < ropes; ++b)
        if (socket[a] >= 0 && socket[b] >= 0) {
          int16_t t;
          std::memcpy(&t, p, sizeof t);
          p += sizeof t;
          twist[a][b] = t;
        }
    if (image.size() < (size_t{1} << ropes)) image.resize(size_t{1} << ropes);
    for (int r = 0; r < ropes; ++r)
      if (socket[r] >= 0) {
        std::memcpy(&Loop(r), p, sizeof(Mat));
        p += sizeof(Mat);
      }
    if (!Subs()) return;
    for (int d = 0; d < ropes; ++d)
      if (socket[d] >= 0)
        for (int r = 0; r < ropes; ++r)
          if (r != d && socket[r] >= 0) {
            std::memcpy(&image[gone | (1u << d)][static_cast<size_t>(r)], p, sizeof(Mat));
            p += sizeof(Mat);
          }
  }

  // A full board from the braid model's state: each loop's word mapped letter by letter.
  void From(const BraidState& state) {
    ropes = static_cast<int>(state.sockets.size());
    full = true;
    gone = 0;
    int knotRope[kMaxRopes], knots = 0;  // the k-th knot's rope
    for (int r = 0; r < ropes; ++r) {
      socket[r] = state.sockets[r];
      if (socket[r] < 0) gone |= 1u << r;
      else knotRope[knots++] = r;
    }
    image.assign(size_t{1} << ropes, {});
    int order[kMaxRopes];
    const int n = ByTop(order);
    for (int a = 0; a < knots; ++a)
      for (int b = a + 1; b < knots; ++b) twist[knotRope[a]][knotRope[b]] = state.braid.Twist(a, b);
    for (unsigned t = 0; t < image.size(); ++t) {
      if ((t & gone) != gone) continue;
      for (int top = 0; top < n; ++top) {
        Mat m;
        for (int letter : state.braid.loops()[static_cast<size_t>(top)]) {
          const int r = knotRope[std::abs(letter) - 1];
          if (t & (1u << r)) continue;
          m = m * (letter > 0 ? KnotOf(t, r) : Inverse(KnotOf(t, r)));
        }
        image[t][static_cast<size_t>(order[top])] = m;
      }
    }
  }
};

struct Node {
  uint64_t at;    // the record's first byte in the arena
  uint64_t hash;  // the record's, kept for the table's growth
  uint32_t keyBytes;
  int32_t parent;
  int16_t depth;
  int8_t rope, socket;  // the move that reached it
  bool freedAny;
};

// The states seen: nodes in order of discovery, their keys in one arena, an open-addressed table
// from key to node.
class Seen {
 public:
  explicit Seen(size_t slots = 1 << 12) : table_(slots) {}

  // The node with this key, or -1 (then *hash is what Add wants).
  int Find(const std::string& key, uint64_t* hash) const {
    *hash = HashBytes(key.data(), key.size());
    const uint32_t tag = static_cast<uint32_t>(*hash >> 32);
    for (size_t i = *hash & (table_.size() - 1);; i = (i + 1) & (table_.size() - 1)) {
      const Slot& slot = table_[i];
      if (slot.id == kEmpty) return -1;
      if (slot.tag != tag) continue;
      const Node& n = nodes[slot.id];
      if (n.keyBytes == key.size() && !std::memcmp(arena.data() + n.at, key.data(), key.size()))
        return static_cast<int>(slot.id);
    }
  }

  // `key` is what tells boards apart; `more` is kept after it (what follows from the board).
  int Add(const std::string& key, const std::string& more, uint64_t hash, Node node) {
    if (2 * (nodes.size() + 1) > table_.size()) Grow();
    node.at = arena.size();
    node.hash = hash;
    node.keyBytes = static_cast<uint32_t>(key.size());
    arena += key;
    arena += more;
    const int id = static_cast<int>(nodes.size());
    nodes.push_back(node);
    Insert(hash, static_cast<uint32_t>(id));
    return id;
  }

  std::vector<Node> nodes;
  std::string arena;

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  struct Slot {
    uint32_t id = kEmpty;
    uint32_t tag = 0;  // the hash's high half: most slots are told apart without the record
  };
  void Insert(uint64_t hash, uint32_t id) {
    size_t i = hash & (table_.size() - 1);
    while (table_[i].id != kEmpty) i = (i + 1) & (table_.size() - 1);
    table_[i] = {id, static_cast<uint32_t>(hash >> 32)};
  }
  void Grow() {
    std::vector<Slot> old(table_.size() * 2);
    old.swap(table_);
    for (const Slot& slot : old)
      if (slot.id != kEmpty) Insert(nodes[slot.id].hash, slot.id);
  }
  std::vector<Slot> table_;
};

// The open states by their estimate of the whole length, then by moves so far: the lowest
// estimate first, the deepest first among equals.
class Open {
 public:
  void Push(int estimate, int depth, int id) {
    if (estimate >= static_cast<int>(buckets_.size())) buckets_.resize(static_cast<size_t>(estimate) + 1);
    auto& byDepth = buckets_[static_cast<size_t>(estimate)];
    if (depth >= static_cast<int>(byDepth.size())) byDepth.resize(static_cast<size_t>(depth) + 1);
    byDepth[static_cast<size_t>(depth)].push_back(id);
    lowest_ = std::min(lowest_, estimate);
    ++size_;
  }
  bool Pop(int* estimate, int* depth, int* id) {
    if (size_ == 0) return false;
    for (;; ++lowest_) {
      auto& byDepth = buckets_[static_cast<size_t>(lowest_)];
      for (int d = static_cast<int>(byDepth.size()) - 1; d >= 0; --d) {
        if (byDepth[static_cast<size_t>(d)].empty()) continue;
        *estimate = lowest_;
        *depth = d;
        *id = byDepth[static_cast<size_t>(d)].back();
        byDepth[static_cast<size_t>(d)].pop_back();
        --size_;
        return true;
      }
    }
  }

 private:
  std::vector<std::vector<std::vector<int>>> buckets_;
  int lowest_ = 0;
  long size_ = 0;
};

// The full board of a state reached in the search: the start's, played along the moves that
// reached it (a board is the same whichever way it was reached).
void FullOf(const Seen& seen, int id, const Work& start, Work* out) {
  std::vector<BoardMove> way;
  for (int n = id; n > 0; n = seen.nodes[static_cast<size_t>(n)].parent)
    way.push_back({seen.nodes[static_cast<size_t>(n)].rope, seen.nodes[static_cast<size_t>(n)].socket});
  *out = start;
  bool freed;
  for (auto it = way.rbegin(); it != way.rend(); ++it) out->Play(*it, &freed);
}

// Whether `way` frees every rope from `from` on the braid model itself, each move a plug on the
// board to an empty socket.
bool FreesEveryRope(BraidState state, int socketCount, const std::vector<BoardMove>& way) {
  for (const BoardMove& m : way) {
    const std::vector<BoardMove> legal = MovesOf(state, socketCount);
    if (std::find(legal.begin(), legal.end(), m) == legal.end()) return false;
    state = Play(state, m);
  }
  return state.solved() ||
         (way.empty() && std::all_of(state.sockets.begin(), state.sockets.end(), [](int s) { return s < 0; }));
}

}  // namespace

struct BoardSearch::State {
  BraidState from;
  int socketCount = 0, maxMoves = 0, ropes = 0;
  long maxStates = 0, maxKeyBytes = 0;
  Status status = Status::Running;
  std::vector<BoardMove> solution;
  SolveFigures figures;
  Seen seen;
  Open open;
  Work start, work, next, full;
  std::string key, more;

  // One state taken off the open list and its moves played; false once the search is over.
  bool Expand();
  void Finish(int found);
};

BoardSearch::BoardSearch(const BraidState& from, int socketCount, int maxMoves, long maxStates, long maxKeyBytes)
    : s_(std::make_unique<State>()) {
  const auto t0 = std::chrono::steady_clock::now();
  State& s = *s_;
  s.from = from;
  s.socketCount = socketCount;
  s.maxMoves = maxMoves;
  s.maxStates = maxStates;
  s.maxKeyBytes = maxKeyBytes;
  s.ropes = static_cast<int>(from.sockets.size());
  if (s.ropes > kMaxRopes || socketCount > 64) {
    s.status = Status::Failed;
    return;
  }
  s.start.From(from);
  if (socketCount <= TripleMoves::kMaxSockets) s.start.triples = &TripleMoves::Get(socketCount);
  s.work.triples = s.next.triples = s.start.triples;
  s.work.ropes = s.next.ropes = s.ropes;
  s.start.Pack(&s.key, &s.more);
  uint64_t hash;
  s.seen.Find(s.key, &hash);
  s.seen.Add(s.key, s.more, hash, {0, 0, 0, -1, 0, 0, 0, true});
  s.figures.startBound = s.start.MovesAtLeast();
  s.open.Push(s.figures.startBound, 0, 0);
  s.figures.states = 1;
  s.figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

BoardSearch::~BoardSearch() = default;

BoardSearch::Status BoardSearch::Run(double seconds) {
  State& s = *s_;
  const auto t0 = std::chrono::steady_clock::now();
  const auto spent = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
  // The clock is read every few states: a state costs about a microsecond.
  for (int k = 1; s.status == Status::Running; ++k) {
    if (!s.Expand()) break;
    if (seconds > 0 && k % 64 == 0 && spent() >= seconds) break;
  }
  s.figures.states = static_cast<long>(s.seen.nodes.size());
  s.figures.seconds += spent();
  return s.status;
}

BoardSearch::Status BoardSearch::status() const { return s_->status; }
const std::vector<BoardMove>& BoardSearch::solution() const { return s_->solution; }
const SolveFigures& BoardSearch::figures() const { return s_->figures; }

bool BoardSearch::State::Expand() {
  int estimate, depth, id;
  if (static_cast<long>(seen.nodes.size()) >= maxStates ||
      (maxKeyBytes > 0 && static_cast<long>(seen.arena.size()) >= maxKeyBytes) || !open.Pop(&estimate, &depth, &id)) {
    Finish(-1);
    return false;
  }
  const Node node = seen.nodes[static_cast<size_t>(id)];
  if (depth != node.depth) return true;  // reached by a shorter way since
  work.Unpack(seen.arena.data() + node.at);
  if (work.solved()) {
    Finish(id);
    return false;
  }
  if (depth >= maxMoves || estimate > maxMoves) return true;
  bool taken[64] = {};
  for (int r = 0; r < ropes; ++r)
    if (work.socket[r] >= 0) taken[work.socket[r]] = true;
  bool haveFull = false;
  uint64_t hash;
  for (int r = 0; r < ropes; ++r) {
    if (work.socket[r] < 0) continue;
    // Moving the rope just moved again reaches what one move from the state before reaches.
    if (!node.freedAny && node.parent >= 0 && node.rope == r) continue;
    for (int s = 0; s < socketCount; ++s) {
      if (taken[s]) continue;
      next.full = false;
      next.gone = work.gone;
      std::copy(work.socket, work.socket + ropes, next.socket);
      std::memcpy(next.twist, work.twist, sizeof next.twist);
      if (next.image.size() < work.image.size()) next.image.resize(work.image.size());
      next.image[work.gone] = work.image[work.gone];
      if (work.Subs())
        for (int d = 0; d < ropes; ++d)
          if (work.socket[d] >= 0) next.image[work.gone | (1u << d)] = work.image[work.gone | (1u << d)];
      bool freed;
      if (!next.Play({r, s}, &freed)) {  // a rope comes free: played again on the full board
        if (!haveFull) FullOf(seen, id, start, &full);
        haveFull = true;
        next = full;
        next.Play({r, s}, &freed);
        next.full = false;
      }
      next.Pack(&key, &more);
      const int known = seen.Find(key, &hash);
      const int16_t nextDepth = static_cast<int16_t>(depth + 1);
      if (known >= 0) {
        Node& k = seen.nodes[static_cast<size_t>(known)];
        if (nextDepth >= k.depth) continue;
        k.parent = id;
        k.rope = static_cast<int8_t>(r);
        k.socket = static_cast<int8_t>(s);
        k.depth = nextDepth;
        k.freedAny = freed;
        open.Push(nextDepth + next.MovesAtLeast(), nextDepth, known);
        continue;
      }
      const int added =
          seen.Add(key, more, hash, {0, 0, 0, id, nextDepth, static_cast<int8_t>(r), static_cast<int8_t>(s), freed});
      open.Push(nextDepth + next.MovesAtLeast(), nextDepth, added);
    }
  }
  return true;
}

void BoardSearch::State::Finish(int found) {
  status = Status::Failed;
  if (found < 0) return;
  std::vector<BoardMove> way;
  for (int n = found; n > 0; n = seen.nodes[static_cast<size_t>(n)].parent)
    way.push_back({seen.nodes[static_cast<size_t>(n)].rope, seen.nodes[static_cast<size_t>(n)].socket});
  std::reverse(way.begin(), way.end());
  if (!FreesEveryRope(from, socketCount, way)) return;  // the one-in-10^15 coincidence
  solution = std::move(way);
  status = Status::Found;
}

bool ShortestSolution(const BraidState& from, int socketCount, int maxMoves, long maxStates,
                      std::vector<BoardMove>* solution, SolveFigures* figures, long maxKeyBytes) {
  BoardSearch search(from, socketCount, maxMoves, maxStates, maxKeyBytes);
  const bool found = search.Run() == BoardSearch::Status::Found;
  if (figures) *figures = search.figures();
  if (found) *solution = search.solution();
  return found;
}

std::unique_ptr<BoardSearch> StartHint(const BraidState& from, int socketCount) {
  return std::make_unique<BoardSearch>(from, socketCount, kHintMoves, kHintStates, kHintKeyBytes);
}

HintOutcome HintOf(const BoardSearch& search, BoardMove* move) {
  if (search.status() != BoardSearch::Status::Found) return HintOutcome::None;
  if (search.solution().empty()) return HintOutcome::Solved;
  *move = search.solution().front();
  return HintOutcome::Move;
}

HintOutcome NextHint(const BraidState& from, int socketCount, BoardMove* move, SolveFigures* figures) {
  const std::unique_ptr<BoardSearch> search = StartHint(from, socketCount);
  search->Run();
  if (figures) *figures = search->figures();
  return HintOf(*search, move);
}

}  // namespace quorl
