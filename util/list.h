// Tavi::List: operations on caller-owned lists (std::vector). Those that change the list
// return it, so calls chain. Out-of-range indices throw std::out_of_range and change nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <vector>

namespace Tavi::List {

// Exchanges two elements.
template <typename T>
std::vector<T>& Swap(std::vector<T>& list, int indexA, int indexB) {
  auto inRange = [&](int i) { return i >= 0 && static_cast<std::size_t>(i) < list.size(); };
  if (!inRange(indexA) || !inRange(indexB)) throw std::out_of_range("Swap: index outside the list");
  using std::swap;
  swap(list[static_cast<std::size_t>(indexA)], list[static_cast<std::size_t>(indexB)]);
  return list;
}

// Appends, in order, each element of `listMerge` that `self` does not contain yet (so repeats
// inside `listMerge` are added once).
template <typename T>
std::vector<T>& MergeWith(std::vector<T>& self, const std::vector<T>& listMerge) {
  if (&self == &listMerge) return self;
  for (const T& item : listMerge)
    if (std::find(self.begin(), self.end(), item) == self.end()) self.push_back(item);
  return self;
}

template <typename T>
std::vector<T>& MergesWith(std::vector<T>& self, const std::vector<std::vector<T>>& listMerges) {
  for (const auto& list : listMerges) MergeWith(self, list);
  return self;
}

// True when each compared list agrees with `self` element by element over the compared list's
// own length (a prefix of `self` agrees); elements agree when their hashes are equal. Reaching
// past the end of `self` throws std::out_of_range.
template <typename T>
bool IsSameWith(const std::vector<T>& self, const std::vector<std::vector<T>>& listCompare) {
  std::hash<T> hash;
  for (const auto& list : listCompare)
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i >= self.size()) throw std::out_of_range("IsSameWith: compared list is longer");
      if (hash(list[i]) != hash(self[i])) return false;
    }
  return true;
}

// A new list with the same elements in the same order.
template <typename T>
std::vector<T> CloneList(const std::vector<T>& self) {
  return self;
}

}  // namespace Tavi::List
