#include "app/headless_game.h"

#include "app/game_setup.h"
#include "engine/core/scene_manager.h"
#include "engine/frame/frame.h"
#include "persist/kel_game_utilities.h"

namespace quorl::headless {

bool LoadGame(const engine::AppOptions& options, std::string* error) {
  return SetupGame(options, error) && engine::SceneManager::LoadSceneNow(0, error);
}

bool RestartOnLevel(int level, std::string* error) {
  engine::ResetEngine();
  if (level >= 0) KelGameUtilities::SetLevelCurrent(level);
  return engine::SceneManager::LoadSceneNow(0, error);
}

void RunFrames(int frames, engine::ScriptPlayer* script, std::string* error) {
  for (int i = 0; i < frames; ++i) {
    engine::FrameIo io;
    io.script = script;
    engine::RunOneFrame(kFrame, &io);
    if (error && !io.error.empty() && error->empty()) *error = io.error;
  }
}

}  // namespace quorl::headless
