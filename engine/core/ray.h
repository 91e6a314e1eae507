// A ray (origin and unit direction) and the layer masks shared by the physics queries
// and the cameras.
#pragma once

#include <cstdint>

#include "engine/core/math.h"

namespace engine {

struct Ray {
  Vec3 origin{};
  Vec3 direction{0, 0, -1};  // always unit length (zero when built from a zero vector)
  Ray() = default;
  Ray(Vec3 origin_, Vec3 direction_) : origin(origin_), direction(direction_.Normalized()) {}
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Layers are the object's `layer` (0..31); a mask has one bit per layer.
constexpr int kIgnoreRaycastLayer = 2;
constexpr uint32_t kAllLayers = ~0u;
constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

inline bool LayerInMask(int layer, uint32_t mask) { return layer >= 0 && layer < 32 && ((mask >> layer) & 1u) != 0; }

}  // namespace engine
