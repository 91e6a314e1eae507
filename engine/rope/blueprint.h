// What a rope or rod is made of before it is simulated: a path in the actor's own space,
// its thickness, how densely it is sampled into particles and how many particles it may grow to.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace engine {

struct RopeBlueprint {
  std::vector<Vec3> path;   // polyline in actor space, fixed end first, plug end last
  float thickness = 0.1f;   // rope diameter; each particle's radius is half of it
  float resolution = 1.5f;  // particles per thickness of length: spacing = thickness / resolution
  int poolSize = 0;         // most particles the rope may hold; below the path's count means exactly that count
  float particleMass = 0.05f;
  Color color = Color::White();
};

// The blueprint sampled into evenly spaced particles (actor space).
struct RopeLayout {
  std::vector<Vec3> positions;
  std::vector<Quat> orientations;  // each particle's frame; its z axis runs along the rope
  float spacing = 0;               // rest length of every segment
  float radius = 0;
  float invMass = 0;
  int poolSize = 0;  // at least positions.size()
};

float PathLength(const std::vector<Vec3>& path);
// Never fails: an empty or degenerate path gives one particle, bad numbers fall back to defaults.
RopeLayout SampleBlueprint(const RopeBlueprint& blueprint);

}  // namespace engine
