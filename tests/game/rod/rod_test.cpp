// The rigid variant: the same plug motions, its own log line on lifting, and a free
// sequence that releases the socket one second after the confetti.
#include "game/rod.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "tests/game/board_fixture.h"

namespace quorl::test {
namespace {

// Wires a rod and its plug by hand instead of taking them from a template, seats them in socket 1,
// and calls the rod's own methods without going through the tap handlers. The tests then follow
// the log, the plug's position, and the socket's link and visibility over time.
class RodTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    BuildBoard(3);
    engine::GameObject* go = engine::CreateGameObject("Rod");
    rod = go->AddComponent<Rod>();
    engine::GameObject* plugObject = engine::CreateGameObject("RodPlug", go->transform());
    rod->rodPlugger = plugObject->AddComponent<RodPlugger>();
    rod->Reset();
    Board::Seat(*rod, *socket(1));
    rod->SetPluggedAbs();
  }
  Rod* rod = nullptr;
};

TEST_F(RodTest, LiftingLogsThePlugTheLiftPointAndTheSocket) {
  engine::LogCapture log;
  rod->SetUnPlugged();
  // The names of the plug, the lift anchor and the socket are joined to their labels with no space
  // after RodPlug, and the match depends on that.
  EXPECT_TRUE(log.Contains("rodPlugger RodPlugcurPlugPlace.unplugPlaceLift curPlugPlace Socket1"));
  EXPECT_EQ(rod->curRodState, RodState::unplugged);
  EXPECT_TRUE(socket(1)->gameObject()->activeSelf());
  RunSeconds(0.3);
  ExpectAt(rod->rodPlugger->transform()->position(), socket(1)->unplugPlace->position());
  rod->SetPlugged();
  RunSeconds(0.3);
  EXPECT_FALSE(socket(1)->gameObject()->activeSelf());
}

TEST_F(RodTest, TheFreeSequenceReleasesTheSocketASecondLaterThenReports) {
  engine::LogCapture log;
  rod->IsFree();  // reports nothing
  EXPECT_EQ(game->totalFree(), 0);
  rod->SetUnPlugged();
  int done = 0;
  bool activeWhenDone = true;
  rod->SetFree([&] {
    ++done;
    activeWhenDone = rod->gameObject()->activeSelf();
  });
  EXPECT_TRUE(rod->isFree);
  EXPECT_FALSE(log.Contains("@LOG SetFreeIE")) << "it waits for the plug to stop";
  RunSeconds(0.3);
  EXPECT_TRUE(log.Contains("@LOG SetFreeIE"));
  // The plug stops at about 0.25 s and the release is due a second later, near 1.25. The checks
  // fall at 0.3 + 0.9 = 1.2, with the socket still held, and at 1.4, after it.
  RunSeconds(0.9);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(socket(1)->curRodPlugger, rod->rodPlugger);
  RunSeconds(0.2);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(activeWhenDone) << "the rod is dark before it reports";
  EXPECT_EQ(socket(1)->curRodPlugger, nullptr);
  EXPECT_TRUE(socket(1)->gameObject()->activeSelf());
}

}  // namespace
}  // namespace quorl::test
