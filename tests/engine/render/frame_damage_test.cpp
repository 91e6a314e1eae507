/*
 * Checks which pixel boxes of a frame must be drawn again after its draws change. ScreenBox is
 * tested first, for the box of a single draw; the later tests send whole frames through one
 * FrameDamage, whose record of the previous frame decides the result. So a test draws a baseline
 * frame, changes something and draws again, in the fixed order BeginFrame, AddView, AddDraw,
 * EndFrame. Expected boxes are worked out by hand, except where only a limit and coverage matter.
 */
#include "engine/render/frame_damage.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>

namespace engine {

// Failed expectations print boxes through this. It stays outside the unnamed namespace so that
// gtest can find it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const PixelBox& b) {
  return os << "(" << b.x0 << " " << b.y0 << " " << b.x1 << " " << b.y1 << ")";
}

namespace {

constexpr int kWidth = 100, kHeight = 80;

// One world unit is one pixel. The quads' edges lie halfway into pixels, clear of rounding.
RenderView PixelView() {
  RenderView v;
  v.projection = Mat4::Ortho(0, kWidth, 0, kHeight, -1, 1);
  return v;
}

Mat4 At(float x, float y) { return Mat4::TRS({x, y, 0}, Quat::Identity(), {1, 1, 1}); }

// Three quads drawn a, c, b: a and c overlap, b lies apart and has a texture.
struct Board {
  // All three draws share this mesh, so touching it damages every one of them, while each material
  // belongs to one draw.
  std::shared_ptr<Mesh> quad = std::make_shared<Mesh>(MakeQuadMesh(10, 10));
  std::shared_ptr<Material> ma = std::make_shared<Material>(Shader::Find("Quorl/Unlit"));
  std::shared_ptr<Material> mb = std::make_shared<Material>(Shader::Find("Quorl/Unlit"));
  std::shared_ptr<Material> mc = std::make_shared<Material>(Shader::Find("Quorl/Unlit"));
  std::shared_ptr<Texture> texture = std::make_shared<Texture>(2, 2);
  std::vector<DrawItem> items;
  Board() {
    for (auto& m : {ma, mb, mc}) m->SetColor(Color::White());
    mb->SetMainTexture(texture);
    // The indices follow drawing order: items[0] is a, items[1] is c and items[2] is b.
    items = {
        {quad, At(20.5f, 30.5f), ma, 0, 0}, {quad, At(24.5f, 34.5f), mc, 0, 0}, {quad, At(70.5f, 50.5f), mb, 0, 0}};
  }
};

// For a, the 10-wide quad at x 20.5 spans 15.5 to 25.5, which widens to whole pixels 15 to 26 and
// then by one more on each side to 14 to 27. The upper ends are exclusive.
const PixelBox kA{14, 24, 27, 37}, kB{64, 44, 77, 57}, kC{18, 28, 31, 41};

// Runs one complete frame and copies the boxes out of the span, so a result does not depend on the
// tracker's storage during later frames.
std::vector<PixelBox> Frame(FrameDamage& damage, const RenderView& view, const std::vector<DrawItem>& items,
                            int width = kWidth, int height = kHeight) {
  damage.BeginFrame(width, height);
  damage.AddView(view);
  for (const DrawItem& item : items) damage.AddDraw(item);
  const std::span<const PixelBox> boxes = damage.EndFrame();
  return {boxes.begin(), boxes.end()};
}

TEST(FrameDamage, ADrawsBoxIsItsBoundsOnScreenOutToWholePixelsAndOneMore) {
  Board board;
  const PixelBox viewport{0, 0, kWidth, kHeight};
  EXPECT_EQ(ScreenBox(board.items[0], PixelView(), viewport), kA);
  // Half off the screen: only what the viewport holds.
  EXPECT_EQ(ScreenBox({board.quad, At(2.5f, 78.5f), board.ma, 0, 0}, PixelView(), viewport), (PixelBox{0, 72, 9, 80}));
  // In a viewport of its own, the same quad lands on that viewport's pixels.
  RenderView right = PixelView();
  right.viewport = {0.5f, 0, 0.5f, 1};
  const PixelBox half = ViewportBox(right.viewport, kWidth, kHeight);
  EXPECT_EQ(half, (PixelBox{50, 0, 100, 80}));
  // The half-wide viewport squeezes x only: 15.5 to 25.5 becomes 57.75 to 62.75, which grows to 56
  // to 64. The y range stays that of kA.
  EXPECT_EQ(ScreenBox(board.items[0], right, half), (PixelBox{56, 24, 64, 37}));
}

TEST(FrameDamage, ADrawThatMayCoverAnythingGetsItsWholeViewport) {
  Board board;
  const PixelBox viewport{0, 0, kWidth, kHeight};
  // A quad reaching behind a perspective camera.
  RenderView eye;
  eye.view = LookAt({0, 0, 1}, {0, 0, 0}, {0, 1, 0});
  eye.projection = Mat4::Perspective(60, 1.25f, 0.1f, 100);
  // The box runs from z -5 to 5 and the eye stands at z 1, so some corners have no usable
  // projection.
  auto long_ = std::make_shared<Mesh>(MakeBoxMesh({1, 1, 10}));
  EXPECT_EQ(ScreenBox({long_, Mat4::Identity(), board.ma, 0, 0}, eye, viewport), viewport);
  // Impostors grow their discs in the vertex stage, past the mesh's bounds.
  auto impostor = std::make_shared<Material>(Shader::Find("Quorl/ParticleImpostor"));
  EXPECT_EQ(ScreenBox({board.quad, At(20, 30), impostor, 0, 0}, PixelView(), viewport), viewport);
  // A matrix gone bad.
  Mat4 nan = At(20, 30);
  // One bad element is enough to make the bounds meaningless, so the answer must be the full
  // viewport.
  nan.m[12] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(ScreenBox({board.quad, nan, board.ma, 0, 0}, PixelView(), viewport), viewport);
}

TEST(FrameDamage, OnlyWhatChangedIsRedrawn) {
  struct Case {
    const char* what;
    std::function<void(Board&)> change;
    // Compared as a vector, so the order of the boxes counts as well as their extents.
    std::vector<PixelBox> redrawn;
  };
  const std::vector<Case> cases = {
      {"nothing", [](Board&) {}, {}},
      {"a colour set to the value it has", [](Board& b) { b.ma->SetColor(b.ma->color()); }, {}},
      {"a colour",
       [](Board& b) {
         b.ma->SetColor({1, 0, 0, 1});
       },
       {kA}},
      {"a texture's pixels", [](Board& b) { b.texture->Apply(); }, {kB}},
      {"a texture offset",
       [](Board& b) {
         b.mb->SetMainTextureOffset({0.5f, 0});
       },
       {kB}},
      {"a mesh edited in place", [](Board& b) { b.quad->Touch(); }, {kA.Union(kC), kB}},
      {"a draw moved (where it was and where it is)",
       [](Board& b) { b.items[2].matrix = At(75.5f, 50.5f); },
       {{64, 44, 82, 57}}},
      {"a draw gone", [](Board& b) { b.items.pop_back(); }, {kB}},
      {"a draw added",
       [](Board& b) {
         // A new draw has no earlier place to repair, so only its own box is expected: 65.5 to
         // 75.5 by 5.5 to 15.5, grown to 64 to 77 by 4 to 17.
         b.items.push_back({b.quad, At(70.5f, 10.5f), b.ma, 0, 0});
       },
       {{64, 4, 77, 17}}},
      // Of two overlapping draws that swapped, one is redrawn, over what lies under it.
      {"two draws in another order", [](Board& b) { std::swap(b.items[0], b.items[1]); }, {kA}},
      {"two far apart",
       [](Board& b) {
         b.ma->SetColor({1, 0, 0, 1}), b.mb->SetColor({0, 1, 0, 1});
       },
       {kA, kB}},
      {"two close together",
       [](Board& b) {
         // kA and kC overlap, so they come back as the single box 14, 24, 31, 41 rather than as
         // two that would draw the shared pixels twice.
         b.ma->SetColor({1, 0, 0, 1}), b.mc->SetColor({0, 1, 0, 1});
       },
       {kA.Union(kC)}},
  };
  for (const Case& c : cases) {
    Board board;
    FrameDamage damage;
    const RenderView view = PixelView();
    // With no earlier frame to compare against, everything counts as changed.
    EXPECT_EQ(Frame(damage, view, board.items), (std::vector<PixelBox>{{0, 0, kWidth, kHeight}})) << "first frame";
    c.change(board);
    EXPECT_EQ(Frame(damage, view, board.items), c.redrawn) << c.what;
    // A change is reported once: the frame just drawn becomes the new baseline.
    EXPECT_TRUE(Frame(damage, view, board.items).empty()) << c.what << ", then still";
  }
}

TEST(FrameDamage, TheWholeFrameIsRedrawnWhenTheViewTheSizeOrTheKeptFrameChanged) {
  struct Case {
    const char* what;
    // The int is the frame width for the second frame only; the first is drawn at kWidth.
    std::function<void(FrameDamage&, RenderView&, int&)> change;
  };
  const std::vector<Case> cases = {
      {"the camera moved", [](FrameDamage&, RenderView& v, int&) { v.view = At(1, 0); }},
      {"the background", [](FrameDamage&, RenderView& v, int&) { v.background = Color::Black(); }},
      {"the viewport", [](FrameDamage&, RenderView& v, int&) { v.viewport.width = 0.5f; }},
      {"the frame's size", [](FrameDamage&, RenderView&, int& width) { width = 120; }},
      {"the kept frame lost", [](FrameDamage& d, RenderView&, int&) { d.RedrawAll(); }},
  };
  for (const Case& c : cases) {
    Board board;
    FrameDamage damage;
    RenderView view = PixelView();
    Frame(damage, view, board.items);
    int width = kWidth;
    c.change(damage, view, width);
    // Even the viewport narrowed to half expects the full frame, since the pixels it no longer
    // covers change too.
    EXPECT_EQ(Frame(damage, view, board.items, width), (std::vector<PixelBox>{{0, 0, width, kHeight}})) << c.what;
  }
}

TEST(FrameDamage, ManyFarChangesShareAtMostAFewBoxesThatHoldThemAll) {
  auto quad = std::make_shared<Mesh>(MakeQuadMesh(2, 2));
  std::vector<std::shared_ptr<Material>> materials;
  std::vector<DrawItem> items;
  // Centres step from (5, 5) to (93, 69), so the 2 by 2 quads all lie inside the frame with clear
  // gaps between them.
  for (int i = 0; i < 9; ++i) {
    materials.push_back(std::make_shared<Material>(Shader::Find("Quorl/Unlit")));
    items.push_back(
        {quad, At(5.0f + 11.0f * static_cast<float>(i), 5.0f + 8.0f * static_cast<float>(i)), materials.back(), 0, 0});
  }
  FrameDamage damage;
  Frame(damage, PixelView(), items);
  for (auto& m : materials) m->SetColor({1, 0, 0, 1});
  const std::vector<PixelBox> boxes = Frame(damage, PixelView(), items);
  EXPECT_LE(boxes.size(), FrameDamage::kMaxBoxes);
  for (const DrawItem& item : items) {
    const PixelBox box = ScreenBox(item, PixelView(), {0, 0, kWidth, kHeight});
    bool held = false;
    // An intersection equal to the draw's box means b contains it entirely; a draw covered only by
    // several boxes together would fail.
    for (const PixelBox& b : boxes) held = held || b.Intersect(box) == box;
    EXPECT_TRUE(held) << box;
  }
}

}  // namespace
}  // namespace engine
