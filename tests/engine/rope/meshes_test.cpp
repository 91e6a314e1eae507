// Drawing data built from an actor: impostor quads (the tangle detector reads their first
// vertices as particle positions) and the smooth tube.
#include <gtest/gtest.h>

#include "engine/rope/impostors.h"
#include "engine/rope/tube.h"
#include "rope_test_util.h"

namespace {

using namespace rope_test;

// Checks the two mesh builders against the rope they are built from: vertex and triangle counts,
// positions, and when a rebuild happens. Tests that compare positions first step or edit the
// solver, then call Interpolate to refresh the render positions, then Update the builder; an edit
// to positions() needs that middle call before the impostors are compared with it. The impostor
// tests also cover splitting into several meshes and caller edits, while the tube tests measure
// the surface against the particle chain.
RopeActorId MakeRope(RopeSolver& solver, float length, Color color = Color::White()) {
  RopeActorDef def;
  def.blueprint = LineBlueprint({{0, 0, 0}, {length, 0, 0}});
  def.blueprint.color = color;
  return solver.CreateActor(def);
}

TEST(RopeImpostors, FourVerticesAtEachParticleAndTwoTriangles) {
  RopeSolver solver;
  Color red{1, 0, 0, 1};
  RopeActorId id = MakeRope(solver, 4, red);
  const RopeActor* rope = solver.GetActor(id);
  solver.AddPin(id, 0, {0, 0, 0});
  solver.Step(1.0f / 60.0f);
  solver.Interpolate(0.5f);

  ImpostorMeshBuilder impostors;
  impostors.Update(*rope);
  ASSERT_EQ(impostors.meshes().size(), 1u);
  const RopeMesh& mesh = impostors.meshes()[0];
  const int n = rope->particleCount;
  ASSERT_EQ(mesh.VertexCount(), 4 * n);
  ASSERT_EQ(mesh.TriangleCount(), 2 * n);
  for (int i = 0; i < n; ++i) {
    // The expected point comes from the render positions, not the simulated ones, since the mesh
    // must match the interpolated state.
    const Vec4& p = solver.renderPositions()[rope->solverIndices[i]];
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(mesh.positions[4 * i + k], (Vec3{p.x, p.y, p.z})) << "particle " << i;
      EXPECT_EQ(mesh.colors[4 * i + k], red);
      EXPECT_FLOAT_EQ(mesh.radii[4 * i + k], 0.05f);
    }
    // The four corners differ; the triangles use only this particle's vertices.
    EXPECT_NE(mesh.uvs[4 * static_cast<size_t>(i)], mesh.uvs[4 * static_cast<size_t>(i) + 2]);
    // Integer division by 4 maps a vertex back to its particle: the six indices of particle 2, at
    // 12 to 17, must name vertices 8 to 11.
    for (int t = 0; t < 6; ++t) EXPECT_EQ(mesh.indices[6 * i + t] / 4, static_cast<uint32_t>(i));
  }

  impostors.Clear();
  EXPECT_TRUE(impostors.meshes().empty());
}

TEST(RopeImpostors, AStillRopeKeepsThemAndAnyMoveRebuildsThem) {
  RopeSolver solver;
  // The rope has no pins, so without this gravity would move it during the step.
  solver.settings().gravity = {};
  RopeActorId id = MakeRope(solver, 2);
  const RopeActor* rope = solver.GetActor(id);
  solver.Step(1.0f / 60.0f);
  solver.Interpolate(1.0f);
  ImpostorMeshBuilder impostors;
  EXPECT_TRUE(impostors.Update(*rope));
  EXPECT_FALSE(impostors.Update(*rope)) << "nothing moved";
  // The checker reads these positions: the smallest move is a rebuild, never a tolerance.
  solver.positions()[rope->solverIndices[3]].y += 1e-6f;
  solver.Interpolate(1.0f);
  EXPECT_TRUE(impostors.Update(*rope));
  const Vec4& moved = solver.renderPositions()[rope->solverIndices[3]];
  // Particle 3 owns vertices 12 to 15, which all sit at its centre.
  for (int corner = 0; corner < 4; ++corner)
    EXPECT_EQ(impostors.meshes()[0].positions[12 + corner], (Vec3{moved.x, moved.y, moved.z}));
  // Meshes the caller wrote are laid out whole again at the next move.
  impostors.EditMeshes()[0].uvs[13] = {5, 5};
  // Vertex 1 belongs to particle 0 and vertex 13 to particle 3. Only particle 0 is moved next, so
  // the restored uv at 13 shows that the rebuild reaches particles that stayed still.
  impostors.EditMeshes()[0].positions[1] = {7, 7, 7};
  solver.positions()[rope->solverIndices[0]].y += 1e-6f;
  solver.Interpolate(1.0f);
  EXPECT_TRUE(impostors.Update(*rope));
  EXPECT_EQ(impostors.meshes()[0].uvs[13], (Vec2{1, -1}));
  EXPECT_EQ(impostors.meshes()[0].positions[1], impostors.meshes()[0].positions[0]);
}

TEST(RopeImpostors, FollowTheCursorAndSplitLongRopes) {
  RopeSolver solver;
  RopeActorDef def;
  // 16251 particles: one more than a mesh holds.
  def.blueprint = LineBlueprint({{0, 0, 0}, {16250 * 0.1f / 1.5f, 0, 0}});
  def.collides = def.selfCollides = false;
  RopeActorId id = solver.CreateActor(def);
  const RopeActor* rope = solver.GetActor(id);
  ASSERT_EQ(rope->particleCount, ImpostorMeshBuilder::kMaxParticlesPerMesh + 1);
  ImpostorMeshBuilder impostors;
  impostors.Update(*rope);
  ASSERT_EQ(impostors.meshes().size(), 2u);
  EXPECT_EQ(impostors.meshes()[0].VertexCount(), 4 * ImpostorMeshBuilder::kMaxParticlesPerMesh);
  EXPECT_EQ(impostors.meshes()[1].VertexCount(), 4);

  // One unit is about 15 spacings, so the rope fits in one mesh again and Update has to drop the
  // second one, not just shrink it.
  solver.ChangeLength(id, 1.0f);
  impostors.Update(*rope);
  ASSERT_EQ(impostors.meshes().size(), 1u);
  EXPECT_EQ(impostors.meshes()[0].VertexCount(), 4 * rope->particleCount);

  // The list can be taken over and replaced.
  std::vector<RopeMesh> taken = impostors.meshes();
  // The copy in taken keeps its meshes when the builder's list is emptied here.
  impostors.SetMeshes({});
  EXPECT_TRUE(impostors.meshes().empty());
  impostors.SetMeshes(taken);
  EXPECT_EQ(impostors.meshes().size(), 1u);
}

TEST(RopeTube, RingsSitOnTheRopeAtItsRadius) {
  RopeSolver solver;
  RopeActorId id = MakeRope(solver, 2);
  const RopeActor* rope = solver.GetActor(id);
  solver.AddPin(id, 0, {0, 0, 0});
  RunFor(solver, 0.5f);
  // The vertices are measured below against the simulated positions, so the render positions must
  // be brought fully up to them first.
  solver.Interpolate(1.0f);

  TubeMeshBuilder tube;
  tube.settings.sides = 6;
  tube.settings.subdivisions = 3;
  tube.Update(*rope);
  const RopeMesh& mesh = tube.mesh();
  // Each segment gives three rings and the chain's end adds one: 31 particles make 30 * 3 + 1 = 91
  // rings. A ring has one vertex more than its sides, hence 91 * 7 = 637 vertices, and the 90
  // bands of 6 quads make 1080 triangles.
  const int rings = (rope->particleCount - 1) * 3 + 1;
  ASSERT_EQ(mesh.VertexCount(), rings * 7);
  EXPECT_EQ(mesh.TriangleCount(), (rings - 1) * 6 * 2);
  for (int v = 0; v < mesh.VertexCount(); ++v) {
    EXPECT_NEAR(mesh.normals[v].Length(), 1.0f, 1e-4f);
    // Each vertex lies one radius from the rope's particle chain.
    float nearest = 1e9f;
    for (int i = 0; i + 1 < rope->particleCount; ++i)
      nearest = std::min(
          nearest, PointSegment(mesh.positions[v], ParticlePos(solver, *rope, i), ParticlePos(solver, *rope, i + 1)));
    // The tolerance leaves room for a smoothed tube to stray from the straight segments between
    // particles.
    EXPECT_NEAR(nearest, 0.05f, 0.01f) << "vertex " << v;
  }
  for (uint32_t index : mesh.indices) EXPECT_LT(index, static_cast<uint32_t>(mesh.VertexCount()));
}

TEST(RopeTube, NoParticlesNoTube) {
  RopeSolver solver;
  RopeActorId id = MakeRope(solver, 2);
  // A length of zero still leaves one particle. The ring formula would give one ring for it, but
  // with no segment to cover the mesh must be empty.
  solver.ChangeLength(id, 0);
  TubeMeshBuilder tube;
  tube.Update(*solver.GetActor(id));
  EXPECT_EQ(tube.mesh().VertexCount(), 0);
  EXPECT_EQ(tube.mesh().TriangleCount(), 0);
}

}  // namespace
