#include "game/braid.h"

#include <algorithm>
#include <cstdlib>

namespace quorl {
namespace {

using Word = Braid::Word;

// Appends `w` (inverted when asked) to `out`, cancelling a letter against its inverse as it goes.
void Append(Word& out, const Word& w, bool inverse = false) {
  const int n = static_cast<int>(w.size());
  for (int k = 0; k < n; ++k) {
    const int letter = inverse ? -w[n - 1 - k] : w[k];
    if (!out.empty() && out.back() == -letter) out.pop_back();
    else out.push_back(letter);
  }
}

}  // namespace

Braid::Word Braid::Conjugate(const Word& by, const Word& w, bool inverseFirst) {
  Word out;
  Append(out, by, inverseFirst);
  Append(out, w);
  Append(out, by, !inverseFirst);
  return out;
}

Braid::Braid(int strands) : twists_(static_cast<size_t>(strands * strands), 0) {
  for (int k = 1; k <= strands; ++k) loops_.push_back({k});
}

// Two strands alone are sigma to some power k: the loops' words then have 2|k| + 1 and 2|k| - 1
// letters, the longer one first when k is positive.
Braid::Braid(std::vector<Word> loops) : loops_(std::move(loops)) {
  const int n = strands();
  twists_.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b) {
      Braid pair = *this;
      pair.twists_.clear();
      for (int top = n - 1; top >= 0; --top)
        if (top != a && top != b) pair.RemoveLoops(top);
      const int first = static_cast<int>(pair.loops_[0].size()), second = static_cast<int>(pair.loops_[1].size());
      const int k = first > second ? (first - 1) / 2 : -((second - 1) / 2);
      const int ka = KnotOf(a), kb = KnotOf(b);
      twists_[std::min(ka, kb) * n + std::max(ka, kb)] = k;
    }
}

// Composed on the right, a crossing at the top: sigma maps x_i to x_i x_(i+1) x_i^-1 and x_(i+1)
// to x_i, its inverse x_i to x_(i+1) and x_(i+1) to x_(i+1)^-1 x_i x_(i+1).
void Braid::Cross(int left, bool leftOver) {
  if (left < 0 || left + 1 >= strands()) return;
  const int ka = KnotOf(left), kb = KnotOf(left + 1);
  twists_[std::min(ka, kb) * strands() + std::max(ka, kb)] += leftOver ? 1 : -1;
  Word& a = loops_[left];
  Word& b = loops_[left + 1];
  if (leftOver) {
    Word moved = Conjugate(a, b, false);
    b = a;
    a = std::move(moved);
  } else {
    Word moved = Conjugate(b, a, true);
    a = b;
    b = std::move(moved);
  }
}

// A strand's loop is a conjugate of its knot's loop: the letter in the middle of the word.
int Braid::KnotOf(int top) const {
  const Word& w = loops_[top];
  return std::abs(w[w.size() / 2]) - 1;
}

// The loops round the strands left of it, taken together, and its own loop are as they were at
// the knots: the braid keeps a disc round the left ones and one round this strand, so it lies
// between a braid of the left ones and one of the right ones.
bool Braid::IsSplitAt(int top) const {
  if (loops_[top] != Word{top + 1}) return false;
  Word left, straight;
  for (int k = 0; k < top; ++k) {
    Append(left, loops_[k]);
    straight.push_back(k + 1);
  }
  return left == straight;
}

void Braid::Remove(int top) {
  const int n = strands(), gone = KnotOf(top);
  std::vector<int> kept;
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      if (a != gone && b != gone) kept.push_back(twists_[a * n + b]);
  twists_ = std::move(kept);
  RemoveLoops(top);
}

void Braid::RemoveLoops(int top) {
  const int knot = KnotOf(top) + 1;
  loops_.erase(loops_.begin() + top);
  for (Word& w : loops_) {
    Word out;
    for (int letter : w) {
      if (std::abs(letter) == knot) continue;
      const int renamed = std::abs(letter) > knot ? letter - (letter > 0 ? 1 : -1) : letter;
      if (!out.empty() && out.back() == -renamed) out.pop_back();
      else out.push_back(renamed);
    }
    w = std::move(out);
  }
}

int Braid::Winding(int a, int b) const {
  const int ka = KnotOf(a), kb = KnotOf(b);
  return std::abs(twists_[std::min(ka, kb) * strands() + std::max(ka, kb)]);
}

bool Braid::IsBraid() const {
  Word all, straight;
  for (int k = 0; k < strands(); ++k) {
    Append(all, loops_[k]);
    straight.push_back(k + 1);
  }
  return all == straight;
}

std::string Braid::Text() const {
  std::string text;
  for (size_t i = 0; i < loops_.size(); ++i) {
    if (i) text.push_back('.');
    for (int letter : loops_[i]) text.push_back(static_cast<char>(letter > 0 ? 'a' + letter - 1 : 'A' - letter - 1));
  }
  return text;
}

}  // namespace quorl
