// UTF-8, the text encoding at every API of the engine and the game.
#pragma once

#include <string>
#include <string_view>

namespace engine {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point of the sequence starting at text[i] and its length in bytes. A byte
// that does not start a well-formed sequence (overlong, surrogate, cut short) gives
// U+FFFD with length 1 and *valid false, so callers can keep or replace it.
char32_t DecodeUtf8At(std::string_view text, size_t i, size_t* length, bool* valid = nullptr);
std::u32string DecodeUtf8(std::string_view text);
// Surrogates and values beyond U+10FFFF are written as U+FFFD.
void AppendUtf8(std::string& out, char32_t codepoint);
std::string EncodeUtf8(char32_t codepoint);
// UTF-16 code units of a UTF-8 text (code points beyond U+FFFF as surrogate pairs;
// bytes that are not UTF-8 as U+FFFD), and back (a lone surrogate becomes U+FFFD).
std::u16string EncodeUtf16(std::string_view utf8);
std::string DecodeUtf16(std::u16string_view units);
// The text without its last code point (what Backspace leaves).
std::string DropLastCodepoint(std::string_view text);

}  // namespace engine
