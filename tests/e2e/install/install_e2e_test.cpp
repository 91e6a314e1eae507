// The game as a player gets it: installed under a prefix of its own (cmake --install) and run
// from another folder, its launcher entry, and the Debian package's control data.
#include <filesystem>
#include <fstream>
#include <string>

#include "quorl_version.h"  // the number the build gave the game
#include "tests/support/quorl_run.h"

namespace {

namespace fs = std::filesystem;
using quorl::test::RunCommand;
using quorl::test::RunResult;
using quorl::test::ShellQuoted;

class Installed : public quorl::test::QuorlRunTest {
 protected:
  void SetUp() override {
    QuorlRunTest::SetUp();
    if (IsSkipped()) return;
    prefix = dataDir + "/prefix";
    RunResult r = RunCommand(std::string(QUORL_CMAKE) + " --install " + ShellQuoted(QUORL_BUILD_DIR) +
                             " --component Unspecified --prefix " + ShellQuoted(prefix));
    ASSERT_EQ(r.code, 0) << r.output;
  }
  std::string prefix;
};

TEST_F(Installed, RunsFromAnotherFolderOnItsOwnAssetsAndPlaysLevelZero) {
  // Moved after the install, as a prefix it never knew: it finds its assets beside itself.
  const std::string moved = dataDir + "/elsewhere/prefix";
  fs::create_directories(dataDir + "/elsewhere");
  fs::rename(prefix, moved);
  const std::string folder = dataDir + "/somewhere";
  fs::create_directories(folder);
  const std::string solution = std::string(QUORL_SOURCE_ASSETS) + "/LevelSolutions/Level0.script";
  RunResult r = RunCommand("cd " + ShellQuoted(folder) + " && " + ShellQuoted(moved + "/bin/quorl") +
                           " --headless --verbose --data-dir " + ShellQuoted(dataDir + "/data") + " --script " +
                           ShellQuoted(solution));
  ASSERT_EQ(r.code, 0) << r.Joined();
  EXPECT_TRUE(r.HasSubstring("Assets from " + moved + "/share/quorl,")) << r.Joined();
  EXPECT_FALSE(r.HasSubstring("DejaVuSans.ttf not found")) << r.Joined();
  EXPECT_TRUE(r.Has("@LOG IsFree: 2/2")) << r.Joined();
  EXPECT_TRUE(r.Has("@LOG LoadNextLevel")) << r.Joined();

  RunResult version = RunCommand(ShellQuoted(moved + "/bin/quorl") + " --version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.output, std::string("quorl ") + QUORL_VERSION + "\n");
}

TEST_F(Installed, TheLauncherEntryIsValidAndItsIconIsThere) {
  const std::string entry = prefix + "/share/applications/quorl.desktop";
  ASSERT_TRUE(fs::is_regular_file(entry));
  for (const char* icon : {"16x16/apps/quorl.png", "48x48/apps/quorl.png", "256x256/apps/quorl.png",
                           "512x512/apps/quorl.png", "scalable/apps/quorl.svg"})
    EXPECT_TRUE(fs::is_regular_file(prefix + "/share/icons/hicolor/" + icon)) << icon;
  if (RunCommand("command -v desktop-file-validate").code != 0)
    GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed: scripts/install-deps";
  RunResult r = RunCommand("desktop-file-validate " + ShellQuoted(entry));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output, "") << "warnings and hints count too";
}

// The package, made into a folder of the test's own (make package writes build/).
TEST_F(Installed, ThePackageNamesWhatTheGameNeeds) {
  const std::string out = dataDir + "/package";
  RunResult made =
      RunCommand("cd " + ShellQuoted(QUORL_BUILD_DIR) + " && " + QUORL_CPACK + " -G DEB -B " + ShellQuoted(out));
  ASSERT_EQ(made.code, 0) << made.output;
  const std::string deb = out + "/quorl_" + QUORL_VERSION + "_amd64.deb";
  ASSERT_TRUE(fs::is_regular_file(deb)) << made.output;
  RunResult control = RunCommand("dpkg-deb -f " + ShellQuoted(deb) + " Package Version Depends");
  ASSERT_EQ(control.code, 0) << control.output;
  EXPECT_TRUE(control.Has("Package: quorl")) << control.output;
  EXPECT_TRUE(control.Has(std::string("Version: ") + QUORL_VERSION)) << control.output;
  // Linked (dpkg-shlibdeps) and opened at run time (the window, sound and crypto libraries).
  for (const char* library : {"libc6", "libsqlite3-0", "libglfw3", "libopenal1", "libssl3", "libgl1"})
    EXPECT_TRUE(control.HasSubstring(library)) << library << "\n" << control.output;
  RunResult files = RunCommand("dpkg-deb -c " + ShellQuoted(deb));
  for (const char* file : {"./usr/bin/quorl", "./usr/share/quorl/Scenes/Game.scene.json",
                           "./usr/share/applications/quorl.desktop", "./usr/share/icons/hicolor/64x64/apps/quorl.png"})
    EXPECT_TRUE(files.HasSubstring(file)) << file;
}

}  // namespace
