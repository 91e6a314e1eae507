#include "engine/render/draw_batches.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

std::shared_ptr<Mesh> Quad(float x, float y, float size) {
  auto m = std::make_shared<Mesh>(MakeQuadMesh(size, size));
  for (Vec3& p : m->EditPositions()) p += Vec3{x, y, 0};
  return m;
}

RenderView Overlay() {
  RenderView v;
  v.view = Mat4::Identity();
  v.keepSubmissionOrder = true;
  return v;
}

struct Frame {
  std::vector<DrawItem> items;
  std::vector<const DrawItem*> Pointers() const {
    std::vector<const DrawItem*> out;
    for (const DrawItem& d : items) out.push_back(&d);
    return out;
  }
};

// The materials drawn, one letter per draw, with how many items each took.
std::string Drawn(DrawBatcher& batcher, const RenderView& view, const Frame& frame,
                  const std::shared_ptr<const Material>& a) {
  const std::vector<const DrawItem*> draws = frame.Pointers();
  std::string out;
  for (const BatchedDraw& d : batcher.Batch(view, draws)) {
    out.push_back(d.item.material == a ? 'a' : 'b');
    out += std::to_string(d.parts);
  }
  batcher.EndFrame();
  return out;
}

TEST(DrawBatches, OverlayMergesAMaterialPastWhatItDoesNotOverlapButNeverPastWhatItDoes) {
  auto a = std::make_shared<Material>(Shader::Find("Quorl/UI"));
  auto b = std::make_shared<Material>(Shader::Find("Quorl/Text"));
  // Two buttons with their labels, then a panel (a) over the first label.
  Frame frame{{{Quad(0, 0, 1), Mat4::Identity(), a, 0, 0},
               {Quad(0, 0, 0.5f), Mat4::Identity(), b, 0, 1},
               {Quad(5, 0, 1), Mat4::Identity(), a, 0, 2},
               {Quad(5, 0, 0.5f), Mat4::Identity(), b, 0, 3},
               {Quad(0, 0, 0.2f), Mat4::Identity(), a, 0, 4}}};
  DrawBatcher batcher;
  EXPECT_EQ(Drawn(batcher, Overlay(), frame, a), "a1a1b1b1a1") << "grouped, but nothing merges in a mesh's first frame";
  EXPECT_EQ(Drawn(batcher, Overlay(), frame, a), "a2b2a1");
  RenderView world = Overlay();
  world.keepSubmissionOrder = false;
  EXPECT_EQ(Drawn(batcher, world, frame, a), "a1b1a1b1a1") << "a sorted view only merges neighbours";
}

TEST(DrawBatches, AStillFrameKeepsItsMergedMeshAndAChangedPartIsDrawnAloneUntilItSettles) {
  auto a = std::make_shared<Material>(Shader::Find("Quorl/Lit"));
  auto box = std::make_shared<Mesh>(MakeBoxMesh({1, 1, 1}));
  Frame frame{{{box, Mat4::TRS({0, 0, 0}, Quat::Identity(), {1, 1, 1}), a, 0, 0},
               {box, Mat4::TRS({3, 0, 0}, Quat::Identity(), {2, 2, 2}), a, 0, 0}}};
  DrawBatcher batcher;
  const std::vector<const DrawItem*> draws = frame.Pointers();
  batcher.Batch(RenderView{}, draws);
  batcher.EndFrame();
  std::span<const BatchedDraw> merged = batcher.Batch(RenderView{}, draws);
  ASSERT_EQ(merged.size(), 1u);
  // Parts at different matrices go to world space, normals through the inverse transpose.
  const Mesh& mesh = *merged[0].item.mesh;
  ASSERT_EQ(mesh.vertexCount(), 2 * box->vertexCount());
  const int v = box->vertexCount();
  EXPECT_NEAR(mesh.positions()[v].x, 3 + 2 * box->positions()[0].x, 1e-6f);
  EXPECT_NEAR(mesh.normals()[v].Normalized().x, box->normals()[0].x, 1e-6f);
  EXPECT_EQ(mesh.indices()[box->indexCount()], box->indices()[0] + static_cast<uint32_t>(v));
  const uint64_t version = mesh.version();
  batcher.EndFrame();
  EXPECT_EQ(batcher.Batch(RenderView{}, draws)[0].item.mesh->version(), version) << "rebuilt on a still frame";
  batcher.EndFrame();
  frame.items[1].matrix = Mat4::TRS({1, 0, 0}, Quat::Identity(), {1, 1, 1});
  EXPECT_EQ(batcher.Batch(RenderView{}, draws).size(), 2u) << "a moved part is drawn on its own";
  batcher.EndFrame();
  EXPECT_EQ(batcher.Batch(RenderView{}, draws).size(), 1u);
}

}  // namespace
}  // namespace engine
