// The main loop, the command line and scripted input.
//
// One frame, in this order (the engine's contract; tests pin it):
//   1. read input (window events, touch, or the script's events due now), then
//      Input systems (the UI sees a press before anything else)
//   2. pending Starts, then the fixed steps (components' FixedUpdate, the rope
//      solver and other FixedStep systems) at the fixed rate of 60 per second
//   3. pending Starts of objects made in the fixed steps, then Update hooks
//   4. resume tasks waiting on time, a condition or the next frame; due delayed calls
//   5. LateUpdate hooks
//   6. AfterLateUpdate systems (the rope interpolation event)
//   7. Render systems, then present the frame
//   8. resume end-of-frame waits
//   9. destroy what was scheduled for the end of the frame (and timed destroys
//      that fell due); a requested scene load happens here; the preference store
//      retries writes a lock kept back; the profiler closes the frame's samples
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input.h"

namespace engine {

struct AppOptions {
  bool headless = false;
  int64_t frames = -1;  // -1: until the window closes (headless: see Usage)
  std::string script;
  std::string dataDir;
  std::string assets;
  std::string screenshot;
  bool verbose = false;  // the info log on the console too
  bool debug = false;    // debugging aids (rope length keys, FPS label, profiler overlay)
  int windowWidth = 0;   // 0: the window back end's default size
  int windowHeight = 0;
};

std::string Usage();
// Returns -1 when the program should run, otherwise the exit code (0 for --help,
// 2 for a bad command line); *message holds what to print.
int ParseCommandLine(int argc, const char* const* argv, AppOptions* options, std::string* message);

struct ScriptCommand {
  enum class Kind { Tap, TapPlug, TapSocket, TapUi, KeyDown, KeyUp, Type, Resize };
  double time = 0;
  Kind kind = Kind::Tap;
  Vec2 position{};    // Tap; Resize: the new size in screen pixels
  int index = 0;      // TapPlug, TapSocket
  std::string text;   // TapUi name, Type text
  Key key = Key::W;   // KeyDown, KeyUp
  int line = 0;
};
bool ParseScript(const std::string& text, std::vector<ScriptCommand>* commands, std::string* error);
const char* ScriptKindName(ScriptCommand::Kind kind);

// Where the game and the UI find the screen point of a named target. A command
// whose kind has no resolver fails with a clear message.
using ScriptResolver = std::function<bool(const ScriptCommand& command, Vec2* screenPoint, std::string* error)>;
void SetScriptResolver(ScriptCommand::Kind kind, ScriptResolver resolver);
// The screen point a tap command aims at now (a Tap's own position, else its resolver's).
bool ResolveScriptTarget(const ScriptCommand& command, Vec2* screenPoint, std::string* error);

// Plays a script into Input: each command runs at the first frame whose game time
// has reached its time; a tap presses in that frame and releases in the next.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}
  // Feeds the events due at the current game time. False with *error on failure.
  bool Feed(std::string* error);
  bool finished() const { return next_ >= commands_.size() && !releasePending_; }
  double lastTime() const { return commands_.empty() ? 0.0 : commands_.back().time; }
  // Where a resize goes (the window); without one, Screen takes the new size at once.
  void SetResizer(std::function<void(int width, int height)> resizer) { resizer_ = std::move(resizer); }

 private:
  std::vector<ScriptCommand> commands_;
  size_t next_ = 0;
  bool releasePending_ = false;
  Vec2 releaseAt_{};
  std::function<void(int, int)> resizer_;
};

// The window back end (GLFW on the desktop, the browser's on the web).
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual bool PollEvents() = 0;  // feeds Input; false once the window is closed
  virtual void Present() = 0;
  virtual bool Screenshot(const std::string& path, std::string* error) = 0;
  // Asks for a new size in screen pixels; Screen follows when the window has it
  // (the default sets Screen at once).
  virtual void Resize(int width, int height);
};
using WindowFactory = std::function<std::unique_ptr<WindowBackend>(std::string* error)>;
void SetWindowFactory(WindowFactory factory);

// What one frame talks to besides the scene; all optional.
struct FrameIo {
  WindowBackend* window = nullptr;
  ScriptPlayer* script = nullptr;
  std::string screenshot;  // when set, written after rendering this frame
  bool windowClosed = false;
  std::string error;  // a failed script command or screenshot
};

// Runs one frame of the loop above with the given unscaled frame duration.
void RunOneFrame(double unscaledDelta, FrameIo* io = nullptr);

// Sets the data folders from the options, opens the preference store and indexes
// the resource store. Call before the game registers its scenes.
void InitServices(const AppOptions& options);

// Loads scene 0 and runs the loop. Returns the process exit code.
int RunApp(const AppOptions& options);

// Back to a clean engine: no objects, tasks, delayed calls, input or time (tests).
void ResetEngine();

}  // namespace engine
