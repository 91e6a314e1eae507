// The lifecycle of components: waking at scene load and at activation, Start
// before the first Update, OnDisable and OnDestroy, the enabled flag.
#include "engine/core/lifecycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/instantiate.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "tests/engine/core/engine_fixture.h"

using namespace engine;
using engine::test::Events;
using engine::test::Record;
using engine::test::RunFrames;

namespace {

using engine::test::HookProbe;

// A second copy of a one-of-a-kind component destroys its object while waking.
class LcOnlyOne : public Component {
  QUORL_COMPONENT(LcOnlyOne, Component)
 public:
  // Static, so it outlives any scene or engine reset. The test that relies on it sets it to null
  // before building and again at the end.
  static inline LcOnlyOne* instance = nullptr;
  // The event is recorded before the check, so a copy that goes on to destroy itself still shows
  // up in the list. The early return keeps that copy from replacing the first component in
  // instance.
  void Awake() override {
    Record(gameObject()->name + ".LcOnlyOne.Awake");
    if (instance) {
      DestroyImmediate(gameObject());
      return;
    }
    instance = this;
  }
  void OnDestroy() override {
    // Only the holder may clear the slot. A refused copy that goes away must leave the first one
    // registered.
    if (instance == this) instance = nullptr;
  }
};
QUORL_DESCRIBE(LcOnlyOne) {}

// Destroys an object (its own, or its parent) from the hook named in `when`.
class LcDestroyer : public Component {
  QUORL_COMPONENT(LcDestroyer, Component)
 public:
  // Go compares this with the literal hook name. An empty string matches none of the three names
  // passed in, so the component then does nothing.
  std::string when;
  // When set, the object must have a parent, because Go follows transform()->parent() without a
  // check. Destroying the parent takes this object with it.
  bool parent = false;
  void Go(const char* hook) {
    if (when != hook) return;
    // Disarmed before the destruction, so a hook that runs while the object is being torn down
    // finds no match and does not destroy it a second time.
    when.clear();
    DestroyImmediate(parent ? transform()->parent()->gameObject() : gameObject());
  }
  void Awake() override { Go("Awake"); }
  void OnEnable() override { Go("OnEnable"); }
  void OnDisable() override { Go("OnDisable"); }
};
QUORL_DESCRIBE(LcDestroyer) {}

// Looks for another object while waking, as managers do for their peers.
class LcFinder : public Component {
  QUORL_COMPONENT(LcFinder, Component)
 public:
  std::string target;
  // GameObject::Find sees only live objects, so "yes" means the target was already in place and
  // active when this component woke.
  void Awake() override { Record(std::string("found ") + target + ": " + (GameObject::Find(target) ? "yes" : "no")); }
};
QUORL_DESCRIBE(LcFinder) {}

// Throws from Update, as a faulty component might.
class LcThrower : public Component {
  QUORL_COMPONENT(LcThrower, Component)
 public:
  // The text of the exception matters: the test expects it at the end of the logged line.
  void Update() override { throw std::runtime_error("broken"); }
};
QUORL_DESCRIBE(LcThrower) {}

// Per-frame hooks of its own: a public Update, a protected FixedUpdate, no LateUpdate.
class LcTicker : public Component {
  QUORL_COMPONENT(LcTicker, Component)
 public:
  void Update() override { Record(gameObject()->name + ".Update"); }

 protected:
  // Protected on purpose of the test: the hook must be detected and called through the base class
  // whatever its access here.
  void FixedUpdate() override { Record(gameObject()->name + ".FixedUpdate"); }
};
QUORL_DESCRIBE(LcTicker) {}

// Not described itself: its type is LcTicker's, yet its LateUpdate is its own.
class LcLateTicker : public LcTicker {
 public:
  void LateUpdate() override { Record(gameObject()->name + ".LateUpdate"); }
};

// Tag and logFrames are set after AddComponent returns. On a live object Awake and OnEnable have
// already run by then, so the tag can only name later events; during a scene build waking is held
// back and the tag is in time. With an empty tag the events carry the object's name.
HookProbe* AddProbe(GameObject* go, const std::string& tag = {}, bool logFrames = false) {
  auto* p = go->AddComponent<HookProbe>();
  p->tag = tag;
  p->logFrames = logFrames;
  return p;
}

// Swapping with an empty vector hands over the shared event list and clears it in one step. Each
// expectation therefore covers only what happened since the last call, and a bare Take() throws
// away the events of the setup.
std::vector<std::string> Take() {
  std::vector<std::string> out;
  out.swap(Events());
  return out;
}

using Lifecycle = engine::test::EngineTest;

// The builder only creates objects; waking follows once it has returned. It goes down the tree,
// parent before child and component by component, with OnEnable directly after Awake. The frame
// hooks run the other way round: one hook for all components, then the next hook.
TEST_F(Lifecycle, SceneLoadWakesInSceneOrderThenStartsBeforeTheFirstUpdate) {
  Scenes::SetBuildScene(0, "Lifecycle", []() -> engine::Status {
    GameObject* a = CreateGameObject("A");
    AddProbe(a, "", true);
    GameObject* b = CreateGameObject("B", a->transform());
    AddProbe(b, "B1", true);
    AddProbe(b, "B2", true);
    GameObject* hidden = CreateGameObject("Hidden", a->transform());
    // Switched off before it gets its probe, so nothing named Hidden may appear in any of the
    // lists.
    hidden->SetActive(false);
    AddProbe(hidden);
    GameObject* c = CreateGameObject("C");
    AddProbe(c, "", true);
    // A disabled component on an active object still gets Awake, but no OnEnable, Start or frame
    // hooks. That is why Off appears once, at the end of the first list.
    AddProbe(c, "Off", true)->setEnabled(false);
    // Nothing wakes while the scene is being built.
    EXPECT_TRUE(Events().empty());
    return {};
  });
  ASSERT_TRUE(Scenes::LoadSceneNow(0));
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.Awake", "A.OnEnable", "B1.Awake", "B1.OnEnable", "B2.Awake",
                                              "B2.OnEnable", "C.Awake", "C.OnEnable", "Off.Awake"}));
  RunFrames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.Start", "B1.Start", "B2.Start", "C.Start", "A.FixedUpdate@1",
                                              "B1.FixedUpdate@1", "B2.FixedUpdate@1", "C.FixedUpdate@1", "A.Update@1",
                                              "B1.Update@1", "B2.Update@1", "C.Update@1", "A.LateUpdate@1",
                                              "B1.LateUpdate@1", "B2.LateUpdate@1", "C.LateUpdate@1"}));
  RunFrames(1);
  std::vector<std::string> second = Take();
  // The frame hooks go on logging in the second frame, so the test counts the Start events instead
  // of expecting an empty list.
  EXPECT_EQ(std::count_if(second.begin(), second.end(),
                          [](const std::string& e) { return e.find("Start") != std::string::npos; }),
            0);
}

// The description of LcTicker lists two hooks, and Late reports that same type. Late must still
// get LateUpdate, so the described mask alone cannot decide which components are called.
TEST_F(Lifecycle, EachPerFrameHookReachesEveryComponentThatHasOne) {
  EXPECT_EQ(LcTicker::StaticType().frameHooks, kFrameHookFixedUpdate | kFrameHookUpdate);
  CreateGameObject("Plain")->AddComponent<LcTicker>();
  CreateGameObject("Late")->AddComponent<LcLateTicker>();
  RunFrames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Plain.FixedUpdate", "Late.FixedUpdate", "Plain.Update", "Late.Update",
                                              "Late.LateUpdate"}));
}

TEST_F(Lifecycle, AwakeAtSceneLoadFindsObjectsLaterInTheScene) {
  Scenes::SetBuildScene(0, "Finder", []() -> engine::Status {
    // The target is assigned after AddComponent, and Last is created later still. Both are in
    // place only because waking waits for the builder to finish.
    CreateGameObject("First")->AddComponent<LcFinder>()->target = "Last";
    CreateGameObject("Last");
    return {};
  });
  ASSERT_TRUE(Scenes::LoadSceneNow(0));
  EXPECT_EQ(Take(), (std::vector<std::string>{"found Last: yes"}));
}

TEST_F(Lifecycle, AHookThatThrowsIsLoggedAndTheFrameGoesOn) {
  LogCapture log;
  CreateGameObject("Bad")->AddComponent<LcThrower>();
  AddProbe(CreateGameObject("Good"), "", true);
  // Two frames: Good.Update@2 shows that the exception neither cut off the other components nor
  // stopped the frame after it.
  RunFrames(2);
  EXPECT_TRUE(log.Contains("Update of LcThrower on Bad failed: broken"));
  std::vector<std::string> events = Take();
  EXPECT_NE(std::find(events.begin(), events.end(), "Good.Update@2"), events.end());
}

TEST_F(Lifecycle, DeactivationAndReactivationCallDisableAndEnableButWakeOnce) {
  GameObject* root = CreateGameObject("Root");
  GameObject* child = CreateGameObject("Child", root->transform());
  AddProbe(root);
  AddProbe(child);
  // Drops the Awake and OnEnable events; the Take after the frame drops Start. Only changes of the
  // active state are left to check.
  Take();
  RunFrames(1);
  Take();

  root->SetActive(false);
  // The child's own flag stays true while its state in the hierarchy follows the root, and it gets
  // OnDisable although only the root was switched off.
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(Take(), (std::vector<std::string>{"Root.OnDisable", "Child.OnDisable"}));

  child->SetActive(false);  // already dark: no second OnDisable
  EXPECT_TRUE(Take().empty());
  // The child's own flag is false by now, so switching the root on again reaches the root alone.
  root->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Root.OnEnable"}));
  child->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Child.OnEnable"}));
  RunFrames(1);  // no second Start
  EXPECT_TRUE(Take().empty());
}

TEST_F(Lifecycle, EnabledFlagCallsOnEnableAndOnDisableOnly) {
  GameObject* go = CreateGameObject("Go");
  HookProbe* p = AddProbe(go);
  RunFrames(1);
  Take();
  p->setEnabled(false);
  EXPECT_FALSE(p->isActiveAndEnabled());
  // Setting the value it already has is no change: the list below holds one OnDisable, not two.
  p->setEnabled(false);
  p->setEnabled(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Go.OnDisable", "Go.OnEnable"}));

  // Disabled on an inactive object: becoming live wakes it but does not enable it.
  GameObject* dark = CreateGameObject("Dark");
  dark->SetActive(false);
  // The object is inactive, so adding the probe wakes nothing. Awake comes with SetActive(true)
  // below.
  HookProbe* q = AddProbe(dark);
  q->setEnabled(false);
  dark->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Dark.Awake"}));
  RunFrames(1);
  EXPECT_TRUE(Take().empty());  // a disabled component does not start
  q->setEnabled(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Dark.OnEnable"}));
  // Start waits for the first frame in which the component is enabled, even though Awake ran long
  // before.
  RunFrames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Dark.Start"}));
}

TEST_F(Lifecycle, ComponentAddedToLiveObjectWakesAtOnceAndStartsNextFrame) {
  GameObject* go = CreateGameObject("Go");
  AddProbe(go, "", true);
  // No frame has run yet: both events come from the AddComponent call itself.
  EXPECT_EQ(Take(), (std::vector<std::string>{"Go.Awake", "Go.OnEnable"}));
  RunFrames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Go.Start", "Go.FixedUpdate@1", "Go.Update@1", "Go.LateUpdate@1"}));
}

// Destruction goes over the tree twice: OnDisable for the whole subtree first, then OnDestroy,
// each time parent before child. An OnDisable hook can thus run before any OnDestroy in that tree.
TEST_F(Lifecycle, DestroyCallsOnDisableThenOnDestroyForEveryObjectBelow) {
  GameObject* root = CreateGameObject("Root");
  AddProbe(root);
  GameObject* child = CreateGameObject("Child", root->transform());
  AddProbe(child);
  GameObject* sleeper = CreateGameObject("Sleeper", root->transform());
  sleeper->SetActive(false);
  AddProbe(sleeper);  // never woke: no OnDestroy
  RunFrames(1);
  Take();
  DestroyImmediate(root);
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"Root.OnDisable", "Child.OnDisable", "Root.OnDestroy", "Child.OnDestroy"}));
  EXPECT_EQ(GameObject::Find("Root"), nullptr);
  EXPECT_TRUE(RootObjects().empty());
}

TEST_F(Lifecycle, DestroyingOneComponentLeavesItsObject) {
  GameObject* go = CreateGameObject("Go");
  HookProbe* p = AddProbe(go, "P");
  AddProbe(go, "Q");
  Take();
  // The Ref does not keep the component alive. It turns false once the component is destroyed,
  // whereas the raw pointer p must not be used after the frame.
  Ref<HookProbe> ref(p);
  // Destroy only marks the component for removal, unlike DestroyImmediate, which is done when it
  // returns.
  Destroy(p);
  EXPECT_TRUE(ref);  // still there until the end of the frame
  RunFrames(1);
  EXPECT_FALSE(ref);
  // The same frame yields other events too, such as the Start of Q, so the test looks for the two
  // OnDestroy names instead of comparing the whole list.
  std::vector<std::string> events = Take();
  EXPECT_NE(std::find(events.begin(), events.end(), "P.OnDestroy"), events.end());
  EXPECT_EQ(std::find(events.begin(), events.end(), "Q.OnDestroy"), events.end());
  EXPECT_EQ(go->GetComponents<HookProbe>().size(), 1u);
  EXPECT_EQ(go->GetComponent<HookProbe>()->tag, "Q");
}

TEST_F(Lifecycle, ComponentCopiedUnderAnInactiveParentWakesOnlyWhenItBecomesLive) {
  GameObject* templ = CreateGameObject("Template");
  AddProbe(templ, "T");
  GameObject* shelf = CreateGameObject("Shelf");
  shelf->SetActive(false);
  // Lets the template wake and start first. Its Start carries the same tag as the copy's, so it
  // has to be out of the list before the copy is made.
  RunFrames(1);
  Take();

  // The copy must carry the probe's tag over, since the events expected below are named T.
  GameObject* copy = Instantiate(templ, shelf->transform());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_FALSE(copy->activeInHierarchy());
  RunFrames(2);
  EXPECT_TRUE(Take().empty());

  shelf->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"T.Awake", "T.OnEnable"}));
  RunFrames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"T.Start"}));
}

TEST_F(Lifecycle, CopyOfAnInactiveTemplateStaysAsleepUntilActivated) {
  GameObject* templ = CreateGameObject("Template");
  templ->SetActive(false);
  // The template never becomes live in this test, so T.Awake below can come only from the copy.
  AddProbe(templ, "T");
  GameObject* copy = Instantiate(templ);
  EXPECT_FALSE(copy->activeSelf());
  RunFrames(1);
  EXPECT_TRUE(Take().empty());
  copy->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"T.Awake", "T.OnEnable"}));
}

TEST_F(Lifecycle, ReparentingUnderAnInactiveParentDisablesAndBackEnables) {
  GameObject* live = CreateGameObject("Live");
  GameObject* dark = CreateGameObject("Dark");
  dark->SetActive(false);
  GameObject* go = CreateGameObject("Go", live->transform());
  AddProbe(go);
  Take();
  // No active flag is touched here. Moving the object changes its state through its ancestors
  // alone, and coming back brings OnEnable without a second Awake.
  go->transform()->SetParent(dark->transform());
  EXPECT_EQ(Take(), (std::vector<std::string>{"Go.OnDisable"}));
  go->transform()->SetParent(nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Go.OnEnable"}));
}

TEST_F(Lifecycle, ObjectDestroyedByItsOwnAwakeStopsWakingAndTheRestGoesOn) {
  // A pointer left over here would make First take itself for the copy and destroy itself.
  LcOnlyOne::instance = nullptr;
  Scenes::SetBuildScene(0, "Singletons", []() -> engine::Status {
    CreateGameObject("First")->AddComponent<LcOnlyOne>();
    GameObject* copy = CreateGameObject("Copy");
    // This component wakes first on Copy and destroys the object. CopyProbe beside it and the
    // probe on CopyChild must then stay silent, with no Awake and no OnDestroy, while After wakes
    // as usual.
    copy->AddComponent<LcOnlyOne>();
    AddProbe(copy, "CopyProbe");
    AddProbe(CreateGameObject("CopyChild", copy->transform()));
    AddProbe(CreateGameObject("After"));
    return {};
  });
  ASSERT_TRUE(Scenes::LoadSceneNow(0));
  EXPECT_EQ(Take(), (std::vector<std::string>{"First.LcOnlyOne.Awake", "Copy.LcOnlyOne.Awake", "After.Awake",
                                              "After.OnEnable"}));
  EXPECT_EQ(GameObject::Find("Copy"), nullptr);
  EXPECT_EQ(LcOnlyOne::instance, GameObject::Find("First")->GetComponent<LcOnlyOne>());
  RunFrames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"After.Start"}));
  // The object it points to does not outlive the test's scene, so the pointer is not left behind.
  LcOnlyOne::instance = nullptr;
}

TEST_F(Lifecycle, HookThatDestroysItsObjectEndsThatObjectsHooksSafely) {
  struct Case {
    const char* hook;
    bool parent;
  };
  for (const Case& c : {Case{"Awake", false}, Case{"OnEnable", false}, Case{"OnDisable", false}, Case{"Awake", true},
                        Case{"OnDisable", true}}) {
    SCOPED_TRACE(std::string(c.hook) + (c.parent ? " (parent)" : ""));
    // The cases share one test body, and the fixture's SetUp runs only once for it. Each case
    // needs its own clean engine.
    ResetEngine();
    Events().clear();
    GameObject* root = CreateGameObject("Root");
    root->SetActive(false);
    GameObject* target = CreateGameObject("Target", root->transform());
    // Root and target both start inactive, so nothing wakes before every object is in place.
    // Activating the root then wakes Sibling only, and activating the target sets off the hook
    // under test.
    target->SetActive(false);
    auto* d = target->AddComponent<LcDestroyer>();
    d->when = c.hook;
    d->parent = c.parent;
    AddProbe(target, "Beside");
    AddProbe(CreateGameObject("Below", target->transform()));
    AddProbe(CreateGameObject("Sibling", root->transform()));
    Ref<GameObject> targetRef(target), rootRef(root);
    root->SetActive(true);
    target->SetActive(true);
    // In the Awake and OnEnable cases the target is already gone here, and the raw pointer must
    // not be used. Only the two OnDisable cases take this step.
    if (targetRef) target->SetActive(false);
    EXPECT_FALSE(targetRef);
    // The root goes only when the destroyer was aimed at its parent; otherwise it survives its
    // child.
    EXPECT_EQ(static_cast<bool>(rootRef), !c.parent);
    // No expectation follows: the frame simply has to get through after objects vanished in the
    // middle of their own hooks.
    RunFrames(1);
  }
}

TEST_F(Lifecycle, FindSeesOnlyLiveObjects) {
  GameObject* root = CreateGameObject("Root");
  GameObject* child = CreateGameObject("Child", root->transform());
  EXPECT_EQ(GameObject::Find("Child"), child);
  // Only the root is switched off. The child keeps its own flag, yet the global search no longer
  // finds it.
  root->SetActive(false);
  EXPECT_EQ(GameObject::Find("Child"), nullptr);
  EXPECT_EQ(root->transform()->Find("Child"), child->transform());  // a path finds inactive ones too
}

}  // namespace
