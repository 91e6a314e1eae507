// Instantiate copies a whole subtree: field values, inactive parts, transforms,
// and references remapped to the copies when they point inside the subtree.
#include "engine/core/instantiate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/reflect/describe.h"
#include "tests/engine/core/engine_fixture.h"

using namespace engine;

namespace {

// A plain record holding a reference, so that remapping is also tested one level down, inside a
// nested value and inside a list of records.
struct InLink {
  QUORL_RECORD(InLink)
 public:
  Ref<GameObject> object;
  int weight = 0;
};
QUORL_DESCRIBE(InLink) {
  t.Field("object", &InLink::object);
  t.Field("weight", &InLink::weight);
}

// Holds a reference in each form the copy has to handle: to an object, a component or a transform,
// directly, in a list, in a record and in a list of records.
class InLinker : public Component {
  QUORL_COMPONENT(InLinker, Component)
 public:
  int number = 0;
  std::string label;
  Ref<GameObject> self;
  Ref<GameObject> outside;
  Ref<InLinker> peer;
  Ref<Transform> anchor;
  std::vector<Ref<GameObject>> list;
  InLink nested;
  std::vector<InLink> links;
  int notDescribed = 0;  // not in the description: left at its default in the copy
};
QUORL_DESCRIBE(InLinker) {
  // The copy carries over the fields named in this description, so a new field needs a line here
  // or its copies start with the default.
  t.Field("number", &InLinker::number);
  t.Field("label", &InLinker::label);
  t.Field("self", &InLinker::self);
  t.Field("outside", &InLinker::outside);
  t.Field("peer", &InLinker::peer);
  t.Field("anchor", &InLinker::anchor);
  t.Field("list", &InLinker::list);
  t.Field("nested", &InLinker::nested);
  t.Field("links", &InLinker::links);
}

class InstantiateTest : public engine::test::EngineTest {
 protected:
  // Template/ {A (inactive, InLinker), B (InLinker, disabled)/ {Leaf}}; Outside elsewhere.
  void SetUp() override {
    // The base set-up has to come first, because it provides the clean engine in which the objects
    // below are made.
    EngineTest::SetUp();
    outside = CreateGameObject("Outside");
    templ = CreateGameObject("Template");
    templ->transform()->setLocalPosition({1, 2, 3});
    a = CreateGameObject("A", templ->transform());
    b = CreateGameObject("B", templ->transform());
    leaf = CreateGameObject("Leaf", b->transform());
    leaf->transform()->setLocalScale({2, 2, 2});
    la = a->AddComponent<InLinker>();
    lb = b->AddComponent<InLinker>();
    // Two different ways of being off: A is an inactive object, while B stays active and only its
    // component is disabled. The copy must keep them apart.
    a->SetActive(false);
    lb->setEnabled(false);

    la->number = 7;
    la->label = "left";
    la->self = a;
    la->outside = outside;
    // This and lb->peer point at each other across two branches, so whichever of A and B is copied
    // first, one reference has a target that has no copy yet.
    la->peer = lb;
    la->anchor = leaf->transform();
    // One entry for each case: the root being copied, an object outside it, one deep inside it,
    // and null.
    la->list = {Ref<GameObject>(templ), Ref<GameObject>(outside), Ref<GameObject>(leaf), Ref<GameObject>()};
    la->nested = {Ref<GameObject>(b), 5};
    la->links = {{Ref<GameObject>(outside), 1}, {Ref<GameObject>(a), 2}};
    la->notDescribed = 99;
    lb->peer = la;
  }

  // Plain pointers, unlike the Ref fields: after a test destroys `outside`, this pointer dangles
  // and only the Refs read null.
  GameObject *outside = nullptr, *templ = nullptr, *a = nullptr, *b = nullptr, *leaf = nullptr;
  InLinker *la = nullptr, *lb = nullptr;
};

TEST_F(InstantiateTest, CopiesTheWholeSubtreeInactivePartsIncluded) {
  GameObject* copy = Instantiate(templ);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, templ);
  EXPECT_EQ(copy->name, "Template");
  EXPECT_EQ(copy->transform()->parent(), nullptr);
  // The copy has no parent, so its world position equals the local position that was set on the
  // template.
  EXPECT_EQ(copy->transform()->position(), (Vec3{1, 2, 3}));
  ASSERT_EQ(copy->transform()->childCount(), 2);
  // Children are reached by index here, so this also checks that the copy keeps their order.
  GameObject* ca = copy->transform()->GetChild(0)->gameObject();
  GameObject* cb = copy->transform()->GetChild(1)->gameObject();
  EXPECT_EQ(ca->name, "A");
  EXPECT_EQ(cb->name, "B");
  EXPECT_FALSE(ca->activeSelf());
  EXPECT_TRUE(cb->activeSelf());
  // The path names each step down by object name, starting below the copied root.
  Transform* cleaf = copy->transform()->Find("B/Leaf");
  ASSERT_NE(cleaf, nullptr);
  EXPECT_NE(cleaf, leaf->transform());
  EXPECT_EQ(cleaf->localScale(), (Vec3{2, 2, 2}));

  auto* cla = ca->GetComponent<InLinker>();
  auto* clb = cb->GetComponent<InLinker>();
  ASSERT_NE(cla, nullptr);
  ASSERT_NE(clb, nullptr);
  EXPECT_EQ(cla->number, 7);
  EXPECT_EQ(cla->label, "left");
  EXPECT_EQ(cla->notDescribed, 0);
  EXPECT_FALSE(clb->enabled());
  // The originals are untouched.
  EXPECT_EQ(la->self, a);
  // The originals still point at each other, so remapping wrote to the copies alone.
  EXPECT_EQ(lb->peer, la);
}

TEST_F(InstantiateTest, ReferencesInsideTheSubtreePointToTheCopiesOutsideStay) {
  GameObject* copy = Instantiate(templ);
  GameObject* ca = copy->transform()->Find("A")->gameObject();
  GameObject* cb = copy->transform()->Find("B")->gameObject();
  Transform* cleaf = copy->transform()->Find("B/Leaf");
  auto* cla = ca->GetComponent<InLinker>();
  auto* clb = cb->GetComponent<InLinker>();

  EXPECT_EQ(cla->self, ca);
  EXPECT_EQ(cla->outside, outside);
  EXPECT_EQ(cla->peer, clb);
  EXPECT_EQ(clb->peer, cla);
  EXPECT_EQ(cla->anchor, cleaf);
  ASSERT_EQ(cla->list.size(), 4u);
  // The root counts as part of the subtree, so a reference to the template becomes one to its
  // copy.
  EXPECT_EQ(cla->list[0], copy);
  EXPECT_EQ(cla->list[1], outside);
  EXPECT_EQ(cla->list[2], cleaf->gameObject());
  EXPECT_EQ(cla->list[3], nullptr);
  EXPECT_EQ(cla->nested.object, cb);
  EXPECT_EQ(cla->nested.weight, 5);
  ASSERT_EQ(cla->links.size(), 2u);
  EXPECT_EQ(cla->links[0].object, outside);
  EXPECT_EQ(cla->links[1].object, ca);
  EXPECT_EQ(cla->links[1].weight, 2);
}

TEST_F(InstantiateTest, CopyingAPartKeepsReferencesToTheRestOfTheOriginal) {
  // Only B is copied: its reference to A (outside the copied part) stays on the original.
  GameObject* copy = Instantiate(b, outside->transform());
  // The second argument is the parent for the copy. It has no effect on which references are
  // remapped; that depends only on the subtree being copied.
  EXPECT_EQ(copy->transform()->parent(), outside->transform());
  auto* c = copy->GetComponent<InLinker>();
  EXPECT_EQ(c->peer, la);
}

TEST_F(InstantiateTest, ComponentOverloadReturnsTheCopysComponent) {
  // Passing a component copies its whole object, children included, and returns the matching
  // component on the copy, so Leaf comes along as the one child.
  InLinker* c = Instantiate(lb);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, lb);
  EXPECT_EQ(c->gameObject()->name, "B");
  EXPECT_EQ(c->gameObject()->transform()->childCount(), 1);
  EXPECT_EQ(Instantiate(static_cast<const GameObject*>(nullptr)), nullptr);
}

TEST_F(InstantiateTest, ReferenceToADestroyedObjectStaysNullInTheCopy) {
  // Destroyed before copying, so la still holds the stale reference when Instantiate reads it.
  DestroyImmediate(outside);
  GameObject* copy = Instantiate(templ);
  auto* cla = copy->transform()->Find("A")->gameObject()->GetComponent<InLinker>();
  EXPECT_EQ(cla->outside, nullptr);
  // The entry keeps its place as a null rather than being dropped from the list, so the indexes
  // still match the original's.
  EXPECT_EQ(cla->list[1], nullptr);
}

}  // namespace
