// The quorl program: its command line, its services and its main loop, which runs
// frames (engine/frame/frame.h, where the frame's order is written down) until the
// window closes, the frames asked for are done or a headless script has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/frame/frame.h"

namespace engine {

struct AppOptions {
  bool headless = false;
  int64_t frames = -1;  // -1: until the window closes (headless: see Usage)
  std::string script;
  std::string dataDir;
  std::string assets;
  std::string screenshot;
  bool verbose = false;    // the info log on the console too
  bool debug = false;      // debugging aids (rope length keys, FPS label, profiler overlay)
  bool crashTest = false;  // with debug: crash at once (the crash report's test)
  int windowWidth = 0;     // 0: the size the player left the window at, else the back end's default
  int windowHeight = 0;
};

std::string Usage();
// Returns -1 when the program should run, otherwise the exit code (0 for --help,
// 2 for a bad command line); *message holds what to print.
int ParseCommandLine(int argc, const char* const* argv, AppOptions* options, std::string* message);

using WindowFactory = std::function<Result<std::unique_ptr<WindowBackend>>()>;
void SetWindowFactory(WindowFactory factory);

// Sets the data folders from the options, opens the preference store and indexes
// the resource store. Call before the game registers its scenes.
void InitServices(const AppOptions& options);

// Loads scene 0 and runs the loop. Returns the process exit code.
int RunApp(const AppOptions& options);

}  // namespace engine
