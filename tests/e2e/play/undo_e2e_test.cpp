// The real quorl binary, headless: a wrong start on level 27 taken back by four taps on the play
// bar's undo button leaves a board on which the stored solution frees every rope and the reward
// is paid; the same start and solution without the undo free nothing like it.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/quorl_run.h"

namespace {

using quorl::test::RunQuorl;
using quorl::test::RunResult;

constexpr double kSolutionStart = 1.5083;  // the stored solution's first tap
constexpr double kUndoneAt = 20.0083;      // where the solution starts again after the undo

class UndoRun : public quorl::test::QuorlRunTest {
 protected:
  std::string WriteScript(const std::string& name, const std::string& text) {
    std::string path = dataDir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  RunResult Play(const std::string& name, const std::string& script) {
    Store("QL_CURRENTLEVEL", 27);
    return RunQuorl("--headless --verbose --data-dir '" + dataDir + "' --script '" + WriteScript(name, script) + "'");
  }
};

// The prefix 1:2, 0:5, 2:3, 0:1 (rope:socket), a move every 4 s from the solution's first tap.
std::string WrongStart() {
  std::string out;
  const int moves[][2] = {{1, 2}, {0, 5}, {2, 3}, {0, 1}};
  double t = kSolutionStart;
  for (const auto& m : moves) {
    char line[96];
    std::snprintf(line, sizeof line, "at %.4f tap-plug %d\nat %.4f tap-socket %d\n", t, m[0], t + 0.5, m[1]);
    out += line;
    t += 4;
  }
  return out;
}

// Level 27's stored solution, its times moved to start at kUndoneAt, then the reward taken.
std::string StoredSolution() {
  std::ifstream in(std::string(QUORL_SOURCE_ASSETS) + "/LevelSolutions/Level27.script");
  std::string out;
  double last = 0;
  for (std::string line; std::getline(in, line);) {
    double t = 0;
    char rest[128] = {0};
    if (std::sscanf(line.c_str(), "at %lf %127[^\n]", &t, rest) != 2) continue;
    last = t + kUndoneAt - kSolutionStart;
    out += "at " + std::to_string(last) + " " + rest + "\n";
  }
  return out + "at " + std::to_string(last + 2.0) + " tap-ui RewardButton\n";
}

TEST_F(UndoRun, FourUndosAfterAWrongStartLetTheStoredSolutionFreeEveryRope) {
  const std::string undos =
      "at 17.5 tap-ui UndoButton\nat 18.0 tap-ui UndoButton\nat 18.5 tap-ui UndoButton\nat 19.0 tap-ui UndoButton\n";
  RunResult r = Play("undone.script", WrongStart() + undos + StoredSolution());
  ASSERT_EQ(r.code, 0) << r.Joined();
  int last = -1;
  for (const char* line : {"@LOG Undo: 3", "@LOG Undo: 2", "@LOG Undo: 1", "@LOG Undo: 0"}) {
    const int at = r.IndexOf(line);
    EXPECT_GT(at, last) << line << "\n" << r.Joined();
    last = at;
  }
  EXPECT_EQ(r.Count("@LOG Undo: 0"), 1);
  EXPECT_GT(r.IndexOf("@LOG IsFree: 4/4"), last) << r.Joined();
  EXPECT_EQ(Stored("QL_CURRENTLEVEL"), 28) << "the reward is taken and the next level stored";

  RunResult without = Play("kept.script", WrongStart() + StoredSolution());
  ASSERT_EQ(without.code, 0) << without.Joined();
  EXPECT_FALSE(without.Has("@LOG IsFree: 4/4")) << "the undo made the difference";
}

}  // namespace
