// The real quorl binary, headless on level 0 with its preference store on disk, counted by the
// allocation counter preloaded into it (tests/support/allocation_counter.cpp): a run of more
// frames of steady play allocates no more on the heap than a shorter one, so a frame of play
// allocates nothing, the store's reads included.
#include <string>

#include "tests/support/quorl_run.h"

namespace {

using quorl::test::RunQuorl;
using quorl::test::ShellQuoted;

const std::string kCounter = QUORL_BIN_DIR "/libquorl_allocation_counter.so";
const std::string kReportPrefix = "heap allocations: ";

class SteadyFrames : public quorl::test::QuorlRunTest {
 protected:
  void SetUp() override {
    QuorlRunTest::SetUp();
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers count allocations their own way";
#endif
    if (!std::filesystem::exists(kCounter)) GTEST_SKIP() << "no allocation counter at " << kCounter;
  }

  // The heap allocations of a whole run of `frames` frames on a fresh data folder; -1 when
  // the run failed or printed no count.
  long long AllocationsOfRun(int frames) {
    engine::test::TempFolder data;
    const quorl::test::RunResult r = quorl::test::RunCommand(
        "LD_PRELOAD=" + ShellQuoted(kCounter) + " " + ShellQuoted(quorl::test::QuorlBin()) + " --headless --data-dir " +
        ShellQuoted(data.path()) + " --frames " + std::to_string(frames));
    EXPECT_EQ(r.code, 0) << r.output;
    for (const std::string& line : r.lines)
      if (line.rfind(kReportPrefix, 0) == 0) return std::stoll(line.substr(kReportPrefix.size()));
    ADD_FAILURE() << "no allocation count in\n" << r.output;
    return -1;
  }
};

TEST_F(SteadyFrames, MoreFramesOfPlayAllocateNothingMore) {
  // By frame 300 (5 s) the cover is gone, play has begun and the ropes have settled.
  const long long shorter = AllocationsOfRun(300);
  const long long longer = AllocationsOfRun(420);
  ASSERT_GT(shorter, 0);
  EXPECT_EQ(longer - shorter, 0) << "heap allocations in 120 steady frames of the binary";
}

}  // namespace
