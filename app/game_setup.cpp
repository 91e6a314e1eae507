/*
 * Sets the game up in the engine and turns script commands into actions on the board. SetupGame
 * stores the debug flag, checks the scene file, puts the scene at build index 0 and registers the
 * verbs. When a tap verb is aimed, its resolver looks the command's index up in the live board and
 * SeenAt projects that object's world position to a screen point. Failures travel back as a Status
 * that carries the reason.
 */
#include "app/game_setup.h"

#include <filesystem>
#include <string>

#include "coins/coins_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/input/script.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/reflect/scene_data.h"
#include "engine/render/camera.h"
#include "game/plug_place.h"
#include "game/plug_places_manager.h"
#include "game/rod_plugger.h"
#include "game/rope.h"
#include "game/rope_manager.h"
#include "levels/levels_manager.h"
#include "persist/game_settings.h"

namespace quorl {
namespace {

// Where a world point is seen, through the main camera (the tap then goes through the
// real ray cast, as a finger's would).
engine::Result<engine::Vec2> SeenAt(engine::Vec3 world, const std::string& what) {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return engine::Status::Fail("no camera sees the board");
  const engine::Vec3 p = camera->WorldToScreenPoint(world);
  // A point behind the camera still projects to some x and y, so without this depth test the tap
  // would land on an unrelated spot.
  if (p.z <= 0) return engine::Status::Fail(what + " is behind the camera");
  return engine::Vec2{p.x, p.y};
}

engine::Result<engine::Vec2> ResolvePlug(const engine::ScriptCommand& command) {
  RopeManager* roster = RopeManager::instance();
  // A missing roster counts as 0 ropes, so the range test below refuses every index before the
  // roster is used; with 3 ropes, 0 to 2 pass.
  const int count = roster ? static_cast<int>(roster->ropes().size()) : 0;
  if (command.index < 0 || command.index >= count)
    return engine::Status::Fail("tap-plug " + std::to_string(command.index) + ": the board has " +
                                std::to_string(count) + " ropes");
  Rope* rope = roster->ropes()[command.index].get();
  RodPlugger* plug = rope ? rope->rodPlugger.get() : nullptr;
  if (!plug || !plug->gameObject()->activeInHierarchy())
    return engine::Status::Fail("tap-plug " + std::to_string(command.index) + ": that rope's plug is not on the board");
  return SeenAt(plug->transform()->position(), "plug " + std::to_string(command.index));
}

engine::Result<engine::Vec2> ResolveSocket(const engine::ScriptCommand& command) {
  PlugPlacesManager* sockets = PlugPlacesManager::instance();
  const int count = sockets ? static_cast<int>(sockets->plugPlaces.size()) : 0;
  // The range is tested first, so the slot is read only when the index fits; an empty slot within
  // the range is refused as well.
  if (command.index < 0 || command.index >= count || !sockets->plugPlaces[command.index])
    return engine::Status::Fail("tap-socket " + std::to_string(command.index) + ": the board has " +
                                std::to_string(count) + " sockets");
  PlugPlace* socket = sockets->plugPlaces[command.index].get();
  return SeenAt(socket->transform()->position(), "socket " + std::to_string(command.index));
}

// A coin spread of the command's amount, paid as any payment would be, springing out of
// the board: the author's and the tests' way to see the animation, which no menu makes.
engine::Status SpreadCoins(const engine::ScriptCommand& command) {
  CoinsManager* wallet = CoinsManager::instance();
  if (!wallet || !wallet->gameObject()->activeInHierarchy())
    return engine::Status::Fail("spread-coins: the scene has no coin wallet");
  engine::GameObject* board = engine::GameObject::Find("Board");
  // With no object named Board the spread is still asked for, with a null transform.
  wallet->SpreadAndCollectGold(board ? board->transform() : nullptr, command.index);
  return {};
}

engine::Status WithDebugOnly() {
  return TaviDebug::isDebug() ? engine::Status() : engine::Status::Fail("it is a debugging aid (run with --debug)");
}

}  // namespace

void RegisterScriptTargets() {
  engine::RegisterScriptVerb("tap-plug", {.args = engine::ScriptArgs::Index, .aim = ResolvePlug});
  engine::RegisterScriptVerb("tap-socket", {.args = engine::ScriptArgs::Index, .aim = ResolveSocket});
  engine::RegisterScriptVerb(
      "spread-coins",
      {.args = engine::ScriptArgs::Whole, .taps = false, .act = SpreadCoins, .unavailable = WithDebugOnly});
}

engine::Status SetupGame(const engine::AppOptions& options) {
  // Set before the verbs are registered, since WithDebugOnly reads this flag each time it is
  // asked.
  TaviDebug::SetCommandLineDebug(options.debug);
  std::string scene = engine::Folders::AssetRoot() + "/Scenes/Game.scene.json";
  // Tested before anything is registered, so a wrong asset root fails with the path tried and
  // leaves build index 0 untouched.
  if (!std::filesystem::exists(scene))
    return engine::Status::Fail("no game scene at " + scene + " (is --assets right?)");
  engine::Scenes::SetBuildScene(0, "Game", engine::SceneData::FileBuilder(scene));
  RegisterScriptTargets();
  // What an editor save killed before its rename left (the data folder is swept at start-up).
  engine::Files::RemoveStaleTemporaries(engine::Folders::AssetRoot() + LevelsManager::saveLevelDirectory());
  return {};
}

}  // namespace quorl
