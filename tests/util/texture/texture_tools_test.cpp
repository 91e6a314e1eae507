/*
 * Checks scaling a texture and cutting a sprite out of one, using a small colour ramp in which a
 * pixel's colour tells where it came from. The cases that cannot be done, or only in part, are
 * reported through the log, with a null result when there is no texture to give. Those tests
 * therefore open a log capture before the call.
 */
#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "util/texture.h"

using engine::Color;
using engine::Texture;
using Tavi::Texture::TextureTools;

namespace {
// A 4x2 texture whose pixel (x, y) has red x/4 and green y/2, so every pixel differs.
std::shared_ptr<Texture> Ramp() {
  // Each call builds a new texture, so a test may make its own unreadable without touching the
  // others.
  auto t = std::make_shared<Texture>(4, 2);
  // Clamping matters to the scaling test, which samples left of the first pixel centre.
  t->wrapMode = engine::WrapMode::Clamp;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) t->SetPixel(x, y, Color(x / 4.0f, y / 2.0f, 0, 1));
  t->Apply();
  return t;
}
}  // namespace

TEST(TextureTools, ScaleSamplesFromCoordinateZeroNotPixelCentres) {
  auto src = Ramp();
  auto same = TextureTools::ScaleTexture(*src, 4, 2);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->width(), 4);
  EXPECT_EQ(same->format(), src->format());
  // Sampling at x / width lands half a pixel left of each centre: pixel 1 is the mean of 0 and 1.
  EXPECT_NEAR(same->GetPixel(1, 0).r, (0.0f + 0.25f) / 2, 0.01f);
  // The left neighbour of pixel 0 is pixel 0 itself, so red stays 0; a repeating texture would mix
  // in the 0.75 of pixel 3.
  EXPECT_NEAR(same->GetPixel(0, 0).r, 0.0f, 0.01f);
  auto big = TextureTools::ScaleTexture(*src, 8, 4);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->width(), 8);
  EXPECT_EQ(big->height(), 4);
}

TEST(TextureTools, ScaleRefusesUnreadablePixels) {
  engine::LogCapture log;
  auto src = Ramp();
  // Passing true gives up the readable pixels, so scaling has nothing to read.
  src->Apply(true);
  EXPECT_EQ(TextureTools::ScaleTexture(*src, 2, 2), nullptr);
  EXPECT_FALSE(log.lines().empty());
}

TEST(TextureTools, SpriteAsWideAsItsTextureGivesTheTextureItself) {
  engine::Sprite sprite;
  sprite.texture = Ramp();
  sprite.rect = {0, 0, 4, 1};  // full width, half height
  sprite.textureRect = {0, 0, 4, 1};
  // Same pointer, not a copy: a caller who paints on the result changes the sprite's own texture,
  // and the half height is not cut.
  EXPECT_EQ(TextureTools::ToTexture2D(sprite), sprite.texture);
}

TEST(TextureTools, SpriteCutOutCopiesItsBlock) {
  engine::Sprite sprite;
  sprite.texture = Ramp();
  sprite.rect = {0, 0, 2, 1};
  sprite.textureRect = {2.7f, 1.2f, 2.9f, 1.9f};  // truncated to (2, 1, 2, 1)
  auto cut = TextureTools::ToTexture2D(sprite);
  ASSERT_TRUE(cut);
  ASSERT_EQ(cut->width(), 2);
  ASSERT_EQ(cut->height(), 1);
  // The block starts at pixel (2, 1), so red is 2/4 and green 1/2.
  EXPECT_NEAR(cut->GetPixel(0, 0).r, 0.5f, 0.01f);
  EXPECT_NEAR(cut->GetPixel(1, 0).r, 0.75f, 0.01f);
  EXPECT_NEAR(cut->GetPixel(0, 0).g, 0.5f, 0.01f);
}

TEST(TextureTools, ASpriteBlockSmallerThanItsRectFillsPartOfTheTextureAndSaysSo) {
  engine::LogCapture log;
  engine::Sprite sprite;
  sprite.name = "trimmed";
  sprite.texture = Ramp();
  // The new texture takes its 3x2 size from rect, while textureRect supplies only 2x1 pixels.
  sprite.rect = {0, 0, 3, 2};
  sprite.textureRect = {0, 0, 2, 1};
  auto cut = TextureTools::ToTexture2D(sprite);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->width(), 3);
  EXPECT_TRUE(log.ContainsSubstring("'trimmed' has 2x1 pixels for a 3x2 texture"))
      << ::testing::PrintToString(log.Texts());
}

TEST(TextureTools, MismatchedSpriteRectanglesAreReportedNotCrashed) {
  engine::LogCapture log;
  engine::Sprite sprite;
  sprite.texture = Ramp();
  sprite.rect = {0, 0, 1, 1};
  // Six pixels cannot go into a 1x1 texture, so the result is null, unlike the smaller block
  // above.
  sprite.textureRect = {0, 0, 3, 2};  // a block larger than the new texture
  EXPECT_EQ(TextureTools::ToTexture2D(sprite), nullptr);
  EXPECT_FALSE(log.lines().empty());
}
