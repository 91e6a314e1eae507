// Wires the game into the engine: its scenes by build index and its script targets.
#pragma once

#include "engine/app/app.h"

namespace quorl {
// Registers the game's scenes and script targets; fails saying why when the assets are
// unusable.
engine::Status SetupGame(const engine::AppOptions& options);
// The game's script verbs `tap-plug I` and `tap-socket K`, aimed through the main camera.
void RegisterScriptTargets();
}  // namespace quorl
