// The real quorl binary, headless with a script: the theme menu opened from the main
// menu stores the chosen set of rope styles in prefs.sqlite3, every rope on the board takes
// its own style of the set at once, and a restart on the same data folder starts them in it.
#include <string>
#include <utility>

#include "tests/support/quorl_run.h"

namespace {

using quorl::test::RunQuorl;
using RunLog = quorl::test::RunResult;

class ThemeRun : public quorl::test::QuorlRunTest {
 protected:
  RunLog Play(const std::string& more) { return RunQuorl("--headless --verbose --data-dir '" + dataDir + "' " + more); }
};

TEST_F(ThemeRun, TheChosenStyleIsStoredWornByEveryRopeAndKeptAfterARestart) {
  RunLog r = Play("--script '" + std::string(QUORL_TEST_DIR) + "/e2e/menus/scripts/theme.script'");
  ASSERT_EQ(r.code, 0) << r.Joined();
  EXPECT_EQ(Stored("QL_MaterialRopeCurrent"), 2);
  // Level 1's two ropes start in their own styles, then each takes its style of the chosen
  // set: the set starts two styles on, so rope 0 wears dots and rope 1 dashes.
  const int level1 = r.IndexOf("@LOG LevelsManager-LoadSaveLevel: 2/29");
  ASSERT_GE(level1, 0) << r.Joined();
  const int chosen = r.IndexOf("RodChecker: Rope0 wears Materials/RopeDots");
  ASSERT_GT(chosen, level1) << r.Joined();
  const std::pair<const char*, const char*> worn[] = {{"Rope0", "RopeDots"}, {"Rope1", "RopeDashes"}};
  for (const auto& [rope, style] : worn)
    EXPECT_EQ(r.CountStartingWith(std::string("RodChecker: ") + rope + " wears Materials/" + style, chosen), 1) << rope;
  EXPECT_EQ(r.CountStartingWith("RodChecker: ", chosen), 2) << "no rope changes again\n" << r.Joined();
  EXPECT_TRUE(r.Has("@LOG IsFree: 2/2")) << "play goes on after the theme menu closed\n" << r.Joined();

  RunLog again = Play("--frames 30");
  ASSERT_EQ(again.code, 0) << again.Joined();
  EXPECT_EQ(again.CountStartingWith("RodChecker: "), 2) << again.Joined();
  for (const auto& [rope, style] : worn)
    EXPECT_TRUE(again.Has(std::string("RodChecker: ") + rope + " wears Materials/" + style)) << rope << "\n"
                                                                                             << again.Joined();
}

}  // namespace
