// The real quorl binary, headless with a script, on a copy of the assets: the level
// editor adds a rope, saves the board as Level7.json under the asset root with one rope
// more than the board had, frees no rope while it is open, and closes back to the main
// menu with a board that ignores taps until Play. Loading the saved file gives back
// the same sockets and particle positions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/app/app.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/io/resources.h"
#include "engine/reflect/scene_data.h"
#include "engine/rope/rope_components.h"
#include "engine/time/time.h"
#include "game/plug_places_manager.h"
#include "game/rope.h"
#include "game/rope_manager.h"
#include "levels/level_data.h"
#include "levels/levels_manager.h"
#include "tests/support/quorl_run.h"
#include "tests/support/status.h"

namespace quorl::test {
namespace {

class EditorRun : public QuorlRunTest {
 protected:
  void SetUp() override {
    QuorlRunTest::SetUp();
    assets = dataDir + "/assets";
    std::filesystem::copy(QUORL_SOURCE_ASSETS, assets, std::filesystem::copy_options::recursive);
  }
  void TearDown() override {
    engine::ResetEngine();
    engine::Resources::Init(QUORL_SOURCE_ASSETS);
    engine::Folders::SetAssetRoot(QUORL_SOURCE_ASSETS);
    QuorlRunTest::TearDown();
  }
  std::string assets;
};

TEST_F(EditorRun, AddSaveAndCloseWriteLevelSevenWithOneRopeMoreThatLoadsBackTheSame) {
  const std::string script = QUORL_TEST_DIR "/e2e/editor/scripts/editor.script";
  const std::string args =
      "--headless --verbose --data-dir '" + dataDir + "' --assets '" + assets + "' --script '" + script + "'";
  // Stopped at 17.5 s: the editor has closed and a tap on a plug came after it.
  RunResult r = RunQuorl(args + " --frames 1050");
  ASSERT_EQ(r.code, 0) << r.Joined();
  const std::string saved = assets + "/Game/Resources/Levels/Level7.json";
  ASSERT_TRUE(std::filesystem::exists(saved)) << r.Joined();
  EXPECT_TRUE(r.Has("@LOG LevelsManager-SaveCurMeshState path: " + saved)) << r.Joined();
  Level level;
  std::string error;
  ASSERT_TRUE(engine::test::Ok(engine::FromJson(engine::Files::ReadText(saved).value(), level)));
  EXPECT_EQ(level._numberOfRope, 3) << "level 1's two ropes and the added one";
  ASSERT_EQ(level._levelRod.size(), 3u);
  const int expectedSocket[] = {0, 1, 5};  // re-seated in 0..2, then plug 2 moved to socket 5
  for (int i = 0; i < 3; ++i) EXPECT_EQ(level._levelRod[i]._pluggerIndex, expectedSocket[i]) << i;

  // Nothing came free on level 1 while the editor was open, and the tap after it closed
  // is ignored.
  const int level1 = r.IndexOf("@LOG LevelsManager-LoadSaveLevel: 2/29");
  ASSERT_GE(level1, 0) << r.Joined();
  EXPECT_EQ(r.CountStartingWith("@LOG IsFree", level1), 0) << r.Joined();
  EXPECT_EQ(r.CountStartingWith("OnRodPluggerClicked: Plug2", level1), 1) << "the editor's board takes taps\n"
                                                                          << r.Joined();
  EXPECT_EQ(r.CountStartingWith("OnRodPluggerClicked: Plug0", level1), 0) << r.Joined();
  EXPECT_EQ(Stored("QL_CURRENTLEVEL"), 1) << "saving leaves the progress alone";
  // The whole run, on fresh folders of its own: after Play the board takes taps again.
  const std::string second = dataDir + "/second";
  std::filesystem::create_directories(second);
  std::filesystem::copy(QUORL_SOURCE_ASSETS, second + "/assets", std::filesystem::copy_options::recursive);
  RunResult all = RunQuorl("--headless --verbose --data-dir '" + second + "' --assets '" + second +
                           "/assets' --script '" + script + "'");
  ASSERT_EQ(all.code, 0) << all.Joined();
  EXPECT_EQ(all.CountStartingWith("OnRodPluggerClicked: Plug0", all.IndexOf("@LOG LevelsManager-LoadSaveLevel: 2/29")),
            1)
      << all.Joined();

  // Loading the saved level: the same sockets and particle positions.
  engine::Time::UseFixedClock(true);
  engine::ResetEngine();
  auto previousPrefs = engine::Prefs::Install(engine::PrefStore::OpenInMemory());
  engine::Folders::SetUserDataFolder(dataDir);
  engine::Folders::SetAssetRoot(assets);
  engine::Resources::Init(assets);
  ASSERT_TRUE(engine::test::Ok(engine::SceneData::LoadFile(assets + "/Scenes/Game.scene.json")));
  engine::RunOneFrame(1.0 / 60.0);  // the scene starts: the solver, the first level
  LevelsManager* loader = LevelsManager::instance();
  ASSERT_NE(loader, nullptr);
  loader->_maxLevel = 8;  // the shipped scene knows fewer levels than the saved one's number
  ASSERT_EQ(loader->LoadLevel(7), 7);
  const auto& ropes = RopeManager::instance()->ropes();
  ASSERT_EQ(ropes.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(PlugPlacesManager::instance()->IndexOfPlugPlace(ropes[i]->curPlugPlace.get()), expectedSocket[i]);
    const ActorState loaded = LevelsManager::SaveActorState(*ropes[i]->simRope);
    ASSERT_EQ(loaded.positions.size(), level._levelRod[i]._actorState.positions.size());
    EXPECT_EQ(loaded.positions, level._levelRod[i]._actorState.positions);
  }
  engine::ResetEngine();
  engine::Prefs::Install(std::move(previousPrefs));
}

}  // namespace
}  // namespace quorl::test
