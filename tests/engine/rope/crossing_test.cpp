// Two crossed ropes on the board; one plug is dragged across the other rope in 0.25 s (the
// game's plug motion). The ropes must stay crossed and never pass through one another: every
// substep is watched for capsules sinking into each other and for a crossing changing sides.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "rope_test_util.h"

namespace {

using namespace rope_test;

constexpr float kRadius = 0.05f;

struct Crossing {
  int i, j;
  bool aAbove;
};

// Where the x-y projections of p0-p1 and q0-q1 cross, as parameters along each.
bool CrossIn2D(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1, float& s, float& t) {
  float dx = p1.x - p0.x, dy = p1.y - p0.y, ex = q1.x - q0.x, ey = q1.y - q0.y;
  float den = dx * ey - dy * ex;
  if (std::fabs(den) < 1e-12f) return false;
  float fx = q0.x - p0.x, fy = q0.y - p0.y;
  s = (fx * ey - fy * ex) / den;
  t = (fx * dy - fy * dx) / den;
  return s >= 0 && s <= 1 && t >= 0 && t <= 1;
}

std::vector<Vec3> Points(const RopeSolver& solver, const RopeActor& a) {
  std::vector<Vec3> points(a.particleCount);
  for (int i = 0; i < a.particleCount; ++i) points[i] = ParticlePos(solver, a, i);
  return points;
}

// Segment pairs of the two ropes whose x-y boxes come within `reach` of each other.
template <typename Fn>
void NearPairs(const std::vector<Vec3>& pa, const std::vector<Vec3>& pb, float reach, Fn&& fn) {
  for (size_t i = 0; i + 1 < pa.size(); ++i) {
    float ax0 = std::min(pa[i].x, pa[i + 1].x) - reach, ax1 = std::max(pa[i].x, pa[i + 1].x) + reach;
    float ay0 = std::min(pa[i].y, pa[i + 1].y) - reach, ay1 = std::max(pa[i].y, pa[i + 1].y) + reach;
    for (size_t j = 0; j + 1 < pb.size(); ++j) {
      if (std::max(pb[j].x, pb[j + 1].x) < ax0 || std::min(pb[j].x, pb[j + 1].x) > ax1 ||
          std::max(pb[j].y, pb[j + 1].y) < ay0 || std::min(pb[j].y, pb[j + 1].y) > ay1)
        continue;
      fn(static_cast<int>(i), static_cast<int>(j));
    }
  }
}

std::vector<Crossing> Crossings(const std::vector<Vec3>& pa, const std::vector<Vec3>& pb) {
  std::vector<Crossing> out;
  NearPairs(pa, pb, 0.0f, [&](int i, int j) {
    float s, t;
    if (CrossIn2D(pa[i], pa[i + 1], pb[j], pb[j + 1], s, t))
      out.push_back({i, j, Lerp(pa[i].z, pa[i + 1].z, s) > Lerp(pb[j].z, pb[j + 1].z, t)});
  });
  return out;
}

std::vector<Crossing> Crossings(const RopeSolver& solver, const RopeActor& a, const RopeActor& b) {
  return Crossings(Points(solver, a), Points(solver, b));
}

struct Watch {
  const RopeActor* a = nullptr;
  const RopeActor* b = nullptr;
  std::vector<Crossing> previous;
  float minDistance = 1e9f;
  int flips = 0;

  static void OnSubstep(const RopeSolver& solver, void* user) {
    Watch& w = *static_cast<Watch*>(user);
    std::vector<Vec3> pa = Points(solver, *w.a), pb = Points(solver, *w.b);
    NearPairs(pa, pb, 2 * kRadius, [&](int i, int j) {
      w.minDistance = std::min(w.minDistance, SegmentDistance(pa[i], pa[i + 1], pb[j], pb[j + 1]));
    });
    std::vector<Crossing> now = Crossings(pa, pb);
    for (const Crossing& c : now)
      for (const Crossing& p : w.previous)
        if (std::abs(c.i - p.i) <= 2 && std::abs(c.j - p.j) <= 2 && c.aAbove != p.aAbove) ++w.flips;
    w.previous = std::move(now);
  }
};

float DistanceToPath2D(Vec3 p, const std::vector<Vec3>& path) {
  float best = 1e9f;
  for (size_t i = 0; i + 1 < path.size(); ++i)
    best = std::min(best, PointSegment({p.x, p.y, 0}, {path[i].x, path[i].y, 0}, {path[i + 1].x, path[i + 1].y, 0}));
  return best;
}

// Lies against the board, rising over `under` where it crosses it.
void LayOver(std::vector<Vec3>& path, const std::vector<Vec3>& under) {
  std::vector<Vec3> dense;
  for (size_t i = 0; i + 1 < path.size(); ++i)
    for (int k = 0; k < 16; ++k) dense.push_back(Lerp(path[i], path[i + 1], k / 16.0f));
  dense.push_back(path.back());
  for (Vec3& p : dense) p.z = kRadius + 2 * kRadius * Clamp01((0.4f - DistanceToPath2D(p, under)) / 0.25f);
  path = dense;
}

// A path from `from` to `to` of about `length`, bowed to one side with its apex at `apexAt`.
std::vector<Vec3> Bowed(Vec3 from, Vec3 to, float length, float apexAt, float side, float z, std::mt19937& rng) {
  Vec3 along = to - from;
  float d = along.Length();
  Vec3 perp = Vec3{-along.y, along.x, 0}.Normalized() * side;
  // Apex offset k such that the two legs add up to length.
  float lo = 0, hi = length;
  for (int it = 0; it < 60; ++it) {
    float k = 0.5f * (lo + hi);
    Vec3 apex = from + along * apexAt + perp * k;
    float l = Distance(from, apex) + Distance(apex, to);
    (l > length ? hi : lo) = k;
  }
  std::uniform_real_distribution<float> wiggle(-0.08f, 0.08f);
  Vec3 apex = from + along * apexAt + perp * lo;
  std::vector<Vec3> path;
  for (int k = 0; k <= 8; ++k) {
    float t = k / 8.0f;
    Vec3 p = t <= apexAt ? Lerp(from, apex, t / apexAt) : Lerp(apex, to, (t - apexAt) / (1 - apexAt));
    if (k > 0 && k < 8) p += perp * wiggle(rng);
    path.push_back({p.x, p.y, z});
  }
  (void)d;
  return path;
}

struct Scene {
  RopeSolver solver;
  RopeActorId a, b;
  RopePinId aPlug, bPlug;
};

// A hangs from the top to a plug below; B spans the board from left to right and sags; they cross.
// `aOnTop` lays A over B at their crossing; elsewhere both lie against the board.
void BuildScene(Scene& s, bool aOnTop, std::mt19937& rng) {
  std::uniform_real_distribution<float> apexAt(0.35f, 0.65f), unit(0.0f, 1.0f);
  s.solver.AddPlane({0, 0, 0}, {0, 0, 1});
  Vec3 aFixed{0, 1.8f, kRadius}, aPlug{0, -1.8f, kRadius};
  Vec3 bFixed{-1.6f, 0, kRadius}, bPlug{1.6f, 0, kRadius};
  std::vector<Vec3> pathA = Bowed(aFixed, aPlug, 4.0f, apexAt(rng), unit(rng) < 0.5f ? -1.f : 1.f, kRadius, rng);
  std::vector<Vec3> pathB = Bowed(bFixed, bPlug, 4.0f, apexAt(rng), unit(rng) < 0.5f ? -1.f : 1.f, kRadius, rng);
  LayOver(aOnTop ? pathA : pathB, aOnTop ? pathB : pathA);
  RopeActorDef defA, defB;
  defA.blueprint = LineBlueprint(pathA);
  defB.blueprint = LineBlueprint(pathB);
  s.a = s.solver.CreateActor(defA);
  s.b = s.solver.CreateActor(defB);
  const RopeActor* a = s.solver.GetActor(s.a);
  const RopeActor* b = s.solver.GetActor(s.b);
  s.solver.AddPin(s.a, 0, aFixed);
  s.aPlug = s.solver.AddPin(s.a, a->particleCount - 1, aPlug);
  s.solver.AddPin(s.b, 0, bFixed);
  s.bPlug = s.solver.AddPin(s.b, b->particleCount - 1, bPlug);
}

struct Outcome {
  float minDistance;
  int flips;
  size_t crossingsAfter;
};

// Settles the scene, then moves one plug to `goal` in 0.25 s, watching every substep.
Outcome DragPlug(Scene& s, bool moveA, Vec3 goal) {
  const RopeActor* a = s.solver.GetActor(s.a);
  const RopeActor* b = s.solver.GetActor(s.b);
  RunFor(s.solver, 1.0f);
  EXPECT_FALSE(Crossings(s.solver, *a, *b).empty()) << "the ropes start crossed";
  Watch watch;
  watch.a = a;
  watch.b = b;
  watch.previous = Crossings(s.solver, *a, *b);
  s.solver.SetSubstepObserver(&Watch::OnSubstep, &watch);
  RopePinId plug = moveA ? s.aPlug : s.bPlug;
  const RopeActor* mover = moveA ? a : b;
  Vec3 from = ParticlePos(s.solver, *mover, mover->particleCount - 1);
  for (int frame = 1; frame <= 15; ++frame) {  // 0.25 s at 60 frames a second
    s.solver.SetPinTarget(plug, Lerp(from, goal, frame / 15.0f));
    s.solver.Step(1.0f / 60.0f);
  }
  RunFor(s.solver, 0.25f);
  s.solver.SetSubstepObserver(nullptr, nullptr);
  return {watch.minDistance, watch.flips, Crossings(s.solver, *a, *b).size()};
}

// The top rope's plug dragged across the other rope where that one lies on the board: the
// plug cannot pass under it, so it hooks it and carries it along.
TEST(RopeCrossing, TopRopesPlugDraggedAcrossTheOtherKeepsThemCrossed) {
  std::mt19937 rng(20240607);
  for (int shape = 0; shape < 10; ++shape) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    bool aOnTop = shape % 2 == 0;
    Scene scene;
    BuildScene(scene, aOnTop, rng);
    Outcome out =
        aOnTop ? DragPlug(scene, true, {1.3f, 0.5f, kRadius}) : DragPlug(scene, false, {-0.8f, 1.0f, kRadius});
    EXPECT_GT(out.minDistance, kRadius) << "capsules sank more than half into each other";
    EXPECT_EQ(out.flips, 0) << "a crossing changed sides: one rope went through the other";
    EXPECT_GT(out.crossingsAfter, 0u) << "the ropes came uncrossed";
  }
}

// The under rope's plug pulled out along its own length slides it out from under the other
// rope (the way a tangle comes undone); it still never goes through it.
TEST(RopeCrossing, UnderRopePulledOutNeverPassesThrough) {
  std::mt19937 rng(77);
  for (int shape = 0; shape < 3; ++shape) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    Scene scene;
    BuildScene(scene, false, rng);
    Outcome out = DragPlug(scene, true, {1.3f, 0.5f, kRadius});
    EXPECT_GT(out.minDistance, kRadius);
    EXPECT_EQ(out.flips, 0);
  }
}

}  // namespace
