// The board's dressing: one alternative shown per decoration group, and the nut's
// texture scroll.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"
#include "game/clips_controller.h"
#include "game/nut_controller.h"
#include "tests/game/board_fixture.h"

namespace quorl::test {
namespace {

class DressingTest : public BoardTest {
 protected:
  // A group whose direct children are three alternatives, the second one shown.
  engine::GameObject* MakeGroup(const std::string& name, engine::Transform* parent = nullptr) {
    engine::GameObject* group = engine::CreateGameObject(name, parent);
    // The middle alternative starts out shown, so a test that chooses 0 or 2 can't pass on the
    // starting state.
    for (int i = 0; i < 3; ++i)
      engine::CreateGameObject(name + "Alt" + std::to_string(i), group->transform())->SetActive(i == 1);
    return group;
  }
  // A rope-template group: the alternatives sit under child 1 of child 1.
  engine::GameObject* MakePrefabEntry(const std::string& name) {
    // "Plug" and "Knot" only take up index 0 at their levels, which puts "Base" and then "Decor"
    // at index 1, where PrefabAlternatives looks. Creating the children in another order would
    // break the lookup.
    engine::GameObject* entry = engine::CreateGameObject(name);
    engine::CreateGameObject("Plug", entry->transform());
    engine::GameObject* base = engine::CreateGameObject("Base", entry->transform());
    engine::CreateGameObject("Knot", base->transform());
    MakeGroup("Decor", base->transform());
    return entry;
  }
  static std::vector<bool> Shown(engine::Transform* group) {
    std::vector<bool> out;
    out.reserve(static_cast<size_t>(group->childCount()));
    // Reads each child's own switch in child order, so a position in the result is the index of an
    // alternative.
    for (int i = 0; i < group->childCount(); ++i) out.push_back(group->GetChild(i)->gameObject()->activeSelf());
    return out;
  }
};

TEST_F(DressingTest, EachGroupShowsExactlyTheChosenAlternative) {
  BuildBoard(2);
  engine::GameObject* a = MakeGroup("A");
  engine::GameObject* b = MakeGroup("B");
  engine::GameObject* entry = MakePrefabEntry("Template");
  engine::Transform* decor = ClipsController::PrefabAlternatives(entry);
  ASSERT_NE(decor, nullptr);
  RunFrames(1);  // the controller has started and set its indices for level 0
  game->clipIndexForPlugs = 2;
  game->clipIndexForPrefabs = 0;
  // Created after the indices are chosen and given its lists before the next frame, so its first
  // frame already has both to work with. `clips` takes the groups themselves, while `prefabClips`
  // takes whole template entries whose group lies two levels down.
  auto* clips = engine::CreateGameObject("Clips")->AddComponent<ClipsController>();
  clips->clips = {a, b};
  clips->prefabClips = {entry};
  RunFrames(1);
  EXPECT_EQ(Shown(a->transform()), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(Shown(b->transform()), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(Shown(decor), (std::vector<bool>{true, false, false}));

  // Only the raised flag's groups are applied again.
  game->clipIndexForPlugs = 1;
  // This index changes without its flag, so the decor must keep showing alternative 0 after the
  // next frame; it moves to 2 only once clipChangedForPrefabs is raised below.
  game->clipIndexForPrefabs = 2;
  game->clipChangedForPlugs = true;
  RunFrames(1);
  EXPECT_FALSE(game->clipChangedForPlugs);
  EXPECT_EQ(Shown(a->transform()), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(Shown(decor), (std::vector<bool>{true, false, false}));
  game->clipChangedForPrefabs = true;
  RunFrames(1);
  EXPECT_EQ(Shown(decor), (std::vector<bool>{false, false, true}));
}

TEST_F(DressingTest, AnIndexOutsideAGroupHidesEveryAlternative) {
  engine::GameObject* a = MakeGroup("A");
  // No child of the three has index 5, so the one that was shown is switched off and nothing takes
  // its place.
  ClipsController::ShowAlternative(a->transform(), 5);
  EXPECT_EQ(Shown(a->transform()), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(ClipsController::PrefabAlternatives(a), nullptr) << "child 1 has no child 1";
}

TEST_F(DressingTest, TheNutScrollsItsOwnMaterialOnceTurned) {
  auto shared = std::make_shared<engine::Material>(engine::Shader::Find("Quorl/Unlit"));
  engine::GameObject* nutObject = engine::CreateGameObject("Nut");
  auto* renderer = nutObject->AddComponent<engine::MeshRenderer>();
  // Both renderers get the same material object, so an offset written into the shared material
  // would show on "Other" as well.
  renderer->SetMaterial(shared);
  auto* other = engine::CreateGameObject("Other")->AddComponent<engine::MeshRenderer>();
  other->SetMaterial(shared);
  auto* nut = nutObject->AddComponent<NutController>();
  // Frames that pass before TurnNut must not scroll anything.
  RunFrames(5);
  EXPECT_EQ(nut->curY, 0.0f);
  EXPECT_EQ(renderer->material()->mainTextureOffset().x, 0.0f);
  nut->TurnNut();
  // At the default speed of 2 texture widths a second, one fixed step of 1/60 s each frame.
  struct Step {
    int frames;
    float offset;
  };
  // The frame counts add up from row to row, to 1, 3, 6 and 60 frames since the turn. After 6
  // frames the offset is 6 * 2 / 60 = 0.2, and after 60 it is 2.0: it keeps growing past a whole
  // texture width and does not wrap at 1.
  const Step steps[] = {{1, 2.0f / 60}, {2, 0.1f}, {3, 0.2f}, {54, 2.0f}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.frames);
    RunFrames(s.frames);
    EXPECT_NEAR(nut->curY, s.offset, 1e-5f);
    EXPECT_NEAR(renderer->material()->mainTextureOffset().x, s.offset, 1e-5f);
  }
  // Despite its name, curY drives the x offset; y stays where it was.
  EXPECT_EQ(renderer->material()->mainTextureOffset().y, 0.0f);
  EXPECT_EQ(other->material()->mainTextureOffset().x, 0.0f) << "a piece sharing the material stays still";
}

}  // namespace
}  // namespace quorl::test
