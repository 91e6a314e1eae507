// The level generator as a program: its command line, and the board that dead-ends.
// Level 1 as it once shipped (kept here, its first rope without the particle a length reset
// had added) leaves the blue rope hooked behind the yellow rope's knot after three moves: rope 1
// to socket 5, rope 0 to socket 0, rope 1 to socket 1. The wall the knots now stand in keeps new
// tangles from catching there, but this captured shape was hooked before the wall existed and
// stays hooked: the search finds no way out. That state is three moves from the start of a
// level of three ropes, so `levelgen make` rejects such a level (its dead-end check wants a
// solution from every state that near), and no shipped level may have it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using quorl::test::RunResult;

// Arguments are the test's own (its temporary paths, quoted).
RunResult Levelgen(const std::string& args) {
  return quorl::test::RunCommand(quorl::test::ShellQuoted(QUORL_BIN_DIR "/levelgen") + " " + args);
}

class LevelgenTest : public ::testing::Test {
 protected:
  engine::test::TempFolder folder;
  fs::path dir = folder.path();
};

TEST_F(LevelgenTest, BadCommandLinesAreRefusedWithUsage) {
  for (const char* args :
       {"", "fly", "solve", "solve --level x", "make --level 3", "verify --bogus", "solve --level 1 --from 1-5"}) {
    SCOPED_TRACE(args);
    RunResult r = Levelgen(args);
    if (std::string(args).find("--from") != std::string::npos) {
      EXPECT_EQ(r.code, 1) << r.output;  // parsed, then refused with the level named
      EXPECT_NE(r.output.find("--from wants ROPE:SOCKET"), std::string::npos) << r.output;
    } else {
      EXPECT_EQ(r.code, 2) << r.output;
      EXPECT_NE(r.output.find("usage: levelgen"), std::string::npos) << r.output;
    }
  }
}

TEST_F(LevelgenTest, TheOldDeadEndOfLevelOneIsFoundByTheSearch) {
  const fs::path assets = dir / "assets";
  fs::copy(QUORL_SOURCE_ASSETS, assets, fs::copy_options::recursive);
  fs::copy_file(QUORL_TEST_DIR "/tools/levelgen/OldLevel1.json", assets / "Game/Resources/Levels/Level1.json",
                fs::copy_options::overwrite_existing);
  RunResult r = Levelgen("solve --level 1 --json --jobs 2 --from 1:5,0:0,1:1 --assets '" + assets.string() + "'");
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("\"solved\":false"), std::string::npos) << r.output;
}

// The full proof decides dead-end freedom as deep as the level's ropes ask (3 moves for two
// ropes), whatever the script records: level 0 proves clean that far, and a script that claims
// only 1 move is refused for it.
TEST_F(LevelgenTest, FullVerifyProvesTheDeadEndDepthTheRopesAsk) {
  const fs::path assets = dir / "assets";
  fs::copy(QUORL_SOURCE_ASSETS, assets, fs::copy_options::recursive);
  const fs::path script = assets / "LevelSolutions/Level0.script";
  std::stringstream text;
  text << std::ifstream(script).rdbuf();
  std::ofstream(script) << std::regex_replace(text.str(), std::regex("# dead-end-free-within [0-9]+"),
                                              "# dead-end-free-within 1");
  RunResult r = Levelgen("verify --full --level 0 --jobs 2 --assets '" + assets.string() + "'");
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("dead-end free within 3 moves, but the script records 1"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("0 passed, 1 failed"), std::string::npos) << r.output;
}

// The README's table of levels is what each shipped script records (and `verify --full` proves
// the scripts): a row per level, in order, with its ropes, shortest solution and states within 3.
TEST(LevelTable, TheReadmeRowsAreWhatTheShippedScriptsRecord) {
  std::stringstream readme;
  readme << std::ifstream(QUORL_TEST_DIR "/../README.md").rdbuf();
  const std::regex row(R"(\n\| ([0-9]+) \| ([0-9]+) \| ([0-9]+) \| ([0-9]+) \|)");
  const std::string text = readme.str();
  int expected = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it, ++expected) {
    const std::smatch& m = *it;
    SCOPED_TRACE(m.str(0));
    ASSERT_EQ(std::stoi(m[1]), expected) << "rows run in level order, one per level";
    std::stringstream script;
    script << std::ifstream(fs::path(QUORL_SOURCE_ASSETS) / ("LevelSolutions/Level" + m[1].str() + ".script")).rdbuf();
    const std::string s = script.str();
    EXPECT_NE(s.find(m[2].str() + " ropes"), std::string::npos);
    EXPECT_NE(s.find("# minimal-moves " + m[3].str() + "\n"), std::string::npos);
    EXPECT_NE(s.find("# states-within-3 " + m[4].str() + "\n"), std::string::npos);
  }
  std::size_t scripts = 0;
  for (const auto& e : fs::directory_iterator(fs::path(QUORL_SOURCE_ASSETS) / "LevelSolutions"))
    scripts += e.path().extension() == ".script";
  EXPECT_EQ(static_cast<std::size_t>(expected), scripts) << "a row for every shipped level";
}

}  // namespace
