// The real quorl binary, headless: a tap on the play bar's hint button after a wrong start logs
// the very move `levelgen hint` gives for the same board (both ask the game's NextHint).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/quorl_run.h"
#include "tests/support/run_command.h"

namespace {

using quorl::test::RunQuorl;
using quorl::test::RunResult;

struct Board {
  int level;
  const char* moves;  // rope:socket, as `levelgen hint --from` reads them
};

class HintRun : public quorl::test::QuorlRunTest, public ::testing::WithParamInterface<Board> {};

// The moves a tap pair every 4 s from 1.5 s, then the hint button.
std::string ScriptOf(const std::string& moves) {
  std::string out;
  double t = 1.5;
  int rope = 0, socket = 0, used = 0;
  for (const char* at = moves.c_str(); std::sscanf(at, "%d:%d%n", &rope, &socket, &used) == 2; at += used) {
    char line[96];
    std::snprintf(line, sizeof line, "at %.4f tap-plug %d\nat %.4f tap-socket %d\n", t, rope, t + 0.5, socket);
    out += line;
    t += 4;
    if (at[used] == ',') ++used;
  }
  return out + "at " + std::to_string(t) + " tap-ui HintButton\n";
}

TEST_P(HintRun, TheHintButtonLogsTheMoveLevelgenHintGives) {
  const Board b = GetParam();
  const RunResult tool = quorl::test::RunCommand(quorl::test::ShellQuoted(QUORL_BIN_DIR "/levelgen") +
                                                 " hint --level " + std::to_string(b.level) + " --from " + b.moves);
  ASSERT_EQ(tool.code, 0) << tool.Joined();
  ASSERT_FALSE(tool.lines.empty());
  const std::string script = dataDir + "/hint.script";
  std::ofstream(script) << ScriptOf(b.moves);
  Store("QL_CURRENTLEVEL", b.level);
  const RunResult game = RunQuorl("--headless --verbose --data-dir '" + dataDir + "' --script '" + script + "'");
  ASSERT_EQ(game.code, 0) << game.Joined();
  EXPECT_EQ(game.CountStartingWith("@LOG Hint: "), 1) << game.Joined();
  EXPECT_TRUE(game.Has("@LOG Hint: " + tool.lines.front())) << "levelgen hint: " << tool.Joined() << game.Joined();
}

INSTANTIATE_TEST_SUITE_P(WrongStarts, HintRun,
                         ::testing::Values(Board{0, "1:5,1:3,0:4,0:0,1:1"}, Board{27, "1:2,0:5,2:3,0:1"},
                                           Board{28, "3:3,2:5,1:0,3:2,0:4,3:3,1:1,2:2,0:0"}));

}  // namespace
