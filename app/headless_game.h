// The game run headless from code, as the binary runs it (null renderer, fixed clock), frame by
// frame: the one driver of the programs that play it (the level tool, the soak) and of the tests
// of whole frames of play.
#pragma once

#include <string>

#include "engine/app/app.h"
#include "engine/input/script.h"

namespace quorl::headless {

inline constexpr double kFrame = 1.0 / 60.0;  // one frame of the fixed clock

// Wires the game into the engine as the binary does (SetupGame) over the services in place (asset
// root, preference store) and loads the game scene; false with *error when the assets are unusable.
bool LoadGame(const engine::AppOptions& options, std::string* error);

// The game scene afresh on a reset engine (world, tasks, input and clock; the services and the
// wiring stay), with `level` stored as the current one first when it is 0 or more: the game
// loads that level at start.
bool RestartOnLevel(int level, std::string* error);

// Runs `frames` frames with `script` (may be null) playing; the first frame's failure (a script
// target not on screen) goes to *error when it is given and still empty.
void RunFrames(int frames, engine::ScriptPlayer* script = nullptr, std::string* error = nullptr);

}  // namespace quorl::headless
