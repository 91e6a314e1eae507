/*
 * Follows a simulated rope into the meshes that get drawn, as particle impostors or as a tube.
 * Each test steps the solver, interpolates, updates a builder from the actor and copies the result
 * into a Mesh; the order matters, since each stage reads what the one before it wrote. The copies
 * are then checked for layout, reuse of storage and winding.
 */
#include "engine/render/rope_draw.h"

#include <gtest/gtest.h>

#include "engine/rope/impostors.h"
#include "engine/rope/tube.h"
#include "tests/support/status.h"

namespace engine {
namespace {

// Lays the rope through a lowered midpoint, for instance (0, -0.5, 0) between ends at x = -1 and
// 1, and pins its first and last particles so that it hangs instead of falling. The actor is
// fetched after creation because only then is the particle count known.
RopeActorId HangingRope(RopeSolver& solver, Vec3 left, Vec3 right, float sag, Color color) {
  RopeActorDef def;
  def.blueprint.path = {left, (left + right) * 0.5f + Vec3{0, -sag, 0}, right};
  def.blueprint.thickness = 0.2f;
  def.blueprint.color = color;
  RopeActorId id = solver.CreateActor(def);
  const RopeActor* a = solver.GetActor(id);
  solver.AddPin(id, 0, left);
  solver.AddPin(id, a->particleCount - 1, right);
  return id;
}

TEST(RopeDraw, ImpostorMeshesCarryEachParticlesRadius) {
  RopeSolver solver;
  RopeActorId id = HangingRope(solver, {-1, 0, 0}, {1, 0, 0}, 0.5f, {1, 0.5f, 0, 1});
  for (int i = 0; i < 6; ++i) solver.Step(1.0f / 60);
  solver.Interpolate(1.0f);
  ImpostorMeshBuilder impostors;
  impostors.Update(*solver.GetActor(id));
  ASSERT_EQ(impostors.meshes().size(), 1u);
  Mesh mesh;
  CopyToMesh(impostors.meshes()[0], &mesh);
  std::string error;
  ASSERT_TRUE(engine::test::Ok(mesh.Validate()));
  EXPECT_TRUE(mesh.dynamic);
  const int particles = solver.GetActor(id)->particleCount;
  EXPECT_EQ(mesh.vertexCount(), 4 * particles);
  EXPECT_EQ(mesh.uv2().size(), mesh.positions().size());
  // The radius is half the blueprint's thickness of 0.2.
  for (const Vec4& extra : mesh.uv2()) EXPECT_FLOAT_EQ(extra.x, 0.1f);
  EXPECT_EQ(mesh.colors()[0], Color(1, 0.5f, 0, 1));
  // Four vertices per particle at its centre; the shader spreads the corners.
  EXPECT_EQ(mesh.positions()[0], mesh.positions()[3]);
}

TEST(RopeDraw, TubeCopiesReuseTheirStorage) {
  RopeSolver solver;
  RopeActorId id = HangingRope(solver, {-1, 0, 0}, {1, 0, 0}, 0.5f, Color::White());
  TubeMeshBuilder tube;
  Mesh mesh;
  solver.Step(1.0f / 60);
  solver.Interpolate(1.0f);
  tube.Update(*solver.GetActor(id));
  CopyToMesh(tube.mesh(), &mesh);
  ASSERT_TRUE(mesh.Validate());
  EXPECT_EQ(mesh.normals().size(), mesh.positions().size());
  EXPECT_TRUE(mesh.uv2().empty()) << "a tube has no per-particle radius";
  const Vec3* storage = mesh.positions().data();
  const uint64_t version = mesh.version();
  solver.Step(1.0f / 60);
  solver.Interpolate(1.0f);
  tube.Update(*solver.GetActor(id));
  CopyToMesh(tube.mesh(), &mesh);
  // The same pointer after a second copy shows that the arrays were overwritten in place, not
  // allocated again.
  EXPECT_EQ(mesh.positions().data(), storage);
  EXPECT_NE(mesh.version(), version) << "the renderer uploads the new frame";
}

// The renderer culls back faces: front faces turn counter-clockwise seen from the
// side their normals point to.
int InwardTriangles(const Mesh& m) {
  int inward = 0;
  const auto& p = m.positions();
  const auto& n = m.normals();
  const auto& idx = m.indices();
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    const Vec3 face = Cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
    // Only the sign matters, so neither vector is normalised. A triangle without area gives zero
    // and is not counted.
    inward += Dot(face, n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]]) < 0;
  }
  return inward;
}

TEST(RopeDraw, TubeTrianglesFaceOutwards) {
  RopeSolver solver;
  RopeActorId id = HangingRope(solver, {-1, 0, 0}, {1, 0, 0}, 0.5f, Color::White());
  solver.Step(1.0f / 60);
  solver.Interpolate(1.0f);
  TubeMeshBuilder tube;
  tube.Update(*solver.GetActor(id));
  Mesh mesh;
  CopyToMesh(tube.mesh(), &mesh);
  EXPECT_EQ(InwardTriangles(mesh), 0);
}

}  // namespace
}  // namespace engine
