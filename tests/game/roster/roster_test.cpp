// The rope roster: ropes made from the templates for a level, their places, the
// editor's adding and removing, and the previous level's ropes going away.
#include <gtest/gtest.h>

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

TEST_F(RosterTest, AddReseatsEveryRopeInItsOwnSocketButKeepsTheOldRecords) {
  SeatRopes({5, 2});
  roster->AddRope();
  ASSERT_EQ(roster->ropes().size(), 3u);
  EXPECT_TRUE(rope(2)->gameObject()->activeSelf());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rope(i)->curPlugPlace, socket(i));
    EXPECT_EQ(socket(i)->curRodPlugger, plug(i));
  }
  EXPECT_EQ(socket(5)->curRodPlugger, plug(0)) << "socket 5 is not released";
  RunSeconds(0.3);
  EXPECT_FALSE(socket(5)->gameObject()->activeSelf());
  ExpectAt(rope(2)->transform()->position(), {0.05f, 0, 2.11f});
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
