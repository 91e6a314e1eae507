// The tangle as the player reads it, on the shipped game scene: each rope's knot and spool
// wear its colour, the spools stand apart on every level with a lead from each knot, and a board with the solution's
// sockets that is still wrapped shows the marks of its overlaps until a rope that crosses nothing is reeled in.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "check/rod_checker.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "game/nut_controller.h"
#include "game/quorl_game.h"
#include "game/rope_manager.h"
#include "game/spool_lead.h"
#include "levels/levels_manager.h"
#include "tests/game/game_run.h"

namespace quorl::test {
namespace {

class ReadableBoard : public GameRunTest {
 protected:
  // The game scene's roster (the fixture's own board is gone once the scene loads).
  static const std::vector<engine::Ref<Rope>>& Ropes() { return RopeManager::instance()->ropes(); }
  int RopesMarked() const {
    int marked = 0;
    for (const auto& rope : Ropes())
      if (rope && rope->rodChecker && !rope->rodChecker->overlapMarks().empty()) ++marked;
    return marked;
  }
};

TEST_F(ReadableBoard, KnotAndSpoolWearTheRopesColour) {
  StartLevel(12);
  RunSeconds(1.0);
  ASSERT_EQ(Ropes().size(), 4u);
  for (const auto& rope : Ropes()) {
    ASSERT_TRUE(rope->knut && rope->nut);
    SCOPED_TRACE(rope->gameObject()->name);
    const engine::Color own = rope->GetComponent<engine::RopeBlueprintComponent>()->color;
    const engine::Color knot = rope->knut->material()->color();
    EXPECT_NEAR(knot.r, own.r * 0.75f, 1e-5f);
    EXPECT_NEAR(knot.b, own.b * 0.75f, 1e-5f);
    EXPECT_EQ(rope->nut->GetComponent<engine::MeshRenderer>()->material()->color(), own);
  }
}

// Window pixels a piece covers (its renderer's mesh bounds and those of the pieces under it, seen
// through the main camera).
struct PixelBox {
  float left = std::numeric_limits<float>::max(), right = -std::numeric_limits<float>::max();
  float bottom = std::numeric_limits<float>::max(), top = -std::numeric_limits<float>::max();
  void Add(engine::Vec3 p) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    bottom = std::min(bottom, p.y), top = std::max(top, p.y);
  }
};

void AddSeen(const engine::GameObject& piece, const engine::Camera& camera, PixelBox* box) {
  if (const auto* renderer = piece.GetComponent<engine::MeshRenderer>(); renderer && renderer->mesh) {
    const engine::Bounds b = renderer->mesh->bounds();
    const engine::Mat4 toWorld = piece.transform()->localToWorldMatrix();
    for (int corner = 0; corner < 8; ++corner)
      box->Add(camera.WorldToScreenPoint(toWorld.MultiplyPoint(
          {corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y, corner & 4 ? b.max.z : b.min.z})));
  }
  for (int i = 0; i < piece.transform()->childCount(); ++i)
    AddSeen(*piece.transform()->GetChild(i)->gameObject(), camera, box);
}

// The spools of the ropes on the board as the main camera sees them now, left to right.
std::vector<PixelBox> SeenSpools(const std::vector<engine::Ref<Rope>>& ropes) {
  std::vector<PixelBox> spools;
  const engine::Camera* camera = engine::Camera::main();
  if (!camera) return spools;
  for (const auto& rope : ropes) {
    if (!rope || !rope->nut) continue;
    PixelBox box;
    AddSeen(*rope->nut->gameObject(), *camera, &box);
    spools.push_back(box);
  }
  return spools;
}

// At 540 x 960, on every shipped level: each spool a thumb's width (44 px) clear of the next one,
// and the leads in the knots' order all the way, so no two cross.
TEST_F(ReadableBoard, SpoolsStandApartOnEveryLevelAndNoTwoLeadsCross) {
  constexpr float kClearance = 44.0f;
  StartLevel(0);
  const int levels = LevelsManager::instance()->_maxLevel;
  ASSERT_GT(levels, 1);
  for (int level = 0; level < levels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    if (level > 0) StartLevel(level);
    RunFrames(1);
    const std::vector<PixelBox> spools = SeenSpools(Ropes());
    ASSERT_EQ(spools.size(), Ropes().size());
    ASSERT_GE(spools.size(), 2u);
    for (size_t i = 0; i + 1 < spools.size(); ++i) {
      EXPECT_GE(spools[i + 1].left - spools[i].right, kClearance) << "spools " << i << " and " << i + 1;
      const std::vector<engine::Vec3>& a = Ropes()[i]->lead->path();
      const std::vector<engine::Vec3>& b = Ropes()[i + 1]->lead->path();
      ASSERT_EQ(a.size(), b.size());
      ASSERT_FALSE(a.empty());
      for (size_t k = 0; k < a.size(); ++k) EXPECT_LT(a[k].x, b[k].x);
    }
  }
}

// On every screen shape: level 28's four spools (the most a level has) wholly in view under the
// play bar, and on level 0's first play the line of help clear of its spools.
TEST_F(ReadableBoard, TheSpoolsAreInViewOnEveryScreenShape) {
  const struct {
    int w, h;
  } screens[] = {{540, 960}, {390, 844}, {360, 640}, {300, 1000}, {768, 1024}, {960, 540}, {1280, 720}};
  for (int level : {28, 0}) {
    SCOPED_TRACE("level " + std::to_string(level));
    StartLevel(level);
    RunSeconds(1.0);  // in play, under the play bar
    ASSERT_EQ(Ropes().size(), level == 0 ? 2u : 4u);
    for (const auto& s : screens) {
      SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
      engine::Screen::SetSize(s.w, s.h);
      RunFrames(2);
      const engine::Result<engine::Rect> pause = engine::UI::FindScreenRect("PauseButton");
      ASSERT_TRUE(pause.ok()) << pause.status().message();
      const engine::Result<engine::Rect> line = engine::UI::FindScreenRect("HelpLine");
      ASSERT_EQ(line.ok(), level == 0);
      for (const PixelBox& box : SeenSpools(Ropes())) {
        EXPECT_GE(box.left, 0.0f);
        EXPECT_LE(box.right, static_cast<float>(s.w));
        EXPECT_GE(box.bottom, 0.0f);
        EXPECT_LE(box.top, pause->y) << "under the play bar";
        if (!line.ok()) continue;
        EXPECT_TRUE(box.right <= line->x || box.left >= line->x + line->width || box.top <= line->y ||
                    box.bottom >= line->y + line->height)
            << "under the line of help";
      }
    }
  }
}

TEST_F(ReadableBoard, AWrappedBoardShowsItsOverlapsAndASolvedOneLosesThem) {
  StartLevel(0);
  // The detour ends with the plugs in the solution's sockets, still wrapped: nothing frees.
  PlayScript(
      "at 1.5 tap-plug 1\nat 2.0 tap-socket 5\nat 6 tap-plug 1\nat 6.5 tap-socket 3\nat 11 tap-plug 0\n"
      "at 11.5 tap-socket 4\nat 16 tap-plug 0\nat 16.5 tap-socket 0\nat 21 tap-plug 1\nat 21.5 tap-socket 1\n",
      60 * 25);
  ASSERT_EQ(QuorlGame::instance()->totalFree(), 0);
  EXPECT_EQ(RopesMarked(), 2) << "both ropes of the wrapped board";
  // Undo back to the start and the stored solution: the freed ropes show no marks.
  for (int i = 0; i < 5; ++i) {
    QuorlGame::instance()->Undo();
    RunFrames(30);
  }
  PlayScript("at 0.5 tap-plug 0\nat 1.0 tap-socket 0\n", 60 * 4);
  EXPECT_EQ(QuorlGame::instance()->totalFree(), 2);
  EXPECT_EQ(RopesMarked(), 0);
}

}  // namespace
}  // namespace quorl::test
