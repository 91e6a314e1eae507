// Colour tags, accent stripping and UTF-16 lengths.
#include "util/string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Tavi::String;

TEST(StringColor, FloatAndByteColoursGiveEightLowercaseDigits) {
  EXPECT_EQ(Color("hi", engine::Color(1, 1, 1, 1)), "<color=#ffffffff>hi</color>");
  EXPECT_EQ(Color("go", engine::Color(0, 1, 0, 1)), "<color=#00ff00ff>go</color>");
  // Empty text still gets both tags, and an alpha of 0 is written out as 00.
  EXPECT_EQ(Color("", engine::Color(0, 0, 1, 0)), "<color=#0000ff00></color>");
  // 0.5 x 255 is 127.5 and rounds to 128, hex 80, the same as the exact 128 beside it; 10 needs
  // its leading zero to give 0a.
  EXPECT_EQ(Color("x", engine::Color(128 / 255.0f, 0.5f, 10 / 255.0f, 1)), "<color=#80800aff>x</color>");
  // Outside 0..1 the components are clamped; NaN counts as 0.
  EXPECT_EQ(Color("x", engine::Color(2, -1, std::nanf(""), 1)), "<color=#ff0000ff>x</color>");
  EXPECT_EQ(Color("Đà", Color32{1, 2, 171, 255}), "<color=#0102abff>Đà</color>");
}

TEST(StringColor, HalvesRoundToEven) {
  // Components whose single-precision product with 255 is exactly 0.5, 2.5 and 127.5.
  const float half0 = 0x1.010102p-9f, half2 = 0x1.414142p-7f, half127 = 0.5f;
  // These checks guard the one below: if a product were not an exact half, the result would say
  // nothing about how halves are rounded.
  ASSERT_EQ(half0 * 255.0f, 0.5f);
  ASSERT_EQ(half2 * 255.0f, 2.5f);
  ASSERT_EQ(half127 * 255.0f, 127.5f);
  // 0.5 goes to 0, 2.5 to 2 and 127.5 to 128; rounding halves up would give 01 and 03 for the
  // first two.
  EXPECT_EQ(Color("", engine::Color(half0, half2, half127, 1)), "<color=#000280ff></color>");
}

TEST(StripVietnameseAccent, EveryTableLetterBecomesItsPlainLetter) {
  // Row 0 lists the plain letters, and row n holds the accented forms of its letter n - 1.
  const auto& rows = VietnameseSigns();
  ASSERT_EQ(rows[0], "aAeEoOuUiIdDyY");
  std::size_t letters = 0;
  for (std::size_t row = 1; row < rows.size(); ++row) {
    std::string stripped = StripVietnameseAccent(rows[row]);
    // The UTF-16 length serves as the letter count because each table letter is one unit, though
    // it takes several bytes in UTF-8.
    std::size_t count = Utf16Length(rows[row]);
    letters += count;
    EXPECT_EQ(stripped, std::string(count, rows[0][row - 1])) << rows[row];
  }
  // The total catches a row that has become empty, which the loop would accept because nothing
  // strips to nothing.
  EXPECT_EQ(letters, 134u);
}

TEST(StripVietnameseAccent, KeepsEverythingElse) {
  // Đ has no Unicode decomposition into D and an accent, so dropping combining marks would not be
  // enough.
  EXPECT_EQ(StripVietnameseAccent("Đường"), "Duong");
  EXPECT_EQ(StripVietnameseAccent("Hà Nội, Việt Nam"), "Ha Noi, Viet Nam");
  EXPECT_EQ(StripVietnameseAccent("plain text 123"), "plain text 123");
  EXPECT_EQ(StripVietnameseAccent("naïve Ñ 東京 😀"), "naïve Ñ 東京 😀");
  // A base letter with a separate combining accent is not a table letter.
  EXPECT_EQ(StripVietnameseAccent("u\u0301"), "u\u0301");
  // Bytes that are not UTF-8 pass through untouched.
  EXPECT_EQ(StripVietnameseAccent("\xff"
                                  "á\xc3"),
            "\xff"
            "a\xc3");
  EXPECT_EQ(StripVietnameseAccent(""), "");
}

TEST(Utf16Length, CountsCodeUnits) {
  EXPECT_EQ(Utf16Length(""), 0u);
  EXPECT_EQ(Utf16Length("abc"), 3u);
  EXPECT_EQ(Utf16Length("Đường"), 5u);
  EXPECT_EQ(Utf16Length("€\u2212"), 2u);
  // A character above U+FFFF takes a surrogate pair.
  EXPECT_EQ(Utf16Length("😀"), 2u);
  // Neither byte can occur in UTF-8, and each counts as one unit.
  EXPECT_EQ(Utf16Length("\xff\xfe"), 2u);
}
