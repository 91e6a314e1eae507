/*
 * Parses a JSON text into a Json value in one forward pass by recursive descent. ReadJsonQuickly
 * builds a Reader for one text and runs Document, which calls Value; Value picks the parser by the
 * first character, and Object and Array call Value again for their contents. These methods share
 * one cursor, p_, and two scratch stacks that hold the unfinished containers of all nesting
 * levels. A false from any of them is passed straight up and ends the whole read, with no message
 * or position.
 */
#include "engine/reflect/json_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/utf8.h"

namespace engine {
namespace {

// Good for one text only: a failed parse leaves the cursor and the scratch stacks where they
// stood. The reader keeps pointers into the text, so the text must outlive it.
class Reader {
 public:
  Reader(std::string_view text, int maxDepth) : p_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {}

  bool Document(Json& out) {
    SkipSpace();
    if (!Value(out, 0)) return false;
    SkipSpace();
    // Anything but space after the value fails the read, so "1 2" is refused.
    return p_ == end_;
  }

 private:
  bool At(char c) const { return p_ != end_ && *p_ == c; }
  bool IsDigit() const { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; }

  void SkipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool Word(const char* word, size_t n) {
    // The length is compared first so that memcmp cannot read past the end of the text.
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  // Expects leading space to be skipped already. The depth counts only the containers around the
  // value, so a scalar never exceeds the limit.
  bool Value(Json& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return Object(out, depth + 1);
      case '[': return Array(out, depth + 1);
      case '"': {
        std::string s;
        if (!String(s)) return false;
        out = Json(std::move(s));
        return true;
      }
      case 't':
        if (!Word("true", 4)) return false;
        out = true;
        return true;
      case 'f':
        if (!Word("false", 5)) return false;
        out = false;
        return true;
      case 'n':
        if (!Word("null", 4)) return false;
        out = nullptr;
        return true;
      default: return Number(out);
    }
  }

  // Members and items gather on scratch stacks and move into their container at its end,
  // which is then allocated once at its size (a growing vector of members would copy
  // every key each time it grew, the keys being const).
  bool Object(Json& out, int depth) {
    // The outermost container has depth 1: with a maxDepth of 2, [[1]] is read and [[[1]]] is
    // refused. This also bounds the recursion.
    if (depth > maxDepth_) return false;
    ++p_;
    const size_t base = members_.size();
    SkipSpace();
    // The closing brace is accepted without a member only here, so a trailing comma, as in
    // {"a":1,}, fails at the quote check below.
    if (At('}')) {
      ++p_;
      out = Json(Json::value_t::object);
      return true;
    }
    for (;;) {
      SkipSpace();
      if (!At('"')) return false;
      std::string key;
      if (!String(key)) return false;
      SkipSpace();
      if (!At(':')) return false;
      ++p_;
      SkipSpace();
      Json value;
      if (!Value(value, depth)) return false;
      // The library's reader puts a repeated key's last value in the key's first place.
      auto first = members_.begin() + static_cast<ptrdiff_t>(base);
      // Searches from base up, so an equal key in an enclosing object is not touched.
      // {"a":1,"b":2,"a":3} gives a=3, then b=2. The start iterator must be taken after Value,
      // because a nested object may have reallocated members_.
      auto same = std::find_if(first, members_.end(), [&](const auto& m) { return m.first == key; });
      if (same != members_.end()) same->second = std::move(value);
      else members_.emplace_back(std::move(key), std::move(value));
      SkipSpace();
      if (At(',')) {
        ++p_;
        continue;
      }
      if (!At('}')) return false;
      ++p_;
      out = Json(Json::value_t::object);
      Json::object_t& object = *out.get_ptr<Json::object_t*>();
      object.reserve(members_.size() - base);
      for (auto it = members_.begin() + static_cast<ptrdiff_t>(base); it != members_.end(); ++it)
        object.emplace_back(std::move(it->first), std::move(it->second));
      members_.resize(base);
      return true;
    }
  }

  bool Array(Json& out, int depth) {
    if (depth > maxDepth_) return false;
    ++p_;
    // Items below this index belong to enclosing arrays. For [1,[2,3]] the inner array starts with
    // base 1, takes 2 and 3 from the stack and shrinks it back to one item, after which the outer
    // array pushes the finished inner one.
    const size_t base = items_.size();
    SkipSpace();
    if (At(']')) {
      ++p_;
      out = Json(Json::value_t::array);
      return true;
    }
    for (;;) {
      SkipSpace();
      Json value;
      if (!Value(value, depth)) return false;
      items_.push_back(std::move(value));
      SkipSpace();
      if (At(',')) {
        ++p_;
        continue;
      }
      if (!At(']')) return false;
      ++p_;
      out = Json(Json::value_t::array);
      Json::array_t& array = *out.get_ptr<Json::array_t*>();
      array.reserve(items_.size() - base);
      for (auto it = items_.begin() + static_cast<ptrdiff_t>(base); it != items_.end(); ++it)
        array.push_back(std::move(*it));
      // Drops the moved-from items; if they stayed, the enclosing array would take them as its
      // own. The stack keeps its capacity for later arrays.
      items_.resize(base);
      return true;
    }
  }

  // Four hex digits after "\u"; -1 if they are not there.
  int CodeUnit() {
    if (end_ - p_ < 4) return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return -1;
      value = value * 16 + digit;
    }
    return value;
  }

  bool Escape(std::string& out) {
    ++p_;  // the backslash
    if (p_ == end_) return false;
    const char c = *p_++;
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    const int unit = CodeUnit();
    if (unit < 0) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate alone
    if (unit < 0xD800 || unit > 0xDBFF) {
      engine::AppendUtf8(out, static_cast<char32_t>(unit));
      return true;
    }
    if (!Word("\\u", 2)) return false;  // a high surrogate needs its low one
    const int low = CodeUnit();
    // Also catches the -1 of a malformed code unit.
    if (low < 0xDC00 || low > 0xDFFF) return false;
    engine::AppendUtf8(out, static_cast<char32_t>(0x10000u + ((static_cast<uint32_t>(unit) - 0xD800u) << 10) +
                                                  (static_cast<uint32_t>(low) - 0xDC00u)));
    return true;
  }

  bool String(std::string& out) {
    ++p_;  // the opening quote
    // Start of the bytes not yet copied to out. Plain stretches are appended in one piece, at an
    // escape or at the closing quote.
    const char* run = p_;
    for (;;) {
      if (p_ == end_) return false;
      // Unsigned, because with a signed char the bytes from 0x80 up would be negative and fall
      // into the control character branch.
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.append(run, p_);
        ++p_;
        return true;
      }
      if (c == '\\') {
        out.append(run, p_);
        if (!Escape(out)) return false;
        run = p_;
      } else if (c < 0x20) {
        return false;
      } else if (c < 0x80) {
        ++p_;
      } else {
        // Only well-formed UTF-8, as the library's reader: no overlong forms, surrogates or cut sequences.
        size_t n = 0;
        bool valid = false;
        engine::DecodeUtf8At(std::string_view(p_, static_cast<size_t>(end_ - p_)), 0, &n, &valid);
        if (!valid) return false;
        p_ += n;
      }
    }
  }

  // The JSON grammar's number; whole numbers become the library's signed or unsigned
  // integers when they fit, everything else a float, read by the same C functions.
  bool Number(Json& out) {
    const char* start = p_;
    bool whole = true;
    if (At('-')) ++p_;
    // A leading zero ends the integer part, so in "01" the 1 is left over and the caller refuses
    // it.
    if (At('0')) {
      ++p_;
    } else if (IsDigit()) {
      while (IsDigit()) ++p_;
    } else {
      return false;
    }
    if (At('.')) {
      whole = false;
      ++p_;
      if (!IsDigit()) return false;
      while (IsDigit()) ++p_;
    }
    if (At('e') || At('E')) {
      whole = false;
      ++p_;
      if (At('+') || At('-')) ++p_;
      if (!IsDigit()) return false;
      while (IsDigit()) ++p_;
    }
    // The strto functions need a terminated string, which the text view does not promise. A number
    // of 64 characters or more fails the read.
    char digits[64];
    const auto length = static_cast<size_t>(p_ - start);
    if (length >= sizeof digits) return false;
    std::memcpy(digits, start, length);
    digits[length] = '\0';
    char* stop = nullptr;
    if (whole) {
      // The strto functions set errno on overflow but do not clear it, so an old error would look
      // like one here.
      errno = 0;
      if (*start == '-') {
        const long long x = std::strtoll(digits, &stop, 10);
        if (errno == 0 && stop == digits + length) {
          out = Json(static_cast<std::int64_t>(x));
          return true;
        }
      } else {
        // Whole numbers without a minus sign become unsigned: 18446744073709551615 still fits, and
        // one more falls through to the float.
        const unsigned long long x = std::strtoull(digits, &stop, 10);
        if (errno == 0 && stop == digits + length) {
          out = Json(static_cast<std::uint64_t>(x));
          return true;
        }
      }
      // Past the integers' range: a float, as the library makes it.
    }
    const float f = std::strtof(digits, &stop);
    // An overflow such as 1e39 comes back infinite and is refused. The stop check also refuses a
    // number that strtof read only in part, as under a locale with another decimal separator.
    if (stop != digits + length || !std::isfinite(f)) return false;
    out = Json(f);
    return true;
  }

  const char* p_;
  const char* end_;
  int maxDepth_;
  std::vector<std::pair<std::string, Json>> members_;
  std::vector<Json> items_;
};

}  // namespace

// On failure *out keeps its old value, since parsing fills a local one first.
bool ReadJsonQuickly(std::string_view text, int maxDepth, Json* out) {
  Json value;
  Reader reader(text, maxDepth);
  if (!reader.Document(value)) return false;
  *out = std::move(value);
  return true;
}

}  // namespace engine
