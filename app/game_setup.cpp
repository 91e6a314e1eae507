#include "app/game_setup.h"

#include <filesystem>

#include "engine/io/folders.h"
#include "engine/reflect/scene_data.h"

namespace quorl {

bool SetupGame(const engine::AppOptions& options, std::string* error) {
  (void)options;
  std::string scene = engine::Folders::AssetRoot() + "/Scenes/Game.scene.json";
  if (!std::filesystem::exists(scene)) {
    *error = "no game scene at " + scene + " (is --assets right?)";
    return false;
  }
  engine::SceneManager::SetBuildScene(0, "Game", engine::SceneData::FileBuilder(scene));
  return true;
}

}  // namespace quorl
