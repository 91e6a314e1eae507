// The rope roster: ropes made from the templates for a level, their places, the
// editor's adding and removing, and the previous level's ropes going away.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "tests/game/board_fixture.h"

namespace quorl::test {
namespace {

class RosterTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    BuildBoard(6);
    for (int i = 0; i < 4; ++i) MakeRopeTemplate(i);
  }
};

TEST_F(RosterTest, ALevelOfThreeRopesTakesTheFirstThreeTemplatesPointFourApart) {
  roster->InstantiateNewRope(3);
  ASSERT_EQ(roster->ropes().size(), 3u);
  const float xs[] = {-0.75f, -0.35f, 0.05f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rope(i)->gameObject()->name, "RopeTemplate" + std::to_string(i));
    EXPECT_EQ(rope(i)->transform()->parent(), roster->solver->transform());
    ExpectAt(rope(i)->transform()->position(), {xs[i], 0, 2.11f});
  }
  roster->InstantiateNewRope(0);
  EXPECT_TRUE(roster->ropes().empty());
}

TEST_F(RosterTest, ThePreviousRopesStayTwoSecondsThenGo) {
  SeatRopes({0, 1});
  engine::Ref<Rope> old0 = rope(0), old1 = rope(1);
  roster->InstantiateNewRope(1);
  EXPECT_EQ(roster->ropes().size(), 1u);
  RunSeconds(1.9);
  EXPECT_TRUE(old0 && old1);
  RunSeconds(0.2);
  EXPECT_FALSE(old0);
  EXPECT_FALSE(old1);
  EXPECT_TRUE(roster->ropes()[0]);
}

TEST_F(RosterTest, RemoveReleasesTheSocketsDropsTheLastRopeAndReseats) {
  SeatRopes({5, 2});
  engine::Ref<Rope> second = rope(1);
  roster->RemoveRope();
  EXPECT_TRUE(socket(5)->gameObject()->activeSelf());
  EXPECT_EQ(socket(2)->curRodPlugger, nullptr);
  EXPECT_TRUE(socket(2)->gameObject()->activeSelf());
  ASSERT_EQ(roster->ropes().size(), 1u);
  EXPECT_EQ(rope(0)->curPlugPlace, socket(0));
  EXPECT_EQ(socket(0)->curRodPlugger, plug(0));
  RunSeconds(0.3);
  EXPECT_FALSE(second);
  ExpectAt(plugPosition(0), socket(0)->pluggedPlace->position());
  EXPECT_FALSE(socket(0)->gameObject()->activeSelf());
}

// After adding or removing, every socket either holds the plug it records (hidden once
// the plug is in) or is empty and shown: none may keep the record of a plug that left.
void ExpectEverySocketHoldsItsPlugOrIsFree(const RosterTest& t, const PlugPlacesManager& sockets) {
  for (size_t k = 0; k < sockets.plugPlaces.size(); ++k) {
    PlugPlace* s = sockets.plugPlaces[k].get();
    RodPlugger* recorded = s->curRodPlugger.get();
    if (recorded) {
      EXPECT_EQ(recorded->rodHost->curPlugPlace, s) << "socket " << k << " records a plug seated elsewhere";
      EXPECT_FALSE(s->gameObject()->activeSelf()) << "socket " << k;
    } else {
      EXPECT_TRUE(s->gameObject()->activeSelf()) << "socket " << k << " is empty but hidden";
    }
  }
  (void)t;
}

TEST_F(RosterTest, AddReseatsEveryRopeInItsOwnSocketAndReleasesTheSocketsLeft) {
  SeatRopes({5, 2});
  roster->AddRope();
  ASSERT_EQ(roster->ropes().size(), 3u);
  EXPECT_TRUE(rope(2)->gameObject()->activeSelf());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rope(i)->curPlugPlace, socket(i));
    EXPECT_EQ(socket(i)->curRodPlugger, plug(i));
  }
  EXPECT_EQ(socket(5)->curRodPlugger, nullptr) << "the socket rope 0 left is free again";
  RunSeconds(0.3);
  EXPECT_TRUE(socket(5)->gameObject()->activeSelf());
  ExpectEverySocketHoldsItsPlugOrIsFree(*this, *socketList);
  ExpectAt(rope(2)->transform()->position(), {0.05f, 0, 2.11f});

  // Socket 5 is usable again: a plug moves in and the socket hides.
  game->StartGame();
  game->OnRodPluggerClicked(plug(1));
  game->OnPlugSlotClicked(socket(5));
  RunSeconds(0.3);
  EXPECT_EQ(socket(5)->curRodPlugger, plug(1));
  EXPECT_FALSE(socket(5)->gameObject()->activeSelf());
}

TEST_F(RosterTest, ReseatingWhileAPlugIsLiftedLeavesNoLiftedPlugBehind) {
  const struct {
    const char* change;
    int lifted;  // the rope whose plug is up when the roster changes
  } cases[] = {{"add", 0}, {"add", 1}, {"remove", 0}, {"remove", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.change) + " with plug " + std::to_string(c.lifted) + " lifted");
    SeatRopes({4, 3, 1});
    game->EditorMode();
    game->OnRodPluggerClicked(plug(c.lifted));
    RunSeconds(0.3);
    ASSERT_EQ(game->activeRodPlugger(), plug(c.lifted));
    if (std::string(c.change) == "add") roster->AddRope();
    else roster->RemoveRope();
    EXPECT_EQ(game->activeRodPlugger(), nullptr);
    RunSeconds(0.3);
    ExpectEverySocketHoldsItsPlugOrIsFree(*this, *socketList);
    // Taps work as on a fresh board: plug 0 lifts, an empty socket takes it, and no
    // other rope moves.
    const engine::Vec3 plug1At = plugPosition(1);
    game->OnRodPluggerClicked(plug(0));
    EXPECT_EQ(game->activeRodPlugger(), plug(0));
    game->OnPlugSlotClicked(socket(5));
    RunSeconds(0.3);
    EXPECT_EQ(rope(0)->curPlugPlace, socket(5));
    EXPECT_EQ(socket(5)->curRodPlugger, plug(0));
    EXPECT_TRUE(socket(0)->gameObject()->activeSelf()) << "the socket plug 0 left shows";
    ExpectAt(plugPosition(1), plug1At);
    ExpectEverySocketHoldsItsPlugOrIsFree(*this, *socketList);
    engine::ResetEngine();  // a fresh board for the next case
    BuildBoard(6);
    for (int i = 0; i < 4; ++i) MakeRopeTemplate(i);
  }
}

// Two quick taps on the editor's minus: the second removes a rope whose plug is still
// on its way into the socket the first re-seat gave it. Whatever frame the tap falls in,
// that socket ends empty and shown (it used to hide, with no plug, when the plug's last
// step ran in the frame of the removal, and could never be tapped again).
TEST_F(RosterTest, RemovingARopeWhosePlugIsStillMovingLeavesItsSocketShown) {
  for (int frames = 0; frames <= 20; ++frames) {
    SCOPED_TRACE("removed " + std::to_string(frames) + " frames after the re-seat");
    SeatRopes({4, 3, 5});
    game->EditorMode();
    roster->AddRope();  // every plug now moves into the socket of its own number
    RunFrames(frames);
    roster->RemoveRope();
    RunSeconds(0.5);
    ExpectEverySocketHoldsItsPlugOrIsFree(*this, *socketList);
    EXPECT_TRUE(socket(3)->gameObject()->activeSelf()) << "the removed rope's socket";
    engine::ResetEngine();
    BuildBoard(6);
    for (int i = 0; i < 4; ++i) MakeRopeTemplate(i);
  }
}

TEST_F(RosterTest, MoreRopesThanTemplatesAreNotMade) {
  roster->InstantiateNewRope(6);
  EXPECT_EQ(roster->ropes().size(), 4u);
}

TEST_F(RosterTest, IndexOfPlugPlace) {
  EXPECT_EQ(socketList->IndexOfPlugPlace(socket(4)), 4);
  auto* stray = engine::CreateGameObject("Stray")->AddComponent<PlugPlace>();
  EXPECT_EQ(socketList->IndexOfPlugPlace(stray), -1);
  EXPECT_EQ(socketList->IndexOfPlugPlace(nullptr), -1);
}

}  // namespace
}  // namespace quorl::test
