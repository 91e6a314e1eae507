// Impostor meshes for drawing an actor's particles as camera-facing quads: every active particle
// gives four consecutive vertices, all at its world position (the corner offset, colour and
// radius ride in other attributes), and two triangles, in the actor's particle order.
#pragma once

#include <vector>

#include "engine/rope/rope_mesh.h"
#include "engine/rope/solver.h"

namespace engine {

class ImpostorMeshBuilder {
 public:
  static constexpr int kMaxParticlesPerMesh = 16250;  // keeps a mesh's vertices within 16-bit indices

  // Rebuilds the meshes from the actor's active particles at their display positions.
  // Reuses the meshes it holds, so rebuilding a rope of unchanged size allocates nothing.
  // False when the meshes already held exactly that (a still rope): nothing was written.
  bool Update(const RopeActor& actor);
  void Update(const RopeActor* actor) {  // none: no meshes
    if (actor) Update(*actor);
    else Clear();
  }
  void Clear();  // destroys the meshes at once

  const std::vector<RopeMesh>& meshes() const { return meshes_; }
  std::vector<RopeMesh>& meshes() { return meshes_; }
  void SetMeshes(std::vector<RopeMesh> meshes) { meshes_ = std::move(meshes); }

 private:
  std::vector<RopeMesh> meshes_;
};

}  // namespace engine
