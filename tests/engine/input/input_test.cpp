// The pointer's edges as the frame sees them, whatever the window reports between two
// frames.
#include "engine/input/input.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
};

// A frame seen by the game: whether the press and the release arrived in it, and where.
struct Seen {
  bool down, up, held;
  Vec2 at;
};
Seen See() {
  return {Input::PointerWentDown(), Input::PointerWentUp(), Input::PointerHeld(), Input::pointerPosition()};
}

TEST_F(InputTest, ATapInsideOneFrameIsSeenAsAPressAndARelease) {
  Input::BeginFrame();
  Input::PointerPress({10, 20});
  Input::PointerRelease({10, 20});
  const Seen s = See();
  EXPECT_TRUE(s.down);
  EXPECT_TRUE(s.up);
  EXPECT_FALSE(s.held);
  Input::BeginFrame();
  EXPECT_FALSE(Input::PointerWentDown());
}

// On a slow frame a quick double tap reaches the window before the game reads it: the
// second tap is seen in the next frame, at its own place, instead of being lost.
TEST_F(InputTest, TwoTapsBetweenTwoFramesAreTwoTapsInTwoFrames) {
  Input::BeginFrame();
  Input::PointerPress({10, 20});
  Input::PointerRelease({10, 20});
  Input::PointerPress({30, 40});
  Input::PointerRelease({30, 40});
  Seen first = See();
  EXPECT_TRUE(first.down);
  EXPECT_EQ(first.at, (Vec2{10, 20}));
  Input::BeginFrame();
  Seen second = See();
  EXPECT_TRUE(second.down);
  EXPECT_TRUE(second.up);
  EXPECT_FALSE(second.held);
  EXPECT_EQ(second.at, (Vec2{30, 40}));
  Input::BeginFrame();
  EXPECT_FALSE(Input::PointerWentDown());
  EXPECT_FALSE(Input::PointerWentUp());
}

// The second press still held at the frame's end: the next frame sees it go down, and
// its release whenever it comes.
TEST_F(InputTest, ASecondPressStillHeldGoesDownInTheNextFrame) {
  Input::BeginFrame();
  Input::PointerPress({10, 20});
  Input::PointerRelease({10, 20});
  Input::PointerPress({30, 40});
  Input::BeginFrame();
  Seen second = See();
  EXPECT_TRUE(second.down);
  EXPECT_TRUE(second.held);
  EXPECT_FALSE(second.up);
  Input::BeginFrame();
  Input::PointerRelease({30, 40});
  EXPECT_FALSE(Input::PointerWentDown());
  EXPECT_TRUE(Input::PointerWentUp());
}

}  // namespace
}  // namespace engine
