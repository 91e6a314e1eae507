// The main loop, which runs frames until the game ends. The desktop's
// (desktop/main_loop_desktop.cpp) loads the game scene and runs frames until the window
// closes, the frames asked for are done or a headless script has ended; the browser's
// (web/loop_web.cpp) owns the loop, loads the scene once the saved files are read in and
// never returns.
#pragma once

#include <memory>

#include "engine/app/app.h"
#include "engine/input/script.h"

namespace engine {

// Returns the process exit code.
int RunMainLoop(const AppOptions& options, std::unique_ptr<WindowBackend> window, std::unique_ptr<ScriptPlayer> script);

}  // namespace engine
