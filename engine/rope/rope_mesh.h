// A plain CPU mesh that the rope drawing code fills: impostor quads (corner offsets in uvs,
// particle radius in radii) or a tube (normals, uvs along and around it). The renderer wraps it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct RopeMesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // tube only
  std::vector<Vec2> uvs;      // impostors: corner offset (-1/+1); tube: (around, along)
  std::vector<Color> colors;
  std::vector<float> radii;       // impostors: particle radius per vertex
  std::vector<uint32_t> indices;  // triangles

  int VertexCount() const { return static_cast<int>(positions.size()); }
  int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
};

}  // namespace engine
