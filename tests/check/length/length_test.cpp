// Rope length control on a simulated rope: reeling in, restoring, the W and S keys,
// and the free sequence that waits for a rope to be reeled in.
#include <gtest/gtest.h>

#include "check/rope_length_controller.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "persist/game_settings.h"
#include "tests/game/board_fixture.h"

namespace quorl::test {
namespace {

class LengthTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    BuildBoard(6);
    AddRopeBody(MakeRopeTemplate(0));
    SeatRopes({0});
    RunFrames(2);  // the length controller has started
    body = rope(0)->simRope.get();
    length = rope(0)->ropeLengthController.get();
    ASSERT_TRUE(body && body->isLoaded());
  }
  float RestLength() const { return body->restLength(); }
  engine::RopeActorComponent* body = nullptr;
  RopeLengthController* length = nullptr;
};

TEST_F(LengthTest, TheControllerFindsItsCursorAndBodyAndRemembersTheLength) {
  EXPECT_EQ(length->rope, body);
  EXPECT_NE(length->cursor, nullptr);
  EXPECT_NEAR(length->originLength, RestLength(), 1e-5f);
  EXPECT_GT(length->originLength, 3.0f);
}

TEST_F(LengthTest, ReelingInTakesFourUnitsASecond) {
  const float start = RestLength();
  length->ShortenRope();
  RunSeconds(0.25);
  // The cursor works in whole particles, so the length follows within one spacing.
  EXPECT_NEAR(RestLength(), start - 1.0f, 0.07f);
  RunSeconds(start / 4.0f);
  EXPECT_EQ(RestLength(), 0.0f);
}

TEST_F(LengthTest, TwoShorteningTasksReelTwiceAsFast) {
  const float start = RestLength();
  length->ShortenRope();
  length->ShortenRope();
  RunSeconds(0.25);
  EXPECT_NEAR(RestLength(), start - 2.0f, 0.2f);
}

TEST_F(LengthTest, AShortRopeGoesToZeroInOneStep) {
  length->speed = 1000.0f;  // more than the whole rope in one frame
  length->ShortenRope();
  EXPECT_EQ(RestLength(), 0.0f);
}

TEST_F(LengthTest, ResetRestoresTheLengthFromTheStartNotFromTheCall) {
  const float start = length->originLength;
  length->ShortenRope();
  RunSeconds(0.3);
  length->ResetLength();
  EXPECT_NEAR(RestLength(), start, 0.07f);
  length->ShortenRope();
  RunSeconds(2.0);
  ASSERT_EQ(RestLength(), 0.0f);
  rope(0)->ResetRopeLength();
  EXPECT_NEAR(RestLength(), start, 0.07f);
}

TEST_F(LengthTest, HeldKeysDoNothingWithoutDebugging) {
  const float start = RestLength();
  engine::Input::SetKey(engine::Key::W, true);
  RunSeconds(0.5);
  engine::Input::SetKey(engine::Key::W, false);
  engine::Input::SetKey(engine::Key::S, true);
  RunSeconds(0.25);
  engine::Input::SetKey(engine::Key::S, false);
  EXPECT_NEAR(RestLength(), start, 1e-4f);
}

TEST_F(LengthTest, HeldKeysShortenAndLengthenWithinThePoolWhileDebugging) {
  TaviDebug::SetCommandLineDebug(true);
  struct Off {
    ~Off() { TaviDebug::SetCommandLineDebug(false); }
  } off;
  const float start = RestLength();
  engine::Input::SetKey(engine::Key::S, true);
  RunSeconds(0.25);
  engine::Input::SetKey(engine::Key::S, false);
  EXPECT_NEAR(RestLength(), start + 1.0f, 0.07f);
  engine::Input::SetKey(engine::Key::W, true);
  RunSeconds(3.0);  // asks for well below zero
  engine::Input::SetKey(engine::Key::W, false);
  EXPECT_EQ(RestLength(), 0.0f);
}

// Freed: reeled in, then the socket is released and the rope leaves the board.
TEST_F(LengthTest, TheFreeSequenceEndsOnceTheRopeIsReeledIn) {
  engine::LogCapture log;
  const float start = RestLength();
  int done = 0;
  rope(0)->SetFree([&] { ++done; });
  EXPECT_TRUE(socket(0)->gameObject()->activeSelf()) << "the socket shows at the start of the effect";
  int frames = 0, reeledIn = -1;
  while (!log.Contains("@LOG SetFreeIE") && frames < 600) {
    RunFrames(1);
    ++frames;
    if (reeledIn < 0 && RestLength() <= Rope::kReeledInLength) reeledIn = frames;
  }
  ASSERT_GT(reeledIn, 0);
  EXPECT_LE(frames - reeledIn, 1) << "the sequence goes on in the frame after the rope is in";
  EXPECT_NEAR(frames / 60.0f, start / 4.0f, 0.1f);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(rope(0)->gameObject()->activeSelf());
  EXPECT_EQ(socket(0)->curRodPlugger, nullptr);
  RunSeconds(1);
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace quorl::test
