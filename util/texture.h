// Texture tools of the shared library: resampling a texture and cutting a sprite's
// pixels out into a texture of its own. Main thread only; meant for small textures.
#pragma once

#include <memory>

#include "engine/render/texture.h"
#include "engine/ui/graphic.h"

namespace Tavi::Texture {

class TextureTools {
 public:
  // A new targetWidth x targetHeight texture in source's format, sampled bilinearly at
  // (x / targetWidth, y / targetHeight), so the result starts at coordinate 0 rather
  // than at pixel centres. Null (with the texture's own error) when source is unreadable.
  static std::shared_ptr<engine::Texture> ScaleTexture(const engine::Texture& source, int targetWidth,
                                                       int targetHeight);
  // The sprite's own texture when the sprite is as wide as it; otherwise a new
  // texture holding the sprite's pixels (a warning when they fill only part of it).
  // Null when the block does not fit or the pixels cannot be read (the texture reports why).
  static std::shared_ptr<engine::Texture> ToTexture2D(const engine::Sprite& sprite);
};

}  // namespace Tavi::Texture
