/*
 * Exercises Texture from the CPU side: PNG files written and read back, bilinear sampling, block
 * access, formats that store fewer channels, and what Apply does. Files go into one shared temp
 * directory under a different name per use, so the tests can run in any order. Wrong pixel access
 * is observed through a LogCapture, while load and save failures are read from the message of the
 * returned result. stb_image_write is compiled in with static linkage, which gives the orientation
 * test an encoder that does not go through SavePng.
 */
#include "engine/render/texture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/log/log.h"
#include "tests/support/status.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {
namespace {

std::string TempPath(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / "quorl_render_test";
  // A directory that already exists is not an error here, so every caller may ask for a path
  // without any setup order.
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// The default tolerance is one step of an 8-bit channel, since colours are stored as bytes and
// come back rounded.
void ExpectColor(Color actual, Color expected, float tolerance = 1.0f / 255.0f) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
  EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// A PNG written by another encoder, top row first: its top row must become our
// highest y (pixel (0, 0) is the bottom-left corner).
TEST(Texture, PngRowsBecomeBottomFirst) {
  const uint8_t topFirst[2 * 2 * 4] = {255, 0, 0,   255, 0,   255, 0,   255,   // top: red, green
                                       0,   0, 255, 255, 255, 255, 255, 128};  // bottom: blue, half-white
  const std::string path = TempPath("orientation.png");
  // The last argument is the row stride: 2 pixels of 4 bytes make 8. The function returns 0 on
  // failure, which stops the test before it reads a stale file.
  ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, topFirst, 8));
  std::string error;
  auto tRead = Texture::LoadPng(path);
  ASSERT_TRUE(engine::test::Ok(tRead));
  std::shared_ptr<Texture> t = *tRead;
  ExpectColor(t->GetPixel(0, 1), {1, 0, 0, 1});
  ExpectColor(t->GetPixel(1, 1), {0, 1, 0, 1});
  ExpectColor(t->GetPixel(0, 0), {0, 0, 1, 1});
  ExpectColor(t->GetPixel(1, 0), {1, 1, 1, 128.0f / 255.0f});
}

TEST(Texture, SaveAndLoadKeepEveryPixel) {
  Texture t(5, 3);
  // Red follows x and green follows y, so no two pixels are equal and a flipped or shifted row
  // would show. For example, pixel (4, 2) is {1, 1, 0.5, 0.5}.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) t.SetPixel(x, y, {x / 4.0f, y / 2.0f, 0.5f, 1.0f - x / 8.0f});
  const std::string path = TempPath("roundtrip.png");
  std::string error;
  ASSERT_TRUE(engine::test::Ok(t.SavePng(path)));
  auto backRead = Texture::LoadPng(path);
  ASSERT_TRUE(engine::test::Ok(backRead));
  std::shared_ptr<Texture> back = *backRead;
  ASSERT_EQ(back->width(), 5);
  ASSERT_EQ(back->height(), 3);
  // Exact equality is fair because the rounding to bytes happened in SetPixel, before the save.
  // The size checks come first so that a mismatch here means pixel content.
  EXPECT_EQ(back->data(), t.data());
}

TEST(Texture, DamagedFilesGiveAMessageAndNoTexture) {
  const std::string truncated = TempPath("truncated.png");
  {
    Texture t(8, 8);
    ASSERT_TRUE(engine::test::Ok(t.SavePng(truncated)));
    // Half of the file still begins like a PNG but ends early, a different failure from the plain
    // text below.
    auto size = std::filesystem::file_size(truncated);
    std::filesystem::resize_file(truncated, size / 2);
  }
  const std::string garbage = TempPath("garbage.png");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // LoadPng opens the file.
  std::ofstream(garbage) << "this is not an image";
  for (const std::string& path : {truncated, garbage, TempPath("missing.png")}) {
    // A load that wrongly succeeded would fail here too, unless its message also held the path.
    const std::string error = Texture::LoadPng(path).message();
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  const std::string error = Texture::LoadPngFromMemory(nullptr, 0).message();
  EXPECT_FALSE(error.empty());
}

struct BilinearCase {
  WrapMode wrap;
  float u;
  float expected;  // red channel of a black | white texture
};

class BilinearTest : public ::testing::TestWithParam<BilinearCase> {};

TEST_P(BilinearTest, BlendsNeighbouringTexelCentres) {
  Texture t(2, 1);
  t.SetPixel(0, 0, Color::Black());
  t.SetPixel(1, 0, Color::White());
  t.wrapMode = GetParam().wrap;
  // With two texels the centres lie at u = 0.25 and 0.75, so the position between them is u * 2 -
  // 0.5. For u = 0.625 that is 0.75, three quarters white. The texture is one row high and v = 0.5
  // is its centre, so v adds no blending.
  EXPECT_NEAR(t.GetPixelBilinear(GetParam().u, 0.5f).r, GetParam().expected, 1e-5f);
}

// Repeat at u = 0 lands at -0.5, half way between the black texel and the white one wrapped from
// the far side. At 1e30 the half-texel offset is lost to float precision, so plain black is
// expected there, not 0.5.
INSTANTIATE_TEST_SUITE_P(Samples, BilinearTest,
                         ::testing::Values(BilinearCase{WrapMode::Clamp, 0.25f, 0.0f},  // texel centre
                                           BilinearCase{WrapMode::Clamp, 0.5f, 0.5f},   // half way
                                           BilinearCase{WrapMode::Clamp, 0.625f, 0.75f},
                                           BilinearCase{WrapMode::Clamp, 0.0f, 0.0f},  // the edge clamps
                                           BilinearCase{WrapMode::Clamp, -3.0f, 0.0f},
                                           BilinearCase{WrapMode::Clamp, 7.0f, 1.0f},
                                           BilinearCase{WrapMode::Repeat, 0.0f, 0.5f},  // wraps to the far texel
                                           BilinearCase{WrapMode::Repeat, 1.25f, 0.0f},
                                           BilinearCase{WrapMode::Repeat, -0.75f, 0.0f},
                                           BilinearCase{WrapMode::Repeat, 1e30f, 0.0f}));

TEST(Texture, NonReadablePixelsReportAnErrorAndReadNothing) {
  Texture t(4, 4);
  t.name = "locked";
  // A white pixel is stored first, so the clear colour read later cannot be the real content.
  t.SetPixel(1, 1, Color::White());
  t.Apply(true);
  EXPECT_FALSE(t.isReadable());
  LogCapture log;
  ExpectColor(t.GetPixel(1, 1), Color::Clear());
  EXPECT_TRUE(t.GetPixels().empty());
  t.SetPixel(1, 1, Color::Black());
  // One line for each refused call: GetPixel, GetPixels and SetPixel. SavePng runs after this
  // count, so it does not matter whether it logs.
  EXPECT_EQ(log.lines().size(), 3u);
  EXPECT_TRUE(log.ContainsSubstring("texture 'locked' is not readable"));
  std::string error;
  error = t.SavePng(TempPath("locked.png")).message();
  EXPECT_FALSE(error.empty());
}

TEST(Texture, BlocksMustLieInside) {
  Texture t(4, 4);
  LogCapture log;
  // A 2 x 2 block from (3, 3) would reach column and row 4, one past the last.
  EXPECT_TRUE(t.GetPixels(3, 3, 2, 2).empty());
  EXPECT_FALSE(t.SetPixels(0, 0, 2, 2, std::vector<Color>(3)));  // wrong count
  EXPECT_TRUE(t.SetPixels(2, 2, 2, 2, std::vector<Color>(4, Color::White())));
  EXPECT_EQ(t.GetPixels(2, 2, 2, 2), std::vector<Color>(4, Color::White()));
  // Only the two refused calls log; the block ending exactly on the far edge is accepted silently.
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST(Texture, FormatsConvertOnReadAndWrite) {
  Texture alpha(1, 1, TextureFormat::Alpha8);
  alpha.SetPixel(0, 0, {0.2f, 0.4f, 0.6f, 0.5f});
  // Alpha8 drops the colour and reads it back as white; 0.5 * 255 = 127.5 is expected near 128.
  ExpectColor(alpha.GetPixel(0, 0), {1, 1, 1, 128.0f / 255.0f});
  Texture rgb(1, 1, TextureFormat::RGB24);
  rgb.SetPixel(0, 0, {0.2f, 0.4f, 0.6f, 0.5f});
  // RGB24 drops alpha, which then reads as 1.
  ExpectColor(rgb.GetPixel(0, 0), {51.0f / 255, 102.0f / 255, 153.0f / 255, 1});
  EXPECT_EQ(rgb.data().size(), 3u);
}

TEST(Texture, ApplyChangesTheVersionTheBackEndWatches) {
  Texture t(2, 2);
  const uint64_t v = t.version();
  t.SetPixel(0, 0, Color::White());
  EXPECT_EQ(t.version(), v);  // written pixels wait for Apply
  t.Apply();
  // Only a change is required, not a particular next number.
  EXPECT_NE(t.version(), v);
}

}  // namespace
}  // namespace engine
