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
  // For a caller that writes them: the next Update lays every vertex out again.
  std::vector<RopeMesh>& EditMeshes() {
    laidOut_ = false;
    return meshes_;
  }
  void SetMeshes(std::vector<RopeMesh> meshes) {
    meshes_ = std::move(meshes);
    laidOut_ = false;
  }

 private:
  std::vector<RopeMesh> meshes_;
  // Every vertex of meshes_ is as the last full Update laid it out in this colour, so a rope
  // that only moved gets only its moved particles written.
  bool laidOut_ = false;
  Color laidOutColor_{};
};

}  // namespace engine
