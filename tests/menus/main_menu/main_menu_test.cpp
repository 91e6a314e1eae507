// The main menu: the level text, the cover that fades at start and then play, the
// menu between levels, repeated plays, the buttons bound by name, and the reset.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/math.h"
#include "engine/ui/button.h"
#include "game/quorl_game.h"
#include "menus/menu_main.h"
#include "persist/kel_game_utilities.h"
#include "tests/menus/menu_fixture.h"

namespace quorl::test {
namespace {

using engine::Color;
using engine::Vec2;

// Builds the scene text of one button whose click is bound by name: Button("PlayButton",
// "PlayGame") calls MenuMain.PlayGame on Canvas/MenuMain. The arguments are pasted in unescaped,
// so they must not contain quotes.
std::string Button(const std::string& name, const std::string& method) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "RectTransform"}, {"type": "Image"},
    {"type": "Button", "fields": {"onClick": [{"target": "Canvas/MenuMain", "method": "MenuMain.)" +
         method + R"("}]}}]})";
}

// Two panels (top slides up, bottom slides down), a dark cover and the level text.
std::string Scene() {
  // Both panels start at [0, 0], which is their sub position and neither the opened nor the closed
  // one. A test that finds them at either of those knows that the menu put them there. The cover
  // starts fully opaque.
  return R"({"objects": [
    {"name": "Quorl", "components": [{"type": "QuorlGame"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Bg", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"color": [0.1, 0.1, 0.2, 1]}}]},
      {"name": "Top", "components": [
        {"type": "RectTransform", "fields": {"anchoredPosition": [0, 0]}},
        {"type": "MenuComponent", "fields": {"_rectTransform": "Canvas/Top",
          "_openedPos": [0, -200], "_closedPos": [0, 400], "_subPos": [0, 0]}}],
       "children": [{"name": "LevelText", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "Level"}}]}]},
      {"name": "Bottom", "components": [
        {"type": "RectTransform", "fields": {"anchoredPosition": [0, 0]}},
        {"type": "MenuComponent", "fields": {"_rectTransform": "Canvas/Bottom",
          "_openedPos": [0, 300], "_closedPos": [0, -600], "_subPos": [0, 0]}}],
       "children": [)" +
         Button("PlayButton", "PlayGame") + "," + Button("SettingsButton", "OpenSettings") + "," +
         Button("ThemeButton", "OpenTheme") + "," + Button("EditorButton", "OpenEditor") + "," +
         Button("ChallengeButton", "OpenChallenge") + "," + Button("ResetButton", "ResetGame") + R"(]},
      {"name": "Content"},
      {"name": "MenuMain", "components": [{"type": "MenuMain", "fields": {
        "_currentLevelText": "Canvas/Top/LevelText", "_menuComponents": ["Canvas/Top", "Canvas/Bottom"],
        "_bg": "Canvas/Bg", "components": "Canvas/Content"}}]}
    ]}]})";
}

class MainMenuTest : public SceneTest {
 protected:
  void Start(int storedLevel) {
    // The level has to be stored before the scene loads, because the menu takes its first text
    // from it.
    engine::Prefs::SetInt(KelGameUtilities::kLevelCurrentKey, storedLevel);
    LoadAsScene0(Scene());
  }
  // Looked up on each call rather than kept, since a reset replaces the menu with a new one.
  MenuMain* menu() { return MenuMain::instance(); }
  bool playable() { return QuorlGame::instance()->isPlayable(); }
  engine::GameObject* bgObject() { return menu()->bg()->gameObject(); }
  std::string levelText() { return menu()->currentLevelText()->text; }
  // Goes through the button's click and so through the binding in the scene text, unlike a direct
  // call of the menu's method.
  void Tap(const std::string& button) { Find<engine::Button>(button)->Click(); }
};

TEST_F(MainMenuTest, LevelTextIsOneBased) {
  const struct {
    int stored;
    const char* shown;
  } cases[] = {{0, "Level 1"}, {5, "Level 6"}, {27, "Level 28"}, {28, "Level 29"}};
  for (const auto& c : cases) {
    Start(c.stored);
    // Runs the Starts without stepping a frame, to show that the right text is there before
    // anything could be drawn.
    engine::Frame::RunPendingStarts();
    EXPECT_EQ(levelText(), c.shown) << "before the first frame is drawn";
    // Each case needs a fresh engine, because Start loads the whole scene again with another
    // stored level.
    engine::ResetEngine();
  }
}

// Every level at or below the stored one is damaged (here: none exists): the menu says so and
// stays, and play does not start on an empty board, not even from the play button.
TEST_F(MainMenuTest, WithNoLoadableLevelTheMenuSaysSoAndPlayDoesNotStart) {
  engine::Prefs::SetInt(KelGameUtilities::kLevelCurrentKey, 2);
  std::string scene = Scene();
  // Replacing zero characters inserts the text, so the levels object comes just before Quorl in
  // the list. If Quorl's entry were written differently, find would return npos and replace would
  // throw.
  scene.replace(scene.find(R"({"name": "Quorl")"), 0,
                R"({"name": "Levels", "components": [{"type": "LevelsManager", "fields": {"_maxLevel": 3}}]},)");
  // Created before the scene loads, so that messages written during loading are caught too.
  engine::LogCapture log;
  LoadAsScene0(scene);
  // A full second, twice the length of the starting fade, so play would have begun by now if it
  // were going to.
  RunFrames(60);
  EXPECT_TRUE(QuorlGame::instance()->noLevel());
  EXPECT_FALSE(playable());
  EXPECT_EQ(levelText(), MenuMain::kNoLevelText);
  EXPECT_TRUE(bgObject()->activeSelf()) << "the cover stays over the empty board";
  Tap("PlayButton");
  RunFrames(40);
  EXPECT_FALSE(playable());
  EXPECT_EQ(levelText(), MenuMain::kNoLevelText);
  EXPECT_TRUE(log.ContainsSubstring("No level could be loaded"));
}

TEST_F(MainMenuTest, AtStartTheCoverFadesOutAndPlayBeginsWithoutInput) {
  Start(5);
  Vec2 topClosed{0, 400}, bottomClosed{0, -600};
  EXPECT_EQ(PositionOf("Top"), topClosed) << "panels are placed closed when the menu wakes";
  EXPECT_EQ(PositionOf("Bottom"), bottomClosed);

  RunFrames(15);
  // 15 frames are half of the 0.5 s fade. One frame changes alpha by about 0.033, so the tolerance
  // leaves room for a step more or less.
  EXPECT_NEAR(menu()->bg()->color.a, 0.5f, 0.05f);
  EXPECT_TRUE(bgObject()->activeSelf());
  EXPECT_FALSE(playable());
  EXPECT_FALSE(menu()->isOpened());
  EXPECT_EQ(Find<MenuComponent>("Top")->curMenuState(), MenuState::close);

  // 28 frames since the start, two short of the 30 the fade takes; the 4 after them make 32, two
  // past it. The end is thus pinned down without relying on the exact frame.
  RunFrames(13);
  EXPECT_FALSE(playable()) << "play waits for the end of the half-second fade";
  RunFrames(4);
  EXPECT_TRUE(playable());
  EXPECT_FALSE(bgObject()->activeSelf());
  // Only alpha has changed; the colour of the cover is still the one from the scene text.
  EXPECT_EQ(menu()->bg()->color, Color(0.1f, 0.1f, 0.2f, 0));
  EXPECT_EQ(PositionOf("Top"), topClosed);
  EXPECT_EQ(PositionOf("Bottom"), bottomClosed);
}

TEST_F(MainMenuTest, BetweenLevelsTheMenuSlidesInOverAClearBoardAndPlayStartsHalfASecondAfterTheTap) {
  Start(0);
  // Lets the starting fade, 30 frames long, run out first, so that play is on before the level
  // changes.
  RunFrames(40);
  ASSERT_TRUE(playable());

  QuorlGame::instance()->LoadNextLevel();
  // The stored level goes from 0 to 1 and the text follows at once, before any frame has run.
  EXPECT_EQ(levelText(), "Level 2");
  EXPECT_TRUE(menu()->isOpened());
  EXPECT_FALSE(playable());
  EXPECT_TRUE(bgObject()->activeSelf());
  RunFrames(40);
  // The cover is active but fully transparent while the menu is open.
  EXPECT_EQ(menu()->bg()->color.a, 0.0f) << "the board stays in view behind the main menu";
  EXPECT_EQ(PositionOf("Top"), (Vec2{0, -200}));
  EXPECT_EQ(PositionOf("Bottom"), (Vec2{0, 300}));

  Tap("PlayButton");
  // The menu counts as closed from the tap on, while play waits for the fade: not yet after 28
  // frames, on after 32.
  EXPECT_FALSE(menu()->isOpened());
  RunFrames(28);
  EXPECT_FALSE(playable());
  RunFrames(4);
  EXPECT_TRUE(playable());
  EXPECT_FALSE(bgObject()->activeSelf());
  EXPECT_EQ(PositionOf("Bottom"), (Vec2{0, -600}));
}

TEST_F(MainMenuTest, ASecondPlayWithinHalfASecondDropsTheFirstFadesEnd) {
  Start(0);
  RunFrames(40);
  QuorlGame::instance()->LoadNextLevel();
  RunFrames(40);

  menu()->PlayGame();
  RunFrames(20);
  // Ten frames before the first fade would end. After 15 more the first is 35 frames old and past
  // its 30, while the second is only half done; with the last 17 the second reaches 32.
  menu()->PlayGame();
  RunFrames(15);
  // The first fade would have ended by now; its end action never runs.
  EXPECT_TRUE(bgObject()->activeSelf());
  EXPECT_FALSE(playable());
  RunFrames(17);
  EXPECT_TRUE(playable());
  EXPECT_FALSE(bgObject()->activeSelf());
}

TEST_F(MainMenuTest, PlayWhileClosedStillStartsPlayHalfASecondLater) {
  Start(0);
  RunFrames(40);
  QuorlGame::instance()->EditorModeExit();  // playable off without opening the menu
  ASSERT_FALSE(playable());

  menu()->PlayGame();
  // The cover was switched off by the starting fade and stays off, yet play still comes only after
  // the half second. The wait must therefore not depend on the cover being active.
  EXPECT_FALSE(bgObject()->activeSelf()) << "a closing fade does not show the cover";
  RunFrames(28);
  EXPECT_FALSE(playable());
  RunFrames(4);
  EXPECT_TRUE(playable());
  EXPECT_EQ(menu()->bg()->color.a, 0.0f);
}

TEST_F(MainMenuTest, ACallThroughTheMenuInterfaceReachesTheMainMenusOwnClose) {
  Start(0);
  RunFrames(40);
  QuorlGame::instance()->LoadNextLevel();
  IMenu* asMenu = menu();
  // Close alone slides the panels away and hides the cover, as PlayGame does, but leaves play off.
  asMenu->Close();
  EXPECT_FALSE(asMenu->isOpened());
  EXPECT_TRUE(engine::GameObject::Find("Content")) << "the main menu never hides its content container";
  RunFrames(32);
  EXPECT_FALSE(bgObject()->activeSelf());
  EXPECT_EQ(PositionOf("Top"), (Vec2{0, 400}));
  EXPECT_FALSE(playable()) << "a plain close does not start play";
}

TEST_F(MainMenuTest, ButtonsOfMenusNotYetBuiltSaySoAndChangeNothing) {
  Start(0);
  RunFrames(40);
  QuorlGame::instance()->LoadNextLevel();
  RunFrames(40);
  // Drops the messages from loading and from the level change, so that the count below covers just
  // the two taps.
  log_.Clear();
  for (const char* button : {"ChallengeButton", "EditorButton"}) Tap(button);
  // Long enough for a slide or fade set off by mistake to show in the checks below.
  RunFrames(40);
  EXPECT_TRUE(menu()->isOpened());
  EXPECT_TRUE(bgObject()->activeSelf());
  EXPECT_EQ(PositionOf("Top"), (Vec2{0, -200}));
  EXPECT_EQ(Find<MenuComponent>("Bottom")->curMenuState(), MenuState::open);
  EXPECT_EQ(log_.lines().size(), 1u) << "one line for the editor; none for the challenge";
  EXPECT_TRUE(log_.ContainsSubstring("OpenEditor"));
}

TEST_F(MainMenuTest, ResetReloadsTheSceneAndKeepsTheStoredProgress) {
  Start(0);
  RunFrames(40);
  QuorlGame::instance()->LoadNextLevel();
  KelGameUtilities::SetCoinGame(300);
  RunFrames(40);
  // The reference turns false once its object is destroyed, which a plain pointer could not show.
  engine::Ref<MenuMain> before = menu();

  Tap("ResetButton");
  EXPECT_TRUE(log_.Contains("resetting"));
  // One frame is enough for the old scene to be replaced. This works because Start registered the
  // scene text as build scene 0.
  RunFrames(1);
  EXPECT_FALSE(before) << "the old scene is gone";
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(KelGameUtilities::LevelCurrent(), 1);
  EXPECT_EQ(KelGameUtilities::CoinGame(), 300);
  // Starts of a newly loaded scene run in the frame after the load, so the text is checked only
  // after this one.
  RunFrames(1);
  EXPECT_EQ(levelText(), "Level 2");
  RunFrames(35);
  EXPECT_TRUE(playable()) << "the reloaded scene fades its cover and plays";
}

TEST_F(MainMenuTest, TheLevelTextStopsFollowingOnceTheMenuIsGone) {
  Start(0);
  RunFrames(1);
  // Compared as a difference, so other subscribers to the event do not matter.
  const size_t withMenu = KelGameUtilities::OnChangeCurrentLevel.count();
  // Destroyed at once rather than at a later point in the frame, so the handler must be gone as
  // soon as the call returns.
  engine::DestroyImmediate(menu()->gameObject());
  EXPECT_EQ(KelGameUtilities::OnChangeCurrentLevel.count(), withMenu - 1);
  KelGameUtilities::SetLevelCurrent(4);  // no handler of the destroyed menu is left to run
}

}  // namespace
}  // namespace quorl::test
