/*
 * Follows a burst of particles from emission through motion and fading to the mesh that draws it.
 * Emit fills the particle list from settings, an origin and a seed; Step then advances the
 * particles and removes those whose life is over, and BuildMesh turns the survivors into
 * camera-facing quads. The tests share one settings helper and override its fields where exact
 * motion matters.
 */
#include "engine/render/particles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

ParticleBurstSettings Confetti() {
  ParticleBurstSettings s;
  s.count = 200;
  s.direction = {0, 1, 0};
  s.spreadDegrees = 30;
  s.speedMin = 2;
  s.speedMax = 4;
  s.lifetimeMin = 1.0f;
  s.lifetimeMax = 2.0f;
  s.colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  return s;
}

TEST(ParticleBurst, EmitsWithinTheConeAndTheRanges) {
  ParticleBurst burst;
  burst.Emit(Confetti(), {1, 2, 3}, 7);
  ASSERT_EQ(burst.particles().size(), 200u);
  int colours[3] = {};
  for (const Particle& p : burst.particles()) {
    EXPECT_EQ(p.position, Vec3(1, 2, 3));
    const float speed = p.velocity.Length();
    EXPECT_GE(speed, 2.0f - 1e-4f);
    EXPECT_LE(speed, 4.0f + 1e-4f);
    // The cone's axis is +y, so y / speed is the cosine of the angle from it. Rounding can push
    // that ratio just past 1, where acos would return NaN, hence the clamp.
    const float angle = std::acos(Clamp(p.velocity.y / speed, -1, 1)) * kRad2Deg;
    EXPECT_LE(angle, 30.0f + 1e-3f);
    EXPECT_GE(p.lifetime, 1.0f);
    EXPECT_LE(p.lifetime, 2.0f);
    for (int k = 0; k < 3; ++k) colours[k] += p.color == Confetti().colors[static_cast<size_t>(k)];
  }
  // An even split of 200 over three colours is about 67 each; 30 leaves wide room for chance. The
  // sum below shows that no particle has a colour outside the list.
  for (int c : colours) EXPECT_GT(c, 30) << "every colour is used";
  EXPECT_EQ(colours[0] + colours[1] + colours[2], 200);
}

TEST(ParticleBurst, TheSameSeedGivesTheSameBurst) {
  ParticleBurst a, b, c;
  a.Emit(Confetti(), {}, 42);
  b.Emit(Confetti(), {}, 42);
  c.Emit(Confetti(), {}, 43);
  ASSERT_EQ(a.particles().size(), b.particles().size());
  for (size_t i = 0; i < a.particles().size(); ++i) EXPECT_EQ(a.particles()[i].velocity, b.particles()[i].velocity);
  EXPECT_NE(a.particles()[0].velocity, c.particles()[0].velocity);
}

TEST(ParticleBurst, FallsUnderGravityAndSlowsWithDrag) {
  ParticleBurstSettings s = Confetti();
  s.count = 1;
  s.drag = 0;
  s.gravity = {0, -10, 0};
  ParticleBurst burst;
  burst.Emit(s, {}, 1);
  const Vec3 v0 = burst.particles()[0].velocity;
  burst.Step(0.1f);
  const Particle& p = burst.particles()[0];
  // Gravity of -10 over 0.1 s takes 1 off the vertical speed. Drag was set to 0 so that nothing
  // else changes it.
  EXPECT_NEAR(p.velocity.y, v0.y - 1.0f, 1e-5f);
  EXPECT_NEAR(p.position.y, (v0.y - 1.0f) * 0.1f, 1e-5f);  // moved with the new velocity
  EXPECT_NEAR(p.position.x, v0.x * 0.1f, 1e-5f);

  s.gravity = {};
  s.drag = 2.0f;
  ParticleBurst slowed;
  slowed.Emit(s, {}, 1);
  const float speed0 = slowed.particles()[0].velocity.Length();
  slowed.Step(0.1f);
  // Drag is applied linearly over the step: 1 - 2 * 0.1 = 0.8. An exponential decay would leave
  // about 0.819 and fail this tolerance.
  EXPECT_NEAR(slowed.particles()[0].velocity.Length(), speed0 * 0.8f, 1e-4f);
}

TEST(ParticleBurst, FadesOverTheLastPartOfItsLifeThenGoes) {
  Particle p;
  p.color = {1, 1, 1, 0.8f};
  p.lifetime = 2.0f;
  p.fadeOutFraction = 0.5f;
  struct Case {
    float age, alpha;
  };
  // With a life of 2 and a fade fraction of 0.5, fading starts at age 1. At 1.5 half of the fade
  // remains, so the alpha is 0.8 * 0.5 = 0.4.
  for (Case c : {Case{0.0f, 0.8f}, Case{1.0f, 0.8f}, Case{1.5f, 0.4f}, Case{2.0f, 0.0f}}) {
    p.age = c.age;
    EXPECT_NEAR(ParticleColor(p).a, c.alpha, 1e-5f) << "age " << c.age;
  }
  ParticleBurst burst;
  burst.Emit(Confetti(), {}, 3);
  burst.Step(0.0f);
  burst.Step(-1.0f);
  EXPECT_EQ(burst.particles().size(), 200u) << "no time, no change";
  for (int i = 0; i < 10; ++i) burst.Step(0.15f);  // 1.5 s: some lives are over
  EXPECT_GT(burst.particles().size(), 0u);
  EXPECT_LT(burst.particles().size(), 200u);
  for (const Particle& q : burst.particles()) EXPECT_LT(q.age, q.lifetime);
  // This brings the total to 2.1 s, past the longest possible life of 2 s.
  burst.Step(0.6f);
  EXPECT_FALSE(burst.isAlive());
}

TEST(ParticleBurst, QuadsFaceTheCamera) {
  ParticleBurst burst;
  burst.Emit(Confetti(), {0, 0, 0}, 5);
  // Short enough that nobody has died, since the shortest life is 1 s, so the counts below can
  // assume all 200 particles.
  burst.Step(0.2f);
  Mesh mesh;
  // A tilted camera: up still has length 1 (0.36 + 0.64) and is perpendicular to right, which the
  // corner distances below depend on.
  const Vec3 right{1, 0, 0}, up{0, 0.6f, 0.8f};
  burst.BuildMesh(right, up, &mesh);
  EXPECT_TRUE(mesh.dynamic);
  ASSERT_EQ(mesh.vertexCount(), 4 * 200);
  EXPECT_EQ(mesh.indexCount(), 6 * 200);
  EXPECT_TRUE(mesh.Validate());
  const Vec3 facing = Cross(right, up);
  for (size_t i = 0; i < burst.particles().size(); ++i) {
    const Particle& p = burst.particles()[i];
    for (size_t k = 0; k < 4; ++k) {
      const Vec3 offset = mesh.positions()[i * 4 + k] - p.position;
      EXPECT_NEAR(Dot(offset, facing), 0.0f, 1e-5f);
      // Each corner lies half a size along both axes, so its distance from the centre is half the
      // size times the square root of 2.
      EXPECT_NEAR(offset.Length(), p.size * 0.5f * std::sqrt(2.0f), 1e-5f);
    }
  }
  // Rebuilding with fewer particles reuses the storage.
  const size_t capacity = mesh.positions().capacity();
  burst.Step(1.5f);
  burst.BuildMesh(right, up, &mesh);
  EXPECT_EQ(mesh.positions().capacity(), capacity);
}

}  // namespace
}  // namespace engine
