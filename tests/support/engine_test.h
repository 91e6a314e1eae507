// The clean engine every engine-backed test starts from: the headless clock of 1/60 s,
// an empty scene, and a preference store in memory (the real one is never touched), all
// put back afterwards. Fixtures for a module's own needs derive from it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/frame/frame.h"
#include "engine/io/prefs.h"
#include "engine/time/time.h"

namespace engine::test {

constexpr double kFrame = 1.0 / 60.0;

inline void RunFrames(int count) {
  for (int i = 0; i < count; ++i) RunOneFrame(kFrame);
}
inline void RunSeconds(double seconds) { RunFrames(static_cast<int>(std::lround(seconds * 60.0))); }

class CleanEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::UseFixedClock(true);
    ResetEngine();
    previousPrefs_ = Prefs::Install(PrefStore::OpenInMemory());
  }
  void TearDown() override {
    ResetEngine();
    Prefs::Install(std::move(previousPrefs_));
  }

 private:
  std::unique_ptr<PrefStore> previousPrefs_;
};

}  // namespace engine::test
