// The rope cursor and the particle reset. The cursor sits beside the fixed end (particle 0):
// every segment keeps the blueprint's spacing except segment 0, which takes the remainder, and
// particles are added or removed right after particle 0. Particles only move within the
// solver-index table (their slots keep their data), so the rest of the rope keeps its order.
#include <algorithm>
#include <cmath>

#include "engine/rope/solver_state.h"

namespace engine::rope_detail {
namespace {

// Lengths this close to a whole number of spacings (as a share of one) count as that number.
constexpr float kLengthSnap = 1e-3f;

void ParkSlot(RopeSolverState& s, int slot, Vec3 at) {
  s.positions[slot] = WithXyz(at, 0);
  s.velocities[slot] = {};
  s.angularVelocities[slot] = {};
  s.invMasses[slot] = 0;
  s.stepStartPositions[slot] = s.prevPositions[slot] = s.renderPositions[slot] = s.positions[slot];
}

float SumRestLengths(const RopeActor& a) {
  float sum = 0;
  for (int i = 0; i + 1 < a.particleCount; ++i) sum += a.restLengths[i];
  return sum;
}

// Takes k idle slots into the rope right after particle 0. They start spread between particle 0
// and the old particle 1, so the new segments have directions and nothing starts in a heap.
void InsertAtCursor(RopeSolverState& s, RopeActor& a, int k) {
  const int n = a.particleCount;
  auto& idx = a.solverIndices;
  std::rotate(idx.begin() + 1, idx.begin() + n, idx.begin() + n + k);
  if (a.usesOrientedParticles()) {
    auto& d = a.restDarboux;
    std::rotate(d.begin() + 1, d.begin() + (n - 1), d.begin() + (n - 1 + k));
    std::fill(d.begin() + 1, d.begin() + 1 + k, Quat{});
  }
  const int fixed = idx[0];
  Vec3 from = Xyz(s.positions[fixed]);
  Vec3 to = n >= 2 ? Xyz(s.positions[idx[k + 1]]) : from + Vec3{0, -0.01f, 0} * (a.layout.spacing * (k + 1));
  for (int i = 1; i <= k; ++i) {
    int slot = idx[i];
    s.positions[slot] = WithXyz(Lerp(from, to, static_cast<float>(i) / (k + 1)), 0);
    s.velocities[slot] = s.velocities[fixed];
    s.angularVelocities[slot] = {};
    s.orientations[slot] = s.prevOrientations[slot] = s.stepStartOrientations[slot] = s.renderOrientations[slot] =
        s.orientations[fixed];
    s.invMasses[slot] = a.layout.invMass;
    s.radii[slot] = a.layout.radius;
    s.stepStartPositions[slot] = s.prevPositions[slot] = s.renderPositions[slot] = s.positions[slot];
  }
  a.particleCount = n + k;
  for (Pin& pin : s.pins.values())
    if (pin.actor == a.id && pin.particle >= 1) pin.particle += k;
}

// Returns particles 1..k to the idle pool, parked at the fixed end.
void RemoveAtCursor(RopeSolverState& s, RopeActor& a, int k) {
  const int n = a.particleCount;
  auto& idx = a.solverIndices;
  std::rotate(idx.begin() + 1, idx.begin() + 1 + k, idx.begin() + n);
  if (a.usesOrientedParticles() && n - 1 > 1 + k) {
    auto& d = a.restDarboux;
    std::rotate(d.begin() + 1, d.begin() + 1 + k, d.begin() + (n - 1));
  }
  Vec3 at = Xyz(s.positions[idx[0]]);
  for (int i = n - k; i < n; ++i) ParkSlot(s, idx[i], at);
  a.particleCount = n - k;
  for (Pin& pin : s.pins.values()) {
    if (!(pin.actor == a.id)) continue;
    if (pin.particle >= 1 && pin.particle <= k) {
      pin.particle = -1;  // its particle is gone
      pin.enabled = false;
      pin.releasedByCursor = true;
    } else if (pin.particle > k) {
      pin.particle -= k;
    }
  }
}

}  // namespace

void ChangeActorLength(RopeSolverState& s, RopeActor& a, float newLength) {
  if (!std::isfinite(newLength)) return;
  const float spacing = a.layout.spacing;
  const float target = Clamp(newLength, 0.0f, std::max(a.maxLength(), 0.0f));
  const float before = a.restLength;

  // Asked for the length it has (a reset restores the length it started with): nothing to do.
  // A summed rest length is a whole number of spacings only up to rounding, and rounding it up
  // would add a particle and move the pinned ones.
  if (std::fabs(target - before) <= kLengthSnap * spacing) return;

  // All segments but the cursor's are one spacing long, so the target decides the count.
  int count = 1;
  float cursorRest = 0;
  if (target > 0 && spacing > 0) {
    const float whole = std::ceil(target / spacing - kLengthSnap);
    int segments = std::clamp(static_cast<int>(whole), 1, a.poolSize() - 1);
    count = segments + 1;
    cursorRest = Clamp(target - (segments - 1) * spacing, 0.0f, spacing);
  }
  if (count > a.particleCount) InsertAtCursor(s, a, count - a.particleCount);
  if (count < a.particleCount) RemoveAtCursor(s, a, a.particleCount - count);
  for (int i = 0; i + 1 < a.poolSize(); ++i) a.restLengths[i] = i == 0 ? cursorRest : (i + 1 < count ? spacing : 0.0f);
  a.restLength = count > 1 ? SumRestLengths(a) : 0.0f;

  // Shorter than the gap between its first and last pins: the last one (the plug) lets go.
  if (a.restLength < before) {
    Pin* first = nullptr;
    Pin* last = nullptr;
    for (Pin& pin : s.pins.values()) {
      if (!pin.enabled || !(pin.actor == a.id)) continue;
      if (!first || pin.particle < first->particle) first = &pin;
      if (!last || pin.particle > last->particle) last = &pin;
    }
    if (first && last && first != last && a.restLength < Distance(first->target, last->target)) {
      last->enabled = false;
      last->releasedByCursor = true;
    }
  }
}

void ResetActorParticles(RopeSolverState& s, RopeActor& a) {
  const RopeLayout& layout = a.layout;
  const int n = static_cast<int>(layout.positions.size());
  std::sort(a.solverIndices.begin(), a.solverIndices.end());  // the blueprint's own order
  a.particleCount = n;
  const Vec3 origin = a.def.position;
  const Quat rotation = a.def.rotation.Normalized();
  for (int i = 0; i < a.poolSize(); ++i) {
    int slot = a.solverIndices[i];
    if (i >= n) {
      ParkSlot(s, slot, Xyz(s.positions[a.solverIndices[0]]));
      s.orientations[slot] = s.stepStartOrientations[slot] = s.renderOrientations[slot] = Quat{};
      continue;
    }
    s.positions[slot] = WithXyz(origin + rotation * layout.positions[i], 0);
    s.velocities[slot] = {};
    s.angularVelocities[slot] = {};
    s.orientations[slot] = a.usesOrientedParticles() ? (rotation * layout.orientations[i]).Normalized() : Quat{};
    s.invMasses[slot] = layout.invMass;
    s.radii[slot] = layout.radius;
    s.stepStartPositions[slot] = s.prevPositions[slot] = s.renderPositions[slot] = s.positions[slot];
    s.stepStartOrientations[slot] = s.prevOrientations[slot] = s.renderOrientations[slot] = s.orientations[slot];
  }
  for (int i = 0; i + 1 < a.poolSize(); ++i) a.restLengths[i] = i + 1 < n ? layout.spacing : 0.0f;
  if (a.usesOrientedParticles())
    for (int i = 0; i + 1 < a.poolSize(); ++i)
      a.restDarboux[i] =
          i + 1 < n ? (layout.orientations[i].Conjugate() * layout.orientations[i + 1]).Normalized() : Quat{};
  a.restLength = SumRestLengths(a);
  for (Pin& pin : s.pins.values()) {
    if (!(pin.actor == a.id)) continue;
    pin.particle = pin.originalParticle < n ? pin.originalParticle : n - 1;
    if (pin.releasedByCursor) pin.enabled = true, pin.releasedByCursor = false;
  }
}

}  // namespace engine::rope_detail
