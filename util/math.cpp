#include "util/math.h"

#include <cmath>
#include <limits>

namespace Tavi::Math {

// A loop rather than one call per unit of n: the same products in the same order, without a
// call depth that grows with n; it stops multiplying once the value is infinite.
double Factorial(int n) {
  double result = 1;
  for (int i = 2; i <= n && !std::isinf(result); ++i) result *= i;
  return result;
}

double Arrangement(int n, int k) {
  if (n < k) return 0;
  return Factorial(n) / Factorial(n - k);
}

double Combination(int n, int k) {
  if (n < k) return 0;
  return Factorial(n) / (Factorial(n - k) * Factorial(k));
}

double CombinationTotalSelections(int count) {
  double sum = 0;
  for (int i = 1; i <= count; ++i) sum += Combination(count, i);
  return sum;
}

int GetHundredPercent(int value, float percent) {
  float share = static_cast<float>(value) / 100.0f * percent;
  if (std::isnan(share)) return 0;
  if (share >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (share <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(share);
}

float GetHundredPercent(float value, float percent) { return value / 100.0f * percent; }

double GetHundredPercent(double value, float percent) { return value / 100.0 * percent; }

Numeric::Decimal GetHundredPercent(const Numeric::Decimal& value, float percent) {
  return value / Numeric::Decimal(100) * Numeric::Decimal::FromFloat(percent);
}

}  // namespace Tavi::Math
