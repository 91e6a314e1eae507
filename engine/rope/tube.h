// A smooth tube along an actor's particles for drawing the rope: a Catmull-Rom curve through the
// display positions, rings carried along it without twisting. Rebuilt every frame; after the
// first build it reuses its storage (sized for the rope's whole particle pool).
#pragma once

#include <vector>

#include "engine/rope/rope_mesh.h"
#include "engine/rope/solver.h"

namespace engine {

struct TubeSettings {
  int sides = 8;            // vertices around a ring
  int subdivisions = 2;     // rings per segment
  float radiusScale = 1.0f;
};

class TubeMeshBuilder {
 public:
  TubeSettings settings;

  void Update(const RopeActor& actor);
  const RopeMesh& mesh() const { return mesh_; }

 private:
  RopeMesh mesh_;
  std::vector<Vec3> centers_;
  std::vector<float> ringRadii_;
  int indexedRings_ = -1;
  int indexedSides_ = -1;
};

}  // namespace engine
