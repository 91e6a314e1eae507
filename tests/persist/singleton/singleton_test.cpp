/*
 * These tests drive two component singletons through real scene loads and one settings singleton
 * through asset files. Each scene test registers a builder as scene 0, loads it so that the
 * components wake, then asks the class for its instance. A second load of the same scene shows
 * which instance is replaced and which survives. The settings tests write an asset, read it
 * through static accessors and capture the log, with ResetInstance clearing what an earlier load
 * left behind.
 */
#include "persist/singleton.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "persist/game_settings.h"
#include "tests/persist/persist_env.h"

namespace quorl {
namespace {

int g_managerStarts = 0;
int g_keeperStarts = 0;

class ScenesStub : public TaviSingleton<ScenesStub> {
  QUORL_COMPONENT(ScenesStub, quorl::TaviSingleton<ScenesStub>)
 public:
  // Overrides run the base wake hook first, so the instance is already this one here.
  void Awake() override {
    TaviSingleton::Awake();
    sawItselfAsInstance = instance() == this;
  }
  void Start() override { ++g_managerStarts; }
  bool sawItselfAsInstance = false;
};
QUORL_DESCRIBE(ScenesStub) {}

// Has no Awake override, so the base class alone decides whether a copy becomes the instance or
// goes away.
class KeeperStub : public PersistentSingleton<KeeperStub> {
  QUORL_COMPONENT(KeeperStub, quorl::PersistentSingleton<KeeperStub>)
 public:
  void Start() override { ++g_keeperStarts; }
};
QUORL_DESCRIBE(KeeperStub) {}

class SingletonTest : public test::PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    // The counters are globals shared by the whole test program, so exact counts such as 1 and 2
    // hold only if each test starts from zero.
    g_managerStarts = g_keeperStarts = 0;
  }
  // Scene 0 is whatever `build` makes; loading it wakes every component.
  static void SetScene(std::function<void()> build) {
    // The closure owns the builder because the parameter is gone once SetScene returns. It runs
    // again on each load of scene 0, so a builder must be able to make its objects more than once.
    engine::Scenes::SetBuildScene(0, "Test", [build = std::move(build)]() -> engine::Status {
      build();
      return {};
    });
  }
  // Counts root objects only: a match nested under another object is not seen.
  static int RootsNamed(const std::string& name) {
    int n = 0;
    for (engine::GameObject* r : engine::RootObjects()) n += r->name == name;
    return n;
  }
};

TEST_F(SingletonTest, ComponentInstanceIsEmptyUntilWakeThenTheLastToWake) {
  EXPECT_EQ(ScenesStub::instance(), nullptr) << "instance never creates anything";
  SetScene([] {
    // Creation order matters here: the second component to wake takes the place of the first.
    engine::CreateGameObject("First")->AddComponent<ScenesStub>();
    engine::CreateGameObject("Second")->AddComponent<ScenesStub>();
  });
  ASSERT_TRUE(engine::Scenes::LoadSceneNow(0));
  ScenesStub* instance = ScenesStub::instance();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->gameObject()->name, "Second");
  EXPECT_TRUE(instance->sawItselfAsInstance);
}

TEST_F(SingletonTest, ReloadReplacesSceneSingletonAndKeepsTheFirstPersistentOne) {
  SetScene([] {
    engine::CreateGameObject("GameManager")->AddComponent<KeeperStub>();
    engine::CreateGameObject("Quorl")->AddComponent<ScenesStub>();
  });
  ASSERT_TRUE(engine::Scenes::LoadSceneNow(0));
  engine::RunOneFrame(1.0 / 60);
  KeeperStub* keeper = KeeperStub::instance();
  ASSERT_NE(keeper, nullptr);
  EXPECT_TRUE(keeper->gameObject()->dontDestroyOnLoad()) << "a root persistent singleton survives scene loads";
  // The id is kept rather than the pointer, because the next load destroys this object and a new
  // one could reuse its address.
  const engine::ObjectId firstManager = ScenesStub::instance()->id();

  ASSERT_TRUE(engine::Scenes::LoadSceneNow(0));
  engine::RunOneFrame(1.0 / 60);
  ASSERT_NE(ScenesStub::instance(), nullptr);
  EXPECT_NE(ScenesStub::instance()->id(), firstManager) << "the new scene's component is the instance";
  EXPECT_EQ(KeeperStub::instance(), keeper) << "the first scene's persistent singleton stays the instance";
  // The one left is the survivor of the first load; 2 would mean the copy stayed.
  EXPECT_EQ(RootsNamed("GameManager"), 1) << "the copy in the new scene is gone";
  EXPECT_EQ(g_keeperStarts, 1) << "the copy never started";
  // One start for each of the two loads, since each load makes a new component.
  EXPECT_EQ(g_managerStarts, 2);
}

TEST_F(SingletonTest, NestedPersistentSingletonIsTheInstanceButNotMarkedToSurvive) {
  SetScene([] {
    engine::GameObject* root = engine::CreateGameObject("Managers");
    engine::CreateGameObject("GameManager", root->transform())->AddComponent<KeeperStub>();
  });
  ASSERT_TRUE(engine::Scenes::LoadSceneNow(0));
  KeeperStub* nested = KeeperStub::instance();
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->gameObject()->name, "GameManager");
  EXPECT_FALSE(nested->gameObject()->dontDestroyOnLoad());
  EXPECT_FALSE(nested->transform()->root()->gameObject()->dontDestroyOnLoad());

  // It goes with its root, and the next scene's copy takes over.
  const engine::ObjectId first = nested->id();
  ASSERT_TRUE(engine::Scenes::LoadSceneNow(0));
  ASSERT_NE(KeeperStub::instance(), nullptr);
  EXPECT_NE(KeeperStub::instance()->id(), first);
}

TEST_F(SingletonTest, SettingsAssetLoadsOnFirstUseOnly) {
  // The instance outlives a single test, so one loaded earlier would hide the asset written next.
  GameSettings::ResetInstance();
  WriteSettingsAsset("GameSettings", R"({"_gameID":"quorl.rope","_isVibrate":true,"_isDebug":true})");
  // Capturing starts before the first access, so a warning from the load itself would be caught.
  engine::LogCapture log;
  EXPECT_TRUE(GameSettings::isVibrate());
  EXPECT_TRUE(GameSettings::isDebug());
  EXPECT_TRUE(TaviDebug::isDebug());
  EXPECT_EQ(GameSettings::gameID(), "quorl.rope");

  // A changed asset is not read again: the asset is loaded once per process.
  WriteSettingsAsset("GameSettings", R"({"_gameID":"other","_isVibrate":false,"_isDebug":false})");
  EXPECT_TRUE(GameSettings::isVibrate());
  EXPECT_EQ(GameSettings::gameID(), "quorl.rope");
  EXPECT_TRUE(log.lines().empty());
  GameSettings::ResetInstance();
}

TEST_F(SingletonTest, FailedAssetLoadLeavesInstanceEmptyWarnsEachTimeAndRetries) {
  struct Case {
    const char* label;
    const char* json;  // nullptr: no asset file
    // Text that each warning of the case must contain.
    const char* reason;
  };
  const Case cases[] = {
      {"missing", nullptr, "not found"},
      {"not JSON", "{\"_isVibrate\":tru", "not valid JSON"},
      {"wrong shape", "{\"_isVibrate\":\"yes\"}", "_isVibrate"},
      {"not an object", "[true]", "expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The previous case ends with a loaded instance, which would otherwise be returned here
    // instead of a failure.
    GameSettings::ResetInstance();
    if (c.json) WriteSettingsAsset("GameSettings", c.json);
    else engine::Resources::Init("");
    engine::LogCapture log;
    EXPECT_EQ(GameSettings::instance(), nullptr);
    EXPECT_EQ(GameSettings::instance(), nullptr);
    // The class-wide properties fall back to the construction defaults.
    EXPECT_FALSE(GameSettings::isVibrate());
    EXPECT_EQ(GameSettings::gameID(), "");
    // Two instance() calls plus isVibrate() and gameID() make four attempts, since a failure is
    // not remembered.
    ASSERT_EQ(log.lines().size(), 4u) << "one warning per failed attempt";
    for (const engine::LogLine& line : log.lines()) {
      EXPECT_EQ(line.level, engine::LogLevel::Warning);
      EXPECT_NE(line.text.find("GameSettings"), std::string::npos) << line.text;
      EXPECT_NE(line.text.find(c.reason), std::string::npos) << line.text;
    }
    // Once the asset is there, the next access loads it.
    WriteSettingsAsset("GameSettings", R"({"_isVibrate":true})");
    // There is no reset before this access, so it shows that earlier failures do not block a later
    // load.
    ASSERT_NE(GameSettings::instance(), nullptr);
    EXPECT_TRUE(GameSettings::isVibrate());
    EXPECT_FALSE(GameSettings::isDebug()) << "a missing key keeps its default";
  }
  GameSettings::ResetInstance();
}

TEST(AssetSingletonName, IsTheSimpleTypeName) {
  EXPECT_EQ(GameSettings::assetName(), "GameSettings");
  // The namespace qualifiers are dropped, up to the last "::"; a name without any stays as it is.
  EXPECT_EQ(asset_detail::SimpleName("quorl::levels::LevelsDatabase"), "LevelsDatabase");
  EXPECT_EQ(asset_detail::SimpleName("Preferences"), "Preferences");
}

}  // namespace
}  // namespace quorl
