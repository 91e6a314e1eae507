// The menus' part of the game scene: the named buttons are bound to operations that
// exist, the texts the menus write are real text widgets, and the layout fits a
// portrait phone with touch targets and letters of a readable size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coins/coin_bar.h"
#include "coins/ui_coin_amout.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/io/folders.h"
#include "engine/io/resources.h"
#include "engine/time/time.h"
#include "engine/ui/button.h"
#include "menus/menu_main.h"
#include "menus/menu_theme.h"
#include "menus/menu_well_done.h"
#include "tests/menus/menu_fixture.h"

namespace quorl::test {
namespace {

constexpr float kMinTouch = 120;  // canvas units: about 9 mm on a 6-inch phone
constexpr float kMinLetters = 36;

// Loads the real scene file instead of text written for the test. No test here steps a frame, so
// components have woken but their Starts have not run, and the checks see the scene as it was laid
// out.
class GameSceneTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Set before the scene loads, so that the layout is worked out for the same 1080 by 1920 that
    // the tests measure against.
    engine::Screen::SetSize(1080, 1920);
    engine::Folders::SetAssetRoot(QUORL_SOURCE_ASSETS);
    engine::Resources::Init(engine::Folders::AssetRoot());
    ASSERT_TRUE(
        engine::test::Ok(engine::SceneData::LoadFile(std::string(QUORL_SOURCE_ASSETS) + "/Scenes/Game.scene.json")));
    canvas = engine::GameObject::Find("Canvas");
    ASSERT_TRUE(canvas);
  }
  // Every panel at its opened place, as between levels and at the end of a level.
  void OpenAllPanels() {
    // The argument true takes in hidden children as well. Positions are set directly, without a
    // slide, so no frames are needed.
    for (MenuComponent* panel : canvas->GetComponentsInChildren<MenuComponent>(true))
      panel->rectTransform()->anchoredPosition = panel->openedPos();
    // The content of the end screen is switched on too, to be measured in the state in which a
    // player sees it.
    for (engine::Transform* t : {canvas->transform()->Find("WellDone/WellDoneContent")})
      t->gameObject()->SetActive(true);
  }
  // A button by its object's name, also inside a hidden menu.
  engine::Button* ButtonNamed(const std::string& name) const {
    // Returns the first match, or null if there is none, so callers check the result before using
    // it.
    for (engine::Button* button : canvas->GetComponentsInChildren<engine::Button>(true))
      if (button->gameObject()->name == name) return button;
    return nullptr;
  }
  engine::GameObject* canvas = nullptr;
};

TEST_F(GameSceneTest, TheNamedButtonsCallTheirMenusOperations) {
  const struct {
    const char* button;
    const char* method;
  } cases[] = {{"PlayButton", "MenuMain.PlayGame"},
               {"SettingsButton", "MenuMain.OpenSettings"},
               {"ThemeButton", "MenuMain.OpenTheme"},
               {"ChallengeButton", "MenuMain.OpenChallenge"},
               {"EditorButton", "MenuMain.OpenEditor"},
               {"ResetButton", "MenuMain.ResetGame"},
               {"RewardButton", "MenuWellDone.GetReward"},
               {"X3RewardButton", "MenuWellDone.GetX3Reward"},
               {"VibrationSwitch", "MenuSettings.ToggleVibration"},
               {"AudioSwitch", "MenuSettings.ToggleAudio"},
               {"SettingsCloseButton", "MenuSettings.Close"},
               {"ThemeMaterial0", "MenuTheme.HandleSelectMaterial_Click"},
               {"ThemeMaterial1", "MenuTheme.HandleSelectMaterial_Click"},
               {"ThemeMaterial2", "MenuTheme.HandleSelectMaterial_Click"},
               {"ThemeCloseButton", "MenuTheme.HandleBtnClose_Click"}};
  for (const auto& c : cases) {
    engine::Button* button = ButtonNamed(c.button);
    ASSERT_TRUE(button) << c.button;
    // Exactly one binding: a second one would make a single tap do two things.
    ASSERT_EQ(button->onClick.size(), 1u) << c.button;
    const engine::MethodBinding& binding = button->onClick[0];
    EXPECT_EQ(binding.method, c.method) << c.button;
    ASSERT_TRUE(binding.target) << c.button;
    // The part before the dot is the component type: "MenuMain.PlayGame" gives "MenuMain". It is
    // compared with the exact type name below, so a component of a derived type would not count.
    const std::string type = std::string(c.method).substr(0, std::string(c.method).find('.'));
    const engine::Component* menu = nullptr;
    for (const auto& component : binding.target->components())
      if (component->type().name == type) menu = component.get();
    ASSERT_TRUE(menu) << c.button << " points at an object without " << type;
    // Skips the type and the dot, leaving "PlayGame", and looks that up among the described
    // methods. A method renamed in code but not in the scene file is found out here without a
    // click.
    EXPECT_TRUE(menu->type().FindMethod(binding.method.substr(type.size() + 1))) << c.method;
  }
}

TEST_F(GameSceneTest, EachThemeButtonChoosesItsOwnMaterialAndTheChallengeButtonIsShownDisabled) {
  MenuTheme* theme = MenuTheme::instance();
  ASSERT_TRUE(theme);
  // There are at least three materials because the scene has the buttons ThemeMaterial0 to
  // ThemeMaterial2.
  ASSERT_GE(theme->_materialRope.size(), 3u);
  // Runs over the materials, not the buttons: adding a fourth material also needs a button named
  // ThemeMaterial3 with the argument 3.
  for (size_t i = 0; i < theme->_materialRope.size(); ++i) {
    ASSERT_TRUE(theme->_materialRope[i]) << i;
    engine::Button* button = ButtonNamed("ThemeMaterial" + std::to_string(i));
    ASSERT_TRUE(button) << i;
    // The theme buttons share one method, so this argument is all that tells them apart.
    EXPECT_EQ(button->onClick[0].argument, static_cast<int>(i));
  }
  engine::Button* challenge = ButtonNamed("ChallengeButton");
  ASSERT_TRUE(challenge);
  EXPECT_FALSE(challenge->interactable) << "dimmed, no press effect, no call";
}

TEST_F(GameSceneTest, TheMenusWriteIntoRealTextsAndTheWidgetsTheyNeedAreSet) {
  MenuMain* main = MenuMain::instance();
  MenuWellDone* wellDone = MenuWellDone::instance();
  ASSERT_TRUE(main && wellDone && CoinBar::instance());
  EXPECT_TRUE(main->currentLevelText());
  EXPECT_TRUE(main->bg());
  EXPECT_EQ(main->menuComponents().size(), 2u);
  EXPECT_TRUE(wellDone->rewardAmount());
  EXPECT_TRUE(wellDone->rewardX3Amount());
  EXPECT_TRUE(wellDone->bg());
  EXPECT_TRUE(wellDone->loadingX3Reward());
  EXPECT_FALSE(wellDone->loadingX3Reward()->activeSelf()) << "the offer's loading sign comes 2 s after start";
  EXPECT_TRUE(CoinBar::instance()->curCoin());
  EXPECT_TRUE(CoinBar::instance()->iconCoin());
  std::vector<UICoinAmout*> coinTexts = canvas->GetComponentsInChildren<UICoinAmout>(true);
  EXPECT_GE(coinTexts.size(), 2u);
  // Hidden coin texts are included, and each must have its text widget set.
  for (UICoinAmout* coins : coinTexts) EXPECT_TRUE(coins->coinText()) << coins->gameObject()->name;
}

TEST_F(GameSceneTest, OpenedPanelsFitThePortraitScreenWithTouchSizedButtons) {
  OpenAllPanels();
  const engine::Rect screen(0, 0, 1080, 1920);
  std::vector<engine::Button*> buttons = canvas->GetComponentsInChildren<engine::Button>(true);
  ASSERT_GE(buttons.size(), 8u);
  for (engine::Button* button : buttons) {
    const engine::Rect r = button->GetComponent<engine::RectTransform>()->rect();
    const std::string& name = button->gameObject()->name;
    EXPECT_GE(r.width, kMinTouch) << name;
    EXPECT_GE(r.height, kMinTouch) << name;
    EXPECT_GE(r.x, screen.x) << name;
    EXPECT_GE(r.y, screen.y) << name;
    // Comparing the far edge with the width alone is enough because the screen rectangle starts at
    // 0.
    EXPECT_LE(r.x + r.width, screen.width) << name;
    EXPECT_LE(r.y + r.height, screen.height) << name;
  }
  // Menus open one at a time over each other: buttons are apart within each menu.
  auto menuOf = [this](const engine::Button* button) {
    // Climbs to the ancestor directly below the canvas, so a button anywhere inside
    // WellDone/WellDoneContent belongs to WellDone. It also stops at an object without a parent.
    const engine::Transform* t = button->transform();
    while (t->parent() && t->parent() != canvas->transform()) t = t->parent();
    return t;
  };
  // j starts at i + 1, so each pair is compared once and no button with itself.
  for (size_t i = 0; i < buttons.size(); ++i)
    for (size_t j = i + 1; j < buttons.size(); ++j) {
      if (menuOf(buttons[i]) != menuOf(buttons[j])) continue;
      const engine::Rect a = buttons[i]->GetComponent<engine::RectTransform>()->rect();
      const engine::Rect b = buttons[j]->GetComponent<engine::RectTransform>()->rect();
      // Two rectangles are apart if they are separated along at least one axis. Touching edges are
      // allowed: one that spans x 0 to 200 is apart from one that begins at 200.
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << buttons[i]->gameObject()->name << " overlaps " << buttons[j]->gameObject()->name;
    }
  // Takes in texts in hidden menus too, whichever panels are open.
  for (engine::Text* text : canvas->GetComponentsInChildren<engine::Text>(true))
    EXPECT_GE(text->fontSize, kMinLetters) << text->gameObject()->name;
}

// With a notch and a home bar, the panels of the pause menu, the level map and the end
// screen are centred in the safe area, their buttons inside it.
TEST_F(GameSceneTest, PausedMapAndEndPanelsKeepToTheSafeArea) {
  engine::Screen::SetSafeInsets({0, 0, 140, 100});
  // The insets take 100 from the low end of y and 140 from the high end, so the safe area runs
  // from 100 to 1780.
  const engine::Rect safe(0, 100, 1080, 1920 - 240);
  for (const char* name : {"PausePanel", "LevelMapPanel", "AllSolvedPanel"}) {
    engine::Transform* panel = nullptr;
    // Searches hidden objects as well, since these panels need not be showing when the scene
    // loads.
    for (engine::RectTransform* rt : canvas->GetComponentsInChildren<engine::RectTransform>(true))
      if (rt->gameObject()->name == name) panel = rt->transform();
    ASSERT_NE(panel, nullptr) << name;
    const engine::Rect r = panel->gameObject()->GetComponent<engine::RectTransform>()->rect();
    // The safe area is centred at 100 + 1680 / 2 = 940 and the whole screen at 960. With a
    // tolerance of 0.5, a panel centred on the full screen fails.
    EXPECT_NEAR(r.y + 0.5f * r.height, safe.y + 0.5f * safe.height, 0.5f) << name;
    for (engine::Button* button : panel->gameObject()->GetComponentsInChildren<engine::Button>(true)) {
      const engine::Rect b = button->GetComponent<engine::RectTransform>()->rect();
      // Only y is checked, as the insets at the sides are zero.
      EXPECT_GE(b.y, safe.y) << button->gameObject()->name;
      EXPECT_LE(b.y + b.height, safe.y + safe.height) << button->gameObject()->name;
    }
  }
  engine::Screen::SetSafeInsets({});
}

TEST_F(GameSceneTest, ClosedPanelsLeaveTheScreen) {
  for (MenuComponent* panel : canvas->GetComponentsInChildren<MenuComponent>(true)) {
    // The closed position is set directly, as it would be at the end of a slide, and the rectangle
    // is read right after it.
    panel->rectTransform()->anchoredPosition = panel->closedPos();
    const engine::Rect r = panel->rectTransform()->rect();
    // Being past any one edge is enough, and a panel that just touches the edge from outside
    // counts as gone: one whose far edge lies at y 0 passes.
    const bool offScreen = r.y >= 1920 || r.y + r.height <= 0 || r.x >= 1080 || r.x + r.width <= 0;
    EXPECT_TRUE(offScreen) << panel->gameObject()->name;
  }
}

}  // namespace
}  // namespace quorl::test
