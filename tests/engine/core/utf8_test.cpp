// UTF-16 through the one UTF-8 codec: what the protected files store their texts as.
#include "engine/core/utf8.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Utf16, EncodesAndDecodesEveryPlane) {
  struct Case {
    const char* label;
    std::string utf8;
    std::u16string utf16;
  };
  // Each row is checked in both directions. For the last code point, 0x10FFFF less 0x10000 is
  // 0xFFFFF; its two halves of ten bits are both 0x3FF, which gives 0xDBFF and 0xDFFF.
  const Case cases[] = {
      {"empty", "", u""},
      {"ascii", "Level 12", u"Level 12"},
      {"two and three bytes", "Đà Nẵng ✓", u"\u0110\u00E0 N\u1EB5ng \u2713"},
      {"beyond U+FFFF as a surrogate pair", "\xF0\x9D\x84\x9E", {0xD834, 0xDD1E}},
      {"the last code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(EncodeUtf16(c.utf8), c.utf16);
    EXPECT_EQ(DecodeUtf16(c.utf16), c.utf8);
  }
}

TEST(Utf16, WhatIsNotTextBecomesTheReplacementCharacter) {
  // The literal is split because a hex escape takes in every hex digit after it, and the letter b
  // is one.
  EXPECT_EQ(EncodeUtf16("a\xFF"
                        "b"),
            (std::u16string{u'a', 0xFFFD, u'b'}));
  // One replacement for each of the three bytes, not one for the sequence.
  EXPECT_EQ(EncodeUtf16("\xED\xA0\x80"), (std::u16string(3, 0xFFFD))) << "an encoded surrogate";
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(DecodeUtf16(std::u16string{u'a', 0xD834}), "a" + replacement) << "a high surrogate at the end";
  EXPECT_EQ(DecodeUtf16(std::u16string{0xDD1E, u'b'}), replacement + "b") << "a low surrogate alone";
  // The unit after the lone surrogate is kept, not swallowed with it.
  EXPECT_EQ(DecodeUtf16(std::u16string{0xD834, u'x'}), replacement + "x") << "a high surrogate without its pair";
}

}  // namespace
}  // namespace engine
