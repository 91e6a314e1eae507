#include "util/string.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/utf8.h"

namespace Tavi::String {
namespace {

std::string ToHex(int value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {kDigits[(value >> 4) & 0xf], kDigits[value & 0xf]};
}

// Scale in single precision like the colour itself, then round halves to even.
int ComponentByte(float component) {
  float scaled = component * 255.0f;
  if (!(scaled >= 0.0f)) return 0;  // NaN and negatives
  return static_cast<int>(std::min(std::nearbyint(scaled), 255.0f));
}

std::string Tag(std::string_view text, int r, int g, int b, int a) {
  std::string out = "<color=#";
  out += ToHex(r) + ToHex(g) + ToHex(b) + ToHex(a);
  out += ">";
  out += text;
  out += "</color>";
  return out;
}

// One code point at `i`: its byte length, or 0 when the bytes there are not UTF-8.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
  std::size_t length = 1;
  bool valid = false;
  cp = engine::DecodeUtf8At(s, i, &length, &valid);
  return valid ? length : 0;
}

const std::unordered_map<char32_t, char>& AccentMap() {
  static const std::unordered_map<char32_t, char> map = [] {
    std::unordered_map<char32_t, char> m;
    const auto& rows = VietnameseSigns();
    for (std::size_t row = 1; row < rows.size(); ++row) {
      std::string_view text = rows[row];
      for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        std::size_t len = DecodeUtf8(text, i, cp);
        m.emplace(cp, rows[0][row - 1]);
        i += len;
      }
    }
    return m;
  }();
  return map;
}

}  // namespace

std::string Color(std::string_view stringInput, engine::Color color) {
  return Tag(stringInput, ComponentByte(color.r), ComponentByte(color.g), ComponentByte(color.b),
             ComponentByte(color.a));
}

std::string Color(std::string_view stringInput, Color32 color) {
  return Tag(stringInput, color.r, color.g, color.b, color.a);
}

const std::array<std::string_view, 15>& VietnameseSigns() {
  static constexpr std::array<std::string_view, 15> kSigns = {
      "aAeEoOuUiIdDyY",
      "áàạảãâấầậẩẫăắằặẳẵ",
      "ÁÀẠẢÃÂẤẦẬẨẪĂẮẰẶẲẴ",
      "éèẹẻẽêếềệểễ",
      "ÉÈẸẺẼÊẾỀỆỂỄ",
      "óòọỏõôốồộổỗơớờợởỡ",
      "ÓÒỌỎÕÔỐỒỘỔỖƠỚỜỢỞỠ",
      "úùụủũưứừựửữ",
      "ÚÙỤỦŨƯỨỪỰỬỮ",
      "íìịỉĩ",
      "ÍÌỊỈĨ",
      "đ",
      "Đ",
      "ýỳỵỷỹ",
      "ÝỲỴỶỸ",
  };
  return kSigns;
}

// One pass with a lookup gives the same text as one replacement pass per accented letter,
// since every replacement is a plain ASCII letter that no row contains.
std::string StripVietnameseAccent(std::string_view str) {
  const auto& map = AccentMap();
  std::string out;
  out.reserve(str.size());
  for (std::size_t i = 0; i < str.size();) {
    char32_t cp = 0;
    std::size_t len = DecodeUtf8(str, i, cp);
    if (len == 0) {  // not UTF-8: keep the byte as it is
      out += str[i++];
      continue;
    }
    auto it = len > 1 ? map.find(cp) : map.end();
    if (it != map.end()) out += it->second;
    else out.append(str.substr(i, len));
    i += len;
  }
  return out;
}

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    std::size_t len = DecodeUtf8(utf8, i, cp);
    units += len == 4 ? 2 : 1;
    i += len == 0 ? 1 : len;
  }
  return units;
}

}  // namespace Tavi::String
