/*
 * Converts text between UTF-8, code points and UTF-16, putting the replacement character where
 * input is malformed instead of failing. DecodeUtf8At reads one code point and reports its byte
 * length; the other UTF-8 readers step through the text by that length. AppendUtf8 is the matching
 * writer, used by EncodeUtf8 and DecodeUtf16.
 */
#include "engine/core/utf8.h"

namespace engine {

// Needs i < text.size(). On malformed input the length stays 1, so a caller still advances and
// tries again at the next byte; valid tells a failure from a real U+FFFD in the text.
char32_t DecodeUtf8At(std::string_view text, size_t i, size_t* length, bool* valid) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  *length = 1;
  if (valid) *valid = false;
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    if (valid) *valid = true;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0, minimum = 0;
  if ((b0 & 0xE0) == 0xC0) extra = 1, cp = b0 & 0x1F, minimum = 0x80;
  else if ((b0 & 0xF0) == 0xE0) extra = 2, cp = b0 & 0x0F, minimum = 0x800;
  else if ((b0 & 0xF8) == 0xF0) extra = 3, cp = b0 & 0x07, minimum = 0x10000;
  else return kReplacementCharacter;
  if (i + static_cast<size_t>(extra) >= text.size()) return kReplacementCharacter;
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + static_cast<size_t>(k));
    if ((b & 0xC0) != 0x80) return kReplacementCharacter;
    // The bytes E2 82 AC start with cp 2, which becomes 0x82 and then 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms such as C0 80 (0, below the minimum 0x80), values past the Unicode
  // range and surrogates.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacementCharacter;
  *length = static_cast<size_t>(extra) + 1;
  if (valid) *valid = true;
  return cp;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    out.push_back(DecodeUtf8At(text, i, &length));
    i += length;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string EncodeUtf8(char32_t codepoint) {
  std::string out;
  AppendUtf8(out, codepoint);
  return out;
}

std::u16string EncodeUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    size_t length = 1;
    char32_t cp = DecodeUtf8At(utf8, i, &length);
    i += length;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      // U+1F600 leaves 0xF600 here: the top bits 0x3D give D83D, the low ten bits 0x200 give DE00.
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string DecodeUtf16(std::u16string_view units) {
  auto isHigh = [](char32_t u) { return u >= 0xD800 && u <= 0xDBFF; };
  auto isLow = [](char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
  std::string out;
  out.reserve(units.size());
  for (size_t k = 0; k < units.size(); ++k) {
    const char32_t u = units[k];
    // The bound check lets a high surrogate at the very end fall through to the lone case.
    if (isHigh(u) && k + 1 < units.size() && isLow(units[k + 1])) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[k + 1] - 0xDC00));
      ++k;
    } else {
      AppendUtf8(out, u);  // a lone surrogate is written as U+FFFD
    }
  }
  return out;
}

// Scans from the start, so last ends up at the first byte of the final code point: the three bytes
// of "aé" give "a". Empty text stays empty, and a malformed last byte is dropped alone.
std::string DropLastCodepoint(std::string_view text) {
  size_t last = 0;
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    DecodeUtf8At(text, i, &length);
    last = i;
    i += length;
  }
  return std::string(text.substr(0, last));
}

}  // namespace engine
