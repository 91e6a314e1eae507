/*
 * Checks box overlap queries in Physics2D. Most tests place colliders with Box, query through
 * Found and compare sorted names, so the order of results does not matter. Moves, resizes, layer
 * changes and hiding must show in the very next query while auto sync is on; with it off, moves
 * wait for SyncColliders. The last test runs random scenes and compares each answer with a direct
 * check of every box.
 */
#include "engine/physics/physics2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "engine/core/instantiate.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/frame/frame.h"
#include "tests/support/engine_test.h"

namespace engine {
namespace {

using Results = std::vector<Ref<BoxCollider2D>>;

class Physics2DTest : public test::CleanEngineTest {
 protected:
  // The auto sync flag is a static setting that would carry over into later tests, so it is
  // restored here, even when an ASSERT ended the test early.
  void TearDown() override {
    CleanEngineTest::TearDown();
    Physics2D::SetAutoSyncColliders(true);
  }

  // The position is in world space even when a parent is given, since it is set after parenting.
  // The z of 5 has no part in the queries: a later test finds boxes at z 0 and z 5 together.
  static BoxCollider2D* Box(const std::string& name, Vec2 position, Vec2 size = {0.5f, 0.5f},
                            Transform* parent = nullptr) {
    GameObject* go = CreateGameObject(name, parent);
    go->transform()->setPosition({position.x, position.y, 5});
    auto* box = go->AddComponent<BoxCollider2D>();
    box->setSize(size);
    return box;
  }
  // The names of the boxes found, sorted.
  static std::vector<std::string> Found(Vec2 centre, Vec2 size, float angle = 0,
                                        uint32_t mask = kDefaultRaycastLayers) {
    Results results;
    int n = Physics2D::OverlapBox(centre, size, &results, angle, mask);
    // Every use of Found also checks that the returned count matches the list.
    EXPECT_EQ(n, static_cast<int>(results.size()));
    std::vector<std::string> names;
    // An empty reference becomes "?", which fails the name comparison instead of crashing the
    // test.
    for (const auto& r : results) names.push_back(r ? r->gameObject()->name : "?");
    std::sort(names.begin(), names.end());
    return names;
  }
  using Names = std::vector<std::string>;
};

// Box "a" spans -0.25..0.25 on both axes; every query below is 0.5 x 0.5 unless given.
TEST_F(Physics2DTest, BoxesThatOnlyTouchDoNotOverlap) {
  Box("a", {0, 0});
  struct Case {
    const char* what;
    Vec2 centre, size;
    bool found;
  };
  // These sizes and positions are exact in binary, so edges meet with no rounding. A query at x
  // 0.5 starts at 0.25, right on the edge of "a", and misses; one at 0.4375 starts at 0.1875 and
  // overlaps.
  const Case cases[] = {
      {"same box", {0, 0}, {0.5f, 0.5f}, true},
      {"overlapping in x", {0.4375f, 0}, {0.5f, 0.5f}, true},
      {"touching the right edge", {0.5f, 0}, {0.5f, 0.5f}, false},
      {"touching the left edge", {-0.5f, 0.125f}, {0.5f, 0.5f}, false},
      {"touching the top edge", {0.125f, 0.5f}, {0.5f, 0.5f}, false},
      {"touching the bottom edge", {0, -0.375f}, {0.5f, 0.25f}, false},
      {"touching a corner", {0.5f, 0.5f}, {0.5f, 0.5f}, false},
      {"apart", {1, 0}, {0.5f, 0.5f}, false},
      {"inside", {0.0625f, 0.0625f}, {0.0625f, 0.0625f}, true},
      {"around", {0, 0}, {4, 4}, true},
      {"a point inside", {0.125f, -0.125f}, {0, 0}, true},
      {"a point on the edge", {0.25f, 0}, {0, 0}, false},
      {"a negative size counts as its size", {0.4375f, 0}, {-0.5f, -0.5f}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(c.centre, c.size) == Names{"a"}, c.found) << c.what;
}

TEST_F(Physics2DTest, LayerTwoIsLeftOutByDefault) {
  Box("ignored", {0, 0})->gameObject()->layer = kIgnoreRaycastLayer;
  Box("plain", {0.125f, 0});
  Box("five", {-0.125f, 0})->gameObject()->layer = 5;
  EXPECT_EQ(Found({0, 0}, {1, 1}), (Names{"five", "plain"}));
  EXPECT_EQ(Found({0, 0}, {1, 1}, 0, kAllLayers), (Names{"five", "ignored", "plain"}));
  // The mask has one bit per layer, so 1u << 5 admits layer 5 alone.
  EXPECT_EQ(Found({0, 0}, {1, 1}, 0, 1u << 5), (Names{"five"}));
  GameObject::Find("plain")->layer = kIgnoreRaycastLayer;  // a layer change counts at once
  EXPECT_EQ(Found({0, 0}, {1, 1}), (Names{"five"}));
}

TEST_F(Physics2DTest, MovedBoxesAreFoundAtTheirNewPlaceAtOnce) {
  GameObject* board = CreateGameObject("board");
  GameObject* rope = CreateGameObject("rope", board->transform());
  BoxCollider2D* box = Box("box", {0, 0}, {0.1f, 0.1f}, rope->transform());
  struct Move {
    const char* what;
    std::function<void()> move;
    Vec2 expected;  // where the box is now
  };
  // Each move starts from where the last one left things. From local (-2, 3), moving the rope to
  // (1, 1) gives (-1, 4). The quarter turn makes the offset (-3, -2), so (-2, -1); doubling makes
  // it (-6, -4), so (-5, -3); the board then adds 1 to x. SetParent with false keeps the local
  // position, which puts the box back at (-2, 3).
  const Move moves[] = {
      {"far across the board",
       [&] {
         box->transform()->setPosition({7.3f, -4.1f, 5});
       },
       {7.3f, -4.1f}},
      {"a little, within its cell",
       [&] {
         box->transform()->setPosition({7.32f, -4.1f, 5});
       },
       {7.32f, -4.1f}},
      {"by its local position",
       [&] {
         box->transform()->setLocalPosition({-2, 3, 0});
       },
       {-2, 3}},
      {"with its parent",
       [&] {
         rope->transform()->setPosition({1, 1, 0});
       },
       {-1, 4}},
      {"by the parent's turn", [&] { rope->transform()->setLocalRotation(Quat::Euler(0, 0, 90)); }, {-2, -1}},
      {"by the parent's scale",
       [&] {
         rope->transform()->setLocalScale({2, 2, 2});
       },
       {-5, -3}},
      {"with the parent's parent",
       [&] {
         board->transform()->setLocalPosition({1, 0, 0});
       },
       {-4, -3}},
      {"to a new parent", [&] { box->transform()->SetParent(nullptr, false); }, {-2, 3}},
  };
  Vec2 before{0, 0};
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    m.move();
    // The transform is checked first, so that a wrong position is not mistaken for a failed
    // lookup.
    ASSERT_NEAR(box->transform()->position().x, m.expected.x, 1e-4f);
    ASSERT_NEAR(box->transform()->position().y, m.expected.y, 1e-4f);
    EXPECT_EQ(Found(m.expected, {0.1f, 0.1f}), Names{"box"});
    // The old place is empty (the small move still overlaps there, so test it further off).
    if (Distance({before.x, before.y, 0}, {m.expected.x, m.expected.y, 0}) > 0.2f) {
      EXPECT_EQ(Found(before, {0.1f, 0.1f}), Names{});
    }
    before = m.expected;
  }
}

TEST_F(Physics2DTest, SizeAndOffsetChangesCountAtOnceButTheTransformScaleDoesNot) {
  BoxCollider2D* box = Box("box", {0, 0}, {0.1f, 0.1f});
  EXPECT_EQ(Found({0.5f, 0}, {0.1f, 0.1f}), Names{});
  // Half of 1.2 reaches x 0.6, past the query's span of 0.45..0.55.
  box->setSize({1.2f, 0.1f});
  EXPECT_EQ(Found({0.5f, 0}, {0.1f, 0.1f}), Names{"box"});
  box->setSize({0.1f, 0.1f});
  box->setOffset({3, 0});
  EXPECT_EQ(Found({3, 0}, {0.1f, 0.1f}), Names{"box"});
  EXPECT_EQ(Found({0, 0}, {0.1f, 0.1f}), Names{});
  box->setOffset({0, 0});
  // If the scale counted, the box would be 1 wide and reach the query at 0.2. Unscaled it ends at
  // 0.05, which the query at 0.09 still meets, as that starts at 0.04.
  box->transform()->setLocalScale({10, 10, 10});
  box->transform()->setLocalRotation(Quat::Euler(0, 0, 45));
  EXPECT_EQ(Found({0.2f, 0}, {0.1f, 0.1f}), Names{}) << "the stored size is not scaled or turned";
  EXPECT_EQ(Found({0.09f, 0}, {0.1f, 0.1f}), Names{"box"});
}

TEST_F(Physics2DTest, HiddenBoxesAreNotFound) {
  struct Case {
    const char* name;
    // A null show marks a case that cannot be undone, and the loop then skips the second half.
    std::function<void(BoxCollider2D*, GameObject*holder)> hide, show;
  };
  const Case cases[] = {
      {"inactive object", [](BoxCollider2D* b, GameObject*) { b->gameObject()->SetActive(false); },
       [](BoxCollider2D* b, GameObject*) { b->gameObject()->SetActive(true); }},
      {"inactive parent", [](BoxCollider2D*, GameObject* h) { h->SetActive(false); },
       [](BoxCollider2D*, GameObject* h) { h->SetActive(true); }},
      {"disabled collider", [](BoxCollider2D* b, GameObject*) { b->setEnabled(false); },
       [](BoxCollider2D* b, GameObject*) { b->setEnabled(true); }},
      {"destroyed collider", [](BoxCollider2D* b, GameObject*) { DestroyImmediate(b); }, nullptr},
      {"destroyed object", [](BoxCollider2D* b, GameObject*) { DestroyImmediate(b->gameObject()); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEngine();
    GameObject* holder = CreateGameObject("holder");
    BoxCollider2D* box = Box("box", {0, 0}, {0.1f, 0.1f}, holder->transform());
    // The second box stays visible throughout, so hiding one must not drop its neighbour from the
    // results.
    Box("other", {0.05f, 0}, {0.1f, 0.1f});
    ASSERT_EQ(Found({0, 0}, {0.1f, 0.1f}), (Names{"box", "other"}));
    c.hide(box, holder);
    EXPECT_EQ(Found({0, 0}, {0.1f, 0.1f}), Names{"other"});
    if (c.show) {
      box->transform()->setPosition({0.02f, 0, 5});  // moved while hidden
      c.show(box, holder);
      EXPECT_EQ(Found({0, 0}, {0.1f, 0.1f}), (Names{"box", "other"}));
    }
  }
}

TEST_F(Physics2DTest, CopiesOfAHiddenTemplateJoinWhenActivated) {
  BoxCollider2D* prefab = Box("prefab", {0, 0}, {0.1f, 0.1f});
  prefab->gameObject()->SetActive(false);
  // The copy starts inactive like its template, so neither is found until the copy is activated.
  GameObject* copy = Instantiate(prefab->gameObject());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Found({0, 0}, {0.1f, 0.1f}), Names{});
  copy->name = "copy";
  copy->SetActive(true);
  EXPECT_EQ(Found({0, 0}, {0.1f, 0.1f}), Names{"copy"});
  // Two 0.1 boxes stop overlapping at 0.1 between centres, so 0.09 and 0.11 bracket the copied
  // size.
  EXPECT_EQ(Found({0.09f, 0}, {0.1f, 0.1f}), Names{"copy"}) << "the copy keeps the template's size";
  EXPECT_EQ(Found({0.11f, 0}, {0.1f, 0.1f}), Names{});
}

TEST_F(Physics2DTest, TurnedQueriesUseTheTurnedBox) {
  Box("on the diagonal", {0.3f, 0.3f}, {0.1f, 0.1f});
  Box("across it", {0.3f, -0.3f}, {0.1f, 0.1f});
  Box("right", {0.4f, 0}, {0.1f, 0.1f});
  Box("up", {0, 0.4f}, {0.1f, 0.1f});
  // The query is a strip 1 long and 0.1 thick. Turned by 45 degrees it runs through (0.3, 0.3),
  // which is about 0.42 from the centre and so within its half length of 0.5. Positive angles turn
  // counterclockwise.
  EXPECT_EQ(Found({0, 0}, {1, 0.1f}, 45), Names{"on the diagonal"});
  EXPECT_EQ(Found({0, 0}, {1, 0.1f}, -45), Names{"across it"});
  EXPECT_EQ(Found({0, 0}, {1, 0.1f}, 90), Names{"up"});
  EXPECT_EQ(Found({0, 0}, {1, 0.1f}, 360), Names{"right"});
  EXPECT_EQ(Found({0, 0}, {1, 0.1f}, 0), Names{"right"});
}

TEST_F(Physics2DTest, ResultsReplaceTheCallersList) {
  Box("a", {0, 0});
  Results results;
  EXPECT_EQ(Physics2D::OverlapBox({0, 0}, {1, 1}, &results), 1);
  // The same list is passed again on purpose: appending would leave two entries instead of one.
  EXPECT_EQ(Physics2D::OverlapBox({0, 0}, {1, 1}, &results), 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]->gameObject()->name, "a");
  EXPECT_EQ(Physics2D::OverlapBox({9, 9}, {1, 1}, &results), 0);
  EXPECT_TRUE(results.empty());
  // A null list gives 0 even though box "a" lies inside the query.
  EXPECT_EQ(Physics2D::OverlapBox({0, 0}, {1, 1}, nullptr), 0);
}

TEST_F(Physics2DTest, NonFiniteNumbersFindNothingAndHurtNothing) {
  const float nan = std::nanf(""), inf = INFINITY;
  Box("good", {0, 0});
  Box("lost", {nan, 0});
  Box("far", {inf, 0});
  // The boxes at NaN and infinity must neither be found nor keep "good" from being found.
  EXPECT_EQ(Found({0, 0}, {1, 1}), Names{"good"});
  EXPECT_EQ(Found({nan, 0}, {1, 1}), Names{});
  EXPECT_EQ(Found({0, 0}, {inf, 1}), Names{});
  EXPECT_EQ(Found({0, 0}, {1, 1}, nan), Names{"good"}) << "a non-number angle counts as none";
  // A box that had a NaN position has to become findable again once it gets a finite one.
  GameObject::Find("lost")->transform()->setPosition({0.125f, 0, 0});
  EXPECT_EQ(Found({0, 0}, {1, 1}), (Names{"good", "lost"}));
  // Far-away boxes share edge cells but are still told apart exactly.
  Box("far a", {3e9f, 0}, {1000, 0.1f});
  // The centres are 1e8 apart while the half widths add up to 1000, so only "far a" can overlap
  // the query.
  Box("far b", {3.1e9f, 0}, {1000, 0.1f});
  EXPECT_EQ(Found({3e9f, 0}, {1000, 0.1f}), Names{"far a"});
}

TEST_F(Physics2DTest, WithoutAutoSyncMovesWaitForASync) {
  BoxCollider2D* box = Box("box", {0, 0}, {0.1f, 0.1f});
  Physics2D::SetAutoSyncColliders(false);
  box->transform()->setPosition({2, 0, 5});
  EXPECT_EQ(Found({2, 0}, {0.1f, 0.1f}), Names{});
  Physics2D::SyncColliders();
  EXPECT_EQ(Found({2, 0}, {0.1f, 0.1f}), Names{"box"});
  box->transform()->setPosition({4, 0, 5});
  // Turning auto sync back on is enough for the move made while it was off; no SyncColliders call
  // is needed.
  Physics2D::SetAutoSyncColliders(true);
  EXPECT_EQ(Found({4, 0}, {0.1f, 0.1f}), Names{"box"});
}

// Many boxes of mixed sizes (some spanning many cells), moved and resized between
// rounds: the hash must agree with testing every box directly.
TEST_F(Physics2DTest, AgreesWithTestingEveryBox) {
  // The fixed seed repeats the same scene on every run with a given standard library, so a failing
  // round and query can be reproduced.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> coord(-3, 3), small(0.01f, 0.3f), unit(0, 1);
  std::vector<BoxCollider2D*> boxes;
  for (int i = 0; i < 600; ++i) {
    Vec2 size{small(rng), small(rng)};
    if (i % 50 == 0) size = {2 + coord(rng), 3};  // large
    boxes.push_back(Box(std::string("b").append(std::to_string(i)), {coord(rng), coord(rng)}, size));
  }
  Results results;
  for (int round = 0; round < 20; ++round) {
    for (BoxCollider2D* b : boxes) {
      // About 30% of the boxes jump anywhere, 30% shift by at most 0.15 per axis, 5% are resized,
      // 5% are switched on or off, and the rest stay as they are.
      float r = unit(rng);
      if (r < 0.3f) b->transform()->setPosition({coord(rng), coord(rng), 5});
      else if (r < 0.6f)
        b->transform()->setPosition(b->transform()->position() + Vec3{0.05f * coord(rng), 0.05f * coord(rng), 0});
      else if (r < 0.65f) b->setSize({small(rng), small(rng)});
      else if (r < 0.7f) b->gameObject()->SetActive(!b->gameObject()->activeSelf());
    }
    for (int q = 0; q < 50; ++q) {
      Vec2 c{coord(rng), coord(rng)};
      Vec2 s{small(rng) * 3, small(rng) * 3};
      if (q == 0) s = {400, 400};  // wider than the cell walk
      std::vector<BoxCollider2D*> expected, got;
      for (BoxCollider2D* b : boxes) {
        if (!b->isActiveAndEnabled()) continue;
        Vec3 p = b->transform()->position();
        Vec2 h = b->size() * 0.5f;
        // Boxes overlap when their centres are closer than the sum of the half sizes on both axes.
        // The comparison is strict, so boxes that only touch do not count, as in the queries.
        if (std::fabs(p.x - c.x) < h.x + s.x * 0.5f && std::fabs(p.y - c.y) < h.y + s.y * 0.5f) expected.push_back(b);
      }
      Physics2D::OverlapBox(c, s, &results);
      for (const auto& r : results) got.push_back(r.get());
      // Sorting by address removes the order but keeps duplicates, so a box reported twice still
      // fails the comparison.
      std::sort(expected.begin(), expected.end());
      std::sort(got.begin(), got.end());
      // ASSERT stops at the first mismatch, since one fault could otherwise be reported for up to
      // 1000 queries.
      ASSERT_EQ(got, expected) << "round " << round << " query " << q;
    }
  }
}

}  // namespace
}  // namespace engine
