// A clean engine for every test, a shared event record and a frame stepper at
// the headless clock of 1/60 s.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/time/time.h"

namespace engine::test {

// Hooks and tasks of the test components append what happened here, in order.
inline std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}
inline void Record(const std::string& event) { Events().push_back(event); }

constexpr double kFrame = 1.0 / 60.0;

inline void RunFrames(int count) {
  for (int i = 0; i < count; ++i) RunOneFrame(kFrame);
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::UseFixedClock(true);
    ResetEngine();
    Events().clear();
  }
  void TearDown() override {
    ResetEngine();
    Events().clear();
  }
};

}  // namespace engine::test
