/*
 * Builds each basic shape and checks its winding, size and volume, then breaks a quad in several
 * ways to see that validation names the fault. The shape tests are parameterised, so one table
 * entry runs both the winding and the bounds test. The later tests cover what a renderer relies on
 * between frames: version numbers that change with edits, and storage that survives clearing.
 */
#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/support/status.h"

namespace engine {
namespace {

// One row of the shape table. The mesh is made by a function, so each test builds its own when it
// runs.
struct ShapeCase {
  const char* name;
  std::function<Mesh()> make;
  Vec3 size;  // expected bounds
};

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

// Every triangle turns counter-clockwise seen from the side its vertex normals
// point to, so back-face culling keeps the outside; normals are unit length.
TEST_P(ShapeTest, FrontFacesPointAlongTheNormals) {
  const ShapeCase& c = GetParam();
  const Mesh m = c.make();
  std::string error;
  ASSERT_TRUE(engine::test::Ok(m.Validate()));
  ASSERT_EQ(m.normals().size(), m.positions().size());
  ASSERT_EQ(m.uvs().size(), m.positions().size());
  for (const Vec3& n : m.normals()) EXPECT_NEAR(n.Length(), 1.0f, 1e-4f);
  const auto& p = m.positions();
  const auto& idx = m.indices();
  int degenerate = 0;
  // Indices are read in threes; the Validate call above has to pass first, or these lookups could
  // run past the vertex arrays.
  for (size_t i = 0; i < idx.size(); i += 3) {
    // The cross product of two edges points to the side from which the corners turn
    // counter-clockwise; its length is twice the triangle's area.
    const Vec3 face = Cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
    // A triangle without area has no direction to normalise, so it is counted and skipped here and
    // reported once after the loop.
    if (face.Length() < 1e-7f) {
      ++degenerate;
      continue;
    }
    const Vec3 avg = m.normals()[idx[i]] + m.normals()[idx[i + 1]] + m.normals()[idx[i + 2]];
    // A dot product of 0.5 means 60 degrees. That leaves room for smooth normals on a coarse
    // shape, while a flipped triangle gives a negative value.
    EXPECT_GT(Dot(face.Normalized(), avg.Normalized()), 0.5f) << c.name << " triangle " << i / 3;
  }
  EXPECT_EQ(degenerate, 0) << c.name;
}

TEST_P(ShapeTest, BoundsMatchTheRequestedSize) {
  const ShapeCase& c = GetParam();
  const Bounds b = c.make().bounds();
  EXPECT_NEAR(b.size().x, c.size.x, 1e-4f);
  EXPECT_NEAR(b.size().y, c.size.y, 1e-4f);
  EXPECT_NEAR(b.size().z, c.size.z, 1e-4f);
  // Each shape is centred on the origin, not standing on it.
  EXPECT_NEAR(b.center().Length(), 0.0f, 1e-4f);
}

const float kR = 0.5f;
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeTest,
    ::testing::Values(ShapeCase{"box",
                                [] {
                                  return MakeBoxMesh({1, 2, 3});
                                },
                                {1, 2, 3}},
                      ShapeCase{"sphere", [] { return MakeSphereMesh(kR, 24, 12); }, {1, 1, 1}},
                      ShapeCase{"cylinder", [] { return MakeCylinderMesh(kR, 2, 16); }, {1, 2, 1}},
                      ShapeCase{"tube", [] { return MakeCylinderMesh(kR, 2, 16, false); }, {1, 2, 1}},
                      ShapeCase{"capsule", [] { return MakeCapsuleMesh(kR, 3, 16, 6); }, {1, 3, 1}},
                      ShapeCase{"ring", [] { return MakeRingMesh(0.3f, 1.0f, 32); }, {2, 2, 0}},
                      ShapeCase{"quad", [] { return MakeQuadMesh(2, 4); }, {2, 4, 0}}),
    [](const auto& p) { return std::string(p.param.name); });

// Closed surfaces wound outwards enclose a positive volume (divergence theorem).
TEST(Mesh, ClosedShapesEncloseTheirVolume) {
  struct Case {
    const char* name;
    Mesh mesh;
    double volume;
  };
  // Expected volumes: the cylinder of radius 1 and height 2 holds 2 pi. The capsule's height of 4
  // includes two caps of radius 1, which leaves a straight part of 2, so 2 pi plus a whole sphere.
  const double pi = 3.14159265358979;
  const Case cases[] = {{"box", MakeBoxMesh({1, 2, 3}), 6.0},
                        {"sphere", MakeSphereMesh(1, 64, 32), 4.0 / 3.0 * pi},
                        {"cylinder", MakeCylinderMesh(1, 2, 64), 2 * pi},
                        {"capsule", MakeCapsuleMesh(1, 4, 64, 16), 2 * pi + 4.0 / 3.0 * pi}};
  for (const Case& c : cases) {
    double volume = 0;
    const auto& p = c.mesh.positions();
    const auto& idx = c.mesh.indices();
    // Each triangle forms a tetrahedron with the origin, whose signed volume is a sixth of this
    // triple product. Parts outside the shape cancel out, and inward winding would make the sum
    // negative.
    for (size_t i = 0; i < idx.size(); i += 3) volume += Dot(p[idx[i]], Cross(p[idx[i + 1]], p[idx[i + 2]])) / 6.0;
    // Flat facets cut inside the curved surface, so the sum falls slightly short; one percent
    // covers that at these segment counts.
    EXPECT_NEAR(volume, c.volume, c.volume * 0.01) << c.name;
  }
}

TEST(Mesh, SphereVerticesLieOnTheSphere) {
  const Mesh m = MakeSphereMesh(2.0f, 16, 8);
  for (const Vec3& p : m.positions()) EXPECT_NEAR(p.Length(), 2.0f, 1e-4f);
}

TEST(Mesh, CapsuleHeightCountsBothCaps) {
  // Shorter than two radii: the capsule becomes a sphere rather than turning inside out.
  const Bounds b = MakeCapsuleMesh(1.0f, 1.0f, 16, 4).bounds();
  // Asked for height 1 with radius 1, the two caps alone need 2, and that is what comes back.
  EXPECT_NEAR(b.size().y, 2.0f, 1e-4f);
}

// One way to spoil a sound quad, with a fragment the refusal must contain.
struct InvalidCase {
  const char* name;
  std::function<void(Mesh&)> damage;
  const char* message;
};

class InvalidMeshTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidMeshTest, IsRefusedWithAReason) {
  Mesh m = MakeQuadMesh(1, 1);
  GetParam().damage(m);
  std::string error;
  error = m.Validate().message();
  EXPECT_FALSE(error.empty());
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// The undamaged quad has four vertices and six indices. So one normal fewer leaves 3, five colours
// are one too many, the value 4 in slot 4 is one past the last vertex, and five indices do not
// make whole triangles.
INSTANTIATE_TEST_SUITE_P(
    Damage, InvalidMeshTest,
    ::testing::Values(InvalidCase{"short_normals", [](Mesh& m) { m.EditNormals().pop_back(); }, "normals has 3"},
                      InvalidCase{"long_colors", [](Mesh& m) { m.EditColors().assign(5, Color::White()); }, "colors"},
                      InvalidCase{"index_past_end", [](Mesh& m) { m.EditIndices()[4] = 4; }, "index 4 at 4"},
                      InvalidCase{"partial_triangle", [](Mesh& m) { m.EditIndices().pop_back(); }, "multiple of 3"},
                      // Checked once before, indices untouched since: fewer vertices still fail.
                      InvalidCase{"vertices_dropped_under_checked_indices",
                                  [](Mesh& m) {
                                    EXPECT_TRUE(m.Validate());
                                    // All vertex arrays shrink together, so their lengths still
                                    // agree and only the index check can fail: three vertices
                                    // remain, but slot 5 still names vertex 3.
                                    for (auto* a : {&m.EditPositions(), &m.EditNormals()}) a->resize(3);
                                    m.EditUvs().resize(3);
                                  },
                                  "index 3 at 5"},
                      InvalidCase{"loose_vertices",
                                  [](Mesh& m) {
                                    // Without indices the vertices themselves must come in threes,
                                    // and five do not. Normals and texture coordinates are emptied
                                    // so that their lengths cannot be the complaint.
                                    m.EditIndices().clear();
                                    m.EditPositions().push_back({});
                                    m.EditNormals().clear();
                                    m.EditUvs().clear();
                                  },
                                  "not a multiple of 3"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Mesh, EditsChangeTheVersionAndRepairedMeshesPass) {
  Mesh m = MakeQuadMesh(1, 1);
  const uint64_t v0 = m.version();
  // The quad's highest vertex is 3, so 9 makes it invalid until the slot is put back to 0.
  m.EditIndices()[0] = 9;
  EXPECT_NE(m.version(), v0);
  EXPECT_FALSE(m.Validate());
  m.EditIndices()[0] = 0;
  EXPECT_TRUE(m.Validate());
  // A copy is a mesh of its own: uploaded separately, versioned separately.
  Mesh copy = m;
  EXPECT_NE(copy.version(), m.version());
  EXPECT_EQ(copy.positions(), m.positions());
  EXPECT_TRUE(copy.Validate());
  Mesh assigned;
  const uint64_t before = assigned.version();
  assigned = m;
  // Assignment must change the target's version, or its old contents would look current, and must
  // not take over the source's number either.
  EXPECT_NE(assigned.version(), before);
  EXPECT_NE(assigned.version(), m.version());
  EXPECT_EQ(assigned.indices(), m.indices());
}

TEST(Mesh, ClearKeepsStorageForMeshesRebuiltEachFrame) {
  Mesh m = MakeSphereMesh(1, 16, 8);
  const size_t capacity = m.positions().capacity();
  m.Clear();
  EXPECT_EQ(m.vertexCount(), 0);
  // Equal capacity means the next rebuild of the same size needs no allocation.
  EXPECT_EQ(m.positions().capacity(), capacity);
}

TEST(Mesh, RecalculateNormalsFollowsTheWinding) {
  Mesh m;
  m.EditPositions() = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.EditIndices() = {0, 1, 2};
  m.RecalculateNormals();
  for (const Vec3& n : m.normals()) EXPECT_EQ(n, Vec3(0, 0, 1));
  // Swapping the last two corners reverses the turn, so the same three points now face -z.
  m.EditIndices() = {0, 2, 1};
  m.RecalculateNormals();
  for (const Vec3& n : m.normals()) EXPECT_EQ(n, Vec3(0, 0, -1));
}

}  // namespace
}  // namespace engine
