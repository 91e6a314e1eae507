/*
 * Checks the Resources index against a fixture tree on disk and against small trees built in
 * temporary folders. Resources is used through static calls, so what Init indexed outlives the
 * object or test that asked for it. The fixture's SetUp runs Init and keeps its count and warnings
 * for the test bodies, while the plain tests run Init on a root of their own. Both kinds finish
 * with another Init call, so a later test does not start from this one's files.
 */
#include "engine/io/resources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/io/files.h"
#include "engine/log/log.h"
#include "tests/support/temp_folder.h"

namespace engine {
namespace {

const std::string kFixture = std::string(QUORL_TEST_DIR) + "/engine/io/fixtures/assets";

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The capture must exist before Init runs, because the warnings are logged during indexing. It
    // ends with SetUp, so its texts are kept in warnings_.
    LogCapture capture;
    count_ = Resources::Init(kFixture);
    warnings_ = capture.Texts();
  }
  void TearDown() override { Resources::Init(""); }
  size_t count_ = 0;
  std::vector<std::string> warnings_;
};

TEST_F(ResourcesTest, EveryResourcesFolderIsASourceNestedOnesIncluded) {
  // A Resources folder inside another is a source of its own, so one file can have two names:
  // Resources/Extra/Resources/Nested.json is both Extra/Resources/Nested and Nested. Whole vectors
  // are compared, so the sorted order matters too.
  const std::vector<std::string> expected = {
      "Deep/Inner",
      "Extra/Resources/Deep/Inner",
      "Extra/Resources/Nested",
      "GameSettings",
      "Levels/Level0",
      "Levels/Level1",
      "Nested",
      "Notes",
      "Preferences",
      "Sub/GameSettings",
      "Top",
  };
  EXPECT_EQ(Resources::Names(), expected) << "hidden files and folders not named Resources are not sources";
  // Init counts names, not files: Levels/Level0 exists twice in the fixture but adds one.
  EXPECT_EQ(count_, expected.size());
}

TEST_F(ResourcesTest, LoadTextByPathWithoutExtension) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: not found
  };
  // Names are matched as exact text. A leading slash or a ".." segment is not normalised, so those
  // spellings miss although Levels/Level1 itself is found.
  const Case cases[] = {
      {"Levels/Level1", "{\"level\":1}"},
      {"Notes", "plain notes\n"},
      {"Nested", "{\"nested\":true}"},
      {"Extra/Resources/Nested", "{\"nested\":true}"},
      {"Deep/Inner", "deep inner"},
      {"Top", "top"},
      {"Levels/Level5", nullptr},       // under NotResources
      {"Levels/Level1.json", nullptr},  // names carry no extension
      {"levels/level1", nullptr},       // names are case-sensitive
      {"/Levels/Level1", nullptr},
      {"Levels/../Levels/Level1", nullptr},
      {".Hidden", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    auto r = Resources::LoadText(c.name);
    EXPECT_EQ(r.ok(), c.text != nullptr) << c.name;
    EXPECT_EQ(Resources::Exists(c.name), c.text != nullptr) << c.name;
    if (c.text) {
      EXPECT_EQ(*r, c.text) << c.name;
    } else {
      EXPECT_NE(r.message().find("resource \"" + std::string(c.name) + "\" not found"), std::string::npos)
          << r.message();
    }
  }
  EXPECT_EQ(Resources::FilePath("Levels/Level1"), kFixture + "/Game/Resources/Levels/Level1.json");
  // An unknown name gives an empty path here, where LoadText gives a failure with a message.
  EXPECT_EQ(Resources::FilePath("Levels/Level5"), "");
}

TEST_F(ResourcesTest, DuplicateNamesKeepTheFirstInPathOrderAndWarnNamingBoth) {
  EXPECT_EQ(Resources::LoadText("Levels/Level0").value(), "{\"level\":0,\"from\":\"Game\"}");
  EXPECT_EQ(warnings_,
            (std::vector<std::string>{"resource \"Levels/Level0\" is in both Game/Resources/Levels/Level0.json and "
                                      "Menus/Resources/Levels/Level0.json; using Game/Resources/Levels/Level0.json"}));
}

TEST_F(ResourcesTest, SettingsAssetsByTypeNameAtTheTopOfAResourcesFolder) {
  EXPECT_EQ(Resources::LoadSettingsText("GameSettings").value(),
            "{\"_gameID\":\"quorl\",\"_isVibrate\":true,\"_isDebug\":false}");
  EXPECT_EQ(Resources::LoadSettingsText("Preferences").value(), "{\"_savefileExtensions\":\".tavi\"}");
  // Being a resource is not enough: all but LevelsDatabase are in the index. Sub/GameSettings is
  // too deep in its folder, while Notes and Top are at the top but are not settings assets.
  for (const char* missing : {"LevelsDatabase", "Sub/GameSettings", "Levels/Level1", "Notes", "Top"}) {
    auto r = Resources::LoadSettingsText(missing);
    EXPECT_FALSE(r) << missing;
    EXPECT_NE(r.message().find("settings asset \"" + std::string(missing) + "\" not found"), std::string::npos)
        << r.message();
  }
}

TEST(Resources, AMissingAssetRootGivesAWarningAndAnEmptyStore) {
  test::TempFolder dir;
  LogCapture log;
  EXPECT_EQ(Resources::Init(dir / "nowhere"), 0u);
  EXPECT_TRUE(log.ContainsSubstring("cannot read the asset root " + (dir / "nowhere")));
  auto r = Resources::LoadText("Levels/Level0");
  EXPECT_FALSE(r);
  // The load failure also names the root, which points to a wrong root rather than a wrong name.
  EXPECT_NE(r.message().find(dir / "nowhere"), std::string::npos) << r.message();
  Resources::Init("");
}

TEST(Resources, HiddenFoldersAndDanglingLinksAreSkipped) {
  test::TempFolder dir;
  ASSERT_TRUE(Files::CreateDirectories(dir / "A/Resources/.cache"));
  ASSERT_TRUE(Files::CreateDirectories(dir / "B/Resources"));
  ASSERT_TRUE(Files::WriteText(dir / "A/Resources/.cache/Old.json", "{}"));
  // The link's own name ends in .json, so only its absent target can be the reason it is skipped.
  ASSERT_EQ(::symlink((dir / "nowhere.json").c_str(), (dir / "A/Resources/Broken.json").c_str()), 0);
  ASSERT_TRUE(Files::WriteText(dir / "B/Resources/Kept.json", "{}"));
  LogCapture log;
  EXPECT_EQ(Resources::Init(dir.path()), 1u);
  EXPECT_EQ(Resources::Names(), std::vector<std::string>{"Kept"});
  EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
  Resources::Init("");
}

TEST(Resources, AFileThatVanishedAfterIndexingIsAReadFailure) {
  test::TempFolder dir;
  ASSERT_TRUE(Files::CreateDirectories(dir / "Game/Resources/Levels"));
  ASSERT_TRUE(Files::WriteText(dir / "Game/Resources/Levels/Level3.json", "{}"));
  ASSERT_EQ(Resources::Init(dir.path()), 1u);
  // The index still holds the name after this, so the load gets as far as reading the file. The
  // message then has the file name with its extension, which the resource name Levels/Level3
  // lacks.
  ASSERT_TRUE(Files::Delete(dir / "Game/Resources/Levels/Level3.json"));
  auto r = Resources::LoadText("Levels/Level3");
  EXPECT_FALSE(r);
  EXPECT_NE(r.message().find("Level3.json"), std::string::npos) << r.message();
  Resources::Init("");
}

}  // namespace
}  // namespace engine
