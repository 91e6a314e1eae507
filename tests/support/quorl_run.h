// Running the real quorl binary from a test: its path, a run with the log split into
// lines (tests/support/run_command.h), and a temporary per-user data folder for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/io/prefs.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"

namespace quorl::test {

inline std::string QuorlBin() {
  const char* env = std::getenv("QUORL_BIN");
  if (env && *env) return env;
  return QUORL_BIN_DIR "/quorl";  // one literal: g++ 12 misreads a string + literal here (-Warray-bounds)
}

// Runs the binary with `args`, quoted by the test (its own temporary paths), and its
// error stream in the output.
inline RunResult RunQuorl(const std::string& args) { return RunCommand(ShellQuoted(QuorlBin()) + " " + args); }

// A test of the binary: skipped without one; a fresh data folder, removed afterwards.
class QuorlRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(QuorlBin())) GTEST_SKIP() << "no quorl binary at " << QuorlBin();
    ASSERT_FALSE(dataDir.empty());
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

  engine::test::TempFolder dataFolder_;
  std::string dataDir = dataFolder_.path();
};

}  // namespace quorl::test
