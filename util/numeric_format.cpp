// Number text: cultures, the general form, custom patterns and the short/grouped forms.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "util/numeric.h"
#include "util/string.h"

namespace Tavi::Numeric {
namespace {

// A value as 0.digits x 10^exponent; digits carry no leading or trailing zeros (none for 0).
struct Digits {
  // May stay set after Round has reduced the value to zero, so code that writes a sign also checks
  // that digits is not empty.
  bool negative = false;
  std::string digits;
  // 123.45 is "12345" with exponent 3, 1000 is "1" with exponent 4, and 0.005 is "5" with exponent
  // -2.
  int exponent = 0;

  void Trim() {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    std::size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0') ++lead;
    digits.erase(0, lead);
    // Each leading zero removed moves the point one place: "0005" with exponent 1 becomes "5" with
    // exponent -2. Trailing zeros carry no value and need no adjustment.
    exponent -= static_cast<int>(lead);
    if (digits.empty()) exponent = 0;
  }

  // Keeps `decimals` digits after the point, rounding halves away from zero.
  void Round(int decimals) {
    // The number of stored digits that survive. 123.45 to one decimal keeps 3 + 1 = 4 digits, and
    // the fifth, a 5, rounds it to 123.5.
    int keep = exponent + decimals;
    if (keep >= static_cast<int>(digits.size())) return;
    // The first digit lies at least one place below the rounding digit, so the value is under a
    // tenth of the last kept unit and becomes zero.
    if (keep < 0) {
      digits.clear();
      exponent = 0;
      return;
    }
    bool up = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (up) {
      int i = keep - 1;
      // Nines turn to zeros while the carry moves left. 9.96 to one decimal goes from "99" to
      // "00", gets a 1 in front and exponent 2, and is 10. With keep = 0 the loop does not run,
      // and 0.6 becomes 1 the same way.
      for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) digits[static_cast<std::size_t>(i)] = '0';
      if (i >= 0) {
        ++digits[static_cast<std::size_t>(i)];
      } else {
        digits.insert(digits.begin(), '1');
        ++exponent;
      }
    }
    // Removes the zeros a carry leaves behind and resets the exponent if no digit survived.
    Trim();
  }
};

Digits DigitsOf(const Decimal& value) {
  Digits d;
  d.negative = value.IsNegative();
  if (value.IsZero()) return d;
  std::string text = value.ToString();
  std::size_t start = d.negative ? 1 : 0;
  std::size_t point = text.find('.');
  // Integer digits without the sign. "0.005" has one, so it starts as "0005" with exponent 1 and
  // Trim does the rest.
  std::size_t intLen = (point == std::string::npos ? text.size() : point) - start;
  for (std::size_t i = start; i < text.size(); ++i)
    if (text[i] != '.') d.digits += text[i];
  d.exponent = static_cast<int>(intLen);
  d.Trim();
  return d;
}

// A finite double to 15 significant digits, the precision its text forms show.
Digits DigitsOf(double value) {
  // Callers must filter out infinity and NaN first: the scan below ends at the 'e' of the
  // exponent, which their text lacks.
  Digits d;
  d.negative = std::signbit(value);
  if (value == 0) {
    // Negative zero is written without a sign.
    d.negative = false;
    return d;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
  const char* p = buf;
  for (; *p != 'e'; ++p)
    if (*p != '.') d.digits += *p;
  // printf puts one digit before the point, Digits puts none, hence the + 1: 1234.5 prints with
  // e+03 and gets exponent 4.
  d.exponent = std::atoi(p + 1) + 1;
  d.Trim();
  return d;
}

std::string NonFinite(double value, const Culture& culture) {
  if (std::isnan(value)) return culture.nanSymbol;
  return value > 0 ? culture.positiveInfinity : culture.negativeInfinity;
}

// Fixed notation: integer digits (at least `minInt`, optionally grouped by three), then the
// fraction digits padded to `minFrac`.
std::string Fixed(const Digits& d, int minInt, int minFrac, bool group, const Culture& culture) {
  std::string intPart, frac;
  int len = static_cast<int>(d.digits.size());
  // Splits the digits at the exponent: "12345" with 3 gives 123 and 45, and "1" with 4 is filled
  // up to 1000. At exponent 0 or below, everything is fraction: "5" with -2 gives 005.
  if (d.exponent > 0) {
    intPart = d.digits.substr(0, static_cast<std::size_t>(std::min(d.exponent, len)));
    if (d.exponent > len) intPart.append(static_cast<std::size_t>(d.exponent - len), '0');
    if (d.exponent < len) frac = d.digits.substr(static_cast<std::size_t>(d.exponent));
  } else if (len > 0) {
    frac = std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
  }
  // With minInt 0 the integer part of a value below 1 stays empty, so 0.5 is written as ".5".
  if (static_cast<int>(intPart.size()) < minInt)
    intPart.insert(0, static_cast<std::size_t>(minInt) - intPart.size(), '0');
  if (static_cast<int>(frac.size()) < minFrac) frac.append(static_cast<std::size_t>(minFrac) - frac.size(), '0');
  if (group && intPart.size() > 3) {
    std::string grouped;
    // The first group takes what is left over by threes: 1234567 has 7 digits, so it starts with
    // 1, then 234 and 567. Padding zeros are grouped too, as they were added above.
    std::size_t first = intPart.size() % 3 == 0 ? 3 : intPart.size() % 3;
    grouped = intPart.substr(0, first);
    for (std::size_t i = first; i < intPart.size(); i += 3) grouped += culture.groupSeparator + intPart.substr(i, 3);
    intPart = grouped;
  }
  return frac.empty() ? intPart : intPart + culture.decimalSeparator + frac;
}

struct Pattern {
  // middle collects literals found between the first and last number symbols; ApplyPattern writes
  // them after the digits, ahead of suffix.
  std::string prefix, middle, suffix;
  bool hasDigits = false;
  // Integer places counted from the first "0" on: "#,##0" gives 1, "0,0" gives 2.
  int minInt = 0;
  bool group = false;
  int thousands = 0;  // divide by 1000 this many times
  // maxFrac counts the fraction places and sets the rounding; minFrac is the position of the last
  // "0" among them, so ".0#" gives 1 and 2.
  int minFrac = 0, maxFrac = 0;
};

// Splits the text into tokens first, because the meaning of a comma or literal depends on what
// stands around it. Then it finds the span from the first to the last number symbol and reads the
// tokens against that span.
Pattern ParsePattern(std::string_view text) {
  enum Kind { kZero, kHash, kPoint, kComma, kLiteral };
  struct Token {
    Kind kind;
    std::string literal;
  };
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '0') tokens.push_back({kZero, {}});
    else if (c == '#') tokens.push_back({kHash, {}});
    else if (c == '.') tokens.push_back({kPoint, {}});
    else if (c == ',') tokens.push_back({kComma, {}});
    else if (c == '\\' && i + 1 < text.size()) tokens.push_back({kLiteral, std::string(1, text[++i])});
    else if (c == '\'' || c == '"') {
      std::size_t end = text.find(c, i + 1);
      // An unclosed quote runs to the end of the pattern.
      if (end == std::string_view::npos) end = text.size();
      tokens.push_back({kLiteral, std::string(text.substr(i + 1, end - i - 1))});
      i = end;
    } else {
      tokens.push_back({kLiteral, std::string(1, c)});
    }
  }
  Pattern p;
  auto isNumber = [](Kind k) { return k == kZero || k == kHash || k == kPoint; };
  // first keeps the value tokens.size() when the pattern has no number symbol, which is tested
  // below.
  std::size_t first = tokens.size(), last = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (isNumber(tokens[i].kind)) {
      first = std::min(first, i);
      last = i;
    }
  if (first == tokens.size()) {  // no digits: literals only
    for (const auto& t : tokens)
      if (t.kind == kLiteral) p.prefix += t.literal;
    return p;
  }
  bool hasPoint = false;
  for (std::size_t i = first; i <= last; ++i) hasPoint |= tokens[i].kind == kPoint;
  // Without a point, commas right after the last digit still scale the value.
  while (!hasPoint && last + 1 < tokens.size() && tokens[last + 1].kind == kComma) ++last;
  p.hasDigits = true;
  bool inFraction = false, seenZero = false;
  // Commas since the last digit place, not yet decided. A following digit makes them grouping; the
  // point or the end of the span makes them divisors. "0,0" groups, "0,,,.###B" divides three
  // times by 1000, and "#,##0," does both.
  int pendingCommas = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (i < first || i > last) {
      if (t.kind == kLiteral) (i < first ? p.prefix : p.suffix) += t.literal;
      continue;
    }
    switch (t.kind) {
      case kLiteral: p.middle += t.literal; break;
      case kPoint:
        if (inFraction) break;  // a second point is ignored
        inFraction = true;
        p.thousands = pendingCommas;
        pendingCommas = 0;
        break;
      case kComma:
        if (!inFraction) ++pendingCommas;
        break;
      case kZero:
      case kHash:
        if (inFraction) {
          ++p.maxFrac;
          // Optional places before a later "0" become forced as well: ".#0" writes two decimals.
          if (t.kind == kZero) p.minFrac = p.maxFrac;
        } else {
          if (pendingCommas > 0) p.group = true;
          pendingCommas = 0;
          seenZero |= t.kind == kZero;
          if (seenZero) ++p.minInt;
        }
        break;
    }
  }
  if (!inFraction) p.thousands = pendingCommas;
  return p;
}

// The order matters: divide, round, then choose the sign. 1234567 with "0,,.##M" moves the point
// six places to 1.234567, rounds to 1.23 and gives "1.23M".
std::string ApplyPattern(Digits d, std::string_view patternText, const Culture& culture) {
  Pattern p = ParsePattern(patternText);
  if (!p.hasDigits) return (d.negative && !d.digits.empty() ? culture.negativeSign : "") + p.prefix;
  if (!d.digits.empty()) d.exponent -= 3 * p.thousands;
  d.Round(p.maxFrac);
  // Tested after rounding, so -0.4 with pattern "0" gives "0" and not "-0".
  std::string sign = d.negative && !d.digits.empty() ? culture.negativeSign : "";
  return sign + p.prefix + Fixed(d, p.minInt, p.minFrac, p.group, culture) + p.middle + p.suffix;
}

struct CultureEntry {
  const char* name;
  const char* decimalSeparator;
  const char* groupSeparator;
  const char* negativeSign;
};

// These symbols take several bytes in UTF-8, which is why separators and signs are strings and not
// single characters.
constexpr const char* kNbsp = "\xC2\xA0";
constexpr const char* kNarrowNbsp = "\xE2\x80\xAF";
constexpr const char* kMinus = "\xE2\x88\x92";

// The common number symbols of well-known cultures, by language with a few regional overrides.
constexpr CultureEntry kCultures[] = {
    {"de-CH", ".", "\xE2\x80\x99", "-"},
    {"es-MX", ".", ",", "-"},
    {"pt-PT", ",", kNbsp, "-"},
    {"en", ".", ",", "-"},
    {"el", ",", ".", "-"},
    {"de", ",", ".", "-"},
    {"fr", ",", kNarrowNbsp, "-"},
    {"es", ",", ".", "-"},
    {"it", ",", ".", "-"},
    {"nl", ",", ".", "-"},
    {"pt", ",", ".", "-"},
    {"ru", ",", kNbsp, "-"},
    {"uk", ",", kNbsp, "-"},
    {"pl", ",", kNbsp, "-"},
    {"cs", ",", kNbsp, "-"},
    {"tr", ",", ".", "-"},
    {"vi", ",", ".", "-"},
    {"id", ",", ".", "-"},
    {"da", ",", ".", "-"},
    {"sv", ",", kNbsp, kMinus},
    {"nb", ",", kNbsp, kMinus},
    {"no", ",", kNbsp, kMinus},
    {"fi", ",", kNbsp, kMinus},
    {"ja", ".", ",", "-"},
    {"zh", ".", ",", "-"},
    {"ko", ".", ",", "-"},
    {"th", ".", ",", "-"},
    {"hi", ".", ",", "-"},
};

bool SameText(std::string_view a, std::string_view b) {
  // Equal sizes are checked first, so the comparison cannot run past b. The casts are needed
  // because tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

const Culture& ElGR() {
  // Dereferencing without a check relies on the "el" entry in kCultures; removing it would break
  // the grouped forms. It supplies a decimal comma and a grouping point.
  static const Culture culture = *Culture::Named("el-GR");
  return culture;
}

}  // namespace

const Culture& Culture::Invariant() {
  static const Culture culture;
  return culture;
}

std::optional<Culture> Culture::Named(std::string_view name) {
  // Locale names look like "el_GR.UTF-8" or "sv_SE@euro": keep language and region.
  std::string id(name.substr(0, name.find_first_of(".@")));
  std::replace(id.begin(), id.end(), '_', '-');
  // "C" and "POSIX" name the plain default locale, so they map to the invariant culture rather
  // than to nothing.
  if (id.empty() || SameText(id, "C") || SameText(id, "POSIX") || SameText(id, "iv")) return Invariant();
  std::size_t dash = id.find('-');
  std::string language = id.substr(0, dash);
  std::transform(language.begin(), language.end(), language.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (dash != std::string::npos) {
    std::string region = id.substr(dash + 1);
    std::transform(region.begin(), region.end(), region.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Language in lower case and region in upper case make the stored name uniform: "EL_gr"
    // becomes "el-GR".
    id = language + "-" + region;
  } else {
    id = language;
  }
  // The full name is tried before the language alone, so "de-CH" finds its own entry while "de-AT"
  // falls back to "de".
  const CultureEntry* found = nullptr;
  for (const auto& e : kCultures)
    if (SameText(e.name, id)) found = &e;
  if (!found)
    for (const auto& e : kCultures)
      if (SameText(e.name, language)) found = &e;
  if (!found) return std::nullopt;
  Culture c;
  // Keeps the requested name, not that of the table entry: "de-AT" stays "de-AT" with the symbols
  // of "de".
  c.name = id;
  c.decimalSeparator = found->decimalSeparator;
  c.groupSeparator = found->groupSeparator;
  c.negativeSign = found->negativeSign;
  c.positiveInfinity = "\xE2\x88\x9E";
  // Built from the culture's own minus sign, so it must follow the assignment of negativeSign.
  c.negativeInfinity = c.negativeSign + c.positiveInfinity;
  return c;
}

Culture Culture::Current() {
  for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(var);
    // The first variable that is set and not empty decides. If its culture is unknown the result
    // is invariant, and the later variables are not consulted.
    if (value && *value) return Named(value).value_or(Invariant());
  }
  return Invariant();
}

std::string FormatGeneral(const Decimal& value, const Culture& culture) {
  std::string text = value.ToString();
  std::string out = value.IsNegative() ? culture.negativeSign : "";
  // Skips the "-" of the invariant text, since the culture's sign is already in place, and swaps
  // the point for the culture's separator.
  for (char c : text.substr(value.IsNegative() ? 1 : 0)) out += c == '.' ? culture.decimalSeparator : std::string(1, c);
  return out;
}

std::string FormatGeneral(double value, const Culture& culture) {
  if (!std::isfinite(value)) return NonFinite(value, culture);
  Digits d = DigitsOf(value);
  if (d.digits.empty()) return "0";
  std::string sign = d.negative ? culture.negativeSign : "";
  // Scientific form has one digit before the point where Digits has none, hence one less.
  int sciExponent = d.exponent - 1;
  // 0.0001 has exponent -4 and is written out; 0.00001 has -5 and becomes "1E-05".
  if (sciExponent > -5 && sciExponent < 15) return sign + Fixed(d, 1, 0, false, culture);
  std::string out = sign + d.digits.substr(0, 1);
  if (d.digits.size() > 1) out += culture.decimalSeparator + d.digits.substr(1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "%02d", std::abs(sciExponent));
  return out + "E" + (sciExponent < 0 ? culture.negativeSign : "+") + exp;
}

std::string FormatCustom(const Decimal& value, std::string_view pattern, const Culture& culture) {
  return ApplyPattern(DigitsOf(value), pattern, culture);
}

std::string FormatCustom(double value, std::string_view pattern, const Culture& culture) {
  // Must come before DigitsOf, which accepts finite values only.
  if (!std::isfinite(value)) return NonFinite(value, culture);
  return ApplyPattern(DigitsOf(value), pattern, culture);
}

namespace {
template <typename Number>
std::string ShortForm(const Number& num, const Culture& culture) {
  // Largest unit first, since a value in the billions would also pass the later tests. The commas
  // in each pattern divide by the matching power of 1000: 1234 becomes "1.2K".
  if (num > Number(999999999) || num < Number(-999999999)) return FormatCustom(num, "0,,,.###B", culture);
  if (num > Number(999999) || num < Number(-999999)) return FormatCustom(num, "0,,.##M", culture);
  if (num > Number(999) || num < Number(-999)) return FormatCustom(num, "0,.#K", culture);
  return FormatGeneral(num, culture);
}

template <typename Number>
std::string Grouped(const Number& num) {
  // Negative numbers of any size also take this branch and are not grouped.
  if (num < Number(10)) return FormatGeneral(num, Culture::Current());
  // "0,0" has no fraction places, so the value is rounded to a whole number: 1234567.6 gives
  // "1.234.568".
  return FormatCustom(num, "0,0", ElGR());
}

template <typename Number>
std::string AutoShort(const Number& num, int length) {
  std::string plain = FormatGeneral(num, Culture::Current());
  // The cast keeps the comparison signed, so a negative length selects the short form. 1234567 has
  // 7 units: length 6 gives "1,23M", length 7 gives "1.234.567".
  if (static_cast<long long>(String::Utf16Length(plain)) > length) return ShortForm(num, ElGR());
  return Grouped(num);
}
}  // namespace

// The public overloads only choose the number kind; the shared templates above hold the rules, so
// a change there affects decimals and doubles alike.
std::string ToKMB(const Decimal& num, const Culture& culture) { return ShortForm(num, culture); }
std::string ToKMB(double num, const Culture& culture) { return ShortForm(num, culture); }
std::string NumberFormatVN(const Decimal& num) { return Grouped(num); }
std::string NumberFormatVN(double num) { return Grouped(num); }
std::string NumberAutoKMBFormatVN(const Decimal& num, int length) { return AutoShort(num, length); }
std::string NumberAutoKMBFormatVN(double num, int length) { return AutoShort(num, length); }

}  // namespace Tavi::Numeric
