// Number text: the short K/M/B form, the grouped form, cultures and custom patterns.
#include "util/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

using Tavi::Numeric::Culture;
using Tavi::Numeric::Decimal;

namespace {

// Sets the locale variables for one test and puts the old values back after it.
class LocaleEnv {
 public:
  // All three variables are set or removed each time, so the machine's own locale cannot leak into
  // a test. A null removes the variable, while "" leaves it present but empty, and the tests use
  // both.
  LocaleEnv(const char* lcAll, const char* lcNumeric = nullptr, const char* lang = nullptr) {
    Set("LC_ALL", lcAll);
    Set("LC_NUMERIC", lcNumeric);
    Set("LANG", lang);
  }
  ~LocaleEnv() {
    for (auto& [name, value] : saved_) {
      // A variable that did not exist before is removed again, not left behind as an empty one.
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
    }
  }

 private:
  void Set(const char* name, const char* value) {
    // The old value is copied into a string before the change, since setenv may invalidate the
    // pointer getenv returned.
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

Decimal D(const char* text) {
  auto d = Decimal::Parse(text);
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(Decimal());
}

// Names the formatting call a table row goes through; ToKMBGreek is the one that passes a culture
// explicitly.
enum class Op { ToKMB, ToKMBGreek, FormatVN, AutoKMB };

// One row is run for both number kinds from the same text, so a difference between them has to be
// written down in asDouble.
struct FormatCase {
  Op op;
  const char* value;
  int length;             // for AutoKMB
  const char* asDecimal;  // expected text for the decimal kind
  // A double has no scale: "1.50" stays 1.50 as a decimal but reads 1.5 as a double.
  const char* asDouble;   // expected text for the double kind (nullptr: same as decimal)
};

// The two overloads have the same shape, so the table loop can pass either number kind; length
// matters only to AutoKMB.
std::string Apply(Op op, const Decimal& d, int length) {
  switch (op) {
    case Op::ToKMB: return Tavi::Numeric::ToKMB(d);
    case Op::ToKMBGreek: return Tavi::Numeric::ToKMB(d, *Culture::Named("el-GR"));
    case Op::FormatVN: return Tavi::Numeric::NumberFormatVN(d);
    case Op::AutoKMB: return Tavi::Numeric::NumberAutoKMBFormatVN(d, length);
  }
  // Reached only by a value outside the enum, as each enumerator returns above.
  return {};
}

std::string Apply(Op op, double d, int length) {
  switch (op) {
    case Op::ToKMB: return Tavi::Numeric::ToKMB(d);
    case Op::ToKMBGreek: return Tavi::Numeric::ToKMB(d, *Culture::Named("el-GR"));
    case Op::FormatVN: return Tavi::Numeric::NumberFormatVN(d);
    case Op::AutoKMB: return Tavi::Numeric::NumberAutoKMBFormatVN(d, length);
  }
  return {};
}

}  // namespace

// The game's documented examples and borders, for both number kinds, with the invariant
// culture as the device's culture.
TEST(NumbersFormat, ExamplesForBothNumberKinds) {
  // Without this, rows such as 9.5 would follow the decimal separator of the machine running the
  // test.
  LocaleEnv env("C");
  // The unit is chosen before rounding, so 999999 is 999.999K and shows as 1000K, not 1M. K keeps
  // up to one decimal, M two and B three, and halves go away from zero: 1250 is 1.25K and gives
  // 1.3K. For AutoKMB the limit applies before grouping: 12345 has five digits and passes as
  // 12.345, while 123456 has six and is shortened.
  const FormatCase cases[] = {
      {Op::ToKMB, "1234", 0, "1.2K", nullptr},
      {Op::ToKMB, "1250", 0, "1.3K", nullptr},
      {Op::ToKMB, "-4500", 0, "-4.5K", nullptr},
      {Op::ToKMB, "-1250", 0, "-1.3K", nullptr},
      {Op::ToKMB, "999999", 0, "1000K", nullptr},
      {Op::ToKMB, "1500000", 0, "1.5M", nullptr},
      {Op::ToKMB, "1234567", 0, "1.23M", nullptr},
      {Op::ToKMB, "2000000000", 0, "2B", nullptr},
      {Op::ToKMB, "2345678901", 0, "2.346B", nullptr},
      {Op::ToKMB, "999", 0, "999", nullptr},
      {Op::ToKMB, "-999", 0, "-999", nullptr},
      {Op::ToKMB, "1000", 0, "1K", nullptr},
      {Op::ToKMB, "-1000", 0, "-1K", nullptr},
      {Op::ToKMB, "999999999", 0, "1000M", nullptr},
      {Op::ToKMB, "1000000000", 0, "1B", nullptr},
      {Op::ToKMB, "1000000000000", 0, "1000B", nullptr},
      {Op::ToKMB, "1.50", 0, "1.50", "1.5"},
      {Op::ToKMB, "1000.5", 0, "1K", nullptr},
      {Op::ToKMBGreek, "1234", 0, "1,2K", nullptr},
      {Op::ToKMBGreek, "-12.25", 0, "-12,25", nullptr},
      {Op::FormatVN, "1234567", 0, "1.234.567", nullptr},
      {Op::FormatVN, "12", 0, "12", nullptr},
      {Op::FormatVN, "10", 0, "10", nullptr},
      {Op::FormatVN, "9.5", 0, "9.5", nullptr},
      {Op::FormatVN, "10.5", 0, "11", nullptr},
      {Op::FormatVN, "999.49", 0, "999", nullptr},
      {Op::FormatVN, "-1234567", 0, "-1234567", nullptr},
      {Op::AutoKMB, "1234567", 5, "1,23M", nullptr},
      {Op::AutoKMB, "123", 5, "123", nullptr},
      {Op::AutoKMB, "12345", 5, "12.345", nullptr},
      {Op::AutoKMB, "123456", 5, "123,5K", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Apply(c.op, D(c.value), c.length), c.asDecimal);
    EXPECT_EQ(Apply(c.op, std::strtod(c.value, nullptr), c.length), c.asDouble ? c.asDouble : c.asDecimal);
  }
}

TEST(NumbersFormat, DeviceCultureComesFromLocaleVariablesInOrder) {
  {
    LocaleEnv env("de_DE.UTF-8", "en_US.UTF-8", "en_US.UTF-8");
    // 9.5 is below the range that gets rounded and grouped, so its comma shows that LC_ALL won
    // over the two English settings.
    EXPECT_EQ(Tavi::Numeric::NumberFormatVN(9.5), "9,5");
  }
  {
    LocaleEnv env(nullptr, "el_GR.UTF-8", "en_US.UTF-8");
    EXPECT_EQ(Tavi::Numeric::NumberFormatVN(D("-2.75")), "-2,75");
  }
  {
    // An empty LC_ALL counts as not set, so the search goes on to LANG; the @euro suffix is
    // dropped.
    LocaleEnv env("", nullptr, "fr_FR@euro");
    EXPECT_EQ(Culture::Current().name, "fr-FR");
  }
  {
    // An unknown LC_ALL ends the search: falling through to the German LC_NUMERIC would give a
    // comma.
    LocaleEnv env("xx_YY.UTF-8", "de_DE");
    EXPECT_EQ(Culture::Current().decimalSeparator, ".");  // unknown: invariant
  }
  {
    LocaleEnv env(nullptr, nullptr, nullptr);
    EXPECT_EQ(Culture::Current().name, "");
  }
}

// The length limit counts UTF-16 code units: Swedish writes minus as U+2212, one unit but
// three UTF-8 bytes.
TEST(NumbersFormat, AutoLengthCountsUtf16Units) {
  LocaleEnv env("sv_SE.UTF-8");
  // The minus and four digits make exactly five units, so the plain form fits. With a limit of 4
  // the short form is used, and its minus is an ASCII hyphen.
  EXPECT_EQ(Tavi::Numeric::NumberAutoKMBFormatVN(-1234.0, 5), "\u22121234");
  EXPECT_EQ(Tavi::Numeric::NumberAutoKMBFormatVN(-1234.0, 4), "-1,2K");
}

TEST(NumbersFormat, NonFiniteDoubles) {
  LocaleEnv env("C");
  EXPECT_EQ(Tavi::Numeric::ToKMB(std::nan("")), "NaN");
  EXPECT_EQ(Tavi::Numeric::ToKMB(-std::numeric_limits<double>::infinity()), "-Infinity");
  // The two forms write infinity differently, ToKMB as a word and the grouped form as the sign
  // U+221E.
  EXPECT_EQ(Tavi::Numeric::NumberFormatVN(std::numeric_limits<double>::infinity()), "\u221e");
}

TEST(Culture, NamesAreMatchedLikeLocaleNames) {
  auto greek = Culture::Named("el-GR");
  ASSERT_TRUE(greek);
  EXPECT_EQ(greek->decimalSeparator, ",");
  EXPECT_EQ(greek->groupSeparator, ".");
  // Letter case, underscore and encoding suffix do not matter for the match, and the name comes
  // back in its standard spelling.
  EXPECT_EQ(Culture::Named("EL_gr.utf8")->name, "el-GR");
  // The region counts as well as the language: Swiss German has a point where Austrian German has
  // a comma.
  EXPECT_EQ(Culture::Named("de_CH")->decimalSeparator, ".");
  EXPECT_EQ(Culture::Named("de_AT")->decimalSeparator, ",");
  EXPECT_EQ(Culture::Named("POSIX")->name, "");
  // An unknown name gives nothing here, while Current falls back to the invariant culture.
  EXPECT_FALSE(Culture::Named("zz"));
}

TEST(FormatGeneral, DoubleShowsFifteenSignificantDigits) {
  // Exponent form starts at 1E+15 and again below 0.0001, with at least two exponent digits. 0.1 +
  // 0.2 is really 0.30000000000000004, and the cut at 15 digits makes it 0.3.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0 / 3.0, "0.333333333333333"},
      {-2.0 / 3.0, "-0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {1234567890123456789.0, "1.23456789012346E+18"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {-1.5e-7, "-1.5E-07"},
      {0.1 + 0.2, "0.3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tavi::Numeric::FormatGeneral(c.value), c.text) << c.text;
  EXPECT_EQ(Tavi::Numeric::FormatGeneral(1.5e20, *Culture::Named("el")), "1,5E+20");
}

TEST(FormatCustom, PatternsScaleGroupRoundAndQuote) {
  // The rows hold pointers to the cultures, so both must live until the loop is done.
  const Culture& inv = Culture::Invariant();
  const Culture greek = *Culture::Named("el-GR");
  // Commas at the end of the integer part divide by 1000 each: "0,," turns 1234567 into 1.234567
  // and prints 1. With "0,.#K" 999999.95 becomes 999.99995, rounds to 1000.0, and the # drops the
  // zero. A value that rounds to zero loses its minus, as -0.4 does.
  struct Case {
    const char* value;
    const char* pattern;
    const Culture* culture;
    const char* text;
  } cases[] = {
      {"1234567.891", "0,0", &greek, "1.234.568"},
      {"1234.5", "#,##0.00", &inv, "1,234.50"},
      {"0.005", "0.##", &inv, "0.01"},
      {"2.5", "0", &inv, "3"},
      {"-2.5", "0", &inv, "-3"},
      {"-0.4", "0", &inv, "0"},
      {"0.5", "#.##", &inv, ".5"},
      {"5", "000", &inv, "005"},
      {"1.2", "0.00#", &inv, "1.20"},
      {"1234567", "0,,", &inv, "1"},
      {"42", "'#'0' pts'", &inv, "#42 pts"},
      {"42", "\\#0", &inv, "#42"},
      {"7", "abc", &inv, "abc"},
      {"999999.95", "0,.#K", &inv, "1000K"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " " + c.pattern);
    EXPECT_EQ(Tavi::Numeric::FormatCustom(D(c.value), c.pattern, *c.culture), c.text);
    EXPECT_EQ(Tavi::Numeric::FormatCustom(std::strtod(c.value, nullptr), c.pattern, *c.culture), c.text);
  }
  // A double is taken to 15 digits before rounding: 1.005 (really 1.00499999...) gives 1.01.
  EXPECT_EQ(Tavi::Numeric::FormatCustom(1.005, "0.00"), "1.01");
  // 1e20 is beyond the int64 range, so the digits cannot come from a conversion to a 64-bit
  // integer.
  EXPECT_EQ(Tavi::Numeric::FormatCustom(1e20, "0"), "100000000000000000000");
}
