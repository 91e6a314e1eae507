// The tangle as the player reads it, on the shipped game scene: each rope's knot and spool
// wear its colour, and a board with the solution's sockets that is still wrapped shows the
// marks of its overlaps until a rope that crosses nothing is reeled in.
#include <gtest/gtest.h>

#include "check/rod_checker.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/nut_controller.h"
#include "game/quorl_game.h"
#include "game/rope_manager.h"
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
