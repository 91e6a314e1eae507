// Scenes by build index: loading, reloading with survivors, failed builders,
// and the transform tree the scene is made of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/instantiate.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/status.h"

using namespace engine;
using engine::test::Events;
using engine::test::Record;
using engine::test::RunFrames;

namespace {

using engine::test::HookProbe;

// Counts exact matches in the shared event list and leaves the list as it is.
int CountEvent(const std::string& e) { return static_cast<int>(std::count(Events().begin(), Events().end(), e)); }

class SceneTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    builds = 0;
    // Scene 0: a manager that asks to survive, a board with a nested object that
    // also asks (and cannot), and a plain object.
    Scenes::SetBuildScene(0, "Main", [this]() -> engine::Status {
      ++builds;
      GameObject* manager = CreateGameObject("Manager");
      manager->AddComponent<HookProbe>();
      // Carries no mark of its own; it can survive only through its parent.
      CreateGameObject("Child", manager->transform());
      KeepAcrossSceneLoads(manager);
      GameObject* board = CreateGameObject("Board");
      board->AddComponent<HookProbe>();
      GameObject* socket = CreateGameObject("Socket", board->transform());
      // Socket hangs below Board, so this request has no effect and the object goes when Board
      // goes.
      KeepAcrossSceneLoads(socket);
      CreateGameObject("Plain");
      return {};
    });
    Scenes::SetBuildScene(1, "Broken", []() -> engine::Status {
      // Made before the failure, so that there is something for the loader to clean up.
      CreateGameObject("HalfMade");
      return engine::Status::Fail("the level data is missing");
    });
  }
  // Counts the runs of scene 0's builder, which tells a load that was merely requested from one
  // that has happened.
  int builds = 0;
};

// The names come in root order, so comparing the list also checks where a survivor ends up.
std::vector<std::string> RootNames() {
  std::vector<std::string> out;
  for (GameObject* r : RootObjects()) out.push_back(r->name);
  return out;
}

TEST_F(SceneTest, OnlyRootsCanBeMarkedToSurvive) {
  ASSERT_TRUE(Scenes::LoadSceneNow(0));
  EXPECT_TRUE(GameObject::Find("Manager")->dontDestroyOnLoad());
  EXPECT_FALSE(GameObject::Find("Socket")->dontDestroyOnLoad());
  EXPECT_EQ(Scenes::activeSceneIndex(), 0);
  EXPECT_EQ(Scenes::activeSceneName(), "Main");
  // Indices 0 and 1 were registered by SetUp.
  EXPECT_EQ(Scenes::sceneCountInBuildSettings(), 2);
}

TEST_F(SceneTest, ReloadKeepsTheSurvivorsAndReplacesTheRest) {
  ASSERT_TRUE(Scenes::LoadSceneNow(0));
  // After the reload, names find the new objects as well. Only handles taken beforehand can tell
  // whether the old ones are still there.
  Ref<GameObject> manager(GameObject::Find("Manager"));
  Ref<GameObject> managerChild(GameObject::Find("Child"));
  Ref<GameObject> board(GameObject::Find("Board"));
  Ref<GameObject> socket(GameObject::Find("Socket"));
  Ref<GameObject> plain(GameObject::Find("Plain"));
  RunFrames(2);
  // From here on the counts cover the reload only.
  Events().clear();

  ASSERT_TRUE(Scenes::LoadSceneNow(0));
  EXPECT_EQ(builds, 2);
  // The survivor and what hangs below it are the same objects; the rest is new.
  EXPECT_TRUE(manager);
  EXPECT_TRUE(managerChild);
  EXPECT_EQ(managerChild->transform()->parent(), manager->transform());
  EXPECT_FALSE(board);
  EXPECT_FALSE(socket);
  EXPECT_FALSE(plain);
  ASSERT_NE(GameObject::Find("Board"), nullptr);
  ASSERT_NE(GameObject::Find("Socket"), nullptr);
  // The rebuilt scene made a second manager; the survivor was not rebuilt or woken again.
  EXPECT_EQ(CountEvent("Board.OnDestroy"), 1);
  EXPECT_EQ(CountEvent("Manager.OnDestroy"), 0);
  EXPECT_EQ(CountEvent("Board.Awake"), 1);
  // The first manager's Awake was cleared above, so this one belongs to the second manager.
  EXPECT_EQ(CountEvent("Manager.Awake"), 1);
  // The survivor keeps its place in front, and the new roots follow in the order the builder made
  // them.
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"Manager", "Manager", "Board", "Plain"}));
  EXPECT_EQ(RootObjects()[0], manager.get());
}

TEST_F(SceneTest, RequestedLoadHappensAtTheEndOfTheFrame) {
  ASSERT_TRUE(Scenes::LoadSceneNow(0));
  Ref<GameObject> board(GameObject::Find("Board"));
  // Only a request: the builder has not run yet and builds stays at 1. The end of the next frame
  // carries it out.
  Scenes::LoadScene(0);
  EXPECT_TRUE(board);  // objects stay usable for the rest of the frame
  EXPECT_EQ(builds, 1);
  RunFrames(1);
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(board);
  EXPECT_NE(GameObject::Find("Board"), nullptr);
}

TEST_F(SceneTest, FailedBuildLeavesNoHalfMadeObjectsAndSaysWhy) {
  ASSERT_TRUE(Scenes::LoadSceneNow(0));
  Ref<GameObject> manager(GameObject::Find("Manager"));
  LogCapture log;
  std::string error;
  // The returned status carries the builder's own reason, while the log line puts the scene's name
  // in front of it.
  error = Scenes::LoadSceneNow(1).message();
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error, "the level data is missing");
  EXPECT_TRUE(log.ContainsSubstring("Broken failed to load: the level data is missing"));
  EXPECT_EQ(GameObject::Find("HalfMade"), nullptr);
  // The survivor is not part of the failed scene, so it is still there after the cleanup.
  EXPECT_TRUE(manager);

  // No builder was set for index 7. The load fails with its own message and leaves the survivor
  // alone.
  error = Scenes::LoadSceneNow(7).message();
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error, "no scene with build index 7");
  EXPECT_TRUE(manager);
}

TEST_F(SceneTest, SurvivorMovedUnderANestedParentLosesItsMark) {
  ASSERT_TRUE(Scenes::LoadSceneNow(0));
  GameObject* manager = GameObject::Find("Manager");
  // Moving it below Board takes the mark away, so the next load treats it like any other child of
  // Board.
  manager->transform()->SetParent(GameObject::Find("Board")->transform());
  EXPECT_FALSE(manager->dontDestroyOnLoad());
  // Searching by name after the load would find the manager of the new scene, so the old one is
  // followed by handle.
  Ref<GameObject> ref(manager);
  ASSERT_TRUE(Scenes::LoadSceneNow(0));
  EXPECT_FALSE(ref);
}

// ---- the transform tree ----

using TransformTest = engine::test::EngineTest;

// Component lookup: described classes are told by their description, the rest by the language.
struct ScTouchable {
  virtual ~ScTouchable() = default;
};
class ScShape : public Component {
  QUORL_COMPONENT(ScShape, Component)
};
QUORL_DESCRIBE(ScShape) {}
// The ScTouchable part is a second base, so its address may differ from that of the component. The
// test therefore compares with a static_cast pointer.
class ScCircle : public ScShape, public ScTouchable {
  QUORL_COMPONENT(ScCircle, ScShape)
};
QUORL_DESCRIBE(ScCircle) {}
class ScPlainCircle : public ScCircle {};  // describes nothing of its own: it reads as a ScCircle

// Compares each axis with a small tolerance, because rotation and scaling leave rounding errors in
// the floats.
bool Near(Vec3 a, Vec3 b) {
  return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

TEST_F(TransformTest, WorldPositionFollowsParentsAndSurvivesReparenting) {
  GameObject* parent = CreateGameObject("Parent");
  parent->transform()->setLocalPosition({10, 0, 0});
  parent->transform()->setLocalScale({2, 2, 2});
  parent->transform()->setLocalRotation(Quat::Euler(0, 0, 90));
  GameObject* child = CreateGameObject("Child", parent->transform());
  child->transform()->setLocalPosition({1, 0, 0});
  // Scale, then rotation, then offset: (1,0,0) doubles to (2,0,0), turns by 90 degrees about z to
  // (0,2,0), and moves by 10 to (10,2,0).
  EXPECT_TRUE(Near(child->transform()->position(), {10, 2, 0}));

  child->transform()->setPosition({0, 0, 5});
  EXPECT_TRUE(Near(child->transform()->position(), {0, 0, 5}));
  child->transform()->SetParent(nullptr);  // keeps the world position
  EXPECT_TRUE(Near(child->transform()->localPosition(), {0, 0, 5}));
  // The child had no scale of its own. The parent's factor of 2 moves into it, so that its size in
  // the world stays the same on leaving.
  EXPECT_TRUE(Near(child->transform()->lossyScale(), {2, 2, 2}));

  // The world position does change: (0,0,5) under the parent's scale and offset now lies at
  // (10,0,10).
  child->transform()->SetParent(parent->transform(), false);  // keeps the local values
  EXPECT_TRUE(Near(child->transform()->localPosition(), {0, 0, 5}));
}

TEST_F(TransformTest, WorldMatricesFollowEveryChangeAboveThem) {
  GameObject* top = CreateGameObject("Top");
  GameObject* middle = CreateGameObject("Middle", top->transform());
  GameObject* leaf = CreateGameObject("Leaf", middle->transform());
  leaf->transform()->setLocalPosition({1, 0, 0});
  // Reading the position here matters: a world matrix kept from this call must not be served after
  // the changes below.
  EXPECT_TRUE(Near(leaf->transform()->position(), {1, 0, 0}));
  // Each change is seen at once, however many world matrices were read (and kept) before it.
  top->transform()->setLocalPosition({0, 5, 0});
  EXPECT_TRUE(Near(leaf->transform()->position(), {1, 5, 0}));
  middle->transform()->setLocalScale({3, 3, 3});
  // The point lies at 2 in the middle object's space: 1 from the leaf's offset and 1 from the
  // point. Scaled by 3 it is 6, and the top adds 5 in y.
  EXPECT_TRUE(Near(leaf->transform()->TransformPoint({1, 0, 0}), {6, 5, 0}));
  GameObject* other = CreateGameObject("Other");
  other->transform()->setLocalPosition({0, 0, -2});
  // The middle keeps its scale of 3 and its zero offset, so the leaf lands at 3 in x and takes z
  // from the new parent.
  middle->transform()->SetParent(other->transform(), false);
  EXPECT_TRUE(Near(leaf->transform()->position(), {3, 0, -2}));
  // The copy takes the local values, not the place in the world. Below Top, its leaf is at 3 in x
  // and 5 in y.
  GameObject* copy = Instantiate(middle, top->transform());
  EXPECT_TRUE(Near(copy->transform()->GetChild(0)->position(), {3, 5, 0}));
  middle->transform()->SetParent(nullptr, false);
  EXPECT_TRUE(Near(leaf->transform()->position(), {3, 0, 0}));
}

TEST_F(TransformTest, ComponentLookupFindsBasesInterfacesAndUndescribedSubclasses) {
  GameObject* go = CreateGameObject("Shapes");
  auto* plain = go->AddComponent<ScPlainCircle>();
  auto* shape = go->AddComponent<ScShape>();
  // Both components are shapes; the one added first wins.
  EXPECT_EQ(go->GetComponent<ScShape>(), plain);
  EXPECT_EQ(go->GetComponent<ScCircle>(), plain);
  // This class has no description of its own, so the lookup must tell it from a ScCircle by its
  // C++ type.
  EXPECT_EQ(go->GetComponent<ScPlainCircle>(), plain);
  EXPECT_EQ(go->GetComponent<ScTouchable>(), static_cast<ScTouchable*>(plain));
  EXPECT_EQ(go->GetComponents<ScShape>(), (std::vector<ScShape*>{plain, shape}));
  EXPECT_EQ(go->GetComponents<ScCircle>().size(), 1u);
  // Asking a component searches its whole object: shape itself is not a ScTouchable, but its
  // neighbour is.
  EXPECT_EQ(shape->GetComponent<ScTouchable>(), static_cast<ScTouchable*>(plain));
  EXPECT_EQ(go->GetComponent<HookProbe>(), nullptr);
  EXPECT_EQ(go->GetComponent<Transform>(), go->transform());
}

TEST_F(TransformTest, ChildrenAreOrderedAndCyclesAreRefused) {
  GameObject* root = CreateGameObject("Root");
  GameObject* a = CreateGameObject("A", root->transform());
  GameObject* b = CreateGameObject("B", root->transform());
  GameObject* c = CreateGameObject("C", root->transform());
  EXPECT_EQ(b->transform()->GetSiblingIndex(), 1);
  // The others move back by one, which gives C, A, B.
  c->transform()->SetSiblingIndex(0);
  EXPECT_EQ(root->transform()->GetChild(0), c->transform());
  EXPECT_EQ(root->transform()->GetChild(1), a->transform());
  // Three children take the indices 0 to 2. An index outside them, negative ones included, gives
  // null.
  EXPECT_EQ(root->transform()->GetChild(3), nullptr);
  EXPECT_EQ(root->transform()->GetChild(-1), nullptr);

  LogCapture log;
  // A is a child of Root, so this would close a loop. The call changes nothing and leaves one line
  // in the log.
  root->transform()->SetParent(a->transform());
  EXPECT_EQ(root->transform()->parent(), nullptr);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(a->transform()->root(), root->transform());
  EXPECT_EQ(root->transform()->Find("C"), c->transform());
  EXPECT_EQ(root->transform()->Find("Nope"), nullptr);
}

TEST_F(TransformTest, ComponentLookupInChildrenSkipsInactiveUnlessAsked) {
  GameObject* root = CreateGameObject("Root");
  // Created before Lit, so its probe comes first as soon as inactive objects are searched too.
  GameObject* dark = CreateGameObject("Dark", root->transform());
  dark->SetActive(false);
  GameObject* lit = CreateGameObject("Lit", root->transform());
  auto* hidden = dark->AddComponent<HookProbe>();
  auto* shown = lit->AddComponent<HookProbe>();
  // The plain lookup stays on the object itself and does not go down to its children.
  EXPECT_EQ(root->GetComponent<HookProbe>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<HookProbe>(), shown);
  EXPECT_EQ(root->GetComponentInChildren<HookProbe>(true), hidden);
  EXPECT_EQ(root->GetComponentsInChildren<HookProbe>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<HookProbe>(true).size(), 2u);
  EXPECT_EQ(lit->GetComponentOfType(HookProbe::StaticType()), shown);
  EXPECT_EQ(shown->GetComponent<Transform>(), lit->transform());
}

}  // namespace
