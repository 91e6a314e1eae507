// The checker's two rendering duties: the rope's theme material, and the particle
// impostors drawn with the particle material.
#include <gtest/gtest.h>

#include <algorithm>

#include "check/rod_checker.h"
#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/log/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/rope/rope_mesh.h"
#include "menus/menu_theme.h"
#include "persist/kel_game_utilities.h"
#include "tests/game/board_fixture.h"

namespace quorl::test {
namespace {

// Checks a RodChecker by what it leaves behind: the material on its MeshRenderer and the items in
// the graphics draw list. The fixture builds a theme of three greys and one rope, and the tests
// then change the stored choice, the shader or the enabled flag and look again. Theme tests
// compare colours, since ropes wear copies. Particle tests call CreateMaterialIfNeeded and then
// DrawParticles themselves, on meshes with four coincident vertices per particle.
engine::RopeMesh Quads(int particles) {
  engine::RopeMesh mesh;
  for (int p = 0; p < particles; ++p)
    for (int corner = 0; corner < 4; ++corner) mesh.positions.push_back({0.1f * p, 0, 0});
  return mesh;
}

class DrawingTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    theme = engine::CreateGameObject("MenuTheme")->AddComponent<MenuTheme>();
    // Three different greys, so a colour alone tells which theme entry a rope copied.
    for (float g : {0.2f, 0.5f, 0.8f}) {
      auto m = std::make_shared<engine::Material>(engine::Shader::Find("Quorl/Lit"));
      m->SetColor({g, g, g, 1});
      theme->_materialRope.push_back(m);
    }
    engine::GameObject* ropeObject = engine::CreateGameObject("Rope");
    ropeObject->layer = 7;
    renderer = ropeObject->AddComponent<engine::MeshRenderer>();
    checker = ropeObject->AddComponent<RodChecker>();
    // Must be set before the first frame runs: the start material is picked then, from this index
    // and the stored choice.
    checker->materialIndex = 1;
    RunFrames(1);
  }
  std::vector<const engine::DrawItem*> Draws() const {
    std::vector<const engine::DrawItem*> out;
    for (const auto& d : engine::Graphics::immediateDraws()) out.push_back(&d);
    return out;
  }
  MenuTheme* theme = nullptr;
  engine::MeshRenderer* renderer = nullptr;
  RodChecker* checker = nullptr;
};

TEST_F(DrawingTest, TheStartMaterialIsAFreshCopyOfTheThemeMaterial) {
  ASSERT_NE(renderer->material(), nullptr);
  EXPECT_NE(renderer->material(), theme->_materialRope[1]);
  EXPECT_EQ(renderer->material()->color(), theme->_materialRope[1]->color());
  EXPECT_EQ(renderer->materials.size(), 1u);
  theme->_materialRope[1]->SetColor({1, 0, 0, 1});
  EXPECT_NE(renderer->material()->color(), theme->_materialRope[1]->color()) << "later theme edits stay out";
}

// The entry is (materialIndex + choice) modulo the theme size: 1 + 2 = 3 wraps to 0, and 1 + 1
// gives 2. A stored choice outside 0 to 2, such as 9 or -1, counts as choice 0 and leaves the
// rope's own index, 1.
TEST_F(DrawingTest, NewRopesStartInTheStoredChoiceShiftedByTheirOwnIndex) {
  const struct {
    int stored;
    int expected;  // the theme material the new rope (materialIndex 1 of 3) starts with
  } cases[] = {{2, 0}, {1, 2}, {0, 1}, {9, 1}, {-1, 1}};
  for (const auto& c : cases) {
    // Stored before the rope exists, so the rope has to read the choice at its start rather than
    // hear the change event.
    KelGameUtilities::SetMaterialRopeCurrent(c.stored);
    engine::GameObject* ropeObject = engine::CreateGameObject("NewRope");
    auto* newRenderer = ropeObject->AddComponent<engine::MeshRenderer>();
    ropeObject->AddComponent<RodChecker>()->materialIndex = 1;
    RunFrames(1);
    ASSERT_NE(newRenderer->material(), nullptr) << c.stored;
    EXPECT_EQ(newRenderer->material()->color(), theme->_materialRope[c.expected]->color()) << c.stored;
    engine::DestroyImmediate(ropeObject);
  }
}

// Only the set of patterns matters, so the result is sorted before comparing. A shift with
// wrap-around keeps the four distinct: choice 1 turns 0, 1, 2, 3 into 1, 2, 3, 0.
TEST_F(DrawingTest, UnderEveryChoiceEachRopeWearsAPatternOfItsOwn) {
  for (int choice = 0; choice < 4; ++choice) {
    std::vector<int> worn;
    worn.reserve(4);
    for (int rope = 0; rope < 4; ++rope) worn.push_back(RodChecker::PatternFor(rope, choice, 4));
    std::sort(worn.begin(), worn.end());
    EXPECT_EQ(worn, (std::vector<int>{0, 1, 2, 3})) << "choice " << choice;
  }
}

TEST_F(DrawingTest, ThemeChangesReachOnlyEnabledCheckers) {
  KelGameUtilities::SetMaterialRopeCurrent(1);
  EXPECT_EQ(renderer->material()->color(), theme->_materialRope[2]->color());
  checker->setEnabled(false);
  // An enabled checker would switch to entry 1 here. This one stays on entry 2 because the event
  // does not reach it, and enabling it again does not make it catch up.
  KelGameUtilities::SetMaterialRopeCurrent(0);
  EXPECT_EQ(renderer->material()->color(), theme->_materialRope[2]->color());
  checker->setEnabled(true);
  EXPECT_EQ(renderer->material()->color(), theme->_materialRope[2]->color()) << "only the next event counts";
  KelGameUtilities::SetMaterialRopeCurrent(2);
  EXPECT_EQ(renderer->material()->color(), theme->_materialRope[0]->color());
  KelGameUtilities::SetMaterialRopeCurrent(9);  // outside the theme: the rope's own set, choice 0
  EXPECT_EQ(renderer->material()->color(), theme->_materialRope[1]->color());
}

// The fixture leaves the shader unset, so both calls have to cope with having no material, even
// with a mesh waiting.
TEST_F(DrawingTest, WithoutAShaderNothingIsMadeOrDrawn) {
  checker->setListMeshes({Quads(3)});
  checker->CreateMaterialIfNeeded();
  checker->DrawParticles();
  EXPECT_EQ(checker->ParticleMaterial(), nullptr);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(DrawingTest, EachMeshIsSubmittedOnceOnTheCheckersLayer) {
  // The draw list is static and outlives a test, so it is emptied here and again at the end to
  // keep the counts exact.
  engine::Graphics::ClearImmediateDraws();
  checker->shader = engine::Shader::Find("Quorl/ParticleImpostor");
  checker->radiusScale = 1.5f;
  checker->particleColor = {0.2f, 0.4f, 0.6f, 1};
  checker->setListMeshes({Quads(3), Quads(2)});
  checker->CreateMaterialIfNeeded();
  checker->DrawParticles();
  engine::Material* material = checker->ParticleMaterial();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->hideFlags, engine::kHideAndDontSave);
  EXPECT_EQ(material->GetFloat("_RadiusScale"), 1.5f);
  EXPECT_EQ(material->GetColor("_Color"), checker->particleColor);
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  for (const auto* d : draws) {
    EXPECT_EQ(d->layer, 7);
    EXPECT_EQ(d->material.get(), material);
  }
  // Three particles times four corners make 12 vertices and two make 8, which also fixes the order
  // of submission.
  EXPECT_EQ(draws[0]->mesh->positions().size(), 12u);
  EXPECT_EQ(draws[1]->mesh->positions().size(), 8u);
  engine::Graphics::ClearImmediateDraws();
}

// The parameters reach the material even when nothing is submitted, so turning render off skips
// just the draw.
TEST_F(DrawingTest, RenderOffStillKeepsTheMaterialUpToDate) {
  engine::Graphics::ClearImmediateDraws();
  checker->shader = engine::Shader::Find("Quorl/ParticleImpostor");
  checker->render = false;
  checker->radiusScale = 2.0f;
  checker->setListMeshes({Quads(3)});
  checker->CreateMaterialIfNeeded();
  checker->DrawParticles();
  ASSERT_NE(checker->ParticleMaterial(), nullptr);
  EXPECT_EQ(checker->ParticleMaterial()->GetFloat("_RadiusScale"), 2.0f);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(DrawingTest, AnotherShaderReplacesTheMaterialAndDisablingDropsIt) {
  checker->shader = engine::Shader::Find("Quorl/ParticleImpostor");
  checker->CreateMaterialIfNeeded();
  engine::Material* first = checker->ParticleMaterial();
  checker->CreateMaterialIfNeeded();
  EXPECT_EQ(checker->ParticleMaterial(), first) << "one material per shader";
  checker->shader = engine::Shader::Find("Quorl/Unlit");
  checker->CreateMaterialIfNeeded();
  EXPECT_NE(checker->ParticleMaterial(), first);
  EXPECT_EQ(checker->ParticleMaterial()->shader(), checker->shader);
  checker->shader = nullptr;
  engine::Material* kept = checker->ParticleMaterial();
  checker->CreateMaterialIfNeeded();
  EXPECT_EQ(checker->ParticleMaterial(), kept) << "clearing the shader keeps the last material";
  checker->setEnabled(false);
  EXPECT_EQ(checker->ParticleMaterial(), nullptr);
}

// Neither source has a main function, so the shader cannot work. The second call already has a
// material for this shader yet logs again, which is why the count is 2.
TEST_F(DrawingTest, AnUnsupportedShaderIsReportedEveryTimeButStillUsed) {
  checker->shader = std::make_shared<engine::Shader>("Broken", "void nothing() {}", "void nothing() {}",
                                                     engine::ShaderState{}, std::vector<engine::ShaderProperty>{});
  engine::LogCapture log;
  checker->CreateMaterialIfNeeded();
  checker->CreateMaterialIfNeeded();
  EXPECT_EQ(log.Count("Particle rendering shader not suported."), 2);
  EXPECT_NE(checker->ParticleMaterial(), nullptr);
}

}  // namespace
}  // namespace quorl::test
