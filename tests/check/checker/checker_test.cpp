// The tangle test: boxes that follow the rope's particles, the 0.1 s tests, the 0.3 s
// confirmation, and when a rope is (and is not) reported free. The particle positions
// are given as impostor meshes, as the rope body's interpolation would leave them.
#include <gtest/gtest.h>

#include <cmath>

#include "check/rod_check_box_collider_2d.h"
#include "check/rod_checker.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics2d.h"
#include "engine/rope/rope_mesh.h"
#include "tests/game/board_fixture.h"

namespace quorl::test {
namespace {

// Four vertices per particle, all at its position, as the impostor builder lays them out.
engine::RopeMesh MeshThrough(const std::vector<engine::Vec3>& particles) {
  engine::RopeMesh mesh;
  for (const engine::Vec3& p : particles)
    for (int corner = 0; corner < 4; ++corner) mesh.positions.push_back(p);
  return mesh;
}

// Particles 0.06 apart on the segment from a to b.
std::vector<engine::Vec3> Line(engine::Vec3 a, engine::Vec3 b) {
  const int n = static_cast<int>(std::lround(engine::Distance(a, b) / 0.06f)) + 1;
  std::vector<engine::Vec3> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(engine::Lerp(a, b, n == 1 ? 0.0f : static_cast<float>(i) / (n - 1)));
  return out;
}

std::vector<engine::Vec3> Vertical(float x) { return Line({x, 0, 2}, {x, 2.6f, 0.2f}); }

class CheckerTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    BuildBoard(6);
    boxTemplate = engine::CreateGameObject("CheckBox");
    boxTemplate->SetActive(false);
    auto* collider = boxTemplate->AddComponent<engine::BoxCollider2D>();
    boxTemplate->AddComponent<RodCheckBoxCollider2D>()->_bc2D = collider;
    for (int i = 0; i < 3; ++i) {
      engine::GameObject* t = MakeRopeTemplate(i);
      auto* checker = t->AddComponent<RodChecker>();
      Rope* r = t->GetComponent<Rope>();
      checker->_hostRope = r;
      checker->_box2DCheckPrefab = boxTemplate;
      checker->render = false;
      r->rodChecker = checker;
    }
  }

  RodChecker* checker(int i) const { return rope(i)->rodChecker.get(); }
  void SetParticles(int i, const std::vector<engine::Vec3>& particles) {
    std::vector<engine::RopeMesh> meshes;
    if (!particles.empty()) meshes.push_back(MeshThrough(particles));
    checker(i)->setListMeshes(std::move(meshes));
  }
  // Frames until `count` ropes have been reported, at most `limit` frames.
  int FramesUntilFree(int count, int limit = 240) {
    for (int f = 1; f <= limit; ++f) {
      RunFrames(1);
      if (game->totalFree() >= count) return f;
    }
    return -1;
  }
  engine::GameObject* boxTemplate = nullptr;
};

TEST_F(CheckerTest, ClearRopesAreReportedOnceAThirdToHalfASecondAfterTestingStarts) {
  SeatRopes({0, 1});
  SetParticles(0, Vertical(SocketX(0)));
  SetParticles(1, Vertical(SocketX(1)));
  RunSeconds(0.5);
  EXPECT_EQ(game->totalFree(), 0) << "nothing is reported before play starts";
  game->StartGame();
  const int frames = FramesUntilFree(2);
  ASSERT_GT(frames, 0);
  EXPECT_GE(frames, 18);
  EXPECT_LE(frames, 30);
  RunSeconds(2);
  EXPECT_EQ(game->totalFree(), 2) << "each rope is reported once";
}

TEST_F(CheckerTest, BoxesFollowTheParticlesAndMatchTheirSize) {
  SeatRopes({0});
  SetParticles(0, Line({0.5f, 1, 0}, {0.5f, 1.3f, 0}));
  RunSeconds(0.15);
  const auto& boxes = checker(0)->boxes();
  ASSERT_EQ(boxes.size(), 6u);
  for (size_t k = 0; k < boxes.size(); ++k) {
    const engine::Vec3 p = boxes[k]->transform()->position();
    EXPECT_NEAR(p.x, 0.5f, 1e-5f);
    EXPECT_NEAR(p.y, 1.0f + 0.06f * k, 1e-4f);
    EXPECT_EQ(p.z, RodChecker::kBoxDepth);
    EXPECT_EQ(boxes[k]->bc2D()->size(), engine::Vec2(0.1f, 0.1f));
    EXPECT_EQ(boxes[k]->hostRope(), rope(0));
    EXPECT_EQ(boxes[k]->transform()->parent(), checker(0)->transform());
  }
}

TEST_F(CheckerTest, CrossingRopesAreNeverReported) {
  SeatRopes({0, 1});
  SetParticles(0, Line({SocketX(0), 0, 2}, {SocketX(1), 2.6f, 0.2f}));
  SetParticles(1, Line({SocketX(1), 0, 2}, {SocketX(0), 2.6f, 0.2f}));
  game->StartGame();
  RunSeconds(3);
  EXPECT_EQ(game->totalFree(), 0);
}

TEST_F(CheckerTest, EditorModeLeavesTheTestsOff) {
  SeatRopes({0, 1});
  SetParticles(0, Vertical(SocketX(0)));
  SetParticles(1, Vertical(SocketX(1)));
  game->EditorMode();
  RunSeconds(2);
  EXPECT_EQ(game->totalFree(), 0);
}

// A rope that passes and then touches another within 0.3 s is not reported until a
// later confirmation passes.
TEST_F(CheckerTest, AnOverlapDuringTheConfirmationDelaysTheReport) {
  SeatRopes({0, 1});
  SetParticles(0, Vertical(SocketX(0)));
  SetParticles(1, Vertical(SocketX(1)));
  game->StartGame();
  RunSeconds(0.12);  // one passing test; its confirmation is pending
  SetParticles(1, Vertical(SocketX(0) + 0.05f));
  RunSeconds(0.6);
  EXPECT_EQ(game->totalFree(), 0);
  EXPECT_FALSE(checker(0)->isFree);
  SetParticles(1, Vertical(SocketX(1)));
  const int frames = FramesUntilFree(1);
  ASSERT_GT(frames, 0);
  EXPECT_GE(frames, 18) << "a fresh 0.3 s confirmation is needed";
}

// A restored board is tested afresh: a confirmation begun on the board it replaced does not
// count, so a clear rope waits a whole tick and confirmation again.
TEST_F(CheckerTest, ARestartedTestForgetsTheConfirmationUnderWay) {
  SeatRopes({0, 1});
  SetParticles(0, Vertical(SocketX(0)));
  SetParticles(1, Vertical(SocketX(1)));
  game->StartGame();
  RunSeconds(0.35);  // passing tests; the first confirmation ends at 0.4 s
  checker(0)->RestartTest();
  checker(1)->RestartTest();
  const int frames = FramesUntilFree(2);
  ASSERT_GT(frames, 0);
  EXPECT_GE(frames, 24) << "0.1 s to the first test, 0.3 s to its confirmation";
  RunSeconds(1);
  EXPECT_EQ(game->totalFree(), 2) << "each rope is reported once";
}

// A confirmation that passed while the plug was lifted lets the rope go on the first
// passing test after it is seated again.
TEST_F(CheckerTest, AnEarlierPassedConfirmationNeedsNoNewWait) {
  SeatRopes({0, 1, 2});
  SetParticles(0, Vertical(SocketX(5)));
  SetParticles(1, Line({SocketX(1), 0, 2}, {SocketX(2), 2.6f, 0.2f}));  // ropes 1 and 2 cross
  SetParticles(2, Line({SocketX(2), 0, 2}, {SocketX(1), 2.6f, 0.2f}));
  game->StartGame();
  RunSeconds(0.12);
  game->OnRodPluggerClicked(plug(0));  // no tests while lifted
  RunSeconds(0.6);
  EXPECT_TRUE(checker(0)->isFree);
  EXPECT_EQ(game->totalFree(), 0);
  game->OnRodPluggerClicked(plug(0));  // back into its socket: busy for 0.25 s
  RunSeconds(0.25);
  EXPECT_EQ(game->totalFree(), 0);
  const int frames = FramesUntilFree(1);
  ASSERT_GT(frames, 0);
  EXPECT_LE(frames, 7);
  EXPECT_TRUE(rope(0)->isFree);
  EXPECT_FALSE(rope(1)->isFree);
}

TEST_F(CheckerTest, NoTestWhileUnpluggedOrBusyButTheBoxesStillFollow) {
  SeatRopes({0, 1});
  SetParticles(0, Vertical(SocketX(0)));
  SetParticles(1, Vertical(SocketX(1)));
  game->OnRodPluggerClicked(plug(0));
  game->StartGame();
  RunSeconds(1.0);
  SetParticles(0, Vertical(SocketX(3)));
  RunSeconds(0.2);
  EXPECT_FALSE(rope(0)->isFree);
  EXPECT_NEAR(checker(0)->boxes()[0]->transform()->position().x, SocketX(3), 1e-5f);
  EXPECT_TRUE(rope(1)->isFree) << "the other rope is tested as usual";
}

TEST_F(CheckerTest, InactiveBoxesTakeNoPart) {
  SeatRopes({0, 1});
  SetParticles(0, Vertical(SocketX(0)));
  SetParticles(1, Vertical(SocketX(0) + 0.05f));  // right on top of rope 0
  RunSeconds(0.15);
  for (const auto& box : checker(1)->boxes()) box->gameObject()->SetActive(false);
  game->StartGame();
  EXPECT_GT(FramesUntilFree(2), 0) << "neither sees the other";
}

TEST_F(CheckerTest, ARopeWithoutBoxesIsReportedFree) {
  SeatRopes({0, 1});
  SetParticles(1, Vertical(SocketX(0)));
  game->StartGame();
  ASSERT_GT(FramesUntilFree(1), 0);
  EXPECT_TRUE(rope(0)->isFree);
  EXPECT_TRUE(checker(0)->boxes().empty());
}

// Boxes beyond the rope's particles stay where they were and still count.
TEST_F(CheckerTest, SurplusBoxesKeepTheirPlacesAndStillTakePart) {
  SeatRopes({0, 1});
  SetParticles(0, Line({SocketX(0), 0, 2}, {SocketX(2), 2.6f, 0.2f}));  // crosses rope 1
  SetParticles(1, Vertical(SocketX(1)));
  RunSeconds(0.15);
  const size_t boxes = checker(0)->boxes().size();
  SetParticles(0, Line({SocketX(0) - 0.3f, -0.5f, 2}, {SocketX(0) - 0.3f, -0.2f, 2}));
  game->StartGame();
  RunSeconds(1.5);
  EXPECT_EQ(checker(0)->boxes().size(), boxes);
  EXPECT_EQ(game->totalFree(), 0);
}

// The stitches of a still rope follow the other ropes: one that moves away takes its crossing's
// marks with it.
TEST_F(CheckerTest, AStillRopesMarksFollowARopeThatMovesAway) {
  SeatRopes({0, 1, 2});
  SetParticles(0, Line({SocketX(0) - 0.5f, 1.3f, 1}, {SocketX(2) + 0.5f, 1.3f, 1}));
  SetParticles(1, Vertical(SocketX(1)));
  SetParticles(2, Vertical(SocketX(2)));
  game->StartGame();
  RunSeconds(1.5);
  const size_t crossingTwo = checker(0)->overlapMarks().size();
  ASSERT_GT(crossingTwo, 0u);
  SetParticles(2, Vertical(SocketX(2) + 3));
  RunSeconds(0.25);
  EXPECT_LT(checker(0)->overlapMarks().size(), crossingTwo);
  EXPECT_GT(checker(0)->overlapMarks().size(), 0u);
}

TEST_F(CheckerTest, TheListOnlyGrows) {
  SeatRopes({0});
  SetParticles(0, Line({0, 0, 0}, {0, 0.3f, 0}));
  RunSeconds(0.15);
  EXPECT_EQ(checker(0)->boxes().size(), 6u);
  SetParticles(0, Line({0, 0, 0}, {0, 0.6f, 0}));
  RunSeconds(0.1);
  EXPECT_EQ(checker(0)->boxes().size(), 11u);
  SetParticles(0, Line({0, 0, 0}, {0, 0.12f, 0}));
  RunSeconds(0.1);
  EXPECT_EQ(checker(0)->boxes().size(), 11u);
}

}  // namespace
}  // namespace quorl::test
