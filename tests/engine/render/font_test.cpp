/*
 * Checks the path from UTF-8 bytes to drawable text: decoding to code points, laying them out as
 * glyph quads in a box, filling the glyph atlas and building a mesh. Decoding and loading errors
 * are tested without a font, while the layout tests share the default font and are skipped when it
 * is not installed. Layout is in units with y upwards, and it has to agree with an atlas whose
 * pixels are made only later.
 */
#include "engine/render/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/log/log.h"
#include "tests/support/status.h"

namespace engine {
namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::u32string expected;
};

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, Decodes) { EXPECT_EQ(DecodeUtf8(GetParam().bytes), GetParam().expected); }

// Each byte that cannot be decoded gives one U+FFFD and decoding goes on with the next byte, so
// bad input never swallows good text. C0 AF would spell '/' in two bytes instead of one, ED A0 80
// would be the surrogate D800, and F4 90 80 80 would be 110000, just past the last code point
// 10FFFF.
INSTANTIATE_TEST_SUITE_P(Inputs, Utf8Test,
                         ::testing::Values(Utf8Case{"ascii", "Level 12", U"Level 12"},
                                           Utf8Case{"two_byte", "caf\xC3\xA9", U"caf\u00E9"},
                                           Utf8Case{"three_byte", "5 \xE2\x82\xAC", U"5 \u20AC"},
                                           Utf8Case{"four_byte", "\xF0\x9F\x99\x82", U"\U0001F642"},
                                           Utf8Case{"truncated", "a\xE2\x82", U"a\uFFFD\uFFFD"},
                                           Utf8Case{"overlong", "\xC0\xAF", U"\uFFFD\uFFFD"},
                                           Utf8Case{"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
                                           Utf8Case{"stray_continuation", "\x80x", U"\uFFFDx"},
                                           Utf8Case{"beyond_unicode", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Utf8, EncodesWhatItDecodes) {
  for (char32_t cp : {U'A', U'\u00E9', U'\u20AC', U'\U0001F642'})
    EXPECT_EQ(DecodeUtf8(EncodeUtf8(cp)), std::u32string(1, cp));
  // These three bytes are U+FFFD, the same replacement the decoder uses.
  EXPECT_EQ(EncodeUtf8(0xD800), "\xEF\xBF\xBD");  // a lone surrogate cannot be encoded
}

// A whole three-byte character goes in one step, and an empty string stays empty.
TEST(Utf8, BackspaceRemovesOneWholeCodePoint) {
  EXPECT_EQ(DropLastCodepoint("12\xE2\x82\xAC"), "12");
  EXPECT_EQ(DropLastCodepoint("ab"), "a");
  EXPECT_EQ(DropLastCodepoint(""), "");
  EXPECT_EQ(DropLastCodepoint("a\xE2\x82"), "a\xE2");  // a broken tail goes byte by byte
}

class FontTest : public ::testing::Test {
 protected:
  // Skipping here also keeps the test body from running, so the tests may use font_ without
  // checking it.
  void SetUp() override {
    font_ = Font::Default();
    if (!font_) GTEST_SKIP() << "DejaVu Sans is not installed";
  }
  TextLayout Lay(std::string_view text, TextSettings s) const { return font_->Layout(text, s); }
  std::shared_ptr<Font> font_;
};

TEST_F(FontTest, DefaultIsDejaVuFromTheBuildOrTheSystem) {
  const std::string path = Font::DefaultPath();
  EXPECT_NE(path.find("DejaVuSans.ttf"), std::string::npos);
  // Compares the pointers: a second call must hand back the same font object, not an equal one.
  EXPECT_EQ(font_, Font::Default()) << "loaded once";
  ASSERT_TRUE(font_->atlas());
  EXPECT_EQ(font_->atlas()->format(), TextureFormat::Alpha8);
  for (char32_t cp : {U'A', U'z', U'0', U'\u00E9', U'\u20AC'}) EXPECT_TRUE(font_->HasGlyph(cp));
}

// The atlas waits for the first draw; the glyphs laid out before it must be where it puts them.
TEST_F(FontTest, LaysOutBeforeTheAtlasIsRasterisedAndTheAtlasAgrees) {
  // A separate copy, because the shared default font may already have had its atlas filled by
  // another test.
  auto loaded = Font::Load(Font::DefaultPath());
  ASSERT_TRUE(engine::test::Ok(loaded));
  std::shared_ptr<Font> fresh = *loaded;
  TextSettings s;
  s.fontSize = 40;
  s.box = {400, 200};
  const TextLayout before = fresh->Layout("Level 12: caf\u00e9 \u2192 5 \u20ac", s);
  EXPECT_FALSE(fresh->atlasBaked()) << "laying out text needs no pixels";
  ASSERT_TRUE(fresh->atlas());
  EXPECT_FALSE(fresh->atlasBaked()) << "a material may hold the atlas before anything draws";
  // Reading the pixels is what fills the atlas, so the checks that it is still empty have to come
  // before this line.
  const auto& data = fresh->atlas()->data();  // what a renderer reads to upload it
  EXPECT_TRUE(fresh->atlasBaked());
  EXPECT_TRUE(fresh->atlasMatchesLayout());
  const TextLayout after = fresh->Layout("Level 12: caf\u00e9 \u2192 5 \u20ac", s);
  ASSERT_EQ(before.glyphs.size(), after.glyphs.size());
  ASSERT_FALSE(before.glyphs.empty());
  for (size_t i = 0; i < before.glyphs.size(); ++i) {
    // Compared exactly: meshes built from the early layout keep these texture coordinates, and any
    // shift would show the wrong part of the atlas.
    EXPECT_EQ(before.glyphs[i].uvMin, after.glyphs[i].uvMin);
    EXPECT_EQ(before.glyphs[i].uvMax, after.glyphs[i].uvMax);
    EXPECT_EQ(before.glyphs[i].min, after.glyphs[i].min);
  }
  // Something was drawn into the glyphs' rectangles.
  ASSERT_EQ(data.size(), size_t{1024} * 1024);
  // The size alone would also fit a blank atlas, so at least one pixel has to be set.
  EXPECT_NE(std::count_if(data.begin(), data.end(), [](uint8_t v) { return v != 0; }), 0);
}

struct AlignCase {
  TextAnchor anchor;
  float expectX;  // where the text's extent sits: 0 left, 0.5 centred, 1 right
  // 0 is the bottom and 1 the top, as y grows upwards.
  float expectY;
};

// Builds on FontTest to get the font and the skip; the parameter comes from WithParamInterface
// because FontTest is already a test class.
class AlignTest : public FontTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(AlignTest, PlacesTheTextInItsBox) {
  const Vec2 box{400, 200};
  TextSettings s;
  s.fontSize = 40;
  s.box = box;
  s.alignment = GetParam().anchor;
  TextLayout t = Lay("Coins", s);
  const Vec2 size = t.max - t.min;
  ASSERT_GT(size.x, 0);
  // The space left over is split by the fraction: text 100 wide in a box of 400 leaves 300, so it
  // starts at 0, 150 or 300.
  EXPECT_NEAR(t.min.x, (box.x - size.x) * GetParam().expectX, 0.5f);
  EXPECT_NEAR(t.min.y, (box.y - size.y) * GetParam().expectY, 0.5f);
  for (const GlyphQuad& q : t.glyphs) {
    // Quads are allowed to reach up to 4 units beyond the text's measured extent.
    EXPECT_GE(q.min.x, t.min.x - 4);
    EXPECT_LE(q.max.x, t.max.x + 4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, AlignTest,
    ::testing::Values(AlignCase{TextAnchor::UpperLeft, 0, 1}, AlignCase{TextAnchor::UpperCenter, 0.5f, 1},
                      AlignCase{TextAnchor::UpperRight, 1, 1}, AlignCase{TextAnchor::MiddleLeft, 0, 0.5f},
                      AlignCase{TextAnchor::MiddleCenter, 0.5f, 0.5f}, AlignCase{TextAnchor::MiddleRight, 1, 0.5f},
                      AlignCase{TextAnchor::LowerLeft, 0, 0}, AlignCase{TextAnchor::LowerCenter, 0.5f, 0},
                      AlignCase{TextAnchor::LowerRight, 1, 0}));

TEST_F(FontTest, SizeScalesTheLayout) {
  const float small = font_->MeasureWidth("FPS : 60", 20), large = font_->MeasureWidth("FPS : 60", 60);
  EXPECT_GT(small, 0);
  // Layout is proportional to font size, so 60 against 20 gives exactly three times the width,
  // apart from rounding.
  EXPECT_NEAR(large / small, 3.0f, 1e-3f);
  EXPECT_NEAR(font_->LineHeight(60) / font_->LineHeight(20), 3.0f, 1e-4f);
}

TEST_F(FontTest, SpacesAdvanceButDrawNothing) {
  TextSettings s;
  TextLayout t = Lay("a b", s), u = Lay("ab", s);
  // The space makes no quad but still pushes the b along, which the wider extent below shows.
  EXPECT_EQ(t.glyphs.size(), 2u);
  EXPECT_GT(t.max.x - t.min.x, u.max.x - u.min.x);
}

TEST_F(FontTest, NewlinesStackLinesDownwards) {
  TextSettings s;
  s.fontSize = 30;
  s.box = {300, 300};
  // "\r\n" counts as one break and the '\r' draws nothing, leaving 3 + 3 + 5 = 11 glyphs.
  TextLayout t = Lay("one\ntwo\r\nthree", s);
  EXPECT_EQ(t.lines, 3);
  ASSERT_EQ(t.glyphs.size(), 11u);
  // Using the same letter on both lines cancels its own height, so the difference is the line
  // height alone.
  EXPECT_NEAR(t.glyphs[0].max.y - t.glyphs[5].max.y, font_->LineHeight(30), 1e-3f);  // the 'o's of one and two
}

TEST_F(FontTest, WrappingKeepsEveryLineInsideTheBox) {
  TextSettings s;
  s.fontSize = 32;
  s.box = {260, 1000};
  s.wrap = true;
  const std::string text = "the ropes lie tangled across one another on the board";
  TextLayout t = Lay(text, s);
  EXPECT_GT(t.lines, 2);
  for (const GlyphQuad& q : t.glyphs) EXPECT_LE(q.max.x, s.box.x + 1.0f);
  // No glyph is lost or duplicated by the breaks.
  size_t printable = 0;
  // Adds 1 for every character but a space, the number of quads the text must produce.
  for (char c : text) printable += c != ' ';
  EXPECT_EQ(t.glyphs.size(), printable);
  // A word longer than the box breaks inside itself instead of overflowing.
  s.box = {60, 1000};
  // With no space to break at, the word has to be split between letters.
  TextLayout longWord = Lay("unplugged", s);
  EXPECT_GT(longWord.lines, 1);
  for (const GlyphQuad& q : longWord.glyphs) EXPECT_LE(q.max.x, 61.0f);
}

TEST_F(FontTest, UnknownCharactersShowTheReplacementGlyph) {
  TextLayout t = Lay("\U0001F642\x01", TextSettings{});
  ASSERT_EQ(t.glyphs.size(), 1u);  // the control character draws nothing
  // The glyph keeps the code point that was asked for; only its picture, compared through uvMin
  // below, is that of U+FFFD.
  EXPECT_EQ(t.glyphs[0].codepoint, U'\U0001F642');
  TextLayout replacement = Lay("\uFFFD", TextSettings{});
  ASSERT_EQ(replacement.glyphs.size(), 1u);
  EXPECT_EQ(t.glyphs[0].uvMin, replacement.glyphs[0].uvMin);
}

TEST_F(FontTest, TextMeshHasAQuadPerGlyph) {
  TextLayout t = Lay("Quorl", TextSettings{});
  Mesh m;
  AppendTextMesh(t, {10, 20}, Color::White(), &m);
  // Each glyph is four corners and two triangles, so five letters give 20 vertices and 30 indices.
  EXPECT_EQ(m.vertexCount(), 4 * 5);
  EXPECT_EQ(m.indexCount(), 6 * 5);
  EXPECT_TRUE(m.Validate());
  // The first vertex is the quad's min corner, moved by the offset passed in.
  EXPECT_FLOAT_EQ(m.positions()[0].x, t.glyphs[0].min.x + 10);
}

TEST_F(FontTest, NothingToLayOutForBadSizes) {
  // A zero or negative size gives an empty layout rather than an error, as does an empty string.
  EXPECT_TRUE(Lay("abc", TextSettings{0}).glyphs.empty());
  EXPECT_TRUE(Lay("abc", TextSettings{-5}).glyphs.empty());
  EXPECT_TRUE(Lay("", TextSettings{}).glyphs.empty());
}

TEST(Font, MissingOrDamagedFilesGiveAMessage) {
  std::string error = Font::Load("/nonexistent/font.ttf").message();
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  auto path = std::filesystem::temp_directory_path() / "quorl_not_a_font.ttf";
  // The temporary stream closes at the end of this statement, so the text is on disk before Load
  // opens the file.
  std::ofstream(path) << "definitely not a font file";
  error = Font::Load(path.string()).message();
  EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
  // Empty data is a failed result, not a font without glyphs.
  EXPECT_FALSE(Font::LoadFromMemory({}));
}

}  // namespace
}  // namespace engine
