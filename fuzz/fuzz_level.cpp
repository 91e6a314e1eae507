// Level texts: the real game scene is loaded once; each input becomes level 0 of a copy of
// the assets and is loaded as the game loads it. A level is refused with a warning or is
// built; a built board runs a few frames.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/game_setup.h"
#include "engine/app/app.h"
#include "engine/core/scene_manager.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/io/resources.h"
#include "engine/time/time.h"
#include "fuzz_support.h"
#include "levels/levels_manager.h"

namespace {
std::string g_levelPath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorl::fuzz::QuietWorld();
  engine::Time::UseFixedClock(true);
  // QUORL_FUZZ_ASSETS names other assets to copy (a long run that must outlive checkouts).
  const char* source = std::getenv("QUORL_FUZZ_ASSETS");
  const std::string assets = quorl::fuzz::TempFolder();
  std::filesystem::copy(source ? source : QUORL_SOURCE_ASSETS, assets, std::filesystem::copy_options::recursive);
  engine::Folders::SetAssetRoot(assets);
  engine::Resources::Init(assets);
  g_levelPath = engine::Resources::FilePath("Levels/Level0");
  if (g_levelPath.empty()) std::abort();
  engine::AppOptions options;
  options.headless = true;
  options.assets = assets;
  engine::Status loaded = quorl::SetupGame(options);
  if (loaded) loaded = engine::Scenes::LoadSceneNow(0);
  if (!loaded) {
    std::fprintf(stderr, "the game scene does not load: %s\n", loaded.message().c_str());
    std::abort();
  }
  engine::RunOneFrame(1.0 / 60.0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!engine::Files::WriteText(g_levelPath, quorl::fuzz::Text(data, size))) std::abort();
  quorl::LevelsManager* levels = quorl::LevelsManager::instance();
  if (!levels) std::abort();
  // A built board runs one frame: the solver takes the saved particles; the ropes the
  // load replaced are destroyed at its end.
  if (levels->LoadLevel(0) == 0) engine::RunOneFrame(1.0 / 60.0);
  return 0;
}
