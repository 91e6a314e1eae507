// The exact decimal kind: 96-bit mantissa, scale 0..28. Intermediate results use a 256-bit
// scratch number so sums, products and quotients are rounded once, half to even.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "util/numeric.h"

namespace Tavi::Numeric {
namespace {

// Little-endian 256-bit unsigned scratch number.
struct Wide {
  // Starts at zero, which Parse, FromBinary, MulWide and DivWide rely on when they build a number
  // up digit by digit or bit by bit.
  std::array<std::uint64_t, 4> limb{};

  static Wide Of(UInt128 v) {
    Wide w;
    w.limb[0] = static_cast<std::uint64_t>(v);
    w.limb[1] = static_cast<std::uint64_t>(v >> 64);
    return w;
  }
  bool IsZero() const { return (limb[0] | limb[1] | limb[2] | limb[3]) == 0; }
  bool FitsMantissa() const { return limb[3] == 0 && limb[2] == 0 && (limb[1] >> 32) == 0; }
  // Drops the two upper limbs, so callers make sure of FitsMantissa first.
  UInt128 Low128() const { return (UInt128(limb[1]) << 64) | limb[0]; }
  bool IsOdd() const { return (limb[0] & 1) != 0; }

  // Each step fits its 128 bits: (2^64 - 1)^2 plus a carry below 2^64 stays under 2^128. A carry
  // out of the top limb is lost, so callers must keep the product below 2^256.
  void MulSmall(std::uint64_t m) {
    UInt128 carry = 0;
    for (auto& l : limb) {
      UInt128 p = UInt128(l) * m + carry;
      l = static_cast<std::uint64_t>(p);
      carry = p >> 64;
    }
  }
  // Works from the top limb down; the remainder stays below d, so each partial quotient fits 64
  // bits. With d = 10 the returned remainder is the decimal digit being cut off.
  std::uint64_t DivSmall(std::uint64_t d) {
    UInt128 rem = 0;
    for (int i = 3; i >= 0; --i) {
      UInt128 cur = (rem << 64) | limb[i];
      limb[i] = static_cast<std::uint64_t>(cur / d);
      rem = cur % d;
    }
    return static_cast<std::uint64_t>(rem);
  }
  void AddOne() {
    for (auto& l : limb)
      if (++l != 0) break;
  }
  void Add(const Wide& b) {
    UInt128 carry = 0;
    for (int i = 0; i < 4; ++i) {
      UInt128 s = UInt128(limb[i]) + b.limb[i] + carry;
      limb[i] = static_cast<std::uint64_t>(s);
      carry = s >> 64;
    }
  }
  void Sub(const Wide& b) {  // requires *this >= b
    std::uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
      UInt128 d = UInt128(limb[i]) - b.limb[i] - borrow;
      limb[i] = static_cast<std::uint64_t>(d);
      // A negative difference wraps around in 128 bits and sets the upper half, which signals the
      // borrow.
      borrow = (d >> 64) != 0 ? 1 : 0;
    }
  }
  bool Bit(int i) const { return (limb[i / 64] >> (i % 64)) & 1; }
  void SetBit(int i) { limb[i / 64] |= std::uint64_t(1) << (i % 64); }
};

int CompareWide(const Wide& a, const Wide& b) {
  for (int i = 3; i >= 0; --i)
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  return 0;
}

Wide MulWide(UInt128 a, UInt128 b) {
  std::uint64_t x[2] = {static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(a >> 64)};
  std::uint64_t y[2] = {static_cast<std::uint64_t>(b), static_cast<std::uint64_t>(b >> 64)};
  Wide r;
  for (int i = 0; i < 2; ++i) {
    UInt128 carry = 0;
    for (int j = 0; j < 2; ++j) {
      // The largest possible sum, (2^64 - 1)^2 + 2 * (2^64 - 1), is exactly 2^128 - 1, so it
      // cannot overflow.
      UInt128 p = UInt128(x[i]) * y[j] + r.limb[i + j] + carry;
      r.limb[i + j] = static_cast<std::uint64_t>(p);
      carry = p >> 64;
    }
    r.limb[i + 2] = static_cast<std::uint64_t>(carry);
  }
  return r;
}

// Shift-subtract long division; the divisor is at most 96 bits so the remainder fits.
Wide DivWide(const Wide& num, UInt128 den, UInt128& remainder) {
  // den must not be zero, which operator/ checks beforehand. rem is below den before each shift,
  // so it needs at most 97 bits.
  Wide q;
  UInt128 rem = 0;
  for (int i = 255; i >= 0; --i) {
    rem = (rem << 1) | (num.Bit(i) ? 1 : 0);
    if (rem >= den) {
      rem -= den;
      q.SetBit(i);
    }
  }
  remainder = rem;
  return q;
}

// What was cut off below the kept digits, for rounding half to even.
enum class Tail { Exact, BelowHalf, Half, AboveHalf };

// Digits are cut from the lowest up: `digit` is the newest one and `below` sums up those cut
// before it. Cutting 50 gives Exact, then Half; cutting 51 gives BelowHalf, then AboveHalf,
// because anything non-zero under a 5 tips it past the middle.
Tail PushDigit(std::uint64_t digit, Tail below) {
  if (digit > 5) return Tail::AboveHalf;
  if (digit == 5) return below == Tail::Exact ? Tail::Half : Tail::AboveHalf;
  if (digit > 0) return Tail::BelowHalf;
  return below == Tail::Exact ? Tail::Exact : Tail::BelowHalf;
}

UInt128 Pow10(int n) {
  UInt128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

[[noreturn]] void Overflow() { throw std::overflow_error("decimal value out of range"); }

// Brings a scratch result into range (scale <= 28, 96 bits), rounding once.
Decimal Normalize(Wide m, int scale, Tail tail, bool negative) {
  for (;;) {
    while (scale > Decimal::kMaxScale || !m.FitsMantissa()) {
      // At scale 0 the next digit to cut would belong to the integer part, so the value is too
      // large.
      if (scale == 0) Overflow();
      tail = PushDigit(m.DivSmall(10), tail);
      --scale;
    }
    // An exact half goes to the even neighbour: a kept 2 followed by 5 stays 2, a kept 3 followed
    // by 5 becomes 4.
    bool up = tail == Tail::AboveHalf || (tail == Tail::Half && m.IsOdd());
    // The cut digits are settled by this rounding, so another pass must not count them again. If
    // the carry reaches 2^96 = ...50336, the pass cuts the 6 and rounds the rest up to ...5034.
    tail = Tail::Exact;
    if (!up) break;
    m.AddOne();
    if (m.FitsMantissa()) break;  // else the carry made a 97th bit: cut one more digit
  }
  if (scale < 0) Overflow();
  return Decimal::FromParts(m.Low128(), scale, negative);
}

}  // namespace

Decimal::Decimal(std::int64_t value) {
  _negative = value < 0;
  // Adding 1 before negating keeps the lowest int64 in range: -(-2^63 + 1) + 1 gives 2^63, while
  // negating it directly would overflow.
  _mantissa = _negative ? UInt128(-(value + 1)) + 1 : UInt128(value);
}

Decimal Decimal::FromParts(UInt128 mantissa, int scale, bool negative) {
  if (mantissa > kMaxMantissa || scale < 0 || scale > kMaxScale) Overflow();
  Decimal d;
  d._mantissa = mantissa;
  d._scale = static_cast<std::uint8_t>(scale);
  // Zero loses its sign here; the comparison relies on that when it lets differing signs decide.
  d._negative = negative && mantissa != 0;
  return d;
}

// Collects all digits into one integer and counts those after the point as the scale: "-12.340"
// gives mantissa 12340, scale 3, negative.
std::optional<Decimal> Decimal::Parse(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  Wide m;
  int intDigits = 0, fracDigits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    (point ? fracDigits : intDigits)++;
    m.MulSmall(10);
    Wide digit = Wide::Of(static_cast<UInt128>(c - '0'));
    m.Add(digit);
    // Checking after each digit stops long input before the scratch number can overflow. Leading
    // zeros cost nothing.
    if (!m.FitsMantissa()) return std::nullopt;
  }
  // Rejects "", "-", ".5" and "5.". More than 28 decimals are refused rather than rounded, even
  // when they are zeros.
  if (intDigits == 0 || (point && fracDigits == 0) || fracDigits > kMaxScale) return std::nullopt;
  return FromParts(m.Low128(), fracDigits, negative);
}

namespace {
// Rounds |value| to `digits` significant decimals via printf (exact in glibc and musl).
Decimal FromBinary(double value, int digits) {
  if (!std::isfinite(value)) Overflow();
  if (value == 0) return Decimal();
  char buf[64];
  // One digit before the point and digits - 1 after it: 0.1f with 7 digits prints as 1.000000e-01.
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(value));
  Wide m;
  const char* p = buf;
  for (; *p != 'e'; ++p) {
    if (*p == '.') continue;
    m.MulSmall(10);
    m.Add(Wide::Of(static_cast<UInt128>(*p - '0')));
  }
  int exponent = std::atoi(p + 1);
  // Places the point for the digits read as an integer: 1000000 with exponent -1 gets scale 6 + 1
  // = 7, which is 0.1.
  int scale = digits - 1 - exponent;
  if (scale < 0) {
    // Such a value is far beyond 96 bits anyway, and the limit keeps the multiplications below
    // inside 256 bits.
    if (-scale > 40) Overflow();
    for (int k = 0; k < -scale; ++k) m.MulSmall(10);
    scale = 0;
  }
  Decimal d = Normalize(m, scale, Tail::Exact, value < 0);
  UInt128 mant = d.Mantissa();
  int s = d.Scale();
  // Stops at scale 0, so 1.500000 becomes 1.5 but the zeros of 100 stay.
  while (s > 0 && mant % 10 == 0) {
    mant /= 10;
    --s;
  }
  return Decimal::FromParts(mant, s, d.IsNegative());
}
}  // namespace

Decimal Decimal::FromDouble(double value) { return FromBinary(value, 15); }
Decimal Decimal::FromFloat(float value) { return FromBinary(value, 7); }

double Decimal::ToDouble() const {
  double v = static_cast<double>(_mantissa) / std::pow(10.0, _scale);
  return _negative ? -v : v;
}

std::string Decimal::ToString() const {
  std::string digits;
  UInt128 m = _mantissa;
  // Runs at least once, so a zero mantissa still yields a digit.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m != 0);
  // Leaves at least one digit before the point: mantissa 5 at scale 3 is padded to "0005" and then
  // becomes "0.005".
  if (static_cast<int>(digits.size()) <= _scale)
    digits.insert(0, static_cast<std::size_t>(_scale) + 1 - digits.size(), '0');
  if (_scale > 0) digits.insert(digits.size() - _scale, 1, '.');
  return _negative ? "-" + digits : digits;
}

Decimal Decimal::operator-() const {
  Decimal d = *this;
  d._negative = !_negative && _mantissa != 0;
  return d;
}

namespace {
// Brings both mantissas to the larger scale, then adds magnitudes for equal signs or takes the
// smaller from the larger. 1.5 - 2.25 compares 150 with 225 and gives 75 at scale 2 with b's
// flipped sign: -0.75.
Decimal AddSigned(const Decimal& a, const Decimal& b, bool negateB) {
  bool negB = b.IsNegative() != negateB;
  int scale = std::max(a.Scale(), b.Scale());
  Wide x = Wide::Of(a.Mantissa()), y = Wide::Of(b.Mantissa());
  for (int k = a.Scale(); k < scale; ++k) x.MulSmall(10);
  for (int k = b.Scale(); k < scale; ++k) y.MulSmall(10);
  if (a.IsNegative() == negB) {
    x.Add(y);
    return Normalize(x, scale, Tail::Exact, negB);
  }
  if (CompareWide(x, y) >= 0) {
    x.Sub(y);
    return Normalize(x, scale, Tail::Exact, a.IsNegative());
  }
  y.Sub(x);
  return Normalize(y, scale, Tail::Exact, negB);
}
}  // namespace

Decimal operator+(const Decimal& a, const Decimal& b) { return AddSigned(a, b, false); }
Decimal operator-(const Decimal& a, const Decimal& b) { return AddSigned(a, b, true); }

Decimal operator*(const Decimal& a, const Decimal& b) {
  // The product is exact before rounding, and its scale is the sum of both: 1.50 * 2.0 = 3.000.
  return Normalize(MulWide(a.Mantissa(), b.Mantissa()), a.Scale() + b.Scale(), Tail::Exact,
                   a.IsNegative() != b.IsNegative());
}

// Digits are produced until the quotient is exact, 28 decimals are reached or 96 bits are full,
// so exact quotients keep the smallest scale that holds them (150 / 100 = 1.5).
Decimal operator/(const Decimal& a, const Decimal& b) {
  if (b.IsZero()) throw std::domain_error("decimal division by zero");
  bool negative = a.IsNegative() != b.IsNegative();
  int scale = a.Scale() - b.Scale();
  Wide num = Wide::Of(a.Mantissa());
  // A negative scale is moved into the numerator: 1 / 0.25 starts at scale -2 and becomes 100 / 25
  // at scale 0.
  for (; scale < 0; ++scale) num.MulSmall(10);
  UInt128 den = b.Mantissa(), rem = 0;
  Wide q = DivWide(num, den, rem);
  // Can fail only after the numerator was enlarged; the scale is then 0, with no decimals left to
  // give up.
  if (!q.FitsMantissa()) Overflow();
  UInt128 quot = q.Low128();
  while (rem != 0 && scale < Decimal::kMaxScale) {
    UInt128 r10 = rem * 10, digit = r10 / den;
    // Tests the room before appending the digit, so quot stays within 96 bits.
    if (quot > (Decimal::kMaxMantissa - digit) / 10) break;
    quot = quot * 10 + digit;
    rem = r10 % den;
    ++scale;
  }
  // Compares the rest with half the divisor. 2 / 3 stops at 28 sixes with rem 2; 4 > 3 is
  // AboveHalf, so the last digit becomes 7.
  Tail tail = rem == 0 ? Tail::Exact : rem * 2 < den ? Tail::BelowHalf : rem * 2 == den ? Tail::Half : Tail::AboveHalf;
  return Normalize(Wide::Of(quot), scale, tail, negative);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  if (a.IsNegative() != b.IsNegative())
    return a.IsNegative() ? std::strong_ordering::less : std::strong_ordering::greater;
  // Integer parts first, then fractions brought to 28 decimals (which always fit 128 bits).
  UInt128 pa = Pow10(a.Scale()), pb = Pow10(b.Scale());
  UInt128 ia = a.Mantissa() / pa, ib = b.Mantissa() / pb;
  // The fraction is below 10^scale, so the scaled value is below 10^28. 1.5 and 1.50 both give 5 *
  // 10^27.
  UInt128 fa = (a.Mantissa() % pa) * Pow10(Decimal::kMaxScale - a.Scale());
  UInt128 fb = (b.Mantissa() % pb) * Pow10(Decimal::kMaxScale - b.Scale());
  std::strong_ordering magnitude = ia != ib   ? (ia < ib ? std::strong_ordering::less : std::strong_ordering::greater)
                                   : fa != fb ? (fa < fb ? std::strong_ordering::less : std::strong_ordering::greater)
                                              : std::strong_ordering::equal;
  // Between two negatives the larger magnitude is the smaller value, so the order is reversed.
  if (!a.IsNegative()) return magnitude;
  return magnitude == std::strong_ordering::less      ? std::strong_ordering::greater
         : magnitude == std::strong_ordering::greater ? std::strong_ordering::less
                                                      : std::strong_ordering::equal;
}

}  // namespace Tavi::Numeric
