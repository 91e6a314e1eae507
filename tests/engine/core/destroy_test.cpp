// Destroyed objects and components read as null through every handle: at once,
// at the end of the frame, or after some seconds of game time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "tests/engine/core/engine_fixture.h"

using namespace engine;
using engine::test::RunFrames;

namespace {

class DsMark : public Component {
  QUORL_COMPONENT(DsMark, Component)
};
QUORL_DESCRIBE(DsMark) {}

// Destroys its own object in its first Update.
class DsSelfDestroyer : public Component {
  QUORL_COMPONENT(DsSelfDestroyer, Component)
 public:
  bool now = false;
  int updates = 0;
  void Update() override {
    ++updates;
    // With `now` set, the component is destroyed while its own Update is still running. Nothing
    // after this call may touch a member, and the count is therefore raised first.
    if (now) DestroyImmediate(gameObject());
    else Destroy(gameObject());
  }
};
QUORL_DESCRIBE(DsSelfDestroyer) {}

using DestroyTest = engine::test::EngineTest;

TEST_F(DestroyTest, ImmediateDestroyNullsObjectComponentAndChildHandles) {
  GameObject* root = CreateGameObject("Root");
  GameObject* child = CreateGameObject("Child", root->transform());
  Ref<GameObject> rootRef(root), childRef(child);
  Ref<DsMark> markRef(child->AddComponent<DsMark>());
  Ref<Transform> transformRef(child->transform());
  // A handle to the base class made from one to the derived class follows the same object, so it
  // must go null along with it.
  Ref<Component> asBase = markRef;
  ASSERT_TRUE(rootRef && childRef && markRef && transformRef && asBase);

  DestroyImmediate(root);
  EXPECT_EQ(rootRef, nullptr);
  EXPECT_EQ(childRef, nullptr);
  EXPECT_EQ(markRef, nullptr);
  EXPECT_EQ(transformRef, nullptr);
  EXPECT_EQ(asBase, nullptr);
  EXPECT_FALSE(rootRef);
  EXPECT_EQ(rootRef.get(), nullptr);
}

TEST_F(DestroyTest, StaleHandleStaysNullWhenTheSlotIsReused) {
  Ref<GameObject> old(CreateGameObject("Old"));
  // The id is copied out before the destroy so that it can be looked up directly afterwards.
  ObjectId oldId = old.id();
  DestroyImmediate(old.get());
  // New objects take the freed slots; the old handle still reads null.
  for (int i = 0; i < 8; ++i) CreateGameObject("New" + std::to_string(i));
  EXPECT_EQ(old, nullptr);
  // Destroying does not clear the id kept in a handle. The handle reads null because looking the
  // id up finds nothing, so a non-null id says nothing about whether the object is alive.
  EXPECT_FALSE(oldId.IsNull());
  EXPECT_EQ(detail::LookupObject(oldId), nullptr);
}

TEST_F(DestroyTest, EndOfFrameDestroyKeepsTheObjectUsableUntilTheFrameEnds) {
  GameObject* go = CreateGameObject("Go");
  Ref<GameObject> ref(go);
  Destroy(go);
  Destroy(go);  // asking twice is harmless
  EXPECT_TRUE(ref);
  EXPECT_EQ(GameObject::Find("Go"), go);
  RunFrames(1);
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(GameObject::Find("Go"), nullptr);
}

TEST_F(DestroyTest, DestroyFromUpdateTakesEffectAtTheEndOfThatFrame) {
  GameObject* go = CreateGameObject("Go");
  auto* d = go->AddComponent<DsSelfDestroyer>();
  Ref<DsSelfDestroyer> ref(d);
  RunFrames(1);
  EXPECT_EQ(ref, nullptr);

  GameObject* go2 = CreateGameObject("Go2");
  auto* d2 = go2->AddComponent<DsSelfDestroyer>();
  // Must be set before the frame runs, since the object is destroyed in its first Update.
  d2->now = true;
  Ref<GameObject> ref2(go2);
  RunFrames(1);
  EXPECT_EQ(ref2, nullptr);
}

TEST_F(DestroyTest, DelayedDestroyHappensAtTheFirstFrameEndAfterTheDelay) {
  struct Case {
    float delay;
    int framesBefore;  // frames already run when Destroy is asked
    int lastAliveFrame;
  };
  // A frame is 1/60 s of game time, so a delay of 0.25 s lasts 15 frames: asked after frame 10,
  // the object is still there after frame 24 and gone after frame 25. In the same way 0.1 s after
  // frame 3 ends with frame 9.
  for (const Case& c : {Case{0.5f, 0, 29}, Case{1.0f / 60.0f, 0, 0}, Case{0.25f, 10, 24}, Case{0.1f, 3, 8}}) {
    // Each case starts from a reset engine, so framesBefore is the true number of frames already
    // run.
    ResetEngine();
    SCOPED_TRACE("delay " + std::to_string(c.delay) + " after frame " + std::to_string(c.framesBefore));
    RunFrames(c.framesBefore);
    Ref<GameObject> ref(CreateGameObject("Timed"));
    Destroy(ref.get(), c.delay);
    int destroyedAt = -1;
    // The limit of 100 frames ends the loop if the object is never destroyed; destroyedAt then
    // stays -1 and the check fails instead of hanging.
    for (int f = c.framesBefore + 1; f <= 100 && destroyedAt < 0; ++f) {
      RunFrames(1);
      if (!ref) destroyedAt = f;
    }
    EXPECT_EQ(destroyedAt, c.lastAliveFrame + 1);
  }
}

TEST_F(DestroyTest, DelayedDestroyWaitsForGameTimeNotRealTime) {
  Ref<GameObject> ref(CreateGameObject("Timed"));
  Destroy(ref.get(), 0.1f);
  // At time scale 0 the 60 frames add no game time, so the 0.1 s delay has not begun to run down.
  // The six frames after the scale returns to 1 make up the whole delay.
  Time::setTimeScale(0);
  RunFrames(60);
  EXPECT_TRUE(ref);
  Time::setTimeScale(1);
  RunFrames(6);
  EXPECT_FALSE(ref);
}

TEST_F(DestroyTest, DestroyingAComponentAtFrameEndLeavesTheObject) {
  GameObject* go = CreateGameObject("Go");
  Ref<DsMark> mark(go->AddComponent<DsMark>());
  // The handle's type picks the Component overload, which removes only this component.
  Destroy(mark.get());
  RunFrames(1);
  EXPECT_EQ(mark, nullptr);
  EXPECT_EQ(go->GetComponent<DsMark>(), nullptr);
  EXPECT_EQ(GameObject::Find("Go"), go);
}

TEST_F(DestroyTest, DestroyingATransformTakesItsObject) {
  GameObject* go = CreateGameObject("Go");
  Ref<GameObject> ref(go);
  // An object cannot exist without its transform, so this request takes the whole object, and at
  // once.
  DestroyImmediate(go->transform());
  EXPECT_EQ(ref, nullptr);
}

TEST_F(DestroyTest, NullTargetsAreIgnored) {
  GameObject* bystander = CreateGameObject("Bystander");
  Ref<DsMark> mark(bystander->AddComponent<DsMark>());
  // Capturing starts after the bystander is made, so only the null calls and the frames after them
  // can add lines.
  LogCapture log;
  // The casts choose the overload; a plain nullptr would fit both GameObject* and Component*.
  Destroy(static_cast<GameObject*>(nullptr));
  Destroy(static_cast<GameObject*>(nullptr), 1.0f);
  Destroy(static_cast<Component*>(nullptr));
  DestroyImmediate(static_cast<GameObject*>(nullptr));
  DestroyImmediate(static_cast<Component*>(nullptr));
  RunFrames(70);  // past the delayed destroy's second
  EXPECT_EQ(RootObjects(), std::vector<GameObject*>{bystander}) << "nothing else was destroyed";
  EXPECT_TRUE(mark);
  // The first line is read only when the check fails, and then the list has at least one entry.
  EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
}

}  // namespace
