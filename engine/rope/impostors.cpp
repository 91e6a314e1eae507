/*
 * Keeps a rope's quad meshes in step with its solver's particles and reports whether anything
 * changed. Update cuts the actor's particles into runs of at most kMaxParticlesPerMesh, one mesh a
 * run, and then takes one of three ways. While laidOut_ vouches for the meshes it patches moved
 * particles; otherwise it compares them with what it would write, and lays everything out if they
 * differ. laidOut_ is set by the full layout alone, and dropped when the meshes are cleared,
 * replaced or handed out for editing.
 */
#include "engine/rope/impostors.h"

#include <algorithm>
#include <span>

namespace engine {

namespace {

// Whether `mesh` holds exactly the particles from `first` on, `n` of them, as Update writes them.
bool Holds(const RopeMesh& mesh, const RopeActor& actor, int first, int n, std::span<const Vec4> positions,
           std::span<const float> radii, Color color) {
  // Sizes are settled before any element is read, so the indexing here and in the loop stays in
  // range; n > 0 keeps colors[0] from being read in an empty mesh.
  if (mesh.positions.size() != static_cast<size_t>(n) * 4 || mesh.indices.size() != static_cast<size_t>(n) * 6 ||
      mesh.radii.size() != mesh.positions.size() || mesh.colors.size() != mesh.positions.size() ||
      !mesh.normals.empty() || (n > 0 && !(mesh.colors[0] == color)))
    return false;
  for (int p = 0; p < n; ++p) {
    const int slot = actor.solverIndices[first + p];
    const Vec4& x = positions[slot];
    if (!(mesh.positions[static_cast<size_t>(p) * 4] == Vec3{x.x, x.y, x.z}) ||
        mesh.radii[static_cast<size_t>(p) * 4] != radii[slot])
      return false;
  }
  return true;
}

}  // namespace

bool ImpostorMeshBuilder::Update(const RopeActor& actor) {
  if (!actor.solver) {
    // Losing the solver counts as a change only if there were meshes to drop.
    const bool had = !meshes_.empty();
    Clear();
    return had;
  }
  const int count = actor.particleCount;
  // Rounds up: 16250 particles need one mesh, 16251 need two, and 0 need none.
  const int meshCount = (count + kMaxParticlesPerMesh - 1) / kMaxParticlesPerMesh;
  auto positions = actor.solver->renderPositions();
  auto radii = actor.solver->radii();
  const Color color = actor.def.blueprint.color;
  static constexpr Vec2 kCorners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  bool sameLayout = laidOut_ && color == laidOutColor_ && meshes_.size() == static_cast<size_t>(meshCount);
  for (int m = 0; sameLayout && m < meshCount; ++m) {
    // The last mesh takes the remainder: 20000 particles give 16250 and 3750.
    const int n = std::min(kMaxParticlesPerMesh, count - m * kMaxParticlesPerMesh);
    sameLayout = meshes_[m].positions.size() == static_cast<size_t>(n) * 4;
  }
  if (sameLayout) {
    // What the whole layout would write again, only where a particle moved or changed its radius.
    bool changed = false;
    for (int m = 0; m < meshCount; ++m) {
      const int first = m * kMaxParticlesPerMesh;
      const int n = std::min(kMaxParticlesPerMesh, count - first);
      RopeMesh& mesh = meshes_[m];
      for (int p = 0; p < n; ++p) {
        const int slot = actor.solverIndices[first + p];
        const Vec4& x = positions[slot];
        const Vec3 at{x.x, x.y, x.z};
        // First of the particle's four vertices. The four are written together, so comparing this
        // one stands for the quad.
        const size_t v = static_cast<size_t>(p) * 4;
        if (!(mesh.positions[v] == at)) {
          std::fill_n(mesh.positions.begin() + static_cast<std::ptrdiff_t>(v), 4, at);
          changed = true;
        }
        if (mesh.radii[v] != radii[slot]) {
          std::fill_n(mesh.radii.begin() + static_cast<std::ptrdiff_t>(v), 4, radii[slot]);
          changed = true;
        }
      }
    }
    return changed;
  }
  // Meshes that were set or edited from outside may still match, which spares the rewrite. A match
  // returns without touching laidOut_.
  bool held = meshes_.size() == static_cast<size_t>(meshCount);
  for (int m = 0; held && m < meshCount; ++m) {
    const int first = m * kMaxParticlesPerMesh;
    held = Holds(meshes_[m], actor, first, std::min(kMaxParticlesPerMesh, count - first), positions, radii, color);
  }
  if (held) return false;
  meshes_.resize(meshCount);

  for (int m = 0; m < meshCount; ++m) {
    const int first = m * kMaxParticlesPerMesh;
    const int n = std::min(kMaxParticlesPerMesh, count - first);
    RopeMesh& mesh = meshes_[m];
    // Must be read before the resizes below, after which the position count would match whatever
    // it was. The indices depend on n alone, so an equal size keeps them.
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
        // Two triangles share the diagonal from corner 0 to corner 2; particle 1 gets 4, 5, 6 and
        // 4, 6, 7.
        t[0] = v, t[1] = v + 1, t[2] = v + 2, t[3] = v, t[4] = v + 2, t[5] = v + 3;
      }
    }
  }
  laidOut_ = true;
  laidOutColor_ = color;
  return true;
}

void ImpostorMeshBuilder::Clear() {
  meshes_.clear();
  // clear() keeps the vector's capacity, so this asks for that memory back too.
  meshes_.shrink_to_fit();
  laidOut_ = false;
}

}  // namespace engine
