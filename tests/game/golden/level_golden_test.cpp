// Shipped levels played by a fixed script on the authored scene, null renderer: the rope
// solver's arrays after a few seconds are hashed and compared with the hashes of the physics the
// levels were proven on. A faster solver must keep these bits. When the physics is changed on
// purpose, or a level's file is rebuilt, the levels are proven again and the hashes printed on
// failure are stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/game/game_run.h"

namespace quorl::test {
namespace {

uint64_t Fnv1a(uint64_t h, const void* data, size_t bytes) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

class LevelGolden : public GameRunTest {
 protected:
  // Plays `level` with `script` for `frames` frames; the hash of the solver's arrays then.
  uint64_t Play(int level, const std::string& script, int frames) {
    StartLevel(level);
    PlayScript(script, frames);
    const engine::RopeSolver* s = Solver();
    EXPECT_NE(s, nullptr);
    if (!s) return 0;
    uint64_t h = 1469598103934665603ull;
    h = Fnv1a(h, s->positions().data(), s->positions().size_bytes());
    h = Fnv1a(h, s->velocities().data(), s->velocities().size_bytes());
    h = Fnv1a(h, s->orientations().data(), s->orientations().size_bytes());
    return Fnv1a(h, s->angularVelocities().data(), s->angularVelocities().size_bytes());
  }
};

std::string Hex(uint64_t h) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(h));
  return text;
}

TEST_F(LevelGolden, ScriptedPlayKeepsTheSolversBits) {
  struct Case {
    int level;
    const char* script;
    int frames;
    uint64_t hash;
  };
  const Case cases[] = {
      // Level 0's solution, and a wrong socket first.
      {0, "at 1.5083 tap-plug 0\nat 2.0083 tap-socket 0\n", 300, 0x64fd1cb2a2726f5bull},
      {0, "at 1.50 tap-plug 0\nat 2.00 tap-socket 1\nat 2.60 tap-plug 1\n", 300, 0xe846791b5415ac43ull},
      // Four ropes: the first three moves of level 22's solution.
      {22,
       "at 1.5083 tap-plug 1\nat 2.0083 tap-socket 4\nat 5.2250 tap-plug 2\nat 5.7250 tap-socket 1\n"
       "at 10.8417 tap-plug 3\nat 11.3417 tap-socket 2\n",
       720, 0xe9a1c00126d3f550ull},
  };
  for (const Case& c : cases) {
    const uint64_t got = Play(c.level, c.script, c.frames);
    EXPECT_EQ(got, c.hash) << "level " << c.level << ", script:\n" << c.script << "this run's hash: " << Hex(got);
  }
}

}  // namespace
}  // namespace quorl::test
