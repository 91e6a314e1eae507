// 2D textures with CPU pixels: procedural (written pixel by pixel) or loaded from
// PNG. Pixel (x, y) counts from the bottom-left corner. The pixels stay readable
// unless Apply(true) marks them non-readable; the back end uploads on each Apply.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

enum class TextureFormat { RGBA32, RGB24, Alpha8 };  // Alpha8 samples as (1, 1, 1, a)
enum class FilterMode { Point, Bilinear };
enum class WrapMode { Repeat, Clamp };

class Texture {
 public:
  Texture(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);
  // Copies the pixels and the settings; the copy is uploaded on its own.
  Texture(const Texture& other);
  Texture& operator=(const Texture&) = delete;

  // PNG (or any format stb_image reads). Fails with a message when the file is missing
  // or damaged.
  static Result<std::shared_ptr<Texture>> LoadPng(const std::string& path);
  static Result<std::shared_ptr<Texture>> LoadPngFromMemory(const uint8_t* bytes, size_t size);
  Status SavePng(const std::string& path) const;
  // One colour everywhere (white and black stand in for missing textures).
  static std::shared_ptr<Texture> Solid(Color color, int size = 1);
  // Pixels made by `fill` (handed transparent black pixels) the first time anything reads or
  // writes them: a texture nobody draws costs no memory and no work.
  static std::shared_ptr<Texture> Deferred(int width, int height, TextureFormat format, bool mipChain,
                                           std::function<void(std::vector<uint8_t>&)> fill);
  bool pixelsDeferred() const { return static_cast<bool>(fill_); }
  // New size and format; the pixels become transparent black and readable.
  void Reinitialize(int width, int height, TextureFormat format = TextureFormat::RGBA32);

  std::string name;
  FilterMode filterMode = FilterMode::Bilinear;
  WrapMode wrapMode = WrapMode::Repeat;

  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  bool mipChain() const { return mipChain_; }
  int channels() const;
  bool isReadable() const { return readable_; }

  // Reads and writes of a non-readable texture log an error and do nothing. Pixel
  // reads outside the texture clamp to its edge; blocks must lie inside.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color color);
  std::vector<Color> GetPixels() const;
  std::vector<Color> GetPixels(int x, int y, int blockWidth, int blockHeight) const;
  bool SetPixels(const std::vector<Color>& colors);
  bool SetPixels(int x, int y, int blockWidth, int blockHeight, const std::vector<Color>& colors);
  // Bilinear sample at normalised (u, v); texel centres lie at (i + 0.5) / width, and
  // the neighbours beyond an edge follow wrapMode.
  Color GetPixelBilinear(float u, float v) const;

  // Raw bytes, rows bottom first, channels() bytes per pixel.
  const std::vector<uint8_t>& data() const {
    MakePixels();
    return pixels_;
  }
  std::vector<uint8_t>& EditData() {
    MakePixels();
    return pixels_;
  }

  // Hands the written pixels to the renderer; non-readable textures drop their CPU
  // copy once uploaded.
  void Apply(bool makeNoLongerReadable = false);
  uint64_t version() const { return version_; }
  // Called by a back end after it uploaded a non-readable texture.
  void ReleasePixels();

  GpuResource* gpu() const { return gpu_.get(); }
  void SetGpu(std::unique_ptr<GpuResource> resource) const { gpu_ = std::move(resource); }

 private:
  bool CheckReadable(const char* operation) const;
  void MakePixels() const {
    if (fill_) RunFill();
  }
  void RunFill() const;
  bool CheckBlock(int x, int y, int w, int h, const char* operation) const;

  int width_, height_;
  TextureFormat format_;
  bool mipChain_;
  bool readable_ = true;
  mutable std::vector<uint8_t> pixels_;
  mutable std::function<void(std::vector<uint8_t>&)> fill_;  // pending deferred pixels
  uint64_t version_;
  mutable std::unique_ptr<GpuResource> gpu_;
};

// Writes RGBA pixels (rows bottom first) as a PNG file.
Status WritePng(const std::string& path, int width, int height, const uint8_t* rgba);

}  // namespace engine
