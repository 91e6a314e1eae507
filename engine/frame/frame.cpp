/*
 * Runs one pass of the main loop by taking the FrameStage values in their enum order and handing
 * each to input, component hooks, systems, tasks or timers. Time advances before the first stage.
 * Failures of the script or the screenshot are noted in the caller's FrameIo and do not stop the
 * later stages.
 */
#include "engine/frame/frame.h"

#include "engine/core/float_mode.h"
#include "engine/core/lifecycle.h"
#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/input/script.h"
#include "engine/log/assert.h"
#include "engine/tasks/task.h"
#include "engine/tasks/timer.h"
#include "engine/time/time.h"

namespace engine {
namespace {
// Time not yet used up by fixed steps, in seconds; carried from frame to frame.
double g_fixedAccumulator = 0;
constexpr int kMaxFixedStepsPerFrame = 4;

void RunFixedSteps() {
  Frame::RunPendingStarts();
  g_fixedAccumulator += Time::deltaTime();
  const double fixed = Time::fixedDeltaTime();
  int steps = 0;
  // The small tolerance lets a sum that rounding left just short of a whole step still run it.
  while (g_fixedAccumulator + 1e-7 >= fixed && steps < kMaxFixedStepsPerFrame) {
    g_fixedAccumulator -= fixed;
    Frame::RunFixedStep();
    ++steps;
  }
  // At 60 steps per second a frame of 0.2 s owes 12 steps: 4 run and the time for the other 8 is
  // dropped. A remainder of one step or less is kept for the next frame.
  if (steps == kMaxFixedStepsPerFrame && g_fixedAccumulator > fixed) g_fixedAccumulator = 0;  // do not spiral
  // The tolerance above can leave the accumulator slightly below zero, hence the clamp.
  Time::SetFixedStepFraction(static_cast<float>(Clamp01(static_cast<float>(g_fixedAccumulator / fixed))));
}

void RunStage(FrameStage stage, FrameIo* io) {
  switch (stage) {
    case FrameStage::ReadInput:
      // Has to come before the window and the script report events, or it would wipe the edges
      // they set.
      Input::BeginFrame();
      if (io->window && !io->window->PollEvents()) io->windowClosed = true;
      if (io->script)
        if (Status fed = io->script->Feed(); !fed)
          io->status = fed.message().empty() ? Status::Fail("script failed") : std::move(fed);
      Frame::RunPhase(FramePhase::Input);
      break;
    case FrameStage::FixedSteps: RunFixedSteps(); break;
    case FrameStage::Update:
      Frame::RunPendingStarts();
      Frame::RunUpdate();
      break;
    case FrameStage::Tasks:
      Tasks::ResumeTimedAndConditions();
      Timer::Update();
      break;
    case FrameStage::LateUpdate: Frame::RunLateUpdate(); break;
    case FrameStage::AfterLateUpdate: Frame::RunPhase(FramePhase::AfterLateUpdate); break;
    case FrameStage::Render:
      Frame::RunPhase(FramePhase::Render);
      if (io->window && !io->screenshot.empty()) {
        // Taken before Present, which may leave the back buffer undefined. A failure here replaces
        // a script failure noted earlier in the frame.
        if (Status shot = io->window->Screenshot(io->screenshot); !shot)
          io->status = Status::Fail("screenshot failed: " + shot.message());
      }
      if (io->window) io->window->Present();
      break;
    case FrameStage::EndOfFrameWaits: Tasks::ResumeEndOfFrame(); break;
    case FrameStage::EndOfFrameDestroys:
      Frame::RunEndOfFrameDestroys();
      Frame::RunPhase(FramePhase::EndOfFrame);
      break;
  }
}
}  // namespace

void WindowBackend::Resize(int width, int height) { Screen::SetSize(width, height); }

const char* FrameStageName(FrameStage stage) {
  static constexpr const char* kNames[kFrameStageCount] = {"ReadInput", "FixedSteps",      "Update",
                                                           "Tasks",     "LateUpdate",      "AfterLateUpdate",
                                                           "Render",    "EndOfFrameWaits", "EndOfFrameDestroys"};
  const int i = static_cast<int>(stage);
  QUORL_ASSERT(i >= 0 && i < kFrameStageCount, "a frame stage is one of the frame's stages");
  return i >= 0 && i < kFrameStageCount ? kNames[i] : "?";
}

void RunOneFrame(double unscaledDelta, FrameIo* io) {
  const ScopedFlushSubnormals flush;  // settled ropes would otherwise crawl through subnormals
  // Lets the stages use io without a null check; what they report into it is dropped.
  FrameIo none;
  if (!io) io = &none;
  Time::BeginFrame(unscaledDelta);
  // A new stage needs its enum value, the count, its name in FrameStageName and a case in
  // RunStage.
  for (int i = 0; i < kFrameStageCount; ++i) RunStage(static_cast<FrameStage>(i), io);
}

void ResetEngine() {
  // Goes first, so that tasks or delayed calls added while objects are destroyed are cleared by
  // the lines after it.
  ClearWorld();
  Tasks::Clear();
  Timer::Clear();
  Input::Reset();
  Time::Reset();
  g_fixedAccumulator = 0;
}

}  // namespace engine
