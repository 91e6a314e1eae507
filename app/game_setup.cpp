#include "app/game_setup.h"

#include <filesystem>

#include "engine/reflect/scene_data.h"

namespace quorl {

bool SetupGame(const engine::AppOptions& options, std::string* error) {
  std::string assets = options.assets.empty() ? std::string(QUORL_SOURCE_ASSETS) : options.assets;
  std::string scene = assets + "/Scenes/Game.scene.json";
  if (!std::filesystem::exists(scene)) {
    *error = "no game scene at " + scene + " (is --assets right?)";
    return false;
  }
  engine::SceneManager::SetBuildScene(0, "Game", engine::SceneData::FileBuilder(scene));
  return true;
}

}  // namespace quorl
