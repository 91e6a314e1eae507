// The rope cursor and the particle reset. The cursor sits beside the fixed end (particle 0):
// segment 0 grows and shrinks, and a particle is added or removed right after particle 0 when
// it passes the blueprint's spacing or zero. Particles only move within the solver-index table
// (their slots keep their data), so the order of the rest of the rope never changes.
#include <algorithm>
#include <cmath>

#include "engine/rope/solver_state.h"

namespace engine::rope_detail {
namespace {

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

void InsertAtCursor(RopeSolverState& s, RopeActor& a) {
  int n = a.particleCount;
  int* idx = a.solverIndices.data();
  int slot = idx[n];
  Vec3 fixed = Xyz(s.positions[idx[0]]);
  Vec3 toward = n > 1 ? Xyz(s.positions[idx[1]]) - fixed : Vec3{};
  for (int i = n; i > 1; --i) idx[i] = idx[i - 1];
  idx[1] = slot;
  for (int i = n - 1; i > 0; --i) a.restLengths[i] = a.restLengths[i - 1];
  a.restLengths[0] = 0;
  if (a.usesOrientedParticles()) {
    for (int i = n - 1; i > 0; --i) a.restDarboux[i] = a.restDarboux[i - 1];
    a.restDarboux[0] = Quat{};
  }
  // Just off the fixed particle, towards the rest of the rope, so the new segment has a direction.
  Vec3 at = fixed + toward.Normalized() * 1e-4f;
  s.positions[slot] = WithXyz(at, 0);
  s.velocities[slot] = s.velocities[idx[0]];
  s.angularVelocities[slot] = {};
  s.orientations[slot] = s.renderOrientations[slot] = s.stepStartOrientations[slot] = s.orientations[idx[0]];
  s.invMasses[slot] = a.layout.invMass;
  s.radii[slot] = a.layout.radius;
  s.stepStartPositions[slot] = s.prevPositions[slot] = s.renderPositions[slot] = s.positions[slot];
  a.particleCount = n + 1;
  for (Pin& pin : s.pins)
    if (pin.live && pin.actor == a.id && pin.particle >= 1) ++pin.particle;
}

void RemoveAtCursor(RopeSolverState& s, RopeActor& a) {
  int n = a.particleCount;
  int* idx = a.solverIndices.data();
  int slot = idx[1];
  for (int i = 1; i + 1 < n; ++i) idx[i] = idx[i + 1];
  idx[n - 1] = slot;
  for (int i = 0; i + 2 < n; ++i) a.restLengths[i] = a.restLengths[i + 1];
  if (a.usesOrientedParticles())
    for (int i = 0; i + 2 < n; ++i) a.restDarboux[i] = a.restDarboux[i + 1];
  a.restLengths[n - 2] = 0;
  ParkSlot(s, slot, Xyz(s.positions[idx[0]]));
  a.particleCount = n - 1;
  for (Pin& pin : s.pins) {
    if (!pin.live || !(pin.actor == a.id)) continue;
    if (pin.particle == 1) {
      pin.particle = -1;  // its particle is gone
      pin.enabled = false;
      pin.releasedByCursor = true;
    } else if (pin.particle > 1) {
      --pin.particle;
    }
  }
}

}  // namespace

void ChangeActorLength(RopeSolverState& s, RopeActor& a, float newLength) {
  if (!std::isfinite(newLength)) return;
  const float spacing = a.layout.spacing;
  const float target = Clamp(newLength, 0.0f, std::max(a.maxLength(), 0.0f));
  const float before = a.restLength;
  float delta = target - SumRestLengths(a);
  const float eps = 1e-6f * std::max(spacing, 1e-3f);

  const int countBefore = a.particleCount;
  while (delta > eps && spacing > 0) {
    if (a.particleCount < 2) {
      if (a.particleCount >= a.poolSize()) break;
      InsertAtCursor(s, a);
      continue;
    }
    float room = spacing - a.restLengths[0];
    if (delta <= room) {
      a.restLengths[0] += delta;
      delta = 0;
    } else {
      a.restLengths[0] = spacing;
      delta -= room;
      if (a.particleCount >= a.poolSize()) break;
      InsertAtCursor(s, a);
    }
  }
  // Particles added in one call start spread between the fixed end and the old rope, not in a heap.
  const int added = a.particleCount - countBefore;
  if (added > 1 && countBefore >= 2) {
    Vec3 from = Xyz(s.positions[a.solverIndices[0]]);
    Vec3 to = Xyz(s.positions[a.solverIndices[added + 1]]);
    for (int i = 1; i <= added; ++i) {
      int slot = a.solverIndices[i];
      s.positions[slot] = WithXyz(Lerp(from, to, static_cast<float>(i) / (added + 1)), 0);
      s.stepStartPositions[slot] = s.prevPositions[slot] = s.renderPositions[slot] = s.positions[slot];
    }
  }
  while (delta < -eps && a.particleCount >= 2) {
    if (a.restLengths[0] + delta > eps) {
      a.restLengths[0] += delta;
      delta = 0;
    } else {
      delta += a.restLengths[0];
      RemoveAtCursor(s, a);
    }
  }
  a.restLength = target <= 0 ? 0.0f : SumRestLengths(a);

  // Shorter than the gap between its first and last pins: the last one (the plug) lets go.
  if (a.restLength < before) {
    Pin* first = nullptr;
    Pin* last = nullptr;
    for (Pin& pin : s.pins) {
      if (!pin.live || !pin.enabled || !(pin.actor == a.id)) continue;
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
      a.restDarboux[i] = i + 1 < n ? (layout.orientations[i].Conjugate() * layout.orientations[i + 1]).Normalized() : Quat{};
  a.restLength = SumRestLengths(a);
  for (Pin& pin : s.pins) {
    if (!pin.live || !(pin.actor == a.id)) continue;
    pin.particle = pin.originalParticle < n ? pin.originalParticle : n - 1;
    if (pin.releasedByCursor) pin.enabled = true, pin.releasedByCursor = false;
  }
}

}  // namespace engine::rope_detail
