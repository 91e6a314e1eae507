// A burst of coloured quads (confetti, sparks): each particle flies off with its
// own velocity, falls under gravity, slows with drag, spins, and fades out over
// the last part of its life. Plain simulation; the particle-effect component
// plays it and draws BuildMesh's quads with the "Quorl/Particles" shader.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/reflect/reflect.h"
#include "engine/render/mesh.h"

namespace engine {

// Scene data gives it as an object with these field names.
struct ParticleBurstSettings {
  QUORL_RECORD(ParticleBurstSettings)
 public:
  int count = 40;
  float lifetimeMin = 1.0f, lifetimeMax = 1.6f;  // seconds
  float speedMin = 2.0f, speedMax = 5.0f;        // units per second
  Vec3 direction{0, 1, 0};
  float spreadDegrees = 35.0f;  // half-angle of the cone around direction
  Vec3 gravity{0, -9.81f, 0};
  float drag = 0.5f;  // share of the velocity lost per second
  float sizeMin = 0.06f, sizeMax = 0.12f;
  float spinMaxDegrees = 540.0f;              // each quad turns at up to this rate, either way
  std::vector<Color> colors{Color::White()};  // each particle takes one at random
  float fadeOutFraction = 0.35f;              // alpha falls to 0 over this last share of a life
};

struct Particle {
  Vec3 position, velocity, gravity;
  Color color;  // at birth; see ParticleColor for the faded one
  float size = 0, age = 0, lifetime = 1, angle = 0, spin = 0, fadeOutFraction = 0, drag = 0;
};

Color ParticleColor(const Particle& p);

class ParticleBurst {
 public:
  // Adds settings.count particles at origin. The same seed gives the same burst.
  void Emit(const ParticleBurstSettings& settings, Vec3 origin, uint32_t seed);
  // Advances by dt seconds (nothing for dt <= 0) and drops the particles whose life is over.
  void Step(float dt);
  void Clear() { particles_.clear(); }
  bool isAlive() const { return !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Quads facing the camera (its right and up axes), turned by each particle's angle.
  // Reuses the mesh's storage; marks it dynamic.
  void BuildMesh(Vec3 cameraRight, Vec3 cameraUp, Mesh* mesh) const;

 private:
  std::vector<Particle> particles_;
};

}  // namespace engine
