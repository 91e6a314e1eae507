// The order of one frame, as engine/frame/frame.h writes it down, and the fixed step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/scene_manager.h"
#include "engine/frame/frame.h"
#include "engine/input/input.h"
#include "engine/input/script.h"
#include "engine/tasks/task.h"
#include "engine/tasks/timer.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/status.h"

using namespace engine;
using engine::test::Events;
using engine::test::HookProbe;
using engine::test::kFrame;
using engine::test::Record;
using engine::test::RunFrames;

namespace {

// Plays whole engine frames and checks what they leave behind: a written trace for order, and the
// clock for time. Hooks, systems, tasks and callbacks all append to one shared list through
// Record, and the order tests compare Events() with an exact list, so an extra, missing or
// misplaced step fails. Whatever a test wants traced must be registered before it runs the frame.
Task OnTime() {
  co_await WaitSeconds(1.0f / 60.0f);
  Record("task on time");
}

// Resumes after the Render systems and before the end-of-frame destroys, which is where the
// expected trace has it.
Task AtFrameEnd() {
  co_await EndOfFrame();
  Record("end-of-frame wait");
}

class FrameOrderTest : public engine::test::EngineTest {
 protected:
  // The systems go before the engine's own teardown, while the ids still belong to the engine that
  // gave them out.
  void TearDown() override {
    for (SystemId id : systems) RemoveSystem(id);
    EngineTest::TearDown();
  }
  // Ids that TearDown removes. A test that adds a system either puts its id here or removes the
  // system itself.
  std::vector<SystemId> systems;
};

TEST_F(FrameOrderTest, OneFrameRunsItsStepsInTheWrittenOrder) {
  auto* probe = CreateGameObject("Probe")->AddComponent<HookProbe>();
  probe->logFrames = true;
  // The note is worked out when a hook runs, so its suffix shows that the press had already
  // arrived by that hook.
  probe->note = [] { return Input::PointerWentDown() ? std::string(" sees the press") : std::string(); };
  CreateGameObject("Doomed")->AddComponent<HookProbe>();
  // Destroy only marks the object here: Doomed still gets its Start in the coming frame, and its
  // OnDisable and OnDestroy come after rendering.
  Destroy(GameObject::Find("Doomed"));
  probe->StartTask(OnTime());
  probe->StartTask(AtFrameEnd());
  // Even with no delay the callback waits for the frame, and it comes after Update and the timed
  // task.
  Timer::DelayedCall(0.0f, [] { Record("delayed call"); });
  // The systems are added out of phase order, Render first and Input last, so the trace can only
  // come out right if the phase decides and not the order of the calls.
  systems.push_back(AddSystem(FramePhase::Render, [] { Record("Render system"); }));
  systems.push_back(AddSystem(FramePhase::EndOfFrame, [] { Record("EndOfFrame system"); }));
  systems.push_back(AddSystem(FramePhase::AfterLateUpdate, [] { Record("AfterLateUpdate system"); }));
  systems.push_back(AddSystem(FramePhase::FixedStep, [] { Record("FixedStep system"); }));
  systems.push_back(AddSystem(FramePhase::Input, [] {
    Record(std::string("Input system") + (Input::PointerWentDown() ? " sees the press" : ""));
  }));
  Scenes::SetBuildScene(0, "Next", []() -> engine::Status {
    Record("requested scene load");
    return {};
  });
  // This only asks for the load. The builder above records its line in the frame's last part, once
  // the old scene's objects are gone.
  Scenes::LoadScene(0);

  std::vector<ScriptCommand> script;
  std::string error;
  // A tap at time 0 is due in the first frame, so one RunOneFrame is enough to see the press in
  // every phase.
  ASSERT_TRUE(engine::test::Ok(engine::test::Into(ParseScript("at 0 tap 10 20"), &script)));
  ScriptPlayer player(script);
  FrameIo io;
  io.script = &player;
  RunOneFrame(kFrame, &io);
  EXPECT_TRUE(io.status.ok()) << io.status.message();

  EXPECT_EQ(Events(), (std::vector<std::string>{
                          "Probe.Awake",  // made before the frame
                          "Probe.OnEnable",
                          "Doomed.Awake",
                          "Doomed.OnEnable",
                          "Input system sees the press",
                          "Probe.Start",
                          "Doomed.Start",  // destroyed only at the end of the frame
                          "Probe.FixedUpdate@1 sees the press",
                          "FixedStep system",
                          "Probe.Update@1 sees the press",
                          "task on time",
                          "delayed call",
                          "Probe.LateUpdate@1 sees the press",
                          "AfterLateUpdate system",
                          "Render system",
                          "end-of-frame wait",
                          "Doomed.OnDisable",  // the end-of-frame destroy
                          "Doomed.OnDestroy",
                          "Probe.OnDisable",  // the load clears the old scene before building
                          "Probe.OnDestroy",
                          "requested scene load",
                          "EndOfFrame system",  // what closes the frame, after its destroys
                      }));
}

TEST_F(FrameOrderTest, SystemsOfOnePhaseRunByTheirOrderNumber) {
  // Added in the order late, early, middle, so running in the order of adding would fail. Middle
  // gives no number and has to land between -10 and 10.
  systems.push_back(AddSystem(
      FramePhase::Render, [] { Record("late"); }, 10));
  systems.push_back(AddSystem(
      FramePhase::Render, [] { Record("early"); }, -10));
  systems.push_back(AddSystem(FramePhase::Render, [] { Record("middle"); }));
  // With number 5 this one would run between middle and late, so its absence from the trace shows
  // that the removal took effect.
  SystemId removed = AddSystem(
      FramePhase::Render, [] { Record("removed"); }, 5);
  RemoveSystem(removed);
  RunFrames(1);
  EXPECT_EQ(Events(), (std::vector<std::string>{"early", "middle", "late"}));
}

TEST_F(FrameOrderTest, FixedStepsKeepSixtyPerSecondWhateverTheFrameLength) {
  CreateGameObject("Probe")->AddComponent<HookProbe>()->logFrames = true;
  // Counts the entries that start with the hook's name, then empties the list, so each call
  // reports only the steps since the call before it.
  auto fixedSteps = [] {
    int n = 0;
    for (const std::string& e : Events()) n += e.rfind("Probe.FixedUpdate", 0) == 0 ? 1 : 0;
    Events().clear();
    return n;
  };
  // A thirtieth of a second holds two steps of a sixtieth.
  RunOneFrame(1.0 / 30.0);
  EXPECT_EQ(fixedSteps(), 2);
  int total = 0;
  // Each frame is half a step long, so the remainder has to carry over: ten frames make 10/120 s,
  // which is five steps. Only the sum is checked, not which frames the steps fall in.
  for (int i = 0; i < 10; ++i) {
    RunOneFrame(1.0 / 120.0);
    total += fixedSteps();
  }
  EXPECT_EQ(total, 5);
  Time::setTimeScale(0);  // the fixed steps follow game time
  RunFrames(10);
  EXPECT_EQ(fixedSteps(), 0);
}

TEST_F(FrameOrderTest, TimeAdvancesByTheFrameAndTheScale) {
  RunFrames(60);
  EXPECT_EQ(Time::frameCount(), 60);
  EXPECT_NEAR(Time::time(), 1.0, 1e-9);
  Time::setTimeScale(0.5f);
  // Sixty frames at half speed add 0.5 s of game time to the first 1.0 s, while unscaled time
  // gains a full second and reaches 2.0.
  RunFrames(60);
  EXPECT_NEAR(Time::time(), 1.5, 1e-9);
  EXPECT_NEAR(Time::unscaledTime(), 2.0, 1e-9);
  EXPECT_NEAR(Time::realtimeSinceStartup(), 2.0, 1e-9);  // the headless clock
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f / 60.0f);
  ResetEngine();
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

#ifndef NDEBUG
TEST(FrameStageDeathTest, AStageOutsideTheFrameNamesItself) {
  EXPECT_STREQ(FrameStageName(FrameStage::EndOfFrameDestroys), "EndOfFrameDestroys");
  // The count itself, cast to the enum, names no stage. EXPECT_DEATH runs the call in a child
  // process, so the abort does not end the test run.
  EXPECT_DEATH((void)FrameStageName(static_cast<FrameStage>(kFrameStageCount)),
               "engine invariant broken: a frame stage is one of the frame's stages");
}
#endif

}  // namespace
