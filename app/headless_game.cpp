/*
 * Loads the game scene and steps it frame by frame; LoadGame has to succeed first, since
 * RestartOnLevel loads build index 0 without registering a scene there.
 */
#include "app/headless_game.h"

#include "app/game_setup.h"
#include "engine/core/scene_manager.h"
#include "engine/frame/frame.h"
#include "persist/kel_game_utilities.h"

namespace quorl::headless {

bool LoadGame(const engine::AppOptions& options, std::string* error) {
  engine::Status loaded = SetupGame(options);
  if (loaded) loaded = engine::Scenes::LoadSceneNow(0);
  if (!loaded) *error = loaded.message();
  return loaded.ok();
}

bool RestartOnLevel(int level, std::string* error) {
  engine::ResetEngine();
  if (level >= 0) KelGameUtilities::SetLevelCurrent(level);
  const engine::Status loaded = engine::Scenes::LoadSceneNow(0);
  if (!loaded) *error = loaded.message();
  return loaded.ok();
}

void RunFrames(int frames, engine::ScriptPlayer* script, std::string* error) {
  for (int i = 0; i < frames; ++i) {
    engine::FrameIo io;
    io.script = script;
    engine::RunOneFrame(kFrame, &io);
    // The remaining frames still run after a failure, and a non-empty *error keeps the first
    // message from being overwritten.
    if (error && !io.status && error->empty()) *error = io.status.message();
  }
}

}  // namespace quorl::headless
