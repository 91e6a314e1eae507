/*
 * Overwrites a mesh's arrays with a rope's, so nothing from an earlier copy remains.
 */
#include "engine/render/rope_draw.h"

namespace engine {

void CopyToMesh(const RopeMesh& source, Mesh* target) {
  target->dynamic = true;
  target->EditPositions().assign(source.positions.begin(), source.positions.end());
  target->EditNormals().assign(source.normals.begin(), source.normals.end());
  target->EditUvs().assign(source.uvs.begin(), source.uvs.end());
  target->EditColors().assign(source.colors.begin(), source.colors.end());
  target->EditIndices().assign(source.indices.begin(), source.indices.end());
  auto& extra = target->EditUv2();
  // The length comes from radii, so the source needs one radius per vertex; 0.05 becomes {0.05, 0,
  // 0, 0}.
  extra.resize(source.radii.size());
  for (size_t i = 0; i < source.radii.size(); ++i) extra[i] = {source.radii[i], 0, 0, 0};
}

}  // namespace engine
