// The level editor in the game scene: the main menu hands over to it, it allows one to
// four ropes, its number field keeps only digits, it saves the board under the typed
// (0-based) level number and saves nothing for an empty or oversized number, and
// closing it leaves a board that ignores taps until play starts.
#include "levels/menu_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/app.h"
#include "engine/core/game_object.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/io/resources.h"
#include "engine/log/log.h"
#include "engine/reflect/scene_data.h"
#include "engine/time/time.h"
#include "game/game_controller.h"
#include "game/quorl_game.h"
#include "game/rope.h"
#include "game/rope_manager.h"
#include "menus/menu_main.h"
#include "persist/kel_game_utilities.h"
#include "tests/support/engine_test.h"
#include "tests/support/status.h"
#include "tests/support/temp_folder.h"

namespace quorl::test {
namespace {

using engine::test::RunSeconds;

class EditorTest : public engine::test::CleanEngineTest {
 protected:
  void SetUp() override {
    CleanEngineTest::SetUp();
    engine::Folders::SetUserDataFolder(data_.path());
    // Saves go to this test's own asset root; the scene and its resources come from the game.
    engine::Folders::SetAssetRoot(assets_.path());
    engine::Resources::Init(QUORL_SOURCE_ASSETS);
    engine::Screen::SetSize(1080, 1920);
    engine::Prefs::SetInt(KelGameUtilities::kLevelCurrentKey, 5);  // three ropes
    std::string error, scene = QUORL_SOURCE_ASSETS;
    scene += "/Scenes/Game.scene.json";
    ASSERT_TRUE(engine::test::Ok(engine::SceneData::LoadFile(scene)));
    RunSeconds(1.0);  // the cover fades and play starts
  }
  void TearDown() override {
    CleanEngineTest::TearDown();
    engine::Resources::Init(QUORL_SOURCE_ASSETS);
    engine::Folders::SetAssetRoot(QUORL_SOURCE_ASSETS);
  }
  // Between levels: the main menu is open over the board.
  void ToTheMainMenu() {
    MenuMain::instance()->Open();
    RunSeconds(0.6);
  }
  static MenuEditor* editor() { return MenuEditor::instance(); }
  static engine::InputField* field() { return editor()->levelDirectoryInput(); }
  static int ropes() { return static_cast<int>(RopeManager::instance()->ropes().size()); }
  std::string assetsLevels() const { return assets_.path() + "/Game/Resources/Levels/Level0.json"; }
  std::string LevelFile(int level) const {
    return assets_.path() + "/Game/Resources/Levels/Level" + std::to_string(level) + ".json";
  }
  static bool Shown(const char* name) { return engine::GameObject::Find(name) != nullptr; }

  // Captures from before SetUp on, so it also holds messages from loading the scene; a test that
  // expects silence must clear it first.
  engine::LogCapture log_;

 private:
  engine::test::TempFolder data_;
  engine::test::TempFolder assets_;
};

TEST_F(EditorTest, TheMainMenuClosesAndTheEditorOpensAtTheSameMoment) {
  ToTheMainMenu();
  ASSERT_NE(editor(), nullptr);
  // No frame runs between this call and the checks up to isControllable, which shows that the
  // handover happens within the call.
  MenuMain::instance()->OpenEditor();
  EXPECT_FALSE(MenuMain::instance()->isOpened());
  for (const auto& panel : MenuMain::instance()->menuComponents()) EXPECT_EQ(panel->curMenuState(), MenuState::close);
  EXPECT_TRUE(editor()->isOpened());
  for (const char* widget : {"EditorAddButton", "EditorMinusButton", "EditorLevelInput", "EditorSaveButton",
                             "EditorCloseButton", "EditorBg"})
    EXPECT_TRUE(Shown(widget)) << widget;
  EXPECT_TRUE(QuorlGame::instance()->isPlayable());
  EXPECT_TRUE(GameController::instance()->isControllable);
  RunSeconds(0.6);
  EXPECT_FALSE(MenuMain::instance()->bg()->gameObject()->activeSelf()) << "the main menu's cover goes after 0.5 s";
}

TEST_F(EditorTest, ABoardKeepsOneToFourRopes) {
  ToTheMainMenu();
  MenuMain::instance()->OpenEditor();
  ASSERT_EQ(ropes(), 3);
  editor()->OnAddBtnClick();
  EXPECT_EQ(ropes(), 4);
  editor()->OnAddBtnClick();
  EXPECT_EQ(ropes(), 4) << "no fifth rope";
  // From four ropes the presses give 3, 2 and 1; the fourth press must leave the last rope.
  for (int expected : {3, 2, 1, 1}) {
    editor()->OnMinusBtnClick();
    EXPECT_EQ(ropes(), expected);
  }
  // Frames run so that a delayed count would show: ropes taken away with the minus button must not
  // count as freed by the player.
  RunSeconds(0.3);
  EXPECT_EQ(QuorlGame::instance()->totalFree(), 0);
}

TEST_F(EditorTest, TheNumberFieldKeepsOnlyDigits) {
  ToTheMainMenu();
  MenuMain::instance()->OpenEditor();
  // The last case has two bytes outside ASCII after the 3, and both must be dropped. Leading zeros
  // are kept in the text and matter only when it is turned into a number.
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {{"12a", "12"}, {"7x9", "79"}, {"007", "007"}, {"a", ""}, {"3\xc3\xa9", "3"}};
  for (const auto& c : cases) {
    field()->SetText("");
    field()->Type(c.typed);
    EXPECT_EQ(field()->text(), c.kept) << c.typed;
  }
  log_.Clear();
  field()->SetText("12");
  field()->Backspace(2);
  EXPECT_EQ(field()->text(), "");
  EXPECT_TRUE(log_.Texts().empty()) << "clearing the field is no error";
}

TEST_F(EditorTest, SavingWritesTheTypedLevelAndNothingForANumberThatIsNotOne) {
  ToTheMainMenu();
  MenuMain::instance()->OpenEditor();
  field()->SetText("");
  editor()->SaveCurMeshState();
  EXPECT_FALSE(std::filesystem::exists(assetsLevels())) << "an empty field writes nothing";
  EXPECT_TRUE(log_.ContainsSubstring("MenuEditor: nothing saved, the level number is empty"));

  field()->Type("99999999999");  // ten digits are kept, more than an int holds
  editor()->SaveCurMeshState();
  EXPECT_FALSE(std::filesystem::exists(assetsLevels()));
  EXPECT_TRUE(log_.ContainsSubstring("the level number is too large"));

  // Numbers an int holds but the game has no level for: files it would never load.
  for (const char* typed : {"1000000000000000000000000000000", "29", "2147483647"}) {
    SCOPED_TRACE(typed);
    field()->SetText("");
    field()->Type(typed);
    log_.Clear();
    editor()->SaveCurMeshState();
    EXPECT_TRUE(log_.ContainsSubstring("MenuEditor: nothing saved, the level number " + field()->text() +
                                       " is too large: the game has 29 levels, 0 to 28"))
        << ::testing::PrintToString(log_.Texts());
  }
  for (int level : {29, 1000000000, 2147483647}) EXPECT_FALSE(std::filesystem::exists(LevelFile(level))) << level;

  field()->SetText("007");
  editor()->SaveCurMeshState();
  EXPECT_TRUE(std::filesystem::exists(LevelFile(7))) << "007 is level 7";
  EXPECT_FALSE(std::filesystem::exists(LevelFile(0)));
  const std::string text = engine::Files::ReadText(LevelFile(7)).value();
  EXPECT_NE(text.find("\"_numberOfRope\":3"), std::string::npos) << text.substr(0, 200);
}

TEST_F(EditorTest, ASaveThatCannotBeWrittenSaysWhyAndLeavesTheLevelsAsTheyWere) {
  ToTheMainMenu();
  MenuMain::instance()->OpenEditor();
  // A file where the levels' folder should be: the folder cannot be made.
  ASSERT_TRUE(std::filesystem::create_directories(std::filesystem::path(assetsLevels()).parent_path().parent_path()));
  const std::string blocker = std::filesystem::path(assetsLevels()).parent_path().string();
  ASSERT_TRUE(engine::Files::WriteText(blocker, "not a folder"));
  field()->SetText("3");
  editor()->SaveCurMeshState();
  EXPECT_TRUE(log_.ContainsSubstring("Level 3 not saved: ")) << "the reason is logged";
  EXPECT_EQ(engine::Files::ReadText(blocker).value(), "not a folder");
  EXPECT_EQ(ropes(), 3) << "the board is left as it was";
}

TEST_F(EditorTest, ClosingReturnsToTheMainMenuAndTheBoardIgnoresTapsUntilPlay) {
  ToTheMainMenu();
  MenuMain::instance()->OpenEditor();
  editor()->Close();
  EXPECT_FALSE(editor()->isOpened());
  EXPECT_FALSE(editor()->gameObject()->activeSelf());
  for (const char* widget : {"EditorAddButton", "EditorMinusButton", "EditorLevelInput", "EditorBg"})
    EXPECT_FALSE(Shown(widget)) << widget;
  EXPECT_TRUE(MenuMain::instance()->isOpened());
  EXPECT_FALSE(QuorlGame::instance()->isPlayable());
  EXPECT_FALSE(GameController::instance()->isControllable);

  // The editor opens again although its own object was hidden.
  MenuMain::instance()->OpenEditor();
  // This goes through MenuEditor::instance() again, which must still find the editor after Close
  // deactivated its object.
  EXPECT_TRUE(editor()->isOpened());
  EXPECT_TRUE(Shown("EditorAddButton"));
  const int before = ropes();  // as many as the shipped level has
  editor()->OnAddBtnClick();
  EXPECT_EQ(ropes(), before + 1);
  editor()->Close();
  MenuMain::instance()->PlayGame();
  // Gives the menu time to finish closing before control is checked.
  RunSeconds(0.6);
  EXPECT_TRUE(GameController::instance()->isControllable);
}

}  // namespace
}  // namespace quorl::test
