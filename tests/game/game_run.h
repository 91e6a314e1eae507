// The authored game scene started on a stored level and played by a script frame by frame,
// as the binary plays headless (null renderer): for tests of whole frames of play.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/headless_game.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/io/folders.h"
#include "engine/io/resources.h"
#include "engine/rope/rope_components.h"
#include "persist/kel_game_utilities.h"
#include "tests/game/board_fixture.h"
#include "tests/support/status.h"

namespace quorl::test {

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Two snapshots of the board are the same board to the bit.
inline void ExpectSameBoard(const BoardSnapshot& a, const BoardSnapshot& b) {
  ASSERT_EQ(a.ropes.size(), b.ropes.size());
  for (size_t i = 0; i < a.ropes.size(); ++i) {
    SCOPED_TRACE("rope " + std::to_string(i));
    const RopeSnapshot &x = a.ropes[i], &y = b.ropes[i];
    EXPECT_EQ(x.gone, y.gone);
    EXPECT_EQ(x.socket, y.socket);
    EXPECT_EQ(x.confirmed, y.confirmed);
    EXPECT_TRUE(SameBits(x.particles.positions, y.particles.positions));
    EXPECT_TRUE(SameBits(x.particles.velocities, y.particles.velocities));
    EXPECT_TRUE(SameBits(x.particles.orientations, y.particles.orientations));
    EXPECT_TRUE(SameBits(x.particles.angularVelocities, y.particles.angularVelocities));
  }
}

class GameRunTest : public BoardTest {
 protected:
  // A fresh engine with the game scene loaded on `level`, over an in-memory store.
  void StartLevel(int level) {
    engine::ResetEngine();
    prefs_ = engine::Prefs::Install(engine::PrefStore::OpenInMemory());
    if (level != 0) engine::Prefs::SetInt(KelGameUtilities::kLevelCurrentKey, level);
    LoadGameScene();
  }

  // The game wired as the binary wires it and its scene loaded from the shipped assets, on
  // whatever store is installed.
  void LoadGameScene() {
    engine::Folders::SetAssetRoot(QUORL_SOURCE_ASSETS);
    engine::Resources::Init(QUORL_SOURCE_ASSETS);
    engine::AppOptions options;
    std::string error;
    ASSERT_TRUE(headless::LoadGame(options, &error)) << error;
  }

  // Every socket records the plug of the rope seated in it and is hidden; the others are empty
  // and shown.
  void ExpectLinksBothWays() const {
    for (size_t k = 0; k < socketList->plugPlaces.size(); ++k) {
      PlugPlace* s = socket(static_cast<int>(k));
      const Rope* holder = nullptr;
      for (const auto& r : roster->ropes())
        if (r->gameObject()->activeInHierarchy() && r->curPlugPlace == s) holder = r.get();
      SCOPED_TRACE("socket " + std::to_string(k));
      EXPECT_EQ(s->curRodPlugger.get(), holder ? holder->rodPlugger.get() : nullptr);
      EXPECT_EQ(s->gameObject()->activeSelf(), holder == nullptr);
    }
  }

  // Runs `frames` frames with `script` playing from the first of them.
  void PlayScript(const std::string& script, int frames) {
    std::vector<engine::ScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(engine::test::Ok(engine::test::Into(engine::ParseScript(script), &commands)));
    engine::ScriptPlayer player(commands);
    headless::RunFrames(frames, &player, &error);
    EXPECT_EQ(error, "");
  }

  // The scene's rope solver (null before a scene is loaded).
  static const engine::RopeSolver* Solver() {
    for (engine::GameObject* root : engine::RootObjects())
      if (auto* s = root->GetComponentInChildren<engine::RopeSolverComponent>()) return &s->solver();
    return nullptr;
  }

  std::unique_ptr<engine::PrefStore> prefs_;
};

}  // namespace quorl::test
