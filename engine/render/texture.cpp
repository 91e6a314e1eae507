/*
 * Keeps a texture's pixels on the CPU as tightly packed bytes, bottom row first, and converts them
 * to and from Color and PNG. Pixels may be produced late: Deferred stores a callback, and RunFill
 * later turns it into a buffer. The accessors pass through CheckReadable before they index that
 * buffer. Writing pixels does not change the version; Apply does, so call it once after a batch of
 * edits. Dropping the CPU copy takes two steps: Apply(true) ends readability, then ReleasePixels
 * frees the memory.
 */
#include "engine/render/texture.h"

#include <atomic>
#include <cmath>

#include "engine/io/files.h"
#include "engine/log/log.h"

// stb is compiled into this file only, with internal linkage, so another module
// that also uses it cannot clash with these symbols.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <fstream>

namespace engine {
namespace {
// One counter serves all textures, so no two share a version and a number identifies both the
// texture and its contents. It is atomic so that textures made on different threads still get
// distinct numbers.
std::atomic<uint64_t> g_nextVersion{1};

// Rounds to nearest rather than truncating: 0.5 gives 127.5 and so 128. A byte passed through
// ToFloat and back returns unchanged.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }
float ToFloat(uint8_t b) { return static_cast<float>(b) / 255.0f; }

// Needs n of at least 1. The % operator keeps the sign of i, so with n = 4 index -1 gives -1 and
// is lifted to 3; clamping gives 0.
int WrapIndex(int i, int n, WrapMode mode) {
  if (mode == WrapMode::Clamp) return std::min(std::max(i, 0), n - 1);
  int r = i % n;
  return r < 0 ? r + n : r;
}

// The PNG writer's output callback; appending keeps the data whole even if it arrives in several
// pieces.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

Texture::Texture(int width, int height, TextureFormat format, bool mipChain)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      format_(format),
      mipChain_(mipChain),
      version_(g_nextVersion.fetch_add(1)) {
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * static_cast<size_t>(channels()), 0);
}

// The copy takes a new version, since it can be edited apart from its source.
Texture::Texture(const Texture& other)
    : name(other.name),
      filterMode(other.filterMode),
      wrapMode(other.wrapMode),
      width_(other.width_),
      height_(other.height_),
      format_(other.format_),
      mipChain_(other.mipChain_),
      readable_(other.readable_),
      pixels_(other.data()),
      version_(g_nextVersion.fetch_add(1)) {}

std::shared_ptr<Texture> Texture::Deferred(int width, int height, TextureFormat format, bool mipChain,
                                           std::function<void(std::vector<uint8_t>&)> fill) {
  // Built at 1x1 so the full-size buffer is not allocated yet. Until the fill runs, the size is
  // already the final one while pixels_ is empty.
  auto texture = std::make_shared<Texture>(1, 1, format, mipChain);
  texture->width_ = std::max(width, 1);
  texture->height_ = std::max(height, 1);
  texture->pixels_.clear();
  texture->fill_ = std::move(fill);
  return texture;
}

void Texture::RunFill() const {
  // The callback is taken out first, so it runs once and cannot start itself again by touching
  // this texture. It receives a zeroed buffer of the full size and must keep that size, because
  // pixel access indexes by width, height and channels. Calling this without a pending fill would
  // throw std::bad_function_call.
  auto fill = std::move(fill_);
  fill_ = nullptr;
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * static_cast<size_t>(channels()), 0);
  fill(pixels_);
}

void Texture::Reinitialize(int width, int height, TextureFormat format) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  format_ = format;
  readable_ = true;
  // A fill still pending would later overwrite the new buffer with the old contents.
  fill_ = nullptr;
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * static_cast<size_t>(channels()), 0);
  Apply();
}

int Texture::channels() const {
  switch (format_) {
    case TextureFormat::RGBA32: return 4;
    case TextureFormat::RGB24: return 3;
    case TextureFormat::Alpha8: return 1;
  }
  return 4;
}

std::shared_ptr<Texture> Texture::Solid(Color color, int size) {
  auto t = std::make_shared<Texture>(size, size);
  for (int y = 0; y < t->height(); ++y)
    for (int x = 0; x < t->width(); ++x) t->SetPixel(x, y, color);
  t->Apply();
  return t;
}

Result<std::shared_ptr<Texture>> Texture::LoadPngFromMemory(const uint8_t* bytes, size_t size) {
  int w = 0, h = 0, n = 0;
  // The decoder takes its length as an int, so larger sizes are refused before the cast.
  if (size == 0 || size > static_cast<size_t>(INT32_MAX)) return Status::Fail("empty or oversized image data");
  // The final 4 asks for RGBA whatever the file holds, which is why a row is w * 4 bytes.
  stbi_uc* decoded = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &n, 4);
  if (!decoded) return Status::Fail(std::string("not a readable PNG image (") + stbi_failure_reason() + ")");
  auto t = std::make_shared<Texture>(w, h, TextureFormat::RGBA32);
  const size_t row = static_cast<size_t>(w) * 4;
  // With h = 3, our row 0 is copied from decoded row 2.
  for (int y = 0; y < h; ++y)  // PNG rows run top first; ours bottom first
    std::copy(decoded + static_cast<size_t>(h - 1 - y) * row, decoded + static_cast<size_t>(h - y) * row,
              t->pixels_.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * row));
  stbi_image_free(decoded);
  t->Apply();
  return t;
}

Result<std::shared_ptr<Texture>> Texture::LoadPng(const std::string& path) {
  const auto file = Files::ReadBytes(path);
  if (!file) return Status::Fail("cannot open image " + path);
  const std::vector<uint8_t>& bytes = *file;
  auto t = LoadPngFromMemory(bytes.data(), bytes.size());
  if (!t) return Status::Fail(path + ": " + t.message());
  (*t)->name = path;
  return t;
}

// Expects rows bottom first and flips them for PNG. Encoding goes to memory before the file is
// opened, so a failed encoding leaves an existing file untouched.
Status WritePng(const std::string& path, int width, int height, const uint8_t* rgba) {
  if (width <= 0 || height <= 0 || !rgba) return Status::Fail("no pixels to write");
  std::vector<uint8_t> flipped(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy(rgba + static_cast<size_t>(y) * row, rgba + static_cast<size_t>(y + 1) * row,
              flipped.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(height - 1 - y) * row));
  std::vector<uint8_t> encoded;
  if (!stbi_write_png_to_func(AppendBytes, &encoded, width, height, 4, flipped.data(), static_cast<int>(row)))
    return Status::Fail("PNG encoding failed");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
  // Closing flushes the buffer and records any failure in the stream, so the test must come after
  // it to catch a late write error.
  out.close();
  if (!out) return Status::Fail("cannot write " + path);
  return {};
}

// Going through GetPixel expands the other formats to RGBA: RGB24 gets alpha 255, Alpha8 becomes
// white with its own alpha.
Status Texture::SavePng(const std::string& path) const {
  if (!readable_) return Status::Fail("texture '" + name + "' is not readable");
  std::vector<uint8_t> rgba(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      Color c = GetPixel(x, y);
      uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
      p[0] = ToByte(c.r);
      p[1] = ToByte(c.g);
      p[2] = ToByte(c.b);
      p[3] = ToByte(c.a);
    }
  return WritePng(path, width_, height_, rgba.data());
}

bool Texture::CheckReadable(const char* operation) const {
  // Comes before the readable test so that the accessors find the buffer in place when they index
  // it.
  MakePixels();
  if (readable_) return true;
  Log::Error(std::string(operation) + ": texture '" + name + "' is not readable");
  return false;
}

// Blocks never wrap, unlike single reads: 4 wide at x = 2 fails in a texture 4 wide, since 6 > 4.
// Empty blocks pass.
bool Texture::CheckBlock(int x, int y, int w, int h, const char* operation) const {
  if (x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= width_ && y + h <= height_) return true;
  Log::Error(std::string(operation) + ": block " + std::to_string(w) + "x" + std::to_string(h) + " at (" +
             std::to_string(x) + ", " + std::to_string(y) + ") lies outside texture '" + name + "' of " +
             std::to_string(width_) + "x" + std::to_string(height_));
  return false;
}

// Coordinates outside the texture follow wrapMode: at width 4, x = 5 reads column 1 when repeating
// and column 3 when clamped.
Color Texture::GetPixel(int x, int y) const {
  if (!CheckReadable("GetPixel")) return Color::Clear();
  x = WrapIndex(x, width_, wrapMode);
  y = WrapIndex(y, height_, wrapMode);
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) *
                              static_cast<size_t>(channels())];
  switch (format_) {
    case TextureFormat::RGBA32: return {ToFloat(p[0]), ToFloat(p[1]), ToFloat(p[2]), ToFloat(p[3])};
    case TextureFormat::RGB24: return {ToFloat(p[0]), ToFloat(p[1]), ToFloat(p[2]), 1.0f};
    case TextureFormat::Alpha8: return {1, 1, 1, ToFloat(p[0])};
  }
  return Color::Clear();
}

// Coordinates outside are ignored, not wrapped. Channels the format lacks are dropped, so Alpha8
// keeps only c.a.
void Texture::SetPixel(int x, int y, Color c) {
  if (!CheckReadable("SetPixel")) return;
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) *
                        static_cast<size_t>(channels())];
  switch (format_) {
    case TextureFormat::RGBA32: p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = ToByte(c.a); break;
    case TextureFormat::RGB24: p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b); break;
    case TextureFormat::Alpha8: p[0] = ToByte(c.a); break;
  }
}

std::vector<Color> Texture::GetPixels() const { return GetPixels(0, 0, width_, height_); }

std::vector<Color> Texture::GetPixels(int x, int y, int blockWidth, int blockHeight) const {
  if (!CheckReadable("GetPixels") || !CheckBlock(x, y, blockWidth, blockHeight, "GetPixels")) return {};
  std::vector<Color> out;
  out.reserve(static_cast<size_t>(blockWidth) * static_cast<size_t>(blockHeight));
  for (int j = 0; j < blockHeight; ++j)
    for (int i = 0; i < blockWidth; ++i) out.push_back(GetPixel(x + i, y + j));
  return out;
}

bool Texture::SetPixels(const std::vector<Color>& colors) { return SetPixels(0, 0, width_, height_, colors); }

// All checks come before the first write, so a rejected call changes nothing. Colours run row by
// row from the block's lowest y.
bool Texture::SetPixels(int x, int y, int blockWidth, int blockHeight, const std::vector<Color>& colors) {
  if (!CheckReadable("SetPixels") || !CheckBlock(x, y, blockWidth, blockHeight, "SetPixels")) return false;
  if (colors.size() != static_cast<size_t>(blockWidth) * static_cast<size_t>(blockHeight)) {
    Log::Error("SetPixels: " + std::to_string(colors.size()) + " colours for a block of " + std::to_string(blockWidth) +
               "x" + std::to_string(blockHeight));
    return false;
  }
  size_t k = 0;
  for (int j = 0; j < blockHeight; ++j)
    for (int i = 0; i < blockWidth; ++i) SetPixel(x + i, y + j, colors[k++]);
  return true;
}

Color Texture::GetPixelBilinear(float u, float v) const {
  if (!CheckReadable("GetPixelBilinear")) return Color::Clear();
  if (!std::isfinite(u) || !std::isfinite(v)) return GetPixel(0, 0);
  // Texel centres lie at half steps, hence the 0.5: at width 4, u = 0.5 gives fx = 1.5, an even
  // mix of columns 1 and 2.
  const float fx = u * static_cast<float>(width_) - 0.5f, fy = v * static_cast<float>(height_) - 0.5f;
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const float tx = fx - x0f, ty = fy - y0f;
  // Wrap before converting, so huge coordinates cannot overflow an int.
  auto index = [&](float f, int n) {
    // One step past either end is kept, so both neighbours clamp to the same edge texel: -1 and 0
    // read column 0, n and n + 1 read column n - 1.
    if (wrapMode == WrapMode::Clamp) return static_cast<int>(Clamp(f, -1.0f, static_cast<float>(n)));
    float r = std::fmod(f, static_cast<float>(n));  // exact, whatever the size of f
    return static_cast<int>(r < 0 ? r + static_cast<float>(n) : r);
  };
  const int x0 = index(x0f, width_), y0 = index(y0f, height_);
  const Color c00 = GetPixel(x0, y0), c10 = GetPixel(x0 + 1, y0);
  const Color c01 = GetPixel(x0, y0 + 1), c11 = GetPixel(x0 + 1, y0 + 1);
  return Lerp(Lerp(c00, c10, tx), Lerp(c01, c11, tx), ty);
}

// Ending readability is one-way here; only Reinitialize restores it. The pixels stay in memory
// until ReleasePixels.
void Texture::Apply(bool makeNoLongerReadable) {
  if (makeNoLongerReadable) readable_ = false;
  version_ = g_nextVersion.fetch_add(1);
}

void Texture::ReleasePixels() {
  // Does nothing while the texture is readable, as the accessors still need the buffer.
  if (readable_) return;
  fill_ = nullptr;
  pixels_.clear();
  // clear() alone keeps the capacity; this asks for the memory back.
  pixels_.shrink_to_fit();
}

}  // namespace engine
