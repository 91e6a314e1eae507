// Combinatorics, selections, percentages and evenness.
#include "util/math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Tavi::Math;
using Strings = std::vector<std::string>;

TEST(Combinatorics, FactorialArrangementCombination) {
  EXPECT_EQ(Factorial(0), 1);
  EXPECT_EQ(Factorial(-5), 1);
  EXPECT_EQ(Factorial(1), 1);
  // Exact equality is fair here: 20! has 18 factors of two, and what remains fits the 53 bits of a
  // double.
  EXPECT_EQ(Factorial(20), 2432902008176640000.0);
  // 170! is about 7.3e306 and is the last factorial below the largest double, about 1.8e308.
  EXPECT_TRUE(std::isfinite(Factorial(170)));
  EXPECT_TRUE(std::isinf(Factorial(171)));
  EXPECT_TRUE(std::isinf(Factorial(INT_MAX)));  // no deep recursion, no endless loop
  EXPECT_EQ(Combination(5, 2), 10);
  EXPECT_EQ(Combination(2, 5), 0);
  EXPECT_EQ(Arrangement(2, 5), 0);
  // Order counts here: 5 x 4 = 20, twice the 10 combinations above.
  EXPECT_EQ(Arrangement(5, 2), 20);
  EXPECT_EQ(Combination(52, 5), 2598960);
  EXPECT_TRUE(std::isinf(Combination(171, 1)));
  // All the non-empty selections of n elements number 2^n - 1, so 4 gives 15 and 30 gives
  // 1073741823.
  EXPECT_EQ(CombinationTotalSelections(4), 15);
  EXPECT_EQ(CombinationTotalSelections(0), 0);
  EXPECT_EQ(CombinationTotalSelections(-3), 0);
  EXPECT_EQ(CombinationTotalSelections(30), 1073741823.0);
}

TEST(MatrixSelections, ListsSelectionsInSourceOrder) {
  Strings abcd{"a", "b", "c", "d"};
  std::vector<Strings> expected{{"a", "b"}, {"a", "c"}, {"a", "d"}, {"b", "c"}, {"b", "d"}, {"c", "d"}};
  EXPECT_EQ(MatrixSelections(abcd, 2), expected);
  Strings abc{"a", "b", "c"};
  EXPECT_EQ(MatrixSelections(abc, 3), std::vector<Strings>{abc});
  EXPECT_EQ(MatrixSelections(abc, 1), (std::vector<Strings>{{"a"}, {"b"}, {"c"}}));
  EXPECT_TRUE(MatrixSelections(abc, 4).empty());
  EXPECT_TRUE(MatrixSelections(abc, 0).empty());
  // An empty source gives an empty result even for size -1, which throws as soon as there are
  // elements.
  EXPECT_TRUE(MatrixSelections(Strings{}, -1).empty());
  EXPECT_THROW(MatrixSelections(abc, -1), std::out_of_range);
}

// Every k of 7: as many as Combination says, each strictly increasing, all different, and in
// lexicographic order.
TEST(MatrixSelections, AgreesWithCombinationForEverySize) {
  // The values rise with their positions, so comparing values below also checks the source order.
  std::vector<int> source{10, 11, 12, 13, 14, 15, 16};
  for (int k = 1; k <= 7; ++k) {
    SCOPED_TRACE(k);
    auto all = MatrixSelections(source, k);
    // For k = 3 this is 35 selections.
    ASSERT_EQ(static_cast<double>(all.size()), Combination(7, k));
    for (std::size_t i = 0; i < all.size(); ++i) {
      ASSERT_EQ(all[i].size(), static_cast<std::size_t>(k));
      for (int j = 1; j < k; ++j) EXPECT_LT(all[i][j - 1], all[i][j]);
      if (i > 0) {
        // A strict order between neighbours proves the sequence and rules out duplicates in one
        // check.
        EXPECT_LT(all[i - 1], all[i]);
      }
    }
  }
}

TEST(Percent, FourNumberKinds) {
  EXPECT_EQ(GetHundredPercent(7, 50.0f), 3);
  // Half of -7 is -3.5, and the integer kind cuts towards zero; rounding down would give -4.
  EXPECT_EQ(GetHundredPercent(-7, 50.0f), -3);
  EXPECT_EQ(GetHundredPercent(200, 12.5f), 25);
  // Twice INT_MAX does not fit an int, so the result stops at the limit.
  EXPECT_EQ(GetHundredPercent(INT_MAX, 200.0f), INT_MAX);
  EXPECT_EQ(GetHundredPercent(INT_MIN, 200.0f), INT_MIN);
  // A NaN percent is 0 for integers, whereas the decimal kind throws.
  EXPECT_EQ(GetHundredPercent(5, std::nanf("")), 0);
  // The expected value divides first and multiplies second, because the check is exact and another
  // order may round differently.
  EXPECT_EQ(GetHundredPercent(7.0f, 50.0f), 7.0f / 100.0f * 50.0f);
  EXPECT_EQ(GetHundredPercent(7.0, 50.0f), 7.0 / 100.0 * 50.0);
  // The float percent widens to double as it is: 0.1f is not 0.1.
  EXPECT_EQ(GetHundredPercent(200.0, 0.1f), 2.0 * static_cast<double>(0.1f));
  using Tavi::Numeric::Decimal;
  // Decimal scales add up in products: 0.07 x 50 is 3.50.
  EXPECT_EQ(GetHundredPercent(Decimal(7), 50.0f).ToString(), "3.50");
  // The decimal takes the percent at 7 significant digits, so 0.1f is 0.1 there.
  EXPECT_EQ(GetHundredPercent(Decimal(200), 0.1f).ToString(), "0.2");
  // 200 / 100 is 2, and 2 x 12.5 keeps the one decimal of 12.5.
  EXPECT_EQ(GetHundredPercent(Decimal(200), 12.5f).ToString(), "25.0");
  EXPECT_THROW(GetHundredPercent(Decimal(1), std::nanf("")), std::overflow_error);
}

TEST(General, IsEven) {
  // The negative odd row matters because -3 % 2 is -1 in C++, so a test for a remainder of 1 would
  // call -3 even.
  struct Case {
    int value;
    bool even;
  } cases[] = {{0, true}, {-2, true}, {-3, false}, {7, false}, {INT_MIN, true}, {INT_MAX, false}};
  for (const auto& c : cases) EXPECT_EQ(isEven(c.value), c.even) << c.value;
}
