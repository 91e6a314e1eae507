// Whole frames of level 0 on the authored scene, null renderer: a steady frame of play
// allocates nothing on the heap, end to end, and two runs of the level with the same script
// leave the rope solver with the same arrays, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/math.h"
#include "tests/game/game_run.h"
#include "tests/support/counting_allocator.h"

namespace quorl::test {
namespace {

class LevelZeroFrames : public GameRunTest {
 protected:
  // Plays the script for `frames` frames of a fresh level 0; the solver's positions and velocities then.
  std::vector<engine::Vec4> Play(const std::string& script, int frames) {
    StartLevel(0);
    PlayScript(script, frames);
    const engine::RopeSolver* solver = Solver();
    EXPECT_NE(solver, nullptr);
    std::vector<engine::Vec4> state;
    if (!solver) return state;
    state.assign(solver->positions().begin(), solver->positions().end());
    state.insert(state.end(), solver->velocities().begin(), solver->velocities().end());
    return state;
  }
};

TEST_F(LevelZeroFrames, ASteadyFrameOfPlayAllocatesNothing) {
  StartLevel(0);
  RunSeconds(4.0);  // past the level's opening: play has begun, the ropes have settled, every buffer has grown
  ASSERT_TRUE(QuorlGame::instance()->isInPlay());
  const uint64_t before = HeapAllocations();
  RunFrames(120);
  EXPECT_EQ(HeapAllocations() - before, 0u) << "heap allocations in 120 steady frames";
}

TEST_F(LevelZeroFrames, TheSameScriptGivesTheSameArrays) {
  const std::string script = "at 1.50 tap-plug 0\nat 2.00 tap-socket 1\nat 2.60 tap-plug 1\n";
  const std::vector<engine::Vec4> first = Play(script, 240);
  const std::vector<engine::Vec4> second = Play(script, 240);
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(engine::Vec4)), 0);
}

}  // namespace
}  // namespace quorl::test
