// The desktop's main loop: the program's own, at the game's frame rate (headless runs at the
// fixed 1/60 s clock, as fast as they go).
#include <chrono>
#include <thread>

#include "engine/app/main_loop.h"
#include "engine/core/scene_manager.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace engine {
namespace {
// Headless runs without --frames stop this long after the script's last command,
// or after this long when there is no script.
constexpr double kHeadlessTailSeconds = 2.0;
constexpr double kHeadlessDefaultSeconds = 10.0;
}  // namespace

int RunMainLoop(const AppOptions& options, std::unique_ptr<WindowBackend> window,
                std::unique_ptr<ScriptPlayer> script) {
  if (Scenes::sceneCountInBuildSettings() == 0 || !Scenes::LoadSceneNow(0)) {
    Log::Error("the game scene could not be loaded");
    return 1;
  }

  const double headlessLimit =
      options.script.empty() ? kHeadlessDefaultSeconds : script->lastTime() + kHeadlessTailSeconds;
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  int64_t frame = 0;
  int exitCode = 0;
  while (options.frames != 0) {  // --frames 0 loads the scene and runs no frame
    double dt = 1.0 / 60.0;
    if (!options.headless) {
      auto now = Clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
      if (dt > 0.1) dt = 0.1;  // after a stall, do not jump the game ahead
      if (dt <= 0) dt = 1e-4;
    }
    FrameIo io;
    io.window = window.get();
    io.script = script.get();
    const bool lastFrame = options.frames >= 0 && frame + 1 >= options.frames;
    if (lastFrame) io.screenshot = options.screenshot;
    RunOneFrame(dt, &io);
    if (!io.status) {
      Log::Error(io.status.message());
      exitCode = 1;
      break;
    }
    if (io.windowClosed) break;
    ++frame;
    if (options.frames >= 0 && frame >= options.frames) break;
    if (options.frames < 0 && options.headless && Time::time() >= headlessLimit) break;
    if (window && Time::targetFrameRate() > 0) {
      auto target = last + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(1.0 / Time::targetFrameRate()));
      std::this_thread::sleep_until(target);
    }
  }
  ResetEngine();
  return exitCode;
}

}  // namespace engine
