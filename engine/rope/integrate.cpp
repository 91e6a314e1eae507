// Stages that move every particle: integration under gravity and damping, the pins' walk to
// their targets, and the velocities the substep leaves.
#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/rope/solver_state.h"

namespace engine::rope_detail {

namespace {

// Positions and velocities as flat floats, four a particle (the fourth lane of a velocity is 0),
// so that the loops vectorise; particles without mass keep their place.
void IntegrateLinear(const float* __restrict w, int n, Vec3 g, float keep, float h, float* __restrict x,
                     float* __restrict v, float* __restrict prev) {
#if defined(__SSE2__)
  const __m128 add = _mm_setr_ps(g.x, g.y, g.z, 0), scale = _mm_setr_ps(keep, keep, keep, 0);
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const __m128 p = _mm_loadu_ps(x + 4 * i);
    _mm_storeu_ps(prev + 4 * i, p);
    const __m128 vel = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(v + 4 * i), add), scale);
    _mm_storeu_ps(v + 4 * i, vel);
    _mm_storeu_ps(x + 4 * i, _mm_add_ps(p, _mm_mul_ps(vel, _mm_set1_ps(w[i] != 0 ? h : 0.0f))));
  }
#else
  const float add[4] = {g.x, g.y, g.z, 0}, scale[4] = {keep, keep, keep, 0};
  for (int i = 0; i < n; ++i) {
    const float move = w[i] != 0 ? h : 0.0f;
    for (int k = 0; k < 4; ++k) {
      prev[4 * i + k] = x[4 * i + k];
      v[4 * i + k] = (v[4 * i + k] + add[k]) * scale[k];
      x[4 * i + k] += v[4 * i + k] * move;
    }
  }
#endif
}

void MeasureVelocities(const float* __restrict x, const float* __restrict prev, int n, float inv, float maxSpeed,
                       float* __restrict v) {
#if defined(__SSE2__)
  // A particle a vector, and the square root and divide only for the rare one too fast (times
  // a scale of 1 is the velocity itself).
  const __m128 invV = _mm_set1_ps(inv);
  const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  const float limit = maxSpeed * maxSpeed;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const __m128 vel = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(x + 4 * i), _mm_loadu_ps(prev + 4 * i)), invV);
    const __m128 sq = _mm_mul_ps(vel, vel);
    const float speed2 = _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(sq, _mm_shuffle_ps(sq, sq, 1)), _mm_movehl_ps(sq, sq)));
    if (speed2 > limit) {
      const __m128 scaled = _mm_mul_ps(vel, _mm_set1_ps(maxSpeed / std::sqrt(speed2)));
      _mm_storeu_ps(v + 4 * i, _mm_and_ps(scaled, xyz));
    } else {
      _mm_storeu_ps(v + 4 * i, _mm_and_ps(vel, xyz));
    }
  }
#else
  for (int i = 0; i < n; ++i) {
    float vel[4];
    for (int k = 0; k < 4; ++k) vel[k] = (x[4 * i + k] - prev[4 * i + k]) * inv;
    const float speed2 = vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2];
    const float scale = speed2 > maxSpeed * maxSpeed ? maxSpeed / std::sqrt(speed2) : 1.0f;
    for (int k = 0; k < 3; ++k) v[4 * i + k] = vel[k] * scale;
    v[4 * i + 3] = 0;
  }
#endif
}

// The arrays' floats in a row; an empty solver gives a null pointer, never a member access through one.
template <typename V>
float* Floats(std::vector<V>& values) {
  return reinterpret_cast<float*>(values.data());
}

}  // namespace

void IntegrateParticles(RopeSolverState& s, float h) {
  const float keep = std::max(0.0f, 1.0f - std::max(s.settings.damping, 0.0f) * h);
  IntegrateLinear(s.w.data(), s.SlotCount(), s.settings.gravity * h, keep, h, Floats(s.positions), Floats(s.velocities),
                  Floats(s.prevPositions));
  // Oriented particles turn with their angular velocity.
  for (auto& actorPtr : s.actors.values()) {
    if (!actorPtr || !actorPtr->usesOrientedParticles()) continue;
    for (int p = 0; p < actorPtr->particleCount; ++p) {
      int i = actorPtr->solverIndices[p];
      Quat q = s.orientations[i];
      s.prevOrientations[i] = q;
      Vec4& om = s.angularVelocities[i];
      om = {om.x * keep, om.y * keep, om.z * keep, 0};
      Quat spin = Quat{om.x, om.y, om.z, 0} * q;
      float k = 0.5f * h;
      s.orientations[i] = Quat{q.x + spin.x * k, q.y + spin.y * k, q.z + spin.z * k, q.w + spin.w * k}.Normalized();
    }
  }
}

void MovePins(RopeSolverState& s, float fraction) {
  for (const ActiveSlotPin& pin : s.stepPins) {
    Vec3 p = Lerp(pin.start, pin.target, fraction);
    s.positions[pin.slot] = WithXyz(p, s.positions[pin.slot].w);
  }
}

void UpdateVelocities(RopeSolverState& s, float h) {
  const float maxSpeed = s.settings.maxSpeed > 0 ? s.settings.maxSpeed : 1e30f;
  // Particles nothing moved this substep come out at rest, idle slots included.
  MeasureVelocities(Floats(s.positions), Floats(s.prevPositions), s.SlotCount(), 1.0f / h, maxSpeed,
                    Floats(s.velocities));
  const float inv = 1.0f / h;
  for (auto& actorPtr : s.actors.values()) {
    if (!actorPtr || !actorPtr->usesOrientedParticles()) continue;
    for (int p = 0; p < actorPtr->particleCount; ++p) {
      int i = actorPtr->solverIndices[p];
      Quat d = s.orientations[i] * s.prevOrientations[i].Conjugate();
      float sign = d.w < 0 ? -1.0f : 1.0f;
      s.angularVelocities[i] = {2 * d.x * inv * sign, 2 * d.y * inv * sign, 2 * d.z * inv * sign, 0};
    }
  }
}

}  // namespace engine::rope_detail
