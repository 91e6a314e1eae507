/*
 * Drives the object pool from filling to forgetting: Init turns each InitData row (key, amount,
 * template) into copies, GetPool hands out inactive copies by key, and PoolOnDisable forgets them
 * without destroying them. Whether the pool is filled is asked through a static, so the fixture
 * clears that state around each test. It also supplies one inactive and one active template, which
 * lets a shared wake counter show which copies woke. The last two tests load the rows from a JSON
 * settings asset instead of setting them in code.
 */
#include "persist/tavimor_pool.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "tests/persist/persist_env.h"

namespace quorl {
namespace {

// Counts wakes over all instances, templates included, so the fixture zeroes the counter once its
// templates exist.
class PooledCoin : public engine::Component {
  QUORL_COMPONENT(PooledCoin, engine::Component)
 public:
  void Awake() override { ++awakes; }
  static inline int awakes = 0;
};
QUORL_DESCRIBE(PooledCoin) {}

class PoolTest : public test::PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    TavimorPool::ResetInstance();
    // Init does nothing while the pool counts as initialized, so a fill left over from an earlier
    // test has to be forgotten first.
    pool_.PoolOnDisable();
    // Templates sit inactive under a root of the scene.
    engine::GameObject* templates = engine::CreateGameObject("Templates");
    coin_ = engine::CreateGameObject("Coin", templates->transform());
    // Deactivated before the component is added, so PooledCoin does not wake on this template, nor
    // later on its copies.
    coin_->SetActive(false);
    coin_->AddComponent<PooledCoin>();
    // Spark stays active, unlike Coin, so that a copy of it wakes when it is made even though the
    // pool keeps that copy inactive.
    spark_ = engine::CreateGameObject("Spark", templates->transform());
    spark_->AddComponent<PooledCoin>();
    PooledCoin::awakes = 0;  // the active template woke when it was made
  }
  void TearDown() override {
    pool_.PoolOnDisable();
    TavimorPool::ResetInstance();
    PersistTest::TearDown();
  }
  // Looks at root objects only. The templates are children of "Templates" and are not counted, so
  // the result is the number of living copies.
  static int RootsNamed(const std::string& name) {
    int n = 0;
    for (engine::GameObject* r : engine::RootObjects()) n += r->name == name;
    return n;
  }

  TavimorPool pool_;
  engine::GameObject* coin_ = nullptr;
  engine::GameObject* spark_ = nullptr;
};

TEST_F(PoolTest, HandsOutEachInactiveCopyOnceThenNothing) {
  pool_.InitData = {{"Coin", 3, coin_}};
  pool_.Init();
  std::set<PooledCoin*> handedOut;
  for (int i = 0; i < 3; ++i) {
    PooledCoin* c = pool_.GetPool<PooledCoin>("Coin", true);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->gameObject()->activeSelf());
    EXPECT_NE(c->gameObject(), coin_);
    handedOut.insert(c);
  }
  EXPECT_EQ(handedOut.size(), 3u);
  EXPECT_EQ(pool_.GetPool<PooledCoin>("Coin", true), nullptr) << "no copy is made on demand";
  EXPECT_EQ(RootsNamed("Coin"), 3);
}

TEST_F(PoolTest, TheLowestInactiveSlotGoesFirst) {
  pool_.InitData = {{"Coin", 3, coin_}};
  pool_.Init();
  PooledCoin* first = pool_.GetPool<PooledCoin>("Coin", true);
  PooledCoin* second = pool_.GetPool<PooledCoin>("Coin", true);
  PooledCoin* third = pool_.GetPool<PooledCoin>("Coin", true);
  second->gameObject()->SetActive(false);
  // Slots 0 and 2 are still active, so slot 1 is the only candidate.
  EXPECT_EQ(pool_.GetPool<PooledCoin>("Coin", true), second);
  first->gameObject()->SetActive(false);
  third->gameObject()->SetActive(false);
  // Slots 0 and 2 are both free here. Slot 0 wins by position, although slot 2 was released after
  // it.
  EXPECT_EQ(pool_.GetPool<PooledCoin>("Coin", true), first);

  // Handed out inactive, a copy stays the next one handed out.
  PooledCoin* idle = pool_.GetPool<PooledCoin>("Coin", false);
  EXPECT_EQ(idle, third);
  EXPECT_FALSE(idle->gameObject()->activeSelf());
  EXPECT_EQ(pool_.GetPool<PooledCoin>("Coin"), third);
}

TEST_F(PoolTest, FillsOnceCopiesSurviveSceneLoadsAndForgettingKeepsThem) {
  pool_.InitData = {{"Coin", 2, coin_}, {"Spark", 1, spark_}};
  pool_.Init();
  // The second call must add nothing: the counts below stay at 2 and 1, not 4 and 2.
  pool_.Init();
  EXPECT_TRUE(TavimorPool::initialized());
  EXPECT_EQ(RootsNamed("Coin"), 2);
  EXPECT_EQ(RootsNamed("Spark"), 1);
  ASSERT_NE(TavimorPool::inst(), nullptr);
  EXPECT_EQ(TavimorPool::inst()->name, "Spark") << "the copy made last";
  EXPECT_EQ(pool_.PoolHolder.at("Spark"), 1);
  for (const auto& copies : pool_.PoolList)
    for (const auto& copy : copies) {
      EXPECT_FALSE(copy->activeSelf());
      EXPECT_TRUE(copy->dontDestroyOnLoad());
    }
  EXPECT_EQ(PooledCoin::awakes, 1) << "the active template's copy woke once; inactive ones did not wake";

  pool_.PoolOnDisable();
  EXPECT_FALSE(TavimorPool::initialized());
  EXPECT_TRUE(pool_.PoolList.empty());
  EXPECT_EQ(RootsNamed("Coin"), 2) << "forgotten copies stay alive";
  pool_.Init();
  // The 2 forgotten coins plus 2 new ones.
  EXPECT_EQ(RootsNamed("Coin"), 4) << "a later fill makes a fresh set";
}

TEST_F(PoolTest, TheDefaultKeyIsTheSimpleNameOfTheType) {
  // The key equals the type's name, so GetPool can find the row without being given a key. Called
  // without arguments, it also leaves the copy inactive.
  pool_.InitData = {{"PooledCoin", 1, coin_}};
  pool_.Init();
  PooledCoin* c = pool_.GetPool<PooledCoin>();
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->gameObject()->activeSelf());
  engine::LogCapture log;
  EXPECT_EQ(pool_.GetPool<engine::Transform>(), nullptr);
  EXPECT_TRUE(log.Contains("pool: no kind \"Transform\""));
}

TEST_F(PoolTest, UnknownKindsRepeatedKeysAndMissingTemplatesWarnWithoutFailing) {
  // Rows are taken in order: Coin gets one copy, Ghost gets slots with nothing in them, and the
  // second Coin ends the fill before Spark is reached. The first Coin row keeps its amount of 1.
  pool_.InitData = {{"Coin", 1, coin_}, {"Ghost", 2, nullptr}, {"Coin", 5, coin_}, {"Spark", 1, spark_}};
  engine::LogCapture log;
  pool_.Init();
  EXPECT_TRUE(log.Contains("pool: \"Ghost\" has no template; its copies stay empty"));
  EXPECT_TRUE(log.Contains("pool: the key \"Coin\" is given twice; the pool stops filling there"));
  EXPECT_EQ(RootsNamed("Coin"), 1);
  EXPECT_EQ(RootsNamed("Spark"), 0) << "filling stopped at the repeated key";
  EXPECT_EQ(pool_.GetPool<PooledCoin>("Ghost", true), nullptr);
  EXPECT_EQ(pool_.GetPool<PooledCoin>("Spark", true), nullptr);
  EXPECT_TRUE(log.Contains("pool: no kind \"Spark\""));

  // A handed-out copy destroyed by its user is passed over.
  engine::GameObject* copy = pool_.PoolList[0][0].get();
  // This copy was inactive and would have been next. As it was the only Coin slot, skipping it
  // leaves nothing to return.
  engine::DestroyImmediate(copy);
  EXPECT_EQ(pool_.GetPool<PooledCoin>("Coin", true), nullptr);
}

TEST_F(PoolTest, TheAssetNamesTemplatesByTheirScenePath) {
  // Each source is a path from a scene root down to the template, so the templates must exist
  // before the asset is loaded. The inactive Coin is found as well.
  WriteSettingsAsset("TavimorPool", R"({"InitData":[{"key":"Coin","poolAmount":2,"source":"Templates/Coin"},)"
                                    R"({"key":"Spark","poolAmount":1,"source":"Templates/Spark"}]})");
  TavimorPool* asset = TavimorPool::instance();
  ASSERT_NE(asset, nullptr);
  ASSERT_EQ(asset->InitData.size(), 2u);
  EXPECT_EQ(asset->InitData[0].source, coin_);
  EXPECT_EQ(asset->InitData[1].source, spark_);
  asset->Init();
  EXPECT_NE(asset->GetPool<PooledCoin>("Coin", true), nullptr);
  // The loaded instance is a different object from pool_, so its copies are forgotten here.
  asset->PoolOnDisable();
}

TEST_F(PoolTest, AnAssetNamingNoSceneObjectDoesNotLoad) {
  // One unresolved path makes the whole asset fail to load, unlike a null template set in code,
  // which only leaves its own slots empty.
  WriteSettingsAsset("TavimorPool", R"({"InitData":[{"key":"Coin","poolAmount":2,"source":"Templates/Gold"}]})");
  engine::LogCapture log;
  EXPECT_EQ(TavimorPool::instance(), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("no scene object at 'Templates/Gold'"));
}

}  // namespace
}  // namespace quorl
