// The tap protocol of the puzzle controller: lifting, seating, putting back, occupied
// sockets, taps while the board is not controllable, and the plug motions.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "tests/game/board_fixture.h"

namespace quorl::test {
namespace {

// Moves plugs by taps or by direct calls to the game's click handlers, runs frames, and compares
// the lifted plug, the rope's state and the two-way link between plug and socket. The links and
// the state change within the call, while the busy flag and the hiding of the socket follow the
// plug's quarter-second motion, so many checks come in pairs around a run of frames. Tests start
// with play begun on six sockets, ropes 0 and 1 seated in sockets 0 and 1.
class ProtocolTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    BuildBoard(6);
    SeatRopes({0, 1});
    RunFrames(1);  // starts run
    game->StartGame();
  }
  engine::Vec3 Seat(int k) const { return socket(k)->pluggedPlace->position(); }
  engine::Vec3 Lift(int k) const { return socket(k)->unplugPlace->position(); }
};

TEST_F(ProtocolTest, LiftThenSeatInAnEmptySocket) {
  TapPlug(0);
  EXPECT_EQ(rope(0)->curRodState, RopeState::unplugged);
  EXPECT_EQ(game->activeRodPlugger(), plug(0));
  EXPECT_TRUE(socket(0)->gameObject()->activeSelf()) << "the socket it left is shown and tappable";
  RunSeconds(0.3);
  EXPECT_FALSE(rope(0)->isPluggerBusy);
  ExpectAt(plugPosition(0), Lift(0));

  // Both ends of the link switch inside this call, before any frame runs; socket 0 must drop its
  // record at once or it would still count as occupied.
  TapSocket(3);
  EXPECT_EQ(game->activeRodPlugger(), nullptr);
  EXPECT_EQ(rope(0)->curPlugPlace, socket(3));
  EXPECT_EQ(socket(3)->curRodPlugger, plug(0));
  EXPECT_EQ(socket(0)->curRodPlugger, nullptr);
  EXPECT_TRUE(socket(3)->gameObject()->activeSelf()) << "hidden only once the plug has arrived";
  EXPECT_TRUE(rope(0)->isPluggerBusy);
  RunSeconds(0.3);
  ExpectAt(plugPosition(0), Seat(3));
  EXPECT_FALSE(socket(3)->gameObject()->activeSelf());
  EXPECT_TRUE(socket(0)->gameObject()->activeSelf());
  EXPECT_EQ(rope(0)->curRodState, RopeState::plugged);
  EXPECT_FALSE(rope(0)->isPluggerBusy);
}

TEST_F(ProtocolTest, SocketTapWithNoPlugLiftedDoesNothing) {
  TapSocket(4);
  EXPECT_EQ(rope(0)->curPlugPlace, socket(0));
  EXPECT_EQ(rope(1)->curPlugPlace, socket(1));
  EXPECT_EQ(socket(4)->curRodPlugger, nullptr);
  EXPECT_FALSE(rope(0)->isPluggerBusy);
  EXPECT_FALSE(rope(1)->isPluggerBusy);
}

TEST_F(ProtocolTest, OccupiedSocketKeepsThePlugLifted) {
  game->OnRodPluggerClicked(plug(0));
  RunSeconds(0.3);
  // Called directly because socket 1 is hidden while plug 1 sits in it, and a tap there would
  // reach that plug instead.
  game->OnPlugSlotClicked(socket(1));  // rope 1 sits there
  EXPECT_EQ(game->activeRodPlugger(), plug(0));
  EXPECT_EQ(rope(0)->curRodState, RopeState::unplugged);
  EXPECT_EQ(socket(1)->curRodPlugger, plug(1));
  game->OnPlugSlotClicked(socket(2));
  RunSeconds(0.3);
  EXPECT_EQ(rope(0)->curPlugPlace, socket(2));
  ExpectAt(plugPosition(0), Seat(2));
}

// Tapping the lifted plug itself or the socket it came from puts it back.
TEST_F(ProtocolTest, PuttingBackByPlugOrOwnSocket) {
  for (bool byPlug : {true, false}) {
    SCOPED_TRACE(byPlug ? "by plug" : "by own socket");
    game->OnRodPluggerClicked(plug(0));
    // A tenth of a second is less than the lift takes, so the plug is put back while still rising.
    RunSeconds(0.1);
    if (byPlug) game->OnRodPluggerClicked(plug(0));
    else game->OnPlugSlotClicked(socket(0));
    EXPECT_EQ(game->activeRodPlugger(), nullptr);
    EXPECT_EQ(rope(0)->curRodState, RopeState::plugged);
    RunSeconds(0.3);
    ExpectAt(plugPosition(0), Seat(0));
    EXPECT_EQ(socket(0)->curRodPlugger, plug(0));
    EXPECT_FALSE(socket(0)->gameObject()->activeSelf());
  }
}

TEST_F(ProtocolTest, ASecondPlugCannotBeLiftedWhileOneIs) {
  game->OnRodPluggerClicked(plug(0));
  // Refused outright, not taken as a switch: plug 0 stays the lifted one and rope 1 gets no
  // motion.
  game->OnRodPluggerClicked(plug(1));
  EXPECT_EQ(game->activeRodPlugger(), plug(0));
  EXPECT_EQ(rope(1)->curRodState, RopeState::plugged);
  EXPECT_FALSE(rope(1)->isPluggerBusy);
}

TEST_F(ProtocolTest, TheLiftedPlugOfADestroyedRopeCountsAsNone) {
  game->OnRodPluggerClicked(plug(0));
  // The rope goes while its plug is up and nothing has ended the lift, so the socket tap meets a
  // lift without a plug.
  engine::DestroyImmediate(rope(0)->gameObject());
  game->OnPlugSlotClicked(socket(4));
  EXPECT_EQ(socket(4)->curRodPlugger, nullptr);
}

TEST_F(ProtocolTest, AFreeRopeIgnoresTaps) {
  // Just the flag is set and no free sequence runs, so the refusal rests on isFree alone.
  rope(1)->isFree = true;
  game->OnRodPluggerClicked(plug(1));
  EXPECT_EQ(game->activeRodPlugger(), nullptr);
  EXPECT_EQ(rope(1)->curRodState, RopeState::plugged);
}

TEST_F(ProtocolTest, TapsDoNothingWhileTheBoardIsNotControllable) {
  controller->isControllable = false;
  TapPlug(0);
  EXPECT_EQ(game->activeRodPlugger(), nullptr);
  EXPECT_EQ(rope(0)->curRodState, RopeState::plugged);
  // The editor accepts the tap that was refused above, and leaving it does not hand control back
  // to play.
  game->EditorMode();
  TapPlug(0);
  EXPECT_EQ(game->activeRodPlugger(), plug(0));
  game->EditorModeExit();
  EXPECT_FALSE(controller->isControllable);
  EXPECT_FALSE(game->isPlayable());
}

// While a panel's button slides (a step a frame), a tap on a plug is nobody's; once the panel
// has stopped, the next tap lifts it.
TEST_F(ProtocolTest, ATapWhileAPanelSlidesIsNotTheBoards) {
  engine::UI::Init();
  engine::GameObject* canvas = engine::CreateGameObject("Canvas");
  canvas->AddComponent<engine::Canvas>();
  engine::GameObject* panel = engine::CreateGameObject("Panel", canvas->transform());
  auto* slide = panel->AddComponent<engine::RectTransform>();
  slide->anchorMin = slide->anchorMax = {0.5f, 0};
  slide->sizeDelta = {600, 200};
  engine::GameObject* button = engine::CreateGameObject("Button", panel->transform());
  button->AddComponent<engine::RectTransform>()->sizeDelta = {300, 120};
  button->AddComponent<engine::Image>();
  button->AddComponent<engine::Button>();
  // The panel first stands still, which makes the shift below its one movement; no frame runs
  // between that shift and the tap.
  RunFrames(2);
  slide->anchoredPosition.y += 4;
  TapPlug(0);
  EXPECT_EQ(game->activeRodPlugger(), nullptr);
  EXPECT_EQ(rope(0)->curRodState, RopeState::plugged);
  RunFrames(1);  // the slide's last step
  TapPlug(0);
  EXPECT_EQ(game->activeRodPlugger(), plug(0));
}

// A seated socket is dark, so a tap where it is seen reaches the plug in it.
TEST_F(ProtocolTest, ATapOnAnOccupiedSocketReachesItsPlug) {
  TapSocket(1);
  EXPECT_EQ(game->activeRodPlugger(), plug(1));
}

// An object without IClickable takes the tap, even when its parent is clickable.
TEST_F(ProtocolTest, ANonClickableChildOfAPlugSwallowsTheTap) {
  engine::GameObject* cover = engine::CreateGameObject("Cover", plug(0)->transform());
  // Plugs lift towards larger z, so 0.3 further along puts the cover in front of the plug.
  cover->transform()->setPosition(plugPosition(0) + engine::Vec3(0, 0, 0.3f));
  cover->AddComponent<engine::BoxCollider>()->size = {0.5f, 0.5f, 0.05f};
  TapPlug(0);
  EXPECT_EQ(game->activeRodPlugger(), nullptr);
  // Shows that the tap landed on the cover, since a tap that missed everything would also leave no
  // plug lifted.
  EXPECT_EQ(controller->lastHit().gameObject, cover);
}

TEST_F(ProtocolTest, TheLogNamesTheTappedPlug) {
  engine::LogCapture log;
  TapPlug(1);
  EXPECT_TRUE(log.Contains("OnRodPluggerClicked: Plug1"));
}

// Reversing a lift half-way starts from where the plug is and lasts the full 0.25 s.
TEST_F(ProtocolTest, ReversingALiftHalfWay) {
  game->OnRodPluggerClicked(plug(0));
  RunFrames(8);
  const engine::Vec3 midway = plugPosition(0);
  EXPECT_GT(midway.z, Seat(0).z + 0.1f);
  EXPECT_LT(midway.z, Lift(0).z - 0.1f);
  game->OnRodPluggerClicked(plug(0));
  EXPECT_TRUE(socket(0)->gameObject()->activeSelf());
  // The lift had used 8 frames. A return of equal length would be over by now; a full quarter
  // second is about 15 frames, so 13 are too few and 13 + 3 = 16 are enough.
  RunFrames(13);
  EXPECT_TRUE(rope(0)->isPluggerBusy) << "still on the way at 13 frames";
  EXPECT_TRUE(socket(0)->gameObject()->activeSelf());
  RunFrames(3);
  EXPECT_FALSE(rope(0)->isPluggerBusy);
  ExpectAt(plugPosition(0), Seat(0));
  EXPECT_FALSE(socket(0)->gameObject()->activeSelf());
}

TEST_F(ProtocolTest, LiftReachesTheLiftPointExactlyAfterAQuarterSecond) {
  game->OnRodPluggerClicked(plug(0));
  EXPECT_TRUE(rope(0)->isPluggerBusy);
  // 14 and then 16 frames bracket the end of a motion of about 15.
  RunFrames(14);
  EXPECT_TRUE(rope(0)->isPluggerBusy);
  RunFrames(2);
  EXPECT_FALSE(rope(0)->isPluggerBusy);
  // Compared for equality, where other tests use ExpectAt: the last step has to land on the anchor
  // itself with no remainder left over.
  EXPECT_EQ(plugPosition(0), Lift(0));
}

}  // namespace
}  // namespace quorl::test
