// The tube built in one pass from its ring table, in the space it is drawn in, gives the same
// vertices as the tube built the plain way: sine and cosine per vertex, in world space, then
// taken into the drawing space vertex by vertex.
#include "engine/rope/tube.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "rope_test_util.h"

namespace {

using namespace rope_test;

// A Catmull-Rom segment from p1 to p2, with p0 and p3 shaping the slopes at its ends. At t = 0
// only p1 * 2 * 0.5 is left, and at t = 1 the terms add up to p2, so neighbouring segments meet
// exactly at the particles.
Vec3 Spline(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
          (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
         0.5f;
}

// The cross product shrinks to nothing when both vectors are nearly parallel, so a direction close
// to the x axis is crossed with y instead.
Vec3 Perpendicular(Vec3 t) {
  Vec3 axis = std::fabs(t.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  return Cross(t, axis).Normalized();
}

// Parallel arrays with one entry per vertex, ring after ring, sides + 1 entries to a ring.
struct PlainTube {
  std::vector<Vec3> positions, normals;
  std::vector<Vec2> uvs;
};

// The plain build, as the tube was first written.
PlainTube BuildPlainly(const RopeActor& actor, int sides, int sub, float radiusScale, const Mat4& toSpace) {
  PlainTube out;
  const int n = actor.particleCount;
  // Each segment gives sub rings and the last particle closes the tube: 3 particles with sub = 2
  // make 5 rings.
  const int rings = n >= 2 ? (n - 1) * sub + 1 : 0;
  std::vector<Vec3> centers(rings);
  std::vector<float> ringRadii(rings);
  auto positions = actor.solver->renderPositions();
  auto radii = actor.solver->radii();
  auto point = [&](int i) {
    const Vec4& p = positions[actor.solverIndices[std::clamp(i, 0, n - 1)]];
    return Vec3{p.x, p.y, p.z};
  };
  for (int i = 0; i + 1 < n; ++i) {
    Vec3 p1 = point(i), p2 = point(i + 1);
    // A missing neighbour at either end is mirrored through the end particle. With only two
    // particles this cancels the square and cubic terms, leaving a straight, evenly spaced line.
    Vec3 p0 = i > 0 ? point(i - 1) : p1 * 2.0f - p2;
    Vec3 p3 = i + 2 < n ? point(i + 2) : p2 * 2.0f - p1;
    float r1 = radii[actor.solverIndices[i]], r2 = radii[actor.solverIndices[i + 1]];
    for (int k = 0; k < sub; ++k) {
      float t = static_cast<float>(k) / sub;
      centers[i * sub + k] = Spline(p0, p1, p2, p3, t);
      ringRadii[i * sub + k] = Lerp(r1, r2, t) * radiusScale;
    }
  }
  // The loop stops short of t = 1, so the ring on the last particle has to be filled in here.
  centers[rings - 1] = point(n - 1);
  ringRadii[rings - 1] = radii[actor.solverIndices[n - 1]] * radiusScale;
  Vec3 normal;
  float along = 0;
  for (int r = 0; r < rings; ++r) {
    // The direction spans both neighbouring rings; clamping makes it one-sided at the two ends.
    Vec3 tangent = (centers[std::min(r + 1, rings - 1)] - centers[std::max(r - 1, 0)]).Normalized();
    // A unit vector has squared length 1, so a value below 0.5 means there was no usable direction
    // to normalize.
    if (tangent.LengthSq() < 0.5f) tangent = {0, 0, 1};
    if (r == 0) {
      normal = Perpendicular(tangent);
    } else {
      along += Distance(centers[r], centers[r - 1]);
      // The previous normal is carried along, minus its part along the new tangent. Choosing a
      // fresh one per ring could twist the tube between rings.
      normal = (normal - tangent * Dot(normal, tangent)).Normalized();
      if (normal.LengthSq() < 0.5f) normal = Perpendicular(tangent);
    }
    Vec3 binormal = Cross(tangent, normal);
    float radius = ringRadii[r];
    // v counts circumferences, so it grows by 1 for each 2 * pi * radius of length. A zero radius
    // would divide by zero and uses the plain length.
    float v = radius > 0 ? along / (2 * kPi * radius) : along;
    // The first and last vertex of a ring share a place but need u = 0 and u = 1, hence one more
    // than sides.
    for (int j = 0; j <= sides; ++j) {
      float angle = 2 * kPi * j / sides;
      Vec3 dir = normal * std::cos(angle) + binormal * std::sin(angle);
      out.positions.push_back(centers[r] + dir * radius);
      out.normals.push_back(dir);
      out.uvs.push_back({static_cast<float>(j) / sides, v});
    }
  }
  for (Vec3& p : out.positions) p = toSpace.MultiplyPoint(p);
  for (Vec3& d : out.normals) d = toSpace.MultiplyVector(d).Normalized();
  return out;
}

struct Shape {
  const char* name;
  std::vector<Vec3> path;
  float settle;  // seconds of hanging from the first particle before the tube is built
  int sides, subdivisions;
  float radiusScale;
};

void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

class TubeMatchesThePlainBuild : public ::testing::TestWithParam<Shape> {};

TEST_P(TubeMatchesThePlainBuild, InWorldSpaceAndInAnObjectsSpace) {
  const Shape& shape = GetParam();
  RopeSolver solver;
  RopeActorDef def;
  def.blueprint = LineBlueprint(shape.path);
  RopeActorId id = solver.CreateActor(def);
  const RopeActor* rope = solver.GetActor(id);
  solver.AddPin(id, 0, shape.path.front());
  RunFor(solver, shape.settle);
  solver.Interpolate(0.5f);

  const Mat4 object = Mat4::TRS({0.3f, -1.2f, 0.4f}, Quat::AxisAngle(Vec3{1, 2, 0.5f}.Normalized(), 0.7f), {1, 1, 1});
  // The world, an object's space as the renderer computes it, and an exactly affine one (the
  // four-at-a-time path).
  for (const Mat4& toSpace : {Mat4::Identity(), object.Inverse(), object}) {
    TubeMeshBuilder tube;
    tube.settings = {shape.sides, shape.subdivisions, shape.radiusScale};
    RopeMesh mesh;
    for (int build = 0; build < 2; ++build)  // the second build reuses the first one's arrays
      tube.Build(*rope, toSpace, {mesh.positions, mesh.normals, mesh.uvs, mesh.colors, mesh.indices});
    const PlainTube plain = BuildPlainly(*rope, shape.sides, shape.subdivisions, shape.radiusScale, toSpace);
    ASSERT_EQ(mesh.positions.size(), plain.positions.size());
    // Bit for bit, not merely close: the drawing must not move by a rounding.
    auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    for (size_t v = 0; v < plain.positions.size(); ++v) {
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(bits(mesh.positions[v][k]), bits(plain.positions[v][k])) << "vertex " << v;
        EXPECT_EQ(bits(mesh.normals[v][k]), bits(plain.normals[v][k]))
            << "vertex " << v << " space " << (&toSpace - &toSpace) << toSpace.m[12];
      }
      EXPECT_EQ(bits(mesh.uvs[v].x), bits(plain.uvs[v].x));
      EXPECT_EQ(bits(mesh.uvs[v].y), bits(plain.uvs[v].y));
    }
  }
}

// The straight rope runs along x and the vertical one along y, which reach the two different axis
// choices in Perpendicular.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TubeMatchesThePlainBuild,
    ::testing::Values(Shape{"straight", {{0, 0, 0}, {2, 0, 0}}, 0.0f, 8, 2, 1.0f},
                      Shape{"swinging", {{0, 0, 0}, {2, 0, 0}}, 0.4f, 6, 3, 1.0f},
                      Shape{"bentInDepth", {{0, 0, 0}, {1, 0.5f, 0.3f}, {1.5f, -0.5f, -0.2f}}, 0.2f, 12, 1, 0.8f},
                      Shape{"verticalHanging", {{0, 0, 0}, {0, -1.5f, 0}}, 1.0f, 3, 4, 1.2f}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
