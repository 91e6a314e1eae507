// Tavi::Numeric: an exact decimal number kind, cultures for number text, custom numeric
// patterns, and the short (K/M/B) and grouped number forms shown to players.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tavi::Numeric {

__extension__ typedef unsigned __int128 UInt128;

// Exact decimal fraction: sign, a 96-bit mantissa and a scale of 0..28 decimals, the range of
// the 128-bit decimal kind the game's number helpers were written for. The scale is kept, so
// 1.50 stays 1.50 in text while comparing equal to 1.5. The mantissa lives in an unsigned
// __int128: exact, fast, and supported by g++ and by clang 14 for wasm32 (the web build).
// Results that need more than 28 decimals or 96 bits are rounded half to even; results too
// large for 96 bits at scale 0, and conversions of values out of range, throw
// std::overflow_error; division by zero throws std::domain_error. There is no negative zero.
class Decimal {
 public:
  static constexpr int kMaxScale = 28;
  static constexpr UInt128 kMaxMantissa = (UInt128(1) << 96) - 1;

  constexpr Decimal() = default;
  Decimal(std::int64_t value);  // NOLINT: implicit, as integers convert in arithmetic

  // Throws std::overflow_error when mantissa > kMaxMantissa or scale is outside 0..28.
  static Decimal FromParts(UInt128 mantissa, int scale, bool negative);
  // Plain text "-12.340" (invariant, no exponent, no grouping); nothing unless exact and in range.
  static std::optional<Decimal> Parse(std::string_view text);
  // A double rounded to 15 significant digits, a float to 7, trailing zeros dropped.
  static Decimal FromDouble(double value);
  static Decimal FromFloat(float value);

  UInt128 Mantissa() const { return _mantissa; }
  int Scale() const { return _scale; }
  bool IsNegative() const { return _negative; }
  bool IsZero() const { return _mantissa == 0; }
  double ToDouble() const;       // the nearest double, or its neighbour
  std::string ToString() const;  // general form in the invariant culture

  Decimal operator-() const;
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  friend Decimal operator/(const Decimal& a, const Decimal& b);
  Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
  Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
  Decimal& operator*=(const Decimal& b) { return *this = *this * b; }
  Decimal& operator/=(const Decimal& b) { return *this = *this / b; }

  // Compares values, not representations: 1.5 == 1.50.
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

 private:
  UInt128 _mantissa = 0;
  std::uint8_t _scale = 0;
  bool _negative = false;
};

// Symbols of a culture for number text. Digits are always ASCII; named cultures write
// infinity as the sign U+221E, the invariant one as "Infinity".
struct Culture {
  std::string name;  // "" for the invariant culture, else like "el-GR"
  std::string decimalSeparator = ".";
  std::string groupSeparator = ",";
  std::string negativeSign = "-";
  std::string nanSymbol = "NaN";
  std::string positiveInfinity = "Infinity";
  std::string negativeInfinity = "-Infinity";

  static const Culture& Invariant();
  // A culture by name: "el-GR", "de", "fr_FR.UTF-8", "sv_SE@euro"... Nothing when unknown.
  static std::optional<Culture> Named(std::string_view name);
  // The device's culture: LC_ALL, else LC_NUMERIC, else LANG; invariant when unset or unknown.
  static Culture Current();
};

// General text form: a decimal with all digits at its own scale; a double with at most 15
// significant digits (exponent form "1.5E+15" / "1E-05" outside 1e-5 <= |x| < 1e15).
std::string FormatGeneral(const Decimal& value, const Culture& culture = Culture::Invariant());
std::string FormatGeneral(double value, const Culture& culture = Culture::Invariant());

// Custom numeric pattern, one section: "0" forced digit, "#" optional digit, "." decimal point,
// "," between integer digits groups thousands, "," right before the decimal point (or after the
// last integer digit) divides by 1000 each; '...' or "..." quote literals and \ escapes one;
// any other character is copied (prefix before the digits, suffix after them). Rounds halves
// away from zero; a double is first taken to 15 significant digits.
std::string FormatCustom(const Decimal& value, std::string_view pattern, const Culture& culture = Culture::Invariant());
std::string FormatCustom(double value, std::string_view pattern, const Culture& culture = Culture::Invariant());

// Short form with a K, M or B suffix for values beyond +-999; else the general form.
std::string ToKMB(const Decimal& num, const Culture& culture = Culture::Invariant());
std::string ToKMB(double num, const Culture& culture = Culture::Invariant());
// Below 10: the general form in the current culture; else a whole number grouped as 1.234.567.
std::string NumberFormatVN(const Decimal& num);
std::string NumberFormatVN(double num);
// ToKMB in "el-GR" when the current culture's general form has more than `length` UTF-16
// code units, else NumberFormatVN.
std::string NumberAutoKMBFormatVN(const Decimal& num, int length);
std::string NumberAutoKMBFormatVN(double num, int length);

}  // namespace Tavi::Numeric
