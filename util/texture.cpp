/*
 * Builds new textures pixel by pixel or block by block from readable sources. Both functions turn
 * down unusable input with null before they allocate anything, then write the pixels and call
 * Apply once at the end. ToTexture2D can also return the sprite's existing texture, so its result
 * is not always a new object.
 */
#include "util/texture.h"

#include <string>

#include "engine/log/log.h"

namespace Tavi::Texture {

std::shared_ptr<engine::Texture> TextureTools::ScaleTexture(const engine::Texture& source, int targetWidth,
                                                            int targetHeight) {
  if (targetWidth <= 0 || targetHeight <= 0) {
    engine::Log::Error("ScaleTexture: the target size must be positive");
    return nullptr;
  }
  if (!source.isReadable()) {
    engine::Log::Error("ScaleTexture: the pixels of '" + source.name + "' are not readable");
    return nullptr;
  }
  auto result = std::make_shared<engine::Texture>(targetWidth, targetHeight, source.format(), false);
  // Dividing by the target size keeps coordinates from 0 to below 1: a width of 4 samples at 0,
  // 0.25, 0.5 and 0.75. Without the casts, integer division would make them all 0.
  for (int y = 0; y < targetHeight; ++y)
    for (int x = 0; x < targetWidth; ++x)
      result->SetPixel(x, y,
                       source.GetPixelBilinear(static_cast<float>(x) / static_cast<float>(targetWidth),
                                               static_cast<float>(y) / static_cast<float>(targetHeight)));
  result->Apply();
  return result;
}

std::shared_ptr<engine::Texture> TextureTools::ToTexture2D(const engine::Sprite& sprite) {
  if (!sprite.texture) {
    engine::Log::Error("ToTexture2D: the sprite '" + sprite.name + "' has no texture");
    return nullptr;
  }
  // This hands out the shared texture itself, so edits to the result also change the sprite's
  // source. It precedes the readability check, so the texture returned may be unreadable.
  if (sprite.rect.width == static_cast<float>(sprite.texture->width())) return sprite.texture;
  const int w = static_cast<int>(sprite.rect.width), h = static_cast<int>(sprite.rect.height);
  if (w <= 0 || h <= 0) {
    engine::Log::Error("ToTexture2D: the sprite '" + sprite.name + "' is empty");
    return nullptr;
  }
  // rect sizes the result, while textureRect says where the pixels lie in the source; the casts
  // drop fractions, so 10.7 becomes 10.
  const int bx = static_cast<int>(sprite.textureRect.x), by = static_cast<int>(sprite.textureRect.y);
  const int bw = static_cast<int>(sprite.textureRect.width), bh = static_cast<int>(sprite.textureRect.height);
  if (!sprite.texture->isReadable()) {
    engine::Log::Error("ToTexture2D: the pixels of '" + sprite.texture->name + "' are not readable");
    return nullptr;
  }
  std::vector<engine::Color> block = sprite.texture->GetPixels(bx, by, bw, bh);
  if (block.empty()) return nullptr;  // the texture logged why
  auto result = std::make_shared<engine::Texture>(w, h);
  if (!result->SetPixels(0, 0, bw, bh, block)) return nullptr;  // a block that does not fit
  if (bw < w || bh < h)
    engine::Log::Warning("ToTexture2D: the sprite '" + sprite.name + "' has " + std::to_string(bw) + "x" +
                         std::to_string(bh) + " pixels for a " + std::to_string(w) + "x" + std::to_string(h) +
                         " texture; the rest stays clear");
  result->Apply();
  return result;
}

}  // namespace Tavi::Texture
