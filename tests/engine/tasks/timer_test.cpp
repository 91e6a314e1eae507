// The delayed-call timer: real time by default, game time when asked, calls in
// the order they fall due, cancelling.
#include "engine/tasks/timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/core/engine_fixture.h"

using namespace engine;
using engine::test::Events;
using engine::test::Record;
using engine::test::RunFrames;

namespace {

// Read when a queued call runs, so the recorded text names the frame that ran the call, not the
// one that scheduled it.
std::string Frame() { return std::to_string(Time::frameCount()); }

using TimerTest = engine::test::EngineTest;

TEST_F(TimerTest, CallsRunAtTheFirstFrameTheirTimeHasPassedInTheOrderTheyFallDue) {
  Timer::DelayedCall(0.5f, [] { Record("half @" + Frame()); });
  // The frames last 1/60 s, so 0.1 s falls due at frame 6 and 0.5 s at frame 30. Calls with the
  // same due time keep the order they were made in.
  Timer::DelayedCall(0.1f, [] { Record("tenth @" + Frame()); });
  Timer::DelayedCall(0.1f, [] { Record("tenth again @" + Frame()); });
  Timer::DelayedCall(0.0f, [] { Record("now @" + Frame()); });
  EXPECT_EQ(Timer::pendingCount(), 4);
  EXPECT_TRUE(Events().empty());  // never inside DelayedCall itself
  RunFrames(40);
  EXPECT_EQ(Events(), (std::vector<std::string>{"now @1", "tenth @6", "tenth again @6", "half @30"}));
  EXPECT_EQ(Timer::pendingCount(), 0);
}

TEST_F(TimerTest, SeveralCallsDueInOneFrameRunEarliestFirst) {
  RunFrames(1);
  Timer::DelayedCall(0.3f, [] { Record("later"); });
  Timer::DelayedCall(0.2f, [] { Record("sooner"); });
  Time::setTimeScale(0);  // real time keeps going
  // One frame of a full second passes both due times. The calls were made in the opposite order,
  // so the result shows sorting by due time.
  RunOneFrame(1.0);
  EXPECT_EQ(Events(), (std::vector<std::string>{"sooner", "later"}));
}

TEST_F(TimerTest, CancelledCallNeverRuns) {
  TimerHandle h = Timer::DelayedCall(0.1f, [] { Record("cancelled"); });
  Timer::DelayedCall(0.1f, [] { Record("kept"); });
  Timer::Cancel(h);
  Timer::Cancel(h);              // twice is harmless
  Timer::Cancel(TimerHandle{});  // and so is an empty handle
  RunFrames(10);
  EXPECT_EQ(Events(), (std::vector<std::string>{"kept"}));
}

TEST_F(TimerTest, CallCancelledByAnEarlierCallInTheSameFrameNeverRuns) {
  TimerHandle second{};
  // Captures second by reference because the handle is assigned after this call is scheduled; a
  // copy would still be the empty handle.
  Timer::DelayedCall(0.05f, [&] {
    Record("first");
    Timer::Cancel(second);
  });
  second = Timer::DelayedCall(0.1f, [] { Record("second"); });
  Time::setTimeScale(0);
  RunOneFrame(0.5);  // both fall due in this frame
  RunFrames(10);
  EXPECT_EQ(Events(), (std::vector<std::string>{"first"}));
}

TEST_F(TimerTest, CallCancellingItselfRunsOnce) {
  TimerHandle self{};
  // Also by reference, since self gets its handle after the lambda is built. The cancel then hits
  // a call that is already running.
  self = Timer::DelayedCall(0.1f, [&] {
    Record("ran");
    Timer::Cancel(self);
  });
  RunFrames(20);
  EXPECT_EQ(Events(), (std::vector<std::string>{"ran"}));
}

TEST_F(TimerTest, CallMadeByACallWaitsForItsOwnTime) {
  Timer::DelayedCall(0.0f, [] {
    Record("outer @" + Frame());
    // Made while frame 1 runs its calls, so even a zero delay waits for frame 2.
    Timer::DelayedCall(0.0f, [] { Record("inner @" + Frame()); });
  });
  RunFrames(3);
  EXPECT_EQ(Events(), (std::vector<std::string>{"outer @1", "inner @2"}));
}

TEST_F(TimerTest, ResetDropsPendingCalls) {
  Timer::DelayedCall(0.1f, [] { Record("dropped"); });
  ResetEngine();
  // Ten frames go well past frame 6, where the call would have run.
  RunFrames(10);
  EXPECT_TRUE(Events().empty());
}

}  // namespace
