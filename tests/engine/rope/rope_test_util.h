// Small scenes shared by the rope simulator tests.
#pragma once

#include <cmath>
#include <vector>

#include "engine/rope/solver.h"

namespace rope_test {

using namespace engine;

// Builds line-shaped blueprints, steps the solver at 60 Hz and measures the result for the rope
// tests. A blueprint is sampled once with no pool size just to count its particles, and the pool
// is then set to that count plus the spare the caller asks for. The measuring helpers take an
// index along the rope and go through solverIndices to find its slot.
inline RopeBlueprint LineBlueprint(std::vector<Vec3> path, int extraPool = 0) {
  RopeBlueprint bp;
  bp.path = std::move(path);
  bp.thickness = 0.1f;
  bp.resolution = 1.5f;
  bp.poolSize = 0;
  RopeLayout layout = SampleBlueprint(bp);
  bp.poolSize = static_cast<int>(layout.positions.size()) + extraPool;
  return bp;
}

inline Vec3 ParticlePos(const RopeSolver& solver, const RopeActor& a, int i) {
  const Vec4& p = solver.positions()[a.solverIndices[i]];
  return {p.x, p.y, p.z};
}

inline float CurrentLength(const RopeSolver& solver, const RopeActor& a) {
  float len = 0;
  for (int i = 0; i + 1 < a.particleCount; ++i)
    len += Distance(ParticlePos(solver, a, i), ParticlePos(solver, a, i + 1));
  return len;
}

inline float MaxSpeed(const RopeSolver& solver, const RopeActor& a) {
  float best = 0;
  for (int i = 0; i < a.particleCount; ++i) {
    const Vec4& v = solver.velocities()[a.solverIndices[i]];
    best = std::max(best, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
  }
  return best;
}

inline void RunFor(RopeSolver& solver, float seconds) {
  // Rounding keeps a product just below a whole number from losing a step; 0.5 s gives 30.
  int steps = static_cast<int>(std::lround(seconds * 60));
  for (int i = 0; i < steps; ++i) solver.Step(1.0f / 60.0f);
}

}  // namespace rope_test

namespace rope_test {

// Distance between segments p0-p1 and q0-q1: for each end of either segment the nearest point of
// the other, plus the interior solution when the two lines' closest points both fall inside.
inline float PointSegment(Vec3 p, Vec3 a, Vec3 b) {
  Vec3 ab = b - a;
  float l2 = ab.LengthSq();
  // The clamp picks the nearer end when the projection falls outside, and a segment of no length
  // counts as the point a.
  float t = l2 > 0 ? Clamp01(Dot(p - a, ab) / l2) : 0.0f;
  return Distance(p, a + ab * t);
}

inline float SegmentDistance(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1) {
  float best = std::min(std::min(PointSegment(p0, q0, q1), PointSegment(p1, q0, q1)),
                        std::min(PointSegment(q0, p0, p1), PointSegment(q1, p0, p1)));
  Vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  float a = Dot(d1, d1), b = Dot(d1, d2), c = Dot(d1, r), e = Dot(d2, d2), f = Dot(d2, r);
  float den = a * e - b * b;
  // The threshold scales with both lengths, so it tests direction, not size. Parallel or
  // zero-length segments skip the division, and the end distances already hold their minimum.
  if (den > 1e-12f * a * e) {
    float s = (b * f - c * e) / den, t = (a * f - b * c) / den;
    // For (-1,0,0)-(1,0,0) and (0,-1,1)-(0,1,1), s = t = 8/16 = 0.5 gives distance 1, where the
    // ends alone give sqrt(2).
    if (s > 0 && s < 1 && t > 0 && t < 1) best = std::min(best, Distance(p0 + d1 * s, q0 + d2 * t));
  }
  return best;
}

}  // namespace rope_test
