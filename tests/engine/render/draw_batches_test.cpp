/*
 * Checks how a batcher turns a list of draw items into fewer draws by joining parts that share a
 * material. Parts join only after staying unchanged for a number of frames, and a merged mesh is
 * kept for as long as its parts stay the same. Each frame is a Batch call followed by EndFrame,
 * and the tests read the returned draws between the two. Items are passed as pointers into a
 * Frame, which has to outlive the call.
 */
#include "engine/render/draw_batches.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine {
namespace {

// The offset is baked into the vertices, so items can keep an identity matrix and still lie in
// different places. Each call makes a separate mesh with its own version.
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
  // The pointers aim into items: changing an item in place shows through them, but adding or
  // removing items makes them stale.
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
  // Two buttons joined, then one label alone, would read "a2b1". This call counts as a frame of
  // its own, because EndFrame follows.
  for (const BatchedDraw& d : batcher.Batch(view, draws)) {
    out.push_back(d.item.material == a ? 'a' : 'b');
    out += std::to_string(d.parts);
  }
  batcher.EndFrame();
  return out;
}

// Draws the frame until its parts are steady enough to merge.
void Settle(DrawBatcher& batcher, const RenderView& view, const Frame& frame) {
  const std::vector<const DrawItem*> draws = frame.Pointers();
  // The results are ignored; only the passing of unchanged frames matters. The next Batch is the
  // first one expected to merge.
  for (int i = 0; i < DrawBatcher::kSteadyFrames; ++i) {
    batcher.Batch(view, draws);
    batcher.EndFrame();
  }
}

// The second button may move ahead of the first label because they do not touch, which groups the
// buttons and then the labels. The last panel covers the first label, so drawing it earlier would
// put it underneath, and it stays last.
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
  Settle(batcher, Overlay(), frame);
  EXPECT_EQ(Drawn(batcher, Overlay(), frame, a), "a2b2a1");
  RenderView world = Overlay();
  // Without the overlay's ordering the items are taken as they come, a b a b a, and no two
  // neighbours share a material, however steady they are.
  world.keepSubmissionOrder = false;
  EXPECT_EQ(Drawn(batcher, world, frame, a), "a1b1a1b1a1") << "a sorted view only merges neighbours";
}

TEST(DrawBatches, AStillFrameKeepsItsMergedMeshAndAChangedPartIsDrawnAloneUntilItSettles) {
  auto a = std::make_shared<Material>(Shader::Find("Quorl/Lit"));
  auto box = std::make_shared<Mesh>(MakeBoxMesh({1, 1, 1}));
  Frame frame{{{box, Mat4::TRS({0, 0, 0}, Quat::Identity(), {1, 1, 1}), a, 0, 0},
               {box, Mat4::TRS({3, 0, 0}, Quat::Identity(), {2, 2, 2}), a, 0, 0}}};
  DrawBatcher batcher;
  // Taken once and used to the end: the later change to items[1] edits the item in place, so these
  // pointers see it.
  const std::vector<const DrawItem*> draws = frame.Pointers();
  Settle(batcher, RenderView{}, frame);
  std::span<const BatchedDraw> merged = batcher.Batch(RenderView{}, draws);
  ASSERT_EQ(merged.size(), 1u);
  // Parts at different matrices go to world space, normals through the inverse transpose.
  const Mesh& mesh = *merged[0].item.mesh;
  ASSERT_EQ(mesh.vertexCount(), 2 * box->vertexCount());
  // The first vertex of the second part, which follows all the vertices of the first.
  const int v = box->vertexCount();
  // The second box is scaled by 2 and then moved by 3, so a corner at x lands on 3 + 2x.
  EXPECT_NEAR(mesh.positions()[v].x, 3 + 2 * box->positions()[0].x, 1e-6f);
  // Normalised before comparing, since a scaled matrix can change a normal's length while its
  // direction stays right.
  EXPECT_NEAR(mesh.normals()[v].Normalized().x, box->normals()[0].x, 1e-6f);
  // Indices of the second part are raised by the first part's vertex count, or its triangles would
  // point at the first box.
  EXPECT_EQ(mesh.indices()[box->indexCount()], box->indices()[0] + static_cast<uint32_t>(v));
  // Kept as a number, so the next frame can show whether the mesh was written again.
  const uint64_t version = mesh.version();
  batcher.EndFrame();
  EXPECT_EQ(batcher.Batch(RenderView{}, draws)[0].item.mesh->version(), version) << "rebuilt on a still frame";
  batcher.EndFrame();
  // Only this part changed, but the other then has no steady partner left, hence two draws.
  frame.items[1].matrix = Mat4::TRS({1, 0, 0}, Quat::Identity(), {1, 1, 1});
  EXPECT_EQ(batcher.Batch(RenderView{}, draws).size(), 2u) << "a moved part is drawn on its own";
  batcher.EndFrame();
  Settle(batcher, RenderView{}, frame);
  EXPECT_EQ(batcher.Batch(RenderView{}, draws).size(), 1u);
}

// A part that changes every few frames (a mark that follows a rope's wander) stays in its own
// draw, and a run that comes and goes leaves the other merged meshes as they were.
TEST(DrawBatches, PartsThatChangeOftenStayApartAndOtherMergedMeshesAreNotRebuilt) {
  auto a = std::make_shared<Material>(Shader::Find("Quorl/UI"));
  auto b = std::make_shared<Material>(Shader::Find("Quorl/Text"));
  // Held by name so the loop can touch it, and so an unmerged draw can be recognised by its mesh
  // pointer.
  auto flicker = Quad(20, 0, 1);
  Frame frame{{{Quad(0, 0, 1), Mat4::Identity(), a, 0, 0},
               {Quad(2, 0, 1), Mat4::Identity(), a, 0, 1},
               {Quad(10, 0, 1), Mat4::Identity(), b, 0, 2},
               {Quad(12, 0, 1), Mat4::Identity(), b, 0, 3},
               {flicker, Mat4::Identity(), b, 0, 4}}};
  // The copy shares its meshes with frame, so both lists show the batcher the same parts.
  Frame without = frame;
  without.items.erase(without.items.begin(), without.items.begin() + 2);  // the first run gone
  DrawBatcher batcher;
  std::vector<uint64_t> versions;
  // The first quarter lets parts settle, the second draws everything, and in the second half every
  // odd frame leaves out the two a quads.
  for (int f = 0; f < 4 * DrawBatcher::kSteadyFrames; ++f) {
    // Marked as changed every third frame without moving, so it is never steady for long enough to
    // merge.
    if (f % 3 == 0) flicker->Touch();
    const Frame& now = f >= 2 * DrawBatcher::kSteadyFrames && f % 2 ? without : frame;
    const std::vector<const DrawItem*> draws = now.Pointers();
    for (const BatchedDraw& d : batcher.Batch(Overlay(), draws))
      if (f >= DrawBatcher::kSteadyFrames && d.item.material == b) {
        // This is the pair at 10 and 12. Any draw of b with a single part must be the flickering
        // quad, so the pair may never fall apart again.
        if (d.parts > 1) versions.push_back(d.item.mesh->version());
        else EXPECT_EQ(d.item.mesh, flicker) << "frame " << f;
      }
    batcher.EndFrame();
  }
  // Guards versions[0] below, and keeps the test from passing when nothing was merged.
  ASSERT_FALSE(versions.empty());
  EXPECT_EQ(std::count(versions.begin(), versions.end(), versions[0]), static_cast<long>(versions.size()));
}

}  // namespace
}  // namespace engine
