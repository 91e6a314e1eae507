// One frame of the main loop, in this order (the engine's contract; tests pin it):
//   1. ReadInput: read input (window events, touch, or the script's events due now),
//      then Input systems (the UI sees a press before anything else)
//   2. FixedSteps: pending Starts, then the fixed steps (components' FixedUpdate, the
//      rope solver and other FixedStep systems) at the fixed rate of 60 per second
//   3. Update: pending Starts of objects made in the fixed steps, then Update hooks
//   4. Tasks: resume tasks waiting on time, a condition or the next frame; due
//      delayed calls
//   5. LateUpdate: LateUpdate hooks
//   6. AfterLateUpdate: AfterLateUpdate systems (the rope interpolation event)
//   7. Render: Render systems, then present the frame
//   8. EndOfFrameWaits: resume end-of-frame waits
//   9. EndOfFrameDestroys: destroy what was scheduled for the end of the frame (and
//      timed destroys that fell due); a requested scene load happens here; then
//      EndOfFrame systems, the work registered to close the frame (in the game: the
//      preference store retries writes a lock kept back, the profiler closes the
//      frame's samples; engine/app's InitServices registers both)
#pragma once

#include <string>

#include "engine/log/status.h"

namespace engine {

class ScriptPlayer;

enum class FrameStage {
  ReadInput,
  FixedSteps,
  Update,
  Tasks,
  LateUpdate,
  AfterLateUpdate,
  Render,
  EndOfFrameWaits,
  EndOfFrameDestroys,
};
inline constexpr int kFrameStageCount = 9;
const char* FrameStageName(FrameStage stage);

// The window back end (GLFW on the desktop, the browser's on the web).
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual bool PollEvents() = 0;  // feeds Input; false once the window is closed
  virtual void Present() = 0;
  virtual Status Screenshot(const std::string& path) = 0;
  // Asks for a new size in screen pixels; Screen follows when the window has it
  // (the default sets Screen at once).
  virtual void Resize(int width, int height);
};

// What one frame talks to besides the scene; all optional.
struct FrameIo {
  WindowBackend* window = nullptr;
  ScriptPlayer* script = nullptr;
  std::string screenshot;  // when set, written after rendering this frame
  bool windowClosed = false;
  Status status;  // fails with a failed script command or screenshot
};

// Runs one frame, stage by stage in the order above, with the given unscaled frame
// duration.
void RunOneFrame(double unscaledDelta, FrameIo* io = nullptr);

// Back to a clean engine: no objects, tasks, delayed calls, input or time (tests).
void ResetEngine();

}  // namespace engine
