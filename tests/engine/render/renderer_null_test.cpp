/*
 * Drives the null renderer and the draw selection without a window. The small helpers build
 * meshes, materials and cameras, which become draw items; SelectDraws filters and orders the items
 * for one view, and the renderer counts what would be drawn. Graphics holds the current renderer
 * and the list of immediate draws as state shared by the whole process, so tests touching that
 * list clear it themselves.
 */
#include "engine/render/renderer_null.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "engine/render/gl/renderer_gl.h"

namespace engine {
namespace {

std::shared_ptr<Mesh> Shared(const Mesh& m) { return std::make_shared<Mesh>(m); }
std::shared_ptr<Material> MaterialFor(const char* shader) { return std::make_shared<Material>(Shader::Find(shader)); }
Mat4 At(Vec3 p) { return Mat4::TRS(p, Quat::Identity(), {1, 1, 1}); }

// A camera at the given point looking at the origin, with the aspect of the 540 by 960 frames used
// here. The culling mask keeps its default, which lets every real layer through.
RenderView CameraAt(Vec3 eye) {
  RenderView v;
  v.view = LookAt(eye, {0, 0, 0}, {0, 1, 0});
  v.projection = Mat4::Perspective(60, 540.0f / 960.0f, 0.1f, 100);
  return v;
}

// Everything a frame of the game may submit, through the null back end.
void RunHeadlessFrames(int frames) {
  NullRenderer r;
  auto box = Shared(MakeBoxMesh({1, 1, 1}));
  auto impostors = Shared(MakeQuadMesh(1, 1));
  // One entry for each of the quad's four vertices; the first component carries the particle
  // radius.
  impostors->EditUv2().assign(4, {0.1f, 0, 0, 0});
  auto text = MaterialFor("Quorl/Text");
  text->SetMainTexture(Texture::Solid(Color::White(), 4));
  std::vector<DrawItem> items = {{box, At({0, 0, 0}), MaterialFor("Quorl/Lit"), 0, 0},
                                 {impostors, Mat4::Identity(), MaterialFor("Quorl/ParticleImpostor"), 0, 0},
                                 {box, At({1, 0, 0}), MaterialFor("Quorl/Particles"), 0, 0},
                                 {box, At({0, 1, 0}), text, 5, 0}};
  for (int f = 0; f < frames; ++f) {
    r.BeginFrame(540, 960);
    r.DrawView(CameraAt({0, 0, 10}), items);
    r.EndFrame();
    Texture shot(1, 1);
    (void)r.ReadFrame(&shot);
    // Support is asked for every built-in shader because that question, too, must be answered
    // without touching GL.
    for (const auto& name : Shader::BuiltinNames()) r.IsShaderSupported(*Shader::Find(name));
  }
}

// Run in a fresh process, so no earlier windowed test can have loaded GL.
TEST(NullRenderer, NeverLoadsAGlFunction) {
  // The threadsafe style starts the test program anew for the child. A plain fork would inherit
  // any function tables this process had already loaded.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code: 0 only if the screenshot failed, the renderer uses no
  // GPU and no GL table was loaded.
  EXPECT_EXIT(
      {
        RunHeadlessFrames(3);
        Graphics::DrawMesh(Shared(MakeQuadMesh(1, 1)), Mat4::Identity(), MaterialFor("Quorl/UI"));
        const bool shot = Graphics::SaveScreenshot("/nonexistent/x.png").ok();
        std::exit(!shot && !Graphics::renderer().usesGpu() && GlFunctionTablesLoaded() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(NullRenderer, IsTheDefaultAndRefusesScreenshotsWithAReason) {
  EXPECT_STREQ(Graphics::renderer().name(), "null");
  std::string error;
  error = Graphics::SaveScreenshot("/tmp/never.png").message();
  EXPECT_FALSE(error.empty());
  // The reason should help the reader, so it has to mention the command that provides a display.
  EXPECT_NE(error.find("xvfb-run"), std::string::npos) << error;
}

TEST(NullRenderer, CountsWhatACameraWouldDraw) {
  NullRenderer r;
  auto box = Shared(MakeBoxMesh({1, 1, 1}));
  auto lit = MaterialFor("Quorl/Lit");
  std::vector<DrawItem> items = {{box, At({0, 0, 0}), lit, 0, 0},
                                 {box, At({1, 0, 0}), lit, 3, 0},
                                 {box, At({2, 0, 0}), lit, 8, 0},
                                 {box, At({3, 0, 0}), lit, 40, 0}};  // no such layer
  RenderView view = CameraAt({0, 0, 10});
  // Layers 0 and 8 pass this mask. The first view therefore draws two boxes and culls those on
  // layers 3 and 40.
  view.cullingMask = (1u << 0) | (1u << 8);
  r.BeginFrame(540, 960);
  r.DrawView(view, items);
  r.DrawView(CameraAt({0, 0, 10}), items);  // a second camera seeing every layer
  r.EndFrame();
  EXPECT_EQ(r.stats().views, 2);
  // The second view draws layers 0, 3 and 8. Layer 40 has no bit in a 32-bit mask, so it is culled
  // in both views: 2 + 1.
  EXPECT_EQ(r.stats().drawCalls, 2 + 3);
  EXPECT_EQ(r.stats().culledByLayer, 2 + 1);
  // Five draws of a box with six faces of two triangles each.
  EXPECT_EQ(r.stats().triangles, 5 * 12);
  EXPECT_EQ(r.frameWidth(), 540);
}

TEST(SelectDraws, OrdersByQueueThenDepth) {
  auto box = Shared(MakeBoxMesh({1, 1, 1}));
  auto lit = MaterialFor("Quorl/Lit"), glass = MaterialFor("Quorl/Unlit"), ui = MaterialFor("Quorl/UI");
  auto late = MaterialFor("Quorl/Lit");
  // Same shader as the other opaque boxes, but its own queue puts it behind all of them, although
  // it is nearer than box 3.
  late->SetRenderQueue(kQueueGeometry + 50);
  // Camera at z = 10 looking down -z: larger z is nearer.
  std::vector<DrawItem> items = {
      {box, At({0, 0, -5}), glass, 0, 0},  // 0: far transparent
      {box, At({0, 0, 0}), lit, 0, 0},     // 1: far opaque
      {box, At({0, 0, 5}), glass, 0, 0},   // 2: near transparent
      {box, At({0, 0, 5}), lit, 0, 0},     // 3: near opaque
      {box, At({0, 0, 9}), ui, 0, 0},      // 4: overlay
      {box, At({0, 0, 6}), late, 0, 0},    // 5: later opaque queue
      {box, At({0, 0, -9}), lit, 0, -1},   // 6: lower sorting order first in its queue
  };
  auto select = [&] {
    std::vector<int> indices;
    // The result points into the items, so subtracting the start of the array gives the index; the
    // vector must not grow while these pointers are in use.
    for (const DrawItem* d : SelectDraws(CameraAt({0, 0, 10}), items, nullptr))
      indices.push_back(static_cast<int>(d - items.data()));
    return indices;
  };
  // Opaque boxes go near to far, 3 at distance 5 before 1 at distance 10. Blended ones go far to
  // near, 0 at distance 15 before 2 at distance 5.
  EXPECT_EQ(select(), (std::vector<int>{6, 3, 1, 5, 0, 2, 4}));
  EXPECT_EQ(select(), (std::vector<int>{6, 3, 1, 5, 0, 2, 4})) << "the same draws, the same order";
  // Later frames move boxes past others: the order of the frame before does not hold.
  items[1].matrix = At({0, 0, 8});
  items[2].matrix = At({0, 0, 8});
  // Box 1 is now 2 away and passes box 3 at 5. Box 2 also moved closer, but it was already the
  // nearer blended box, so that pair stays.
  EXPECT_EQ(select(), (std::vector<int>{6, 1, 3, 5, 0, 2, 4}));
  items[0].matrix = At({0, 0, 9.5f});
  // At distance 0.5, box 0 is now nearer than box 2 and must be blended after it.
  EXPECT_EQ(select(), (std::vector<int>{6, 1, 3, 5, 2, 0, 4}));
}

TEST(SelectDraws, OverlaysCanKeepTheSubmissionOrder) {
  auto quad = Shared(MakeQuadMesh(1, 1));
  auto ui = MaterialFor("Quorl/UI");
  std::vector<DrawItem> items = {
      {quad, At({0, 0, 1}), ui, 0, 0}, {quad, At({0, 0, -1}), ui, 0, 0}, {quad, At({0, 0, 2}), ui, 0, 0}};
  RenderView view = CameraAt({0, 0, 10});
  // The quads lie 9, 11 and 8 from the camera, so sorting by depth in either direction would
  // change their order.
  view.keepSubmissionOrder = true;
  const auto order = SelectDraws(view, items, nullptr);
  ASSERT_EQ(order.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(order[i], &items[i]);
}

TEST(SelectDraws, SkipsBrokenDrawsWarningOncePerMeshVersion) {
  auto broken = Shared(MakeQuadMesh(1, 1));
  broken->name = "torn";
  broken->EditIndices()[2] = 99;
  auto noShader = std::make_shared<Material>(nullptr);
  noShader->name = "empty";
  auto lit = MaterialFor("Quorl/Lit");
  std::vector<DrawItem> items = {{broken, Mat4::Identity(), lit, 0, 0},
                                 {Shared(MakeQuadMesh(1, 1)), Mat4::Identity(), noShader, 0, 0},
                                 {nullptr, Mat4::Identity(), lit, 0, 0}};
  LogCapture log;
  FrameStats stats;
  for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(SelectDraws(CameraAt({0, 0, 10}), items, &stats).empty());
  // Three unusable items over three frames: every skip is counted, even when nothing is logged.
  EXPECT_EQ(stats.skipped, 9);
  // One line for the torn mesh and one for the empty material, not one per frame; the item without
  // a mesh is skipped silently.
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_TRUE(log.ContainsSubstring("Mesh 'torn' not drawn: index 99"));
  EXPECT_TRUE(log.ContainsSubstring("Material 'empty' has no shader"));
  // The edit gives the mesh a new version, so the earlier refusal no longer applies.
  broken->EditIndices()[2] = 2;  // repaired: drawn again
  EXPECT_EQ(SelectDraws(CameraAt({0, 0, 10}), items, nullptr).size(), 1u);
}

TEST(Graphics, ImmediateDrawsLastUntilTheFrameClearsThem) {
  Graphics::ClearImmediateDraws();
  auto quad = Shared(MakeQuadMesh(1, 1));
  auto mat = MaterialFor("Quorl/ParticleImpostor");
  Graphics::DrawMesh(quad, Mat4::Identity(), mat, 7);
  Graphics::DrawMesh(quad, At({1, 2, 3}), mat, 7);
  Graphics::DrawMesh(nullptr, Mat4::Identity(), mat, 7);  // nothing to draw: ignored
  ASSERT_EQ(Graphics::immediateDraws().size(), 2u);
  EXPECT_EQ(Graphics::immediateDraws()[1].layer, 7);
  // Matrices are stored by columns, so element 13 is the y of the translation (1, 2, 3).
  EXPECT_EQ(Graphics::immediateDraws()[1].matrix.m[13], 2.0f);
  // The draw keeps the mesh alive even when its owner lets go within the frame.
  quad.reset();
  EXPECT_EQ(Graphics::immediateDraws()[0].mesh->vertexCount(), 4);
  Graphics::ClearImmediateDraws();
  EXPECT_TRUE(Graphics::immediateDraws().empty());
}

TEST(LookAt, PutsTheTargetStraightAhead) {
  const Mat4 v = LookAt({3, 4, 5}, {0, 1, 0}, {0, 1, 0});
  const Vec3 target = v.MultiplyPoint({0, 1, 0});
  EXPECT_NEAR(target.x, 0, 1e-5f);
  EXPECT_NEAR(target.y, 0, 1e-5f);
  // The view looks along -z, so the target lands at minus its distance: the offset (3, 3, 5) gives
  // about -6.56.
  EXPECT_NEAR(target.z, -Distance({3, 4, 5}, {0, 1, 0}), 1e-4f);
  // Looking straight down still gives a usable frame.
  const Mat4 down = LookAt({0, 10, 0}, {0, 0, 0}, {0, 1, 0});
  // Here the up vector is parallel to the line of sight and their cross product is zero, so LookAt
  // needs another axis to build from.
  EXPECT_NEAR(down.MultiplyPoint({0, 0, 0}).z, -10, 1e-4f);
}

}  // namespace
}  // namespace engine
