// Running the real quorl binary from a test: its path, a run with the log split into
// lines, and a temporary per-user data folder for each test.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/prefs.h"

namespace quorl::test {

inline std::string QuorlBin() {
  const char* env = std::getenv("QUORL_BIN");
  if (env && *env) return env;
  return QUORL_BIN_DIR "/quorl";  // one literal: g++ 12 misreads a string + literal here (-Warray-bounds)
}

struct RunResult {
  int code = -1;
  std::string output;              // stdout and stderr together
  std::vector<std::string> lines;  // the same, one line each

  bool Has(const std::string& line) const { return IndexOf(line) >= 0; }
  int Count(const std::string& line) const {
    int n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
  }
  // The index of the n-th line equal to text (0-based n), or -1.
  int IndexOf(const std::string& line, int n = 0) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line && n-- == 0) return static_cast<int>(i);
    return -1;
  }
  bool HasSubstring(const std::string& text) const { return output.find(text) != std::string::npos; }
  // The log for a failure message, without the long level texts.
  std::string Joined() const {
    std::string out;
    for (const auto& l : lines)
      if (l.rfind("levelSaveJson: ", 0) != 0) out += l + "\n";
    return out;
  }
};

// Arguments come from the test itself (its own temporary paths, quoted): nothing from
// outside reaches the shell.
inline RunResult RunQuorl(const std::string& args) {
  RunResult r;
  std::string command = "'";
  command.append(QuorlBin()).append("' ").append(args).append(" 2>&1 </dev/null");
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  const int status = ::pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) r.lines.push_back(line);
  return r;
}

// A test of the binary: skipped without one; a fresh data folder, removed afterwards.
class QuorlRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(QuorlBin())) GTEST_SKIP() << "no quorl binary at " << QuorlBin();
    std::string pattern = (std::filesystem::temp_directory_path() / "quorl-run-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) dataDir = made;
    ASSERT_FALSE(dataDir.empty());
  }
  void TearDown() override {
    std::error_code ec;
    if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ec);
  }
  // A value in the run's preference store, or `missing`.
  int Stored(const std::string& key, int missing = -1) const {
    auto store = engine::PrefStore::OpenFile(dataDir + "/" + engine::Prefs::kFileName);
    return store->GetInt(key, missing);
  }
  void Store(const std::string& key, int value) const {
    auto store = engine::PrefStore::OpenFile(dataDir + "/" + engine::Prefs::kFileName);
    store->SetInt(key, value);
  }

  std::string dataDir;
};

}  // namespace quorl::test
