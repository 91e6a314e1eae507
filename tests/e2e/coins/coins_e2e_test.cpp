// The real quorl binary, headless with a script: a coin spread of 100 (the debugging
// verb spread-coins) makes ten coins that spring out, hang until 2 s, fly into the coin
// bar's icon and vanish; the wallet in prefs.sqlite3 rises by exactly 100 when they
// leave, and the coin bar closes after the last one is in. Runs stopped part-way show
// the wallet untouched through the hang; without --debug, or with a bad amount, the
// script is refused and the wallet left alone.
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/quorl_run.h"

namespace {

using quorl::test::RunQuorl;
using RunLog = quorl::test::RunResult;

constexpr const char* kWallet = "KEY_COIN_CURRENT";
constexpr int kBefore = 40;
constexpr double kSpreadAt = 1.0;  // the script's time
const std::string kSpread = "CoinsManager: spread of 100: ";
const std::string kClosed = "CoinsManager: no spread left, the coin bar closes";

std::string Script() { return QUORL_TEST_DIR "/e2e/coins/scripts/spread.script"; }

class SpreadRun : public quorl::test::QuorlRunTest {
 protected:
  // The spread script on a wallet of kBefore, stopped `seconds` after the spread began.
  RunLog Play(double seconds, const std::string& more = "--debug", const std::string& script = Script()) {
    Store(kWallet, kBefore);
    const int frames = static_cast<int>((kSpreadAt + seconds) * 60);
    return RunQuorl("--headless --verbose " + more + " --data-dir '" + dataDir + "' --script '" + script +
                    "' --frames " + std::to_string(frames));
  }
  std::string WriteScript(const std::string& text) {
    std::string path = dataDir + "/bad.script";
    std::ofstream(path) << text;
    return path;
  }
};

// The index of the first line that starts with prefix (-1 if none), and the seconds
// into the spread that line gives ("..., 0.48 s in").
int Find(const RunLog& r, const std::string& prefix, double* seconds = nullptr) {
  for (size_t i = 0; i < r.lines.size(); ++i) {
    if (r.lines[i].rfind(prefix, 0) != 0) continue;
    if (seconds) *seconds = std::atof(r.lines[i].c_str() + prefix.size());
    return static_cast<int>(i);
  }
  return -1;
}

TEST_F(SpreadRun, TenCoinsSpringOutHangFlyIntoTheIconAndVanishThenTheBarClosesAndTheWalletHasRisenBy100) {
  const RunLog r = Play(4.0);
  ASSERT_EQ(r.code, 0) << r.Joined();
  double hang = -1, fly = -1, in = -1;
  const int made = r.IndexOf(kSpread + "10 coins spring out");
  const int hanging = Find(r, kSpread + "10 coins hang, ", &hang);
  const int flying = Find(r, kSpread + "10 coins fly to the coin bar, ", &fly);
  const int arrived = Find(r, kSpread + "10 coins reached the coin icon and vanished, ", &in);
  const int closed = r.IndexOf(kClosed);
  ASSERT_GE(made, 0) << r.Joined();
  EXPECT_GT(hanging, made) << r.Joined();
  EXPECT_GT(flying, hanging) << r.Joined();
  EXPECT_GT(arrived, flying) << r.Joined();
  EXPECT_GT(closed, arrived) << "the bar closes after the last coin\n" << r.Joined();
  // A 0.5 s spring, the 2 s hang from the burst, a 0.5 s flight (a frame either way).
  EXPECT_NEAR(hang, 0.5, 0.03);
  EXPECT_NEAR(fly, 2.0, 0.02);
  EXPECT_NEAR(in, 2.5, 0.03);
  EXPECT_TRUE(r.lines[flying].ends_with("; the wallet goes from 40 to 140")) << r.lines[flying];
  EXPECT_EQ(r.Count(kClosed), 1) << r.Joined();
  EXPECT_EQ(Stored(kWallet), kBefore + 100);
}

TEST_F(SpreadRun, StoppedPartWayTheWalletIsPaidOnlyOnceTheCoinsLeave) {
  const struct {
    double seconds;        // into the spread when the run stops
    const char* lastLine;  // the last phase logged by then
    int wallet;
  } cases[] = {
      {0.3, "10 coins spring out", kBefore},
      {1.9, "10 coins hang, ", kBefore},
      {2.2, "10 coins fly to the coin bar, ", kBefore + 100},
      {2.7, "10 coins reached the coin icon and vanished, ", kBefore + 100},
  };
  const char* phases[] = {"10 coins spring out", "10 coins hang, ", "10 coins fly to the coin bar, ",
                          "10 coins reached the coin icon and vanished, "};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const RunLog r = Play(c.seconds);
    ASSERT_EQ(r.code, 0) << r.Joined();
    bool reached = false;
    for (const char* phase : phases) {
      EXPECT_EQ(Find(r, kSpread + phase) >= 0, !reached) << phase << "\n" << r.Joined();
      reached = reached || std::string(phase) == c.lastLine;
    }
    EXPECT_EQ(r.Has(kClosed), c.seconds > 2.5) << r.Joined();
    EXPECT_EQ(Stored(kWallet), c.wallet);
  }
}

TEST_F(SpreadRun, WithoutDebuggingOrWithABadAmountTheScriptIsRefusedAndTheWalletLeftAlone) {
  const struct {
    const char* debug;
    const char* line;
    const char* error;
  } cases[] = {
      {"", "at 1 spread-coins 100",
       "script line 1: spread-coins is not available: it is a debugging aid (run with --debug)"},
      {"--debug", "at 1 spread-coins ten", "script line 1: spread-coins needs a whole number from -1000000 to 1000000"},
      {"--debug", "at 1 spread-coins 1000001",
       "script line 1: spread-coins needs a whole number from -1000000 to 1000000"},
      {"--debug", "at 1 spread-coins", "script line 1: spread-coins needs a whole number from -1000000 to 1000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string script = WriteScript(std::string(c.line) + "\n");
    const RunLog r = Play(4.0, c.debug, script);
    EXPECT_EQ(r.code, 1) << r.Joined();
    EXPECT_TRUE(r.HasSubstring(script + ": " + c.error)) << r.Joined();
    EXPECT_FALSE(r.HasSubstring("CoinsManager: spread")) << r.Joined();
    EXPECT_EQ(Stored(kWallet), kBefore);
  }
}

}  // namespace
