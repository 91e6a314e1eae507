#include "engine/physics/physics3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/frame/frame.h"
#include "tests/support/engine_test.h"

namespace engine {
namespace {

class Physics3DTest : public test::CleanEngineTest {
 protected:
  static BoxCollider* Box(const std::string& name, Vec3 position, Vec3 size = {1, 1, 1}, Transform* parent = nullptr) {
    GameObject* go = CreateGameObject(name, parent);
    go->transform()->setPosition(position);
    auto* box = go->AddComponent<BoxCollider>();
    box->size = size;
    return box;
  }
  static SphereCollider* Sphere(const std::string& name, Vec3 position, float radius) {
    GameObject* go = CreateGameObject(name);
    go->transform()->setPosition(position);
    auto* sphere = go->AddComponent<SphereCollider>();
    sphere->radius = radius;
    return sphere;
  }
  // The name of what a ray from `origin` along `direction` hits first, or "" for nothing.
  static std::string HitName(Vec3 origin, Vec3 direction, uint32_t mask = kDefaultRaycastLayers) {
    RaycastHit hit;
    if (!Physics::Raycast(Ray(origin, direction), &hit, Physics::kInfinity, mask)) return "";
    return hit.gameObject ? hit.gameObject->name : "?";
  }
};

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(Physics3DTest, NearestHitWinsWhateverOrderTheCollidersWereMadeIn) {
  const float depths[] = {-3, -6, -9};
  int order[] = {0, 1, 2};
  do {
    ResetEngine();
    for (int i : order) Box("box" + std::to_string(i), {0, 0, depths[i]});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, -1}), &hit));
    ASSERT_TRUE(hit.gameObject);
    EXPECT_EQ(hit.gameObject->name, "box0");
    EXPECT_EQ(hit.collider.get(), hit.gameObject->GetComponent<Collider>());
    EXPECT_FLOAT_EQ(hit.distance, 2.5f);  // the near face of a unit box at z = -3
    ExpectNear(hit.point, {0, 0, -2.5f});
    ExpectNear(hit.normal, {0, 0, 1});
  } while (std::next_permutation(std::begin(order), std::end(order)));
}

TEST_F(Physics3DTest, NothingHitLeavesTheHitRecordAlone) {
  Box("box", {0, 0, -3});
  RaycastHit hit;
  hit.distance = 42;
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), &hit));   // the box is behind
  EXPECT_FALSE(Physics::Raycast(Ray({5, 0, 0}, {0, 0, -1}), &hit));  // beside it
  EXPECT_FLOAT_EQ(hit.distance, 42);
  EXPECT_FALSE(hit.collider);
}

// Each case hides the front box in some way; the ray must reach the back box, and
// undoing it must bring the front box back.
TEST_F(Physics3DTest, HiddenCollidersAreNeverHit) {
  struct Case {
    const char* name;
    std::function<void(BoxCollider*, GameObject*holder)> hide, show;
  };
  const Case cases[] = {
      {"inactive object", [](BoxCollider* b, GameObject*) { b->gameObject()->SetActive(false); },
       [](BoxCollider* b, GameObject*) { b->gameObject()->SetActive(true); }},
      {"inactive parent", [](BoxCollider*, GameObject* h) { h->SetActive(false); },
       [](BoxCollider*, GameObject* h) { h->SetActive(true); }},
      {"disabled collider", [](BoxCollider* b, GameObject*) { b->setEnabled(false); },
       [](BoxCollider* b, GameObject*) { b->setEnabled(true); }},
      {"ignore-raycast layer", [](BoxCollider* b, GameObject*) { b->gameObject()->layer = kIgnoreRaycastLayer; },
       [](BoxCollider* b, GameObject*) { b->gameObject()->layer = 0; }},
      {"destroyed", [](BoxCollider* b, GameObject*) { DestroyImmediate(b->gameObject()); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEngine();
    GameObject* holder = CreateGameObject("holder");
    BoxCollider* front = Box("front", {0, 0, -3}, {1, 1, 1}, holder->transform());
    Box("back", {0, 0, -8});
    ASSERT_EQ(HitName({0, 0, 0}, {0, 0, -1}), "front");
    c.hide(front, holder);
    EXPECT_EQ(HitName({0, 0, 0}, {0, 0, -1}), "back");
    if (c.show) {
      c.show(front, holder);
      EXPECT_EQ(HitName({0, 0, 0}, {0, 0, -1}), "front");
    }
  }
}

TEST_F(Physics3DTest, LayerMasksChooseWhatCanBeHit) {
  Box("ignored", {0, 0, -3})->gameObject()->layer = kIgnoreRaycastLayer;
  Box("layer5", {0, 0, -6})->gameObject()->layer = 5;
  Box("layer0", {0, 0, -9});
  Box("out of range", {0, 0, -12})->gameObject()->layer = 40;
  struct Case {
    uint32_t mask;
    const char* expected;
  };
  const Case cases[] = {
      {kDefaultRaycastLayers, "layer5"},
      {kAllLayers, "ignored"},
      {1u << kIgnoreRaycastLayer, "ignored"},
      {1u << 0, "layer0"},
      {~(1u << 5) & kDefaultRaycastLayers, "layer0"},
      {1u << 7, ""},
      {0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HitName({0, 0, 0}, {0, 0, -1}, c.mask), c.expected) << "mask " << c.mask;
}

TEST_F(Physics3DTest, BoxesFollowRotationScaleAndCentre) {
  // A unit box stretched to 4 x 0.5, then turned a quarter about z: 0.5 wide, 4 tall.
  BoxCollider* tall = Box("tall", {0, 0, -5});
  tall->transform()->setLocalScale({4, 0.5f, 1});
  tall->transform()->setLocalRotation(Quat::Euler(0, 0, 90));
  struct Case {
    float x, y;
    bool hit;
  };
  const Case cases[] = {{0, 0, true},    {0, 1.9f, true},  {0, -1.9f, true}, {0, 2.1f, false},
                        {0.2f, 0, true}, {0.3f, 0, false}, {-0.3f, 1, false}};
  for (const Case& c : cases) EXPECT_EQ(HitName({c.x, c.y, 0}, {0, 0, -1}) == "tall", c.hit) << c.x << ", " << c.y;

  // Turned 45 degrees about y, the nearest part along the ray is a vertical edge.
  ResetEngine();
  BoxCollider* diamond = Box("diamond", {0, 0, -5});
  diamond->transform()->setLocalRotation(Quat::Euler(0, 45, 0));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, -1}), &hit));
  EXPECT_NEAR(hit.distance, 5 - std::sqrt(0.5f), 1e-4f);

  // The centre is local: scaled and turned with the object.
  ResetEngine();
  BoxCollider* shifted = Box("shifted", {0, 0, -5}, {0.5f, 0.5f, 0.5f});
  shifted->center = {1, 0, 0};
  shifted->transform()->setLocalScale({2, 2, 2});
  shifted->transform()->setLocalRotation(Quat::Euler(0, 0, 90));  // local +x now points to world +y
  EXPECT_EQ(HitName({0, 2, 0}, {0, 0, -1}), "shifted");
  EXPECT_EQ(HitName({2, 0, 0}, {0, 0, -1}), "");
  ASSERT_TRUE(Physics::Raycast(Ray({0, 2, 0}, {0, 0, -1}), &hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);  // 0.5 half-depth at scale 2
}

TEST_F(Physics3DTest, ChildBoxUsesTheWholeParentChain) {
  GameObject* parent = CreateGameObject("parent");
  parent->transform()->setPosition({10, 0, 0});
  parent->transform()->setLocalRotation(Quat::Euler(0, 90, 0));  // local -z points to world -x
  parent->transform()->setLocalScale({3, 3, 3});
  BoxCollider* child = Box("child", {0, 0, 0}, {1, 1, 1}, parent->transform());
  child->transform()->setLocalPosition({0, 0, -1});  // 3 world units towards -x
  Vec3 centre = child->transform()->position();
  ExpectNear(centre, {7, 0, 0});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {1, 0, 0}), &hit));
  EXPECT_NEAR(hit.distance, 5.5f, 1e-4f);  // a unit box scaled 3 spans x 5.5..8.5
  ExpectNear(hit.normal, {-1, 0, 0});
}

TEST_F(Physics3DTest, SpheresTakeTheLargestScaleAxis) {
  SphereCollider* s = Sphere("ball", {0, 0, -5}, 0.5f);
  s->transform()->setLocalScale({1, 3, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, -1}), &hit));
  EXPECT_NEAR(hit.distance, 3.5f, 1e-4f);
  ExpectNear(hit.normal, {0, 0, 1});
  EXPECT_EQ(HitName({1.4f, 0, 0}, {0, 0, -1}), "ball");
  EXPECT_EQ(HitName({1.6f, 0, 0}, {0, 0, -1}), "");

  s->center = {0, 1, 0};  // local, so 3 units up in the world
  EXPECT_EQ(HitName({0, 3, 0}, {0, 0, -1}), "ball");
  EXPECT_EQ(HitName({0, -1.6f, 0}, {0, 0, -1}), "");
}

TEST_F(Physics3DTest, DistanceLimitAndRaysStartingInside) {
  Box("front", {0, 0, -3});
  Sphere("back", {0, 0, -8}, 1);
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, -1}), &hit, 2.4f));
  EXPECT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, -1}), &hit, 2.5f));
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, -1}), &hit, -1));
  // From inside the box, the box is not hit: the sphere behind it is.
  EXPECT_EQ(HitName({0, 0, -3}, {0, 0, -1}), "back");
  // From inside the sphere the box ahead is hit through its back face.
  ASSERT_TRUE(Physics::Raycast(Ray({0, 0, -8}, {0, 0, 1}), &hit));
  EXPECT_EQ(hit.gameObject->name, "front");
  EXPECT_FLOAT_EQ(hit.distance, 4.5f);
  ExpectNear(hit.normal, {0, 0, -1});
}

TEST_F(Physics3DTest, DegenerateRaysAndShapesHitNothing) {
  BoxCollider* flat = Box("flat", {0, 0, -3});
  Box("back", {0, 0, -9});
  const float nan = std::nanf("");
  EXPECT_EQ(HitName({0, 0, 0}, {0, 0, 0}), "");
  EXPECT_EQ(HitName({nan, 0, 0}, {0, 0, -1}), "");
  EXPECT_EQ(HitName({0, 0, 0}, {nan, 0, -1}), "");
  flat->transform()->setLocalScale({1, 0, 1});  // squashed to nothing
  EXPECT_EQ(HitName({0, 0, 0}, {0, 0, -1}), "back");
}

#ifndef NDEBUG
// The lifecycle alone calls the hooks, one OnEnable per OnDisable; a second OnEnable would
// list the collider twice for every ray.
TEST_F(Physics3DTest, ASecondOnEnableWithoutAnOnDisableNamesTheBrokenOrder) {
  BoxCollider* box = Box("box", {0, 0, -3});
  Component* asComponent = box;  // the hooks are the lifecycle's, public only on Component
  EXPECT_DEATH(asComponent->OnEnable(), "engine invariant broken: OnEnable and OnDisable alternate");
}
#endif

}  // namespace
}  // namespace engine
