// The theme and challenge menus: the theme is shown and hidden by its curtain and
// content alone (isOpened never changes), a chosen material is stored and reaches the
// ropes at once and the check mark follows it, a material the theme lacks is refused
// with a warning; the challenge menu is the plain base menu.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "check/rod_checker.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shader.h"
#include "menus/menu_challenge.h"
#include "menus/menu_theme.h"
#include "persist/kel_game_utilities.h"
#include "tests/menus/menu_fixture.h"

namespace quorl::test {
namespace {

// The marks sit inside Content, and Content sits beside Theme, not under it. The scene names no
// rope materials; SetUp adds them.
std::string Scene() {
  return R"({"objects": [
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Curtain", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}]},
      {"name": "Content", "active": false, "components": [{"type": "RectTransform"}], "children": [
        {"name": "Mark0", "active": false}, {"name": "Mark1", "active": false}, {"name": "Mark2", "active": false}]},
      {"name": "Theme", "components": [{"type": "MenuTheme", "fields": {"_curtainGO": "Canvas/Curtain",
        "components": "Canvas/Content",
        "_selectedMarks": ["Canvas/Content/Mark0", "Canvas/Content/Mark1", "Canvas/Content/Mark2"]}}]},
      {"name": "ChallengeContent", "active": false},
      {"name": "Challenge", "components": [{"type": "MenuChallenge", "fields": {"components": "Canvas/ChallengeContent"}}]}]},
    {"name": "Rope", "components": [{"type": "MeshRenderer"}, {"type": "RodChecker"}]}]})";
}

class ThemeTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Load(Scene());
    // Three different greys make the rope's colour tell which material it wears: 0.2 is index 0,
    // 0.5 index 1 and 0.8 index 2. They are added after Load, which creates the theme, and before
    // the first frame runs.
    for (float g : {0.2f, 0.5f, 0.8f}) {
      auto m = std::make_shared<engine::Material>(engine::Shader::Find("Quorl/Lit"));
      m->SetColor({g, g, g, 1});
      theme()->_materialRope.push_back(m);
    }
    RunFrames(1);
  }
  static MenuTheme* theme() { return MenuTheme::instance(); }
  static engine::GameObject* At(const std::string& path) {
    return engine::GameObject::Find("Canvas")->transform()->Find(path)->gameObject();
  }
  static engine::Color ropeColor() {
    return engine::GameObject::Find("Rope")->GetComponent<engine::MeshRenderer>()->material()->color();
  }
};

TEST_F(ThemeTest, OpenAndTheCloseButtonShowAndHideCurtainAndContentWithoutOpeningTheMenu) {
  theme()->Open();
  EXPECT_TRUE(At("Curtain")->activeSelf());
  EXPECT_TRUE(At("Content")->activeSelf());
  EXPECT_FALSE(theme()->isOpened());
  theme()->HandleBtnClose_Click();
  EXPECT_FALSE(At("Curtain")->activeSelf());
  EXPECT_FALSE(At("Content")->activeSelf());
  EXPECT_FALSE(theme()->isOpened());
}

TEST_F(ThemeTest, TheBaseCloseHidesTheContentAndLeavesTheCurtain) {
  theme()->Open();
  // Close works here although isOpened has stayed false, and it skips the curtain that
  // HandleBtnClose_Click also hides.
  theme()->Close();
  EXPECT_FALSE(At("Content")->activeSelf());
  EXPECT_TRUE(At("Curtain")->activeSelf());
  EXPECT_FALSE(theme()->isOpened());
}

TEST_F(ThemeTest, AChosenMaterialIsStoredReachesTheRopesAndIsMarked) {
  theme()->Open();
  EXPECT_TRUE(At("Content/Mark0")->activeSelf()) << "nothing stored reads as material 0";
  int announced = -1;
  static int* sink = nullptr;
  // The lambda captures nothing, so it reaches the local through a static pointer. A static is
  // initialised just once, so the address is assigned separately; a repeated run of the test then
  // points at its own local.
  sink = &announced;
  // The handler is kept in a variable so that -= can name the same one that += added. It must be
  // removed before announced goes out of scope.
  const IntHandler spy([](int v) { *sink = v; });
  KelGameUtilities::OnChangeMaterialRope += spy;
  theme()->HandleSelectMaterial_Click(2);
  KelGameUtilities::OnChangeMaterialRope -= spy;
  EXPECT_EQ(KelGameUtilities::MaterialRopeCurrent(), 2);
  EXPECT_EQ(announced, 2);
  // No frame has run since the click, so the rope has to change within the call.
  EXPECT_EQ(ropeColor(), theme()->_materialRope[2]->color());
  EXPECT_FALSE(At("Content/Mark0")->activeSelf());
  EXPECT_TRUE(At("Content/Mark2")->activeSelf());
}

TEST_F(ThemeTest, AMaterialTheThemeLacksIsRefusedWithAWarning) {
  // Material 1 is not the default 0, so a refusal that fell back to the default would show.
  theme()->HandleSelectMaterial_Click(1);
  // With three materials the valid range is 0 to 2: -1 lies just below it and 3 just above.
  for (int index : {-1, 3, 1000}) {
    log_.Clear();
    theme()->HandleSelectMaterial_Click(index);
    EXPECT_EQ(KelGameUtilities::MaterialRopeCurrent(), 1) << index;
    EXPECT_EQ(ropeColor(), theme()->_materialRope[1]->color()) << index;
    EXPECT_TRUE(At("Content/Mark1")->activeSelf()) << index;
    EXPECT_TRUE(log_.ContainsSubstring("MenuTheme: no rope material " + std::to_string(index))) << index;
  }
}

// Unlike in the theme menu, isOpened follows Open and Close here.
TEST_F(ThemeTest, TheChallengeMenuIsThePlainBaseMenu) {
  MenuChallenge* challenge = MenuChallenge::instance();
  ASSERT_NE(challenge, nullptr);
  challenge->Open();
  EXPECT_TRUE(challenge->isOpened());
  EXPECT_TRUE(At("ChallengeContent")->activeSelf());
  challenge->Close();
  EXPECT_FALSE(challenge->isOpened());
  EXPECT_FALSE(At("ChallengeContent")->activeSelf());
}

}  // namespace
}  // namespace quorl::test
