// The real quorl binary dying of a fatal signal (--debug --crash-test): a report in the
// per-user data folder, the next start telling where it is (once), the stored data untouched.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quorl_version.h"  // the number the build gave the game
#include "tests/support/quorl_run.h"

namespace {

namespace fs = std::filesystem;
using quorl::test::RunQuorl;
using quorl::test::RunResult;

class CrashRun : public quorl::test::QuorlRunTest {
 protected:
  std::vector<fs::path> Reports() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dataDir)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("crash-", 0) == 0 && entry.path().extension() == ".txt") found.push_back(entry.path());
    }
    return found;
  }
};

TEST_F(CrashRun, ACrashLeavesANamedBacktraceAndTheNextStartSaysWhere) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers report crashes themselves in this build";
#endif
  Store("QL_CURRENTLEVEL", 3);
  RunResult crash = RunQuorl("--headless --debug --crash-test --data-dir '" + dataDir + "'");
  EXPECT_EQ(crash.code, 128 + SIGSEGV) << crash.output;
  const std::vector<fs::path> reports = Reports();
  ASSERT_EQ(reports.size(), 1u) << crash.output;
  std::ifstream in(reports[0]);
  std::stringstream text;
  text << in.rdbuf();
  const std::string report = text.str();
  EXPECT_EQ(report.rfind(std::string("Quorl ") + QUORL_VERSION + " stopped on SIGSEGV", 0), 0u) << report;
  EXPECT_NE(report.find("Backtrace"), std::string::npos) << report;
  // The frame that crashed, by its name: addr2line's where binutils is, else the libraries' own.
  if (quorl::test::RunCommand("command -v addr2line").code == 0)
    EXPECT_NE(report.find("engine::CrashReport::CrashForTest()"), std::string::npos) << report;
  else EXPECT_NE(report.find("(__libc_start_main+"), std::string::npos) << report;
  EXPECT_EQ(Stored("QL_CURRENTLEVEL"), 3) << "the stored data stays as it was";

  RunResult next = RunQuorl("--headless --frames 2 --data-dir '" + dataDir + "'");
  EXPECT_EQ(next.code, 0) << next.output;
  EXPECT_TRUE(next.HasSubstring("Quorl stopped unexpectedly last time; its crash report is " + reports[0].string()))
      << next.output;
  RunResult after = RunQuorl("--headless --frames 2 --data-dir '" + dataDir + "'");
  EXPECT_FALSE(after.HasSubstring("stopped unexpectedly")) << "told once\n" << after.output;
  EXPECT_EQ(Reports().size(), 1u) << "the report stays";
}

TEST_F(CrashRun, TheCrashTestIsADebuggingAid) {
  RunResult r = RunQuorl("--headless --crash-test --data-dir '" + dataDir + "'");
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_TRUE(r.HasSubstring("--crash-test needs --debug")) << r.output;
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
