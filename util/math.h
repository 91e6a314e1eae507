// Tavi::Math: factorials, arrangements, combinations and k-element selections, percentages
// of a value for four number kinds, and evenness. Counts are doubles: finite far beyond 32-bit
// integers, exact up to 2^53, infinite once n! is (n above 170).
#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "util/numeric.h"

namespace Tavi::Math {

// n! (1 for every n below 2).
double Factorial(int n);
// n! / (n - k)!, or 0 when n < k.
double Arrangement(int n, int k);
// n! / ((n - k)! k!), or 0 when n < k.
double Combination(int n, int k);
// Sum of Combination(count, i) for i = 1..count: the non-empty selections, 2^count - 1.
double CombinationTotalSelections(int count);

// Every selection of `numberSelect` elements of `source`, in lexicographic order of source
// positions, each in source order. Positions are found by equality, so the elements must be
// distinct. A negative count with a non-empty source throws std::out_of_range.
template <typename T>
std::vector<std::vector<T>> MatrixSelections(const std::vector<T>& source, int numberSelect);

// `percent` per cent of `value`: int and float in single precision (the int result truncated
// toward zero, saturating at the int range, NaN giving 0), double in double precision, the
// decimal with the percent first rounded to 7 significant digits (throws std::overflow_error
// when the percent is not finite or the result is out of range).
int GetHundredPercent(int value, float percent);
float GetHundredPercent(float value, float percent);
double GetHundredPercent(double value, float percent);
Numeric::Decimal GetHundredPercent(const Numeric::Decimal& value, float percent);

// True when the lowest bit is 0 (negative even numbers included).
constexpr bool isEven(int value) { return (value & 1) == 0; }

// ---------------------------------------------------------------------------------------------

template <typename T>
std::vector<std::vector<T>> MatrixSelections(const std::vector<T>& source, int numberSelect) {
  std::vector<std::vector<T>> result;
  const std::size_t size = source.size();
  if (numberSelect == 0 || size == 0 || size < static_cast<std::size_t>(std::max(numberSelect, 0))) return result;
  if (numberSelect < 0) throw std::out_of_range("MatrixSelections: negative selection size");
  const std::size_t k = static_cast<std::size_t>(numberSelect);
  std::vector<T> selected(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(k));
  if (k == size) {
    result.push_back(std::move(selected));
    return result;
  }
  auto positionOf = [&](const T& value) {
    return static_cast<std::size_t>(std::find(source.begin(), source.end(), value) - source.begin());
  };
  auto isSelected = [&](const T& value) {
    return std::find(selected.begin(), selected.end(), value) != selected.end();
  };
  const double total = Combination(static_cast<int>(size), numberSelect);
  for (std::size_t i = 0; static_cast<double>(i) < total; ++i) {
    result.push_back(selected);
    std::size_t last = positionOf(selected.back());
    if (last < size - 1) {
      selected.back() = source[last + 1];
      continue;
    }
    if (k == 1) break;
    // Move the rightmost selected element that has a free successor, then close up behind it.
    for (std::size_t j = size - 1; j-- > 0;) {
      if (!isSelected(source[j]) || isSelected(source[j + 1])) continue;
      std::size_t at =
          static_cast<std::size_t>(std::find(selected.begin(), selected.end(), source[j]) - selected.begin());
      selected[at] = source[j + 1];
      for (std::size_t t = at + 1, from = j + 2; t < k && from < size; ++t, ++from) selected[t] = source[from];
      break;
    }
  }
  return result;
}

}  // namespace Tavi::Math
