// Wires the game into the engine: its scenes by build index and its script targets.
#pragma once

#include "engine/app/app.h"

namespace quorl {
// Registers the game's scenes and script targets; returns false with *error when the
// assets are unusable.
bool SetupGame(const engine::AppOptions& options, std::string* error);
// The game's script verbs `tap-plug I` and `tap-socket K`, aimed through the main camera.
void RegisterScriptTargets();
}  // namespace quorl
