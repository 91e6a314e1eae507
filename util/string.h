// Tavi::String: rich-text colour tags for log and label text, Vietnamese accent stripping,
// and UTF-16 length of UTF-8 text. Texts are UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace Tavi::String {

// A colour of four bytes (RGBA).
struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  constexpr bool operator==(const Color32&) const = default;
};

// "<color=#rrggbbaa>text</color>". Float components are scaled by 255 and rounded halves to
// even; components outside 0..1 are clamped.
std::string Color(std::string_view stringInput, engine::Color color);
std::string Color(std::string_view stringInput, Color32 color);

// The accent table: row 0 holds the plain letters, row i (1..14) the precomposed accented
// letters that become letter i - 1 of row 0.
const std::array<std::string_view, 15>& VietnameseSigns();
// Replaces each accented letter of the table by its plain letter, whole code points at a time;
// every other code point (combining accents and bytes that are not UTF-8 included) is kept.
std::string StripVietnameseAccent(std::string_view str);

// Length in UTF-16 code units, the unit the game's text lengths count; a byte that is not
// valid UTF-8 counts as one unit.
std::size_t Utf16Length(std::string_view utf8);

}  // namespace Tavi::String
