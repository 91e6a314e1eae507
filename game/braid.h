// How the ropes of a board cross, exactly: a braid, kept as its action on the free group of the
// strands (each strand's loop from the board's edge, as a word in the loops at the knots). Artin's
// action is faithful, so two braids are the same braid exactly when every loop has the same
// reduced word: the words are a canonical form that no slack, sway or extra wiggle of a rope can
// change, and a crossing followed by its undoing cancels to nothing.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quorl {

class Braid {
 public:
  using Word = std::vector<int>;  // +k: the k-th knot's loop (from 1), -k: its inverse

  explicit Braid(int strands = 0);
  // From each strand's loop at the top, by top position, as read off a diagram.
  explicit Braid(std::vector<Word> loops);
  // by * w * by^-1, or by^-1 * w * by when `inverseFirst`; reduced.
  static Word Conjugate(const Word& by, const Word& w, bool inverseFirst);

  int strands() const { return static_cast<int>(loops_.size()); }
  // The strands at positions `left` and `left + 1` (counted at the top, from the left) swap;
  // `leftOver` when the one coming from the left passes over the other.
  void Cross(int left, bool leftOver);
  // The knot position (counted from the left) of the strand at top position `top`.
  int KnotOf(int top) const;
  // Whether the strand at top position `top` can lie straight with nothing crossing it: it ends
  // where it starts among the others, no strand winds round it, and those on its left and on its
  // right never meet.
  bool IsSplitAt(int top) const;
  // Takes the strand at top position `top` off (its puncture filled in): the braid of the others.
  void Remove(int top);
  // How many times the strands at top positions `a` and `b` turn round each other (half turns,
  // counted either way) when every other strand is taken off.
  int Winding(int a, int b) const;
  // The loops by top position, and the signed half turns of the strands with knots `knotA` and
  // `knotB` (counted from the left): what a packed copy of the braid keeps.
  const std::vector<Word>& loops() const { return loops_; }
  int Twist(int knotA, int knotB) const { return twists_[std::min(knotA, knotB) * strands() + std::max(knotA, knotB)]; }
  // Whether the loops are a braid's: their product, the loop round every knot, is as it was.
  bool IsBraid() const;
  // The loops' reduced words, "a" for the first knot's loop, "A" its inverse, '.' between loops.
  std::string Text() const;

  bool operator==(const Braid& other) const { return loops_ == other.loops_; }  // the loops decide the twists

 private:
  void RemoveLoops(int top);  // Remove, the loops only

  std::vector<Word> loops_;  // by top position
  // The signed half turns of each pair of strands, by knot (n x n, kept for the pair with the
  // lower knot first): what the pair's own braid is, kept up as strands cross.
  std::vector<int> twists_;
};

}  // namespace quorl
