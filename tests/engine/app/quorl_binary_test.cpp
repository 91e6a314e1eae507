// The real quorl binary: help, a bad option, and a short headless run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string QuorlBin() {
  const char* env = std::getenv("QUORL_BIN");
  return env && *env ? env : std::string(QUORL_BIN_DIR) + "/quorl";
}

struct RunResult {
  int code = -1;
  std::string output;  // stdout and stderr together
};

// Arguments are fixed texts of this file: nothing from outside reaches the shell.
RunResult RunQuorl(const std::string& args) {
  RunResult r;
  std::string command = "'";
  command.append(QuorlBin()).append("' ").append(args).append(" 2>&1 </dev/null");
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  int status = ::pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return r;
}

class QuorlBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(QuorlBin())) GTEST_SKIP() << "no quorl binary at " << QuorlBin();
    std::string pattern = (std::filesystem::temp_directory_path() / "quorl-bin-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) dataDir = made;
    ASSERT_FALSE(dataDir.empty());
  }
  void TearDown() override {
    std::error_code ec;
    if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ec);
  }
  std::string dataDir;
};

TEST_F(QuorlBinary, HelpExitsZeroWithTheUsage) {
  RunResult r = RunQuorl("--help");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("usage: quorl"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}

TEST_F(QuorlBinary, UnknownOptionExitsTwoWithTheUsage) {
  RunResult r = RunQuorl("--bogus");
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("unknown option '--bogus'"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("usage: quorl"), std::string::npos) << r.output;

  RunResult bad = RunQuorl("--headless --frames lots");
  EXPECT_EQ(bad.code, 2) << bad.output;
}

TEST_F(QuorlBinary, HeadlessRunOfAHundredTwentyFramesExitsZero) {
  RunResult r = RunQuorl("--headless --frames 120 --data-dir '" + dataDir + "'");
  EXPECT_EQ(r.code, 0) << r.output;
}

TEST_F(QuorlBinary, BadScriptExitsTwoAndNamesTheLine) {
  const std::string script = dataDir + "/bad.script";
  FILE* f = std::fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("at 0.5 tap 10 20\nat 1 jump\n", f);
  std::fclose(f);
  RunResult r = RunQuorl("--headless --frames 10 --data-dir '" + dataDir + "' --script '" + script + "'");
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("script line 2: unknown command 'jump'"), std::string::npos) << r.output;
}

}  // namespace
