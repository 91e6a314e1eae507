// The exact decimal kind: text, arithmetic, rounding at the limits and comparisons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "util/numeric.h"

using Tavi::Numeric::Decimal;

namespace {
// The expectation is not fatal: a text that does not parse is reported by name, and the test goes
// on with a default decimal instead of reading an empty optional.
Decimal D(const char* text) {
  auto d = Decimal::Parse(text);
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(Decimal());
}
// This is 2^96 - 1, the largest value 96 bits can hold; the text one higher is among the rejected
// ones below.
const char* kMax = "79228162514264337593543950335";
}  // namespace

TEST(Decimal, ParseKeepsScaleAndRejectsInexactOrBadText) {
  Decimal d = D("1.50");
  EXPECT_EQ(d.Scale(), 2);
  EXPECT_EQ(d.ToString(), "1.50");
  // Equality goes by value and not by scale, which is why the scale and the text are checked on
  // their own.
  EXPECT_EQ(d, D("1.5"));
  // A zero drops its minus sign but keeps its two decimals.
  EXPECT_EQ(D("-0.00").ToString(), "0.00");
  EXPECT_FALSE(D("-0.00").IsNegative());
  EXPECT_EQ(D(kMax).ToString(), kMax);
  EXPECT_EQ(D("0.0000000000000000000000000001").Scale(), 28);
  // The last two texts lie just past a limit, 2^96 and a 29th decimal; parsing refuses them where
  // arithmetic would round or throw.
  for (const char* bad : {"", "-", "1.", ".5", "1e5", "1,5", " 1", "abc", "1.2.3", "79228162514264337593543950336",
                          "0.00000000000000000000000000001"})
    EXPECT_FALSE(Decimal::Parse(bad).has_value()) << bad;
}

TEST(Decimal, IntegersConvertExactly) {
  // The magnitude here is 2^63, one more than a positive int64 holds, so negating the value as an
  // int64 would overflow.
  EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min()).ToString(), "-9223372036854775808");
  EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::max()).ToString(), "9223372036854775807");
  EXPECT_EQ(Decimal(0).ToString(), "0");
}

// Sums keep the larger scale and products add the scales, so -1.10 x 3 is -3.30. At the limits a
// half goes to the even neighbour: kMax - 0.5 ends in 334.5 and gives 334, while kMax - 1.5 ends
// in 333.5 and gives 334 too.
TEST(Decimal, ArithmeticIsExactAndKeepsScales) {
  struct Case {
    char op;
    const char* a;
    const char* b;
    const char* result;
  } cases[] = {
      {'+', "0.1", "0.2", "0.3"},
      {'+', "1.50", "2", "3.50"},
      {'-', "1", "1.25", "-0.25"},
      {'-', "-3", "-3", "0"},
      {'*', "1.5", "1.5", "2.25"},
      {'*', "-1.10", "3", "-3.30"},
      {'/', "150", "100", "1.5"},
      {'/', "1.00", "1", "1.00"},
      {'/', "10", "1.0", "10"},
      {'/', "7", "100", "0.07"},
      {'/', "1", "3", "0.3333333333333333333333333333"},
      {'/', "2", "3", "0.6666666666666666666666666667"},
      {'/', "-2", "3", "-0.6666666666666666666666666667"},
      // Rounding at 28 decimals and at 96 bits is half to even.
      {'/', "0.0000000000000000000000000001", "2", "0.0000000000000000000000000000"},
      {'/', "0.0000000000000000000000000003", "2", "0.0000000000000000000000000002"},
      {'-', kMax, "0.5", "79228162514264337593543950334"},
      {'-', kMax, "1.5", "79228162514264337593543950334"},
      {'*', "0.0000000000000001", "0.0000000000000001", "0.0000000000000000000000000000"},
      {'*', "7922816251426433759354395033.5", "1", "7922816251426433759354395033.5"},
      {'*', "7922816251426433759354395033.5", "10", "79228162514264337593543950335"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.op + " " + c.b);
    Decimal a = D(c.a), b = D(c.b);
    Decimal r = c.op == '+' ? a + b : c.op == '-' ? a - b : c.op == '*' ? a * b : a / b;
    // The text is compared because equality would not notice a lost or added trailing zero.
    EXPECT_EQ(r.ToString(), c.result);
  }
}

TEST(Decimal, OutOfRangeThrowsAndDivisionByZeroIsRefused) {
  EXPECT_THROW(D(kMax) + Decimal(1), std::overflow_error);
  EXPECT_THROW(D(kMax) * D("1.1"), std::overflow_error);
  EXPECT_THROW(D(kMax) / D("0.5"), std::overflow_error);
  EXPECT_THROW(Decimal(1) / Decimal(0), std::domain_error);
  EXPECT_THROW(Decimal::FromDouble(1e30), std::overflow_error);
  // NaN and infinity throw the same overflow error as a number that is too large.
  EXPECT_THROW(Decimal::FromDouble(std::nan("")), std::overflow_error);
  EXPECT_THROW(Decimal::FromFloat(std::numeric_limits<float>::infinity()), std::overflow_error);
  EXPECT_THROW(Decimal::FromParts(1, 29, false), std::overflow_error);
}

TEST(Decimal, FromBinaryRoundsToSignificantDigits) {
  EXPECT_EQ(Decimal::FromDouble(0.1).ToString(), "0.1");
  // A double is rounded to 15 significant digits and a float to 7, which removes the binary tail
  // behind 0.1.
  EXPECT_EQ(Decimal::FromDouble(1.0 / 3.0).ToString(), "0.333333333333333");
  EXPECT_EQ(Decimal::FromDouble(-12345.678).ToString(), "-12345.678");
  EXPECT_EQ(Decimal::FromDouble(1e20).ToString(), "100000000000000000000");
  // Too small is not an error: 1e-30 lies below the 28 decimals and becomes zero.
  EXPECT_EQ(Decimal::FromDouble(1e-30).ToString(), "0");
  EXPECT_EQ(Decimal::FromFloat(0.1f).ToString(), "0.1");
  EXPECT_EQ(Decimal::FromFloat(12.5f).ToString(), "12.5");
  EXPECT_EQ(Decimal::FromFloat(1.0f / 3.0f).ToString(), "0.3333333");
  EXPECT_DOUBLE_EQ(D("-2.25").ToDouble(), -2.25);
}

TEST(Decimal, ComparesValuesAcrossScalesAndSigns) {
  EXPECT_LT(D("-2"), D("-1.99"));
  EXPECT_LT(D("-0.01"), Decimal(0));
  EXPECT_GT(D("1.0000000000000000000000000001"), Decimal(1));
  // Giving kMax one decimal to match the other scale would take it past 96 bits, so the comparison
  // has to work without fitting both into that range.
  EXPECT_GT(D(kMax), D("7922816251426433759354395033.5"));
  EXPECT_LT(D("999999999.5"), Decimal(1000000000));
  EXPECT_EQ(D("2.000"), Decimal(2));
}
