#include "engine/rope/impostors.h"

#include <algorithm>

namespace engine {

void ImpostorMeshBuilder::Update(const RopeActor& actor) {
  if (!actor.solver) {
    Clear();
    return;
  }
  const int count = actor.particleCount;
  const int meshCount = (count + kMaxParticlesPerMesh - 1) / kMaxParticlesPerMesh;
  meshes_.resize(meshCount);
  auto positions = actor.solver->renderPositions();
  auto radii = actor.solver->radii();
  const Color color = actor.def.blueprint.color;
  static constexpr Vec2 kCorners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

  for (int m = 0; m < meshCount; ++m) {
    const int first = m * kMaxParticlesPerMesh;
    const int n = std::min(kMaxParticlesPerMesh, count - first);
    RopeMesh& mesh = meshes_[m];
    const bool sameSize =
        mesh.positions.size() == static_cast<size_t>(n) * 4 && mesh.indices.size() == static_cast<size_t>(n) * 6;
    mesh.normals.clear();
    mesh.positions.resize(static_cast<size_t>(n) * 4);
    mesh.uvs.resize(static_cast<size_t>(n) * 4);
    mesh.colors.resize(static_cast<size_t>(n) * 4);
    mesh.radii.resize(static_cast<size_t>(n) * 4);
    for (int p = 0; p < n; ++p) {
      int slot = actor.solverIndices[first + p];
      const Vec4& x = positions[slot];
      for (int k = 0; k < 4; ++k) {
        int v = p * 4 + k;
        mesh.positions[v] = {x.x, x.y, x.z};
        mesh.uvs[v] = kCorners[k];
        mesh.colors[v] = color;
        mesh.radii[v] = radii[slot];
      }
    }
    if (!sameSize) {
      mesh.indices.resize(static_cast<size_t>(n) * 6);
      for (int p = 0; p < n; ++p) {
        uint32_t v = static_cast<uint32_t>(p * 4);
        uint32_t* t = &mesh.indices[static_cast<size_t>(p) * 6];
        t[0] = v, t[1] = v + 1, t[2] = v + 2, t[3] = v, t[4] = v + 2, t[5] = v + 3;
      }
    }
  }
}

void ImpostorMeshBuilder::Clear() {
  meshes_.clear();
  meshes_.shrink_to_fit();
}

}  // namespace engine
