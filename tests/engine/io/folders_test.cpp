/*
 * Checks how the folders for user data and assets are chosen. The Default functions take the
 * environment values or the binary's path as arguments, so plain tests can cover them, while tests
 * that change the environment or an override use FoldersEnv to undo it, as both last for the whole
 * process. An override wins over the default until it is set to an empty string.
 */
#include "engine/io/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/io/files.h"
#include "tests/support/temp_folder.h"

namespace engine {
namespace {

using test::TempFolder;

TEST(Folders, DefaultUserDataFolderFollowsXdgThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;
  };
  // A trailing slash is not doubled, and an empty value counts as unset, falling back to the home
  // folder.
  const Case cases[] = {
      {"/xdg/data", "/home/ana", "/xdg/data/quorl"},
      {"/xdg/data/", "/home/ana", "/xdg/data/quorl"},
      {"", "/home/ana", "/home/ana/.local/share/quorl"},
      {nullptr, "/home/ana", "/home/ana/.local/share/quorl"},
      {"relative/data", "/home/ana", "/home/ana/.local/share/quorl"},  // XDG ignores relative values
  };
  for (const Case& c : cases)
    EXPECT_EQ(Folders::DefaultUserDataFolder(c.xdg, c.home), c.expected) << (c.xdg ? c.xdg : "(unset)");
  // With neither value the answer depends on the machine, so only its being absolute is checked.
  EXPECT_TRUE(std::filesystem::path(Folders::DefaultUserDataFolder(nullptr, nullptr)).is_absolute());
}

// Restores the environment and the overrides a test changed.
class FoldersEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because setenv may invalidate the pointer; the flag tells an empty
    // variable from an unset one.
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) saved_ = xdg, hadXdg_ = true;
  }
  void TearDown() override {
    if (hadXdg_) ::setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    Folders::SetUserDataFolder("");
    Folders::SetAssetRoot("");
  }
  std::string saved_;
  bool hadXdg_ = false;
};

TEST_F(FoldersEnv, UserDataFolderIsMadeWhenMissing) {
  TempFolder dir;
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  // Checked first, because asking for the folder is what creates it.
  EXPECT_FALSE(Files::DirectoryExists(dir / "quorl"));
  EXPECT_EQ(Folders::UserDataFolder(), dir / "quorl");
  EXPECT_TRUE(Files::DirectoryExists(dir / "quorl"));
}

TEST_F(FoldersEnv, DataDirOverrideWinsAndIsMadeAbsolute) {
  TempFolder dir;
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  Folders::SetUserDataFolder(dir / "custom/data");
  EXPECT_EQ(Folders::UserDataFolder(), dir / "custom/data");
  EXPECT_TRUE(Files::DirectoryExists(dir / "custom/data"));

  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  Folders::SetUserDataFolder("relative/./here");
  // The working folder is restored before the path is read back, so this passes only if the
  // relative path was resolved when it was set. "relative/./here" also loses its dot.
  std::filesystem::current_path(cwd);
  EXPECT_EQ(Folders::UserDataFolder(), dir / "relative/here");

  Folders::SetUserDataFolder("");
  EXPECT_EQ(Folders::UserDataFolder(), dir / "quorl");
}

// An installed game under any prefix finds share/quorl beside its bin/; a binary with no such
// folder beside it (the build's) keeps the checkout's assets.
TEST(Folders, DefaultAssetRootIsTheInstalledOneBesideTheBinary) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "prefix/bin");
  std::filesystem::create_directories(dir / "prefix/share/quorl");
  const std::string checkout = std::filesystem::path(QUORL_SOURCE_ASSETS).lexically_normal().string();
  EXPECT_EQ(Folders::DefaultAssetRoot(dir / "prefix/bin/quorl"), dir / "prefix/share/quorl");
  // Nothing exists under build, so the lookup of share/quorl fails there. The binary itself is
  // never created in either case; only the folder beside it matters.
  EXPECT_EQ(Folders::DefaultAssetRoot(dir / "build/bin/quorl"), checkout);
  EXPECT_EQ(Folders::DefaultAssetRoot(""), checkout);
}

TEST_F(FoldersEnv, AssetRootIsTheCheckoutsAssetsUnlessOverridden) {
  // Relies on no override being left over from an earlier test, which TearDown ensures for this
  // fixture.
  EXPECT_EQ(Folders::AssetRoot(), std::filesystem::path(QUORL_SOURCE_ASSETS).lexically_normal().string());
  TempFolder dir;
  Folders::SetAssetRoot(dir / "assets");
  EXPECT_EQ(Folders::AssetRoot(), dir / "assets");
  EXPECT_TRUE(Files::DirectoryExists(dir / "assets"));
}

}  // namespace
}  // namespace engine
