// Frame tasks: the first step at once, waits on game time, real time, the end of
// the frame, a condition and the next frame; stopping; tasks of dark objects.
#include "engine/tasks/task.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/tasks/timer.h"
#include "tests/engine/core/engine_fixture.h"

using namespace engine;
using engine::test::Events;
using engine::test::Record;
using engine::test::RunFrames;

namespace {

// Carries the tasks under test. A test puts a function into onUpdate to have it run from inside a
// frame rather than between frames, and handle gives a task a place to find its own handle.
class TkHost : public Component {
  QUORL_COMPONENT(TkHost, Component)
 public:
  TaskHandle handle;
  std::function<void(TkHost*)> onUpdate;  // run once, in the next Update
  void Update() override {
    if (onUpdate) {
      // The function is taken out and the member cleared before the call, so it runs once, and a
      // function that sets onUpdate again from within keeps its new value for the next Update. The
      // explicit nullptr matters because a moved-from std::function has an unspecified state.
      auto f = std::move(onUpdate);
      onUpdate = nullptr;
      f(this);
    }
  }
};
QUORL_DESCRIBE(TkHost) {}

std::string Frame() { return std::to_string(Time::frameCount()); }

// Records when its destructor runs: a stopped task's frame is destroyed.
struct FrameGuard {
  // Held as a copy, so the name is still valid whenever the coroutine frame goes.
  std::string name;
  ~FrameGuard() { Record(name + " frame gone"); }
};

// The name is taken by value because a coroutine copies its value parameters into its frame; a
// reference to the caller's temporary would dangle after the first wait.
Task TwoSteps(std::string name) {
  Record(name + " step 1 @" + Frame());
  co_await EndOfFrame();
  Record(name + " step 2 @" + Frame());
}

Task OneStep(std::string name) {
  Record(name + " only step");
  co_return;
}

Task WaitGame(float seconds) {
  co_await WaitSeconds(seconds);
  Record("game @" + Frame());
}

Task WaitReal(float seconds) {
  co_await WaitRealSeconds(seconds);
  Record("real @" + Frame());
}

Task WaitTwice(float seconds) {
  co_await WaitSeconds(seconds);
  Record("first @" + Frame());
  co_await WaitSeconds(seconds);
  Record("second @" + Frame());
}

Task EveryEndOfFrame(std::string name, std::function<void()> onDone) {
  // A local of the coroutine, so it goes when the body ends or when the suspended frame is
  // destroyed. On a normal end onDone runs first and "frame gone" is recorded after it.
  FrameGuard guard{name};
  for (int i = 0; i < 3; ++i) {
    co_await EndOfFrame();
    Record(name + " tick @" + Frame());
  }
  onDone();
}

// The first wait is needed: host->handle is assigned from what StartTask returns, so during the
// first step it does not yet name this task.
Task StopsItself(TkHost* host) {
  co_await EndOfFrame();
  host->StopTask(host->handle);
  Record("same step after stop");
  co_await EndOfFrame();
  Record("never");
}

// Takes a pointer because the other task is started after this one; the handle is read only when
// this task resumes.
Task StopsOther(TaskHandle* other) {
  co_await EndOfFrame();
  Tasks::Stop(*other);
  Record("stopped the other");
}

// Both arguments are pointers so that the test can change the condition and read the count while
// the task is suspended. They must outlive the wait.
Task WaitOnCondition(const bool* holding, int* checks) {
  co_await WaitWhile([holding, checks] {
    ++*checks;
    return *holding;
  });
  Record("condition over @" + Frame());
}

Task WaitNext(std::string name) {
  co_await NextFrame();
  Record(name + " next @" + Frame());
}

Task Throws() {
  // Puts the throw into a resumed step, so the exception arises in the frame loop and not inside
  // StartTask.
  co_await EndOfFrame();
  throw std::runtime_error("rope lost");
}

// Switches the object off while StartTask is still running the first step, before the caller has a
// handle.
Task DarkensItsObject(TkHost* host) {
  host->gameObject()->SetActive(false);
  co_await EndOfFrame();
  Record("never");
}

Task DestroysItsObject(TkHost* host) {
  DestroyImmediate(host->gameObject());
  co_await EndOfFrame();
  Record("never");
}

Task DestroysItsObjectLater(TkHost* host) {
  co_await EndOfFrame();
  DestroyImmediate(host->gameObject());
  Record("rest of that step");
  co_await EndOfFrame();
  Record("never");
}

// With blink the object is active again by the time the first step reaches its wait, so a look at
// the active state alone would not show that its tasks were stopped.
Task StopsAllInItsFirstStep(TkHost* host, bool blink) {
  if (blink) {  // off and on again: its tasks were stopped on the way
    host->gameObject()->SetActive(false);
    host->gameObject()->SetActive(true);
  } else {
    host->StopAllTasks();
  }
  co_await EndOfFrame();
  Record("never");
}

class TaskTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    go = CreateGameObject("Host");
    host = go->AddComponent<TkHost>();
  }
  // Tests that call ResetEngine create the object and the component again before using these
  // pointers.
  GameObject* go = nullptr;
  TkHost* host = nullptr;
};

TEST_F(TaskTest, FirstStepRunsBeforeStartTaskReturns) {
  TaskHandle h = host->StartTask(TwoSteps("a"));
  // Frame 0 in the text shows that the step ran with no frame begun, inside StartTask itself.
  EXPECT_EQ(Events(), (std::vector<std::string>{"a step 1 @0"}));
  EXPECT_TRUE(h.IsRunning());
  EXPECT_EQ(Tasks::runningCount(), 1);
  RunFrames(1);
  EXPECT_EQ(Events(), (std::vector<std::string>{"a step 1 @0", "a step 2 @1"}));
  // Step 2 has no wait after it, so the task ends in the same frame that resumed it.
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(Tasks::runningCount(), 0);

  // A task that ends in its first step hands back an ended handle.
  Events().clear();
  TaskHandle done = host->StartTask(OneStep("b"));
  EXPECT_EQ(Events(), (std::vector<std::string>{"b only step"}));
  EXPECT_FALSE(done.IsRunning());
}

TEST_F(TaskTest, GameSecondsWaitResumesAtTheFirstFrameWithThatMuchGameTime) {
  struct Case {
    float seconds;
    int framesBefore;
    int resumeFrame;
  };
  // One frame is 1/60 s, so 0.1 s is 6 frames, and 0.25 s from frame 10 is 15 frames, giving 25.
  // Parts of a frame round up: 0.02 s is 1.2 frames and resumes at 2. A wait of zero still gives
  // up the current step, so from frame 4 it resumes at 5.
  const Case cases[] = {{0.1f, 0, 6},  {0.5f, 0, 30},   {1.0f, 0, 60}, {1.0f / 60.0f, 0, 1}, {0.01f, 0, 1},
                        {0.02f, 0, 2}, {0.25f, 10, 25}, {0.1f, 7, 13}, {0.0f, 4, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("wait " + std::to_string(c.seconds) + " from frame " + std::to_string(c.framesBefore));
    ResetEngine();
    Events().clear();
    go = CreateGameObject("Host");
    host = go->AddComponent<TkHost>();
    RunFrames(c.framesBefore);
    host->StartTask(WaitGame(c.seconds));
    // Five frames beyond the expected one, so that a second resume would show up as an extra
    // event.
    RunFrames(c.resumeFrame - c.framesBefore + 5);
    EXPECT_EQ(Events(), (std::vector<std::string>{"game @" + std::to_string(c.resumeFrame)}));
  }
}

TEST_F(TaskTest, WaitStartedInsideATaskCountsFromItsResume) {
  host->StartTask(WaitTwice(0.1f));
  RunFrames(20);
  // 0.1 s is 6 frames, and the second wait starts at frame 6, so it ends at 6 + 6 = 12.
  EXPECT_EQ(Events(), (std::vector<std::string>{"first @6", "second @12"}));
}

TEST_F(TaskTest, TimeScaleZeroFreezesGameTimeWaitsButNotRealTimeOnes) {
  Time::setTimeScale(0);
  host->StartTask(WaitGame(0.1f));
  host->StartTask(WaitReal(0.1f));
  // Without the last argument the call runs on real time: it fires at frame 6 although game time
  // stands still.
  Timer::DelayedCall(0.1f, [] { Record("delayed call @" + Frame()); });
  Timer::DelayedCall(
      0.1f, [] { Record("game delayed call @" + Frame()); }, /*ignoreTimeScale=*/false);
  RunFrames(120);
  EXPECT_EQ(Events(), (std::vector<std::string>{"real @6", "delayed call @6"}));
  EXPECT_EQ(Time::deltaTime(), 0.0f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f / 60.0f);

  Events().clear();
  Time::setTimeScale(1);
  RunFrames(6);
  // None of the 120 frozen frames count towards the waits: the full 6 frames are still due once
  // time runs again, so 120 + 6 = 126.
  EXPECT_EQ(Events(), (std::vector<std::string>{"game @126", "game delayed call @126"}));
}

TEST_F(TaskTest, FasterTimeScaleShortensGameWaitsOnly) {
  Time::setTimeScale(2);
  host->StartTask(WaitGame(0.1f));
  host->StartTask(WaitReal(0.1f));
  RunFrames(10);
  // At scale 2 each frame brings 2/60 s of game time, so 0.1 s takes 3 frames, while the real-time
  // wait keeps its 6.
  EXPECT_EQ(Events(), (std::vector<std::string>{"game @3", "real @6"}));
}

TEST_F(TaskTest, StoppingAnEmptyOrEndedHandleIsHarmless) {
  TaskHandle empty;
  Tasks::Stop(empty);
  host->StopTask(empty);
  EXPECT_FALSE(empty.IsRunning());

  TaskHandle ended = host->StartTask(OneStep("a"));
  // StopTask resets the handle it is given, so a copy is needed to try the ended task's old
  // identity a second time.
  TaskHandle endedCopy = ended;
  // The next task may take the ended task's slot; the old handle must not reach it.
  TaskHandle live = host->StartTask(TwoSteps("b"));
  host->StopTask(ended);
  Tasks::Stop(endedCopy);
  EXPECT_TRUE(live.IsRunning());
  RunFrames(1);
  EXPECT_EQ(Events().back(), "b step 2 @1");
  Tasks::Stop(live);  // ended by now: still harmless
  EXPECT_EQ(live, TaskHandle{});
}

TEST_F(TaskTest, StoppedTaskNeverRunsItsRemainingCodeOrCallbacks) {
  bool done = false;
  TaskHandle h = host->StartTask(EveryEndOfFrame("a", [&] { done = true; }));
  RunFrames(1);
  // Keeps the task's identity after StopTask has reset h, so the test can ask whether the task
  // itself is gone.
  TaskHandle copy = h;
  host->StopTask(h);
  EXPECT_EQ(h, TaskHandle{});  // the handle is reset
  EXPECT_FALSE(copy.IsRunning());
  Tasks::Stop(copy);  // twice is harmless
  RunFrames(5);
  EXPECT_FALSE(done);
  // The guard's record without onDone shows that stopping destroys the frame and its locals but
  // runs no further line of the body.
  EXPECT_EQ(Events(), (std::vector<std::string>{"a tick @1", "a frame gone"}));
}

TEST_F(TaskTest, TaskStoppingItselfEndsAtItsNextWait) {
  host->handle = host->StartTask(StopsItself(host));
  RunFrames(3);
  // A stop from inside does not cut the running step short; the code goes on to its next co_await
  // and is not resumed from there.
  EXPECT_EQ(Events(), (std::vector<std::string>{"same step after stop"}));
  EXPECT_EQ(Tasks::runningCount(), 0);
}

TEST_F(TaskTest, TaskStoppedByAnotherOneResumedEarlierInTheSameFrameDoesNotRun) {
  TaskHandle victim;
  // Started first so that it resumes first at the end of frame 1. The victim is waiting for that
  // same moment and must lose its turn.
  host->StartTask(StopsOther(&victim));
  bool done = false;
  victim = host->StartTask(EveryEndOfFrame("victim", [&] { done = true; }));
  // Tasks::Stop resets victim through the pointer, so the state of the task is watched through a
  // copy.
  TaskHandle watch = victim;
  RunFrames(3);
  // The victim's frame goes inside the Stop call, before the stopping task records its own line,
  // and no tick was recorded.
  EXPECT_EQ(Events(), (std::vector<std::string>{"victim frame gone", "stopped the other"}));
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_FALSE(done);
}

TEST_F(TaskTest, StopAllTasksStopsOnlyThatComponentsTasks) {
  auto* other = go->AddComponent<TkHost>();
  TaskHandle mine1 = host->StartTask(TwoSteps("mine1"));
  TaskHandle mine2 = host->StartTask(WaitGame(0.1f));
  TaskHandle theirs = other->StartTask(TwoSteps("theirs"));
  host->StopAllTasks();
  // No frame has run since the stop, so the handles have to report it as soon as StopAllTasks
  // returns.
  EXPECT_FALSE(mine1.IsRunning());
  EXPECT_FALSE(mine2.IsRunning());
  EXPECT_TRUE(theirs.IsRunning());
}

TEST_F(TaskTest, DeactivatingTheObjectStopsItsTasksForGood) {
  bool done = false;
  TaskHandle h = host->StartTask(EveryEndOfFrame("a", [&] { done = true; }));
  go->SetActive(false);
  EXPECT_FALSE(h.IsRunning());
  // Already recorded before any frame runs: the coroutine frame is destroyed within SetActive.
  EXPECT_EQ(Events(), (std::vector<std::string>{"a frame gone"}));
  go->SetActive(true);  // coming back does not resume it
  RunFrames(5);
  EXPECT_FALSE(done);
  EXPECT_EQ(Events().size(), 1u);
}

TEST_F(TaskTest, DeactivatingAParentStopsTheTasksBelowIt) {
  GameObject* parent = CreateGameObject("Parent");
  go->transform()->SetParent(parent->transform());
  TaskHandle h = host->StartTask(WaitGame(0.1f));
  // Only the parent's own switch is changed; the host's object goes dark through its place in the
  // hierarchy.
  parent->SetActive(false);
  EXPECT_FALSE(h.IsRunning());
  parent->SetActive(true);
  RunFrames(10);
  EXPECT_TRUE(Events().empty());
}

TEST_F(TaskTest, DisablingTheComponentDoesNotStopItsTasks) {
  bool done = false;
  TaskHandle h = host->StartTask(EveryEndOfFrame("a", [&] { done = true; }));
  host->setEnabled(false);
  // Unlike switching the object off, disabling the component leaves its tasks running to their
  // normal end.
  EXPECT_TRUE(h.IsRunning());
  RunFrames(3);
  EXPECT_TRUE(done);
  EXPECT_EQ(Events(), (std::vector<std::string>{"a tick @1", "a tick @2", "a tick @3", "a frame gone"}));
}

TEST_F(TaskTest, DestroyingTheObjectStopsItsTasks) {
  bool done = false;
  TaskHandle h = host->StartTask(EveryEndOfFrame("a", [&] { done = true; }));
  DestroyImmediate(go);
  // The handle stays usable after its object is destroyed and simply reports that nothing runs.
  EXPECT_FALSE(h.IsRunning());
  RunFrames(5);
  EXPECT_FALSE(done);
  EXPECT_EQ(Events(), (std::vector<std::string>{"a frame gone"}));
}

TEST_F(TaskTest, TaskCannotStartOnAnInactiveObject) {
  go->SetActive(false);
  // Has to exist before StartTask, since the refusal is logged during that call.
  LogCapture log;
  TaskHandle h = host->StartTask(TwoSteps("a"));
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(Events().empty());  // not even the first step
  EXPECT_TRUE(log.ContainsSubstring("Host is not active"));
}

TEST_F(TaskTest, TaskThatSwitchesItsObjectOffInItsFirstStepIsStopped) {
  TaskHandle h = host->StartTask(DarkensItsObject(host));
  EXPECT_FALSE(h.IsRunning());
  // Switched on again to show that the task was ended and not merely paused.
  go->SetActive(true);
  RunFrames(3);
  EXPECT_TRUE(Events().empty());
}

TEST_F(TaskTest, TaskThatDestroysItsObjectInItsFirstStepIsStopped) {
  // Taken before the object is destroyed: the Ref turns false, which the raw pointer go could not
  // show.
  Ref<GameObject> ref(go);
  TaskHandle h = host->StartTask(DestroysItsObject(host));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(h.IsRunning());
  RunFrames(3);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(Tasks::runningCount(), 0);
}

TEST_F(TaskTest, TaskThatDestroysItsObjectInALaterStepEndsAtItsNextWait) {
  Ref<GameObject> ref(go);
  host->StartTask(DestroysItsObjectLater(host));
  RunFrames(3);
  EXPECT_FALSE(ref);
  // The step that destroys the object still runs to its next wait, so the line after
  // DestroyImmediate is recorded.
  EXPECT_EQ(Events(), (std::vector<std::string>{"rest of that step"}));
  EXPECT_EQ(Tasks::runningCount(), 0);
}

TEST_F(TaskTest, TaskStoppedByItsComponentInItsFirstStepDoesNotGoOn) {
  // Both passes use the same object and component, so each must leave them active and able to
  // start another task.
  for (bool blink : {false, true}) {
    SCOPED_TRACE(blink ? "object switched off and on" : "StopAllTasks");
    TaskHandle h = host->StartTask(StopsAllInItsFirstStep(host, blink));
    EXPECT_FALSE(h.IsRunning());
    RunFrames(3);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Tasks::runningCount(), 0);
  }
}

TEST_F(TaskTest, WaitWhileTestsOncePerFrameAndResumesWhenTheConditionEnds) {
  bool holding = true;
  int checks = 0;
  host->StartTask(WaitOnCondition(&holding, &checks));
  // Starting the wait does not evaluate the condition; the first test comes with the next frame.
  EXPECT_EQ(checks, 0);
  RunFrames(3);
  EXPECT_EQ(checks, 3);
  holding = false;
  RunFrames(3);
  // One test in each of the three holding frames, then a fourth that finds the condition over. The
  // two remaining frames add none, since the task has ended.
  EXPECT_EQ(checks, 4);
  EXPECT_EQ(Events(), (std::vector<std::string>{"condition over @4"}));
}

TEST_F(TaskTest, WaitWhileStartedDuringAFrameIsFirstTestedOnTheNextFrame) {
  // Already false at the start, so the result shows that WaitWhile waits for the next frame even
  // when there is nothing to hold it.
  bool holding = false;
  int checks = 0;
  host->onUpdate = [&](TkHost* h) { h->StartTask(WaitOnCondition(&holding, &checks)); };
  RunFrames(1);
  EXPECT_EQ(checks, 0);
  RunFrames(1);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(Events(), (std::vector<std::string>{"condition over @2"}));
}

TEST_F(TaskTest, NextFrameResumesInTheFollowingFrame) {
  host->StartTask(WaitNext("before"));  // between frames: the next frame is frame 1
  host->onUpdate = [](TkHost* h) { h->StartTask(WaitNext("in update")); };
  RunFrames(3);
  // The second task starts in the Update of frame 1, so its next frame is 2, one later than that
  // of the task started before any frame ran.
  EXPECT_EQ(Events(), (std::vector<std::string>{"before next @1", "in update next @2"}));
}

TEST_F(TaskTest, FailingTaskIsLoggedAndEndedWithoutStoppingTheFrameLoop) {
  LogCapture log;
  TaskHandle h = host->StartTask(Throws());
  // Started after the failing task and due at the same frame end, so its step 2 shows that the
  // exception did not cost the other tasks their turn.
  host->StartTask(TwoSteps("other"));
  EXPECT_NO_THROW(RunFrames(2));
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(log.ContainsSubstring("frame task failed: rope lost"));
  EXPECT_EQ(Events().back(), "other step 2 @1");
}

// ---- the shared stepping rule of timed motions ----

// Applies MotionProgress like the game's motions: apply, advance, wait for the
// end of the frame; the exact target once t reached 1.
Task Motion(float duration, std::vector<float>* applied, std::vector<int64_t>* frames) {
  MotionProgress m(duration);
  while (!m.done()) {
    applied->push_back(m.value());
    frames->push_back(Time::frameCount());
    m.advance();
    co_await EndOfFrame();
  }
  applied->push_back(1.0f);
  frames->push_back(Time::frameCount());
}

TEST_F(TaskTest, MotionShowsItsStartFirstAndEndsExactlyOnTheTarget) {
  for (float duration : {0.05f, 0.25f, 0.5f}) {
    SCOPED_TRACE("duration " + std::to_string(duration));
    std::vector<float> applied;
    std::vector<int64_t> frames;
    host->onUpdate = [&](TkHost* h) { h->StartTask(Motion(duration, &applied, &frames)); };
    // 60 frames are enough for the longest motion, 0.5 s or about 30 steps. It has to finish here,
    // because the task writes through pointers to vectors that go at the end of this pass.
    RunFrames(60);
    ASSERT_GE(applied.size(), 2u);
    EXPECT_EQ(applied.front(), 0.0f);
    EXPECT_EQ(frames[0], frames[1]);  // start value in Update, first step at that frame's end
    EXPECT_EQ(applied.back(), 1.0f);
    for (size_t i = 1; i < applied.size(); ++i) EXPECT_GT(applied[i], applied[i - 1]);
    const float expectedSteps = duration * 60.0f;
    // The first entry is the start value, so size - 1 counts the steps. For 0.25 s that is 15
    // expected and up to 17 allowed, which leaves room for rounding in the summed time.
    EXPECT_GE(static_cast<float>(applied.size() - 1), expectedSteps);
    EXPECT_LE(static_cast<float>(applied.size() - 1), expectedSteps + 2);
  }
}

TEST_F(TaskTest, MotionOfZeroDurationTakesOneStepEvenWhenTimeStands) {
  for (float scale : {1.0f, 0.0f}) {
    SCOPED_TRACE("time scale " + std::to_string(scale));
    ResetEngine();
    go = CreateGameObject("Host");
    host = go->AddComponent<TkHost>();
    Time::setTimeScale(scale);
    std::vector<float> applied;
    std::vector<int64_t> frames;
    host->onUpdate = [&](TkHost* h) { h->StartTask(Motion(0.0f, &applied, &frames)); };
    RunFrames(3);
    // A single advance completes a motion of no length even when the frame's delta time is zero,
    // so it cannot hang while the game is frozen.
    EXPECT_EQ(applied, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(Tasks::runningCount(), 0);
  }
}

TEST_F(TaskTest, MotionStandsStillWhileTheTimeScaleIsZero) {
  std::vector<float> applied;
  std::vector<int64_t> frames;
  host->onUpdate = [&](TkHost* h) { h->StartTask(Motion(0.1f, &applied, &frames)); };
  RunFrames(1);
  Time::setTimeScale(0);
  RunFrames(30);
  // The step at the end of frame 1 still used that frame's time; after it t stands.
  ASSERT_GE(applied.size(), 5u);
  // Frame 1 adds two entries, the start in Update and one at its end, and the advance after that
  // one still uses frame 1's time. Entry 2, from frame 2, is therefore the last new value; the 30
  // frozen frames make 32 entries in all.
  for (size_t i = 3; i < applied.size(); ++i) EXPECT_EQ(applied[i], applied[2]);
  EXPECT_EQ(Tasks::runningCount(), 1);
}

#ifndef NDEBUG
// A task knows its own slot only once Tasks::Start gave it one; run by hand, its first wait
// has nowhere to come back to.
TEST_F(TaskTest, ATaskRunByHandDiesAtItsFirstWaitNamingWhy) {
  // Calling release() and resume() bypasses Tasks::Start, so the task has no slot when it reaches
  // its wait. EXPECT_DEATH runs the statement in a child process, so the abort does not end the
  // test run.
  EXPECT_DEATH(WaitGame(1.0f).release().resume(),
               "engine invariant broken: a frame task waits only once Tasks::Start runs it");
}
#endif

}  // namespace
