/*
 * Simulates short-lived coloured quads on the CPU and turns them into a mesh. Emit draws each
 * particle's starting values from a seeded generator and copies gravity, drag and fade into it, so
 * Step and BuildMesh need no settings later. Step ages, moves and removes particles, and BuildMesh
 * writes one quad for each one left.
 */
#include "engine/render/particles.h"

#include <cmath>

#include "engine/reflect/describe.h"

namespace engine {

QUORL_DESCRIBE(ParticleBurstSettings) {
  t.Field("count", &ParticleBurstSettings::count);
  t.Field("lifetimeMin", &ParticleBurstSettings::lifetimeMin);
  t.Field("lifetimeMax", &ParticleBurstSettings::lifetimeMax);
  t.Field("speedMin", &ParticleBurstSettings::speedMin);
  t.Field("speedMax", &ParticleBurstSettings::speedMax);
  t.Field("direction", &ParticleBurstSettings::direction);
  t.Field("spreadDegrees", &ParticleBurstSettings::spreadDegrees);
  t.Field("gravity", &ParticleBurstSettings::gravity);
  t.Field("drag", &ParticleBurstSettings::drag);
  t.Field("sizeMin", &ParticleBurstSettings::sizeMin);
  t.Field("sizeMax", &ParticleBurstSettings::sizeMax);
  t.Field("spinMaxDegrees", &ParticleBurstSettings::spinMaxDegrees);
  t.Field("colors", &ParticleBurstSettings::colors);
  t.Field("fadeOutFraction", &ParticleBurstSettings::fadeOutFraction);
}

namespace {

// A small PCG generator: the same seed gives the same burst on every platform.
class Random {
 public:
  // The first output is thrown away so that the seed is mixed into the state before a value is
  // used.
  explicit Random(uint32_t seed) : state_(uint64_t{seed} * 6364136223846793005ull + 1442695040888963407ull) { Next(); }
  uint32_t Next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ull + 1442695040888963407ull;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    // Rotates right by the top five bits of the old state. For rot = 0 the left shift would be 32,
    // which is undefined for 32 bits; the mask makes it 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }
  // 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and rounding cannot
  // reach 1.
  float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }  // [0, 1)
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

 private:
  uint64_t state_;
};

}  // namespace

Color ParticleColor(const Particle& p) {
  Color c = p.color;
  // With lifetime 2, age 1.6 and a fade share of 0.4, remaining is 0.2 and alpha is halved.
  const float remaining = p.lifetime > 0 ? 1.0f - p.age / p.lifetime : 0.0f;
  if (p.fadeOutFraction > 0 && remaining < p.fadeOutFraction) c.a *= Clamp01(remaining / p.fadeOutFraction);
  return c;
}

void ParticleBurst::Emit(const ParticleBurstSettings& s, Vec3 origin, uint32_t seed) {
  Random rng(seed);
  Vec3 axis = s.direction.Normalized();
  if (axis.LengthSq() == 0) axis = {0, 1, 0};
  // The helper must not be parallel to the axis, or the cross product would vanish and side would
  // have no direction; a nearly vertical axis takes x instead of y.
  const Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  const Vec3 side = Cross(axis, helper).Normalized(), other = Cross(axis, side);
  // Equal steps in cosine cover equal areas of a sphere, so the loop draws the cosine, not the
  // angle. A spread of 60 degrees draws it between 0.5 and 1; 180 degrees covers the whole sphere.
  const float cosSpread = std::cos(Clamp(s.spreadDegrees, 0.0f, 180.0f) * kDeg2Rad);
  particles_.reserve(particles_.size() + static_cast<size_t>(std::max(s.count, 0)));
  for (int i = 0; i < s.count; ++i) {
    // Uniform over the spherical cap around the axis.
    const float cosTheta = 1.0f - rng.Unit() * (1.0f - cosSpread);
    // Rounding could push the difference slightly below 0, and the root would then be NaN.
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = 2.0f * kPi * rng.Unit();
    const Vec3 dir = axis * cosTheta + side * (sinTheta * std::cos(phi)) + other * (sinTheta * std::sin(phi));
    Particle p;
    p.position = origin;
    // The order of the random draws from here on is part of the result: adding, dropping or moving
    // one changes the bursts that existing seeds give.
    p.velocity = dir * rng.Range(s.speedMin, s.speedMax);
    p.color = s.colors.empty() ? Color::White() : s.colors[rng.Next() % s.colors.size()];
    p.size = rng.Range(s.sizeMin, s.sizeMax);
    p.lifetime = std::max(rng.Range(s.lifetimeMin, s.lifetimeMax), 1e-3f);
    p.angle = rng.Range(0.0f, 2.0f * kPi);
    p.spin = rng.Range(-s.spinMaxDegrees, s.spinMaxDegrees) * kDeg2Rad;
    p.fadeOutFraction = Clamp01(s.fadeOutFraction);
    p.gravity = s.gravity;
    p.drag = std::max(s.drag, 0.0f);
    particles_.push_back(p);
  }
}

void ParticleBurst::Step(float dt) {
  // Written as a negation so that a NaN step is refused too.
  if (!(dt > 0)) return;
  // Survivors move to the front in their old order. kept never passes the particle being read, so
  // none is overwritten before its turn.
  size_t kept = 0;
  for (Particle& p : particles_) {
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    // Semi-implicit Euler: velocity first, then position with the new velocity.
    p.velocity += p.gravity * dt;
    // Drag 0.5 over a step of 0.1 leaves 0.95 of the velocity. The floor of 0 makes a long step
    // stop the particle instead of reversing it.
    p.velocity *= std::max(0.0f, 1.0f - p.drag * dt);
    p.position += p.velocity * dt;
    p.angle += p.spin * dt;
    particles_[kept++] = p;
  }
  particles_.resize(kept);
}

void ParticleBurst::BuildMesh(Vec3 right, Vec3 up, Mesh* mesh) const {
  mesh->dynamic = true;
  mesh->Clear();
  auto& pos = mesh->EditPositions();
  auto& uv = mesh->EditUvs();
  auto& col = mesh->EditColors();
  auto& idx = mesh->EditIndices();
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const float cornerUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const Particle& p : particles_) {
    const auto base = static_cast<uint32_t>(pos.size());
    const float c = std::cos(p.angle), s = std::sin(p.angle), h = p.size * 0.5f;
    const Color colour = ParticleColor(p);
    for (int k = 0; k < 4; ++k) {
      const float x = corners[k][0] * h, y = corners[k][1] * h;
      // Turns the corner by the particle's angle within the quad, then lays it along the camera's
      // axes. At 90 degrees the corner (h, -h) moves to (h, h).
      pos.push_back(p.position + right * (x * c - y * s) + up * (x * s + y * c));
      uv.push_back({cornerUv[k][0], cornerUv[k][1]});
      col.push_back(colour);
    }
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

}  // namespace engine
