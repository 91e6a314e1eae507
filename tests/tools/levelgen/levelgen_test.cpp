// The level generator as a program: its command line, solutions from boards reached by wrong
// moves, and a board once taken for a dead end. Level 1 as it once shipped (kept here, its first
// rope without the particle a length reset had added) leaves the blue rope wrapped round the
// yellow rope near the knots after three moves: rope 1 to socket 5, rope 0 to socket 0, rope 1 to
// socket 1. Counted by sockets, every board reached from there had been seen, so the search
// found no way out; counted by how the ropes cross, it is four moves from solved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/quorl_run.h"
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

// Each number that sizes a run is bounded, and the refusal names the bounds: a million moves
// would author a tangle for weeks, a million jobs fork a million boards.
TEST_F(LevelgenTest, NumbersThatSizeARunAreBoundedWithTheBoundsNamed) {
  const struct {
    const char* option;
    const char* refused;
    const char* bounds;
  } cases[] = {
      {"--moves", "1000000", "from 1 to 12"},
      {"--moves", "0", "from 1 to 12"},
      {"--ropes", "6", "from 1 to 5"},
      {"--seed", "1000001", "from 0 to 1000000"},
      {"--jobs", "1000000", "from 1 to 256"},
      {"--jobs", "0", "from 1 to 256"},
      {"--scramble-moves", "65", "from 1 to 64"},
  };
  const std::string help = Levelgen("--help").output;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.refused);
    std::string args = "make --level 5 --ropes 3 --moves 3 --assets '" + (dir / "none").string() + "'";
    args += std::string(" ") + c.option + " " + c.refused;
    RunResult r = Levelgen(args);
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find(std::string(c.option) + " needs "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.bounds), std::string::npos) << r.output;
    // --help says the same bounds: "--moves 1-12".
    std::string range = c.bounds;
    range = std::regex_replace(range, std::regex("from ([0-9]+) to ([0-9]+)"), "$1-$2");
    EXPECT_NE(help.find(std::string(c.option) + " " + range), std::string::npos) << help;
  }
}

// Boards a player reaches by wrong moves: the level-0 detour that ends in the stored solution's
// sockets still crossed, a level-27 board that the search by sockets called hopeless, and a wrap
// the key reads only from its second drawing. The
// hint is the first move of the solution `solve` finds, and the prefix and that solution, played
// by the real game as a script, free every rope.
TEST_F(LevelgenTest, FromTrappedBoardsTheSolutionFreesEveryRopeInTheGame) {
  const struct {
    int level, ropes;
    const char* prefix;
  } cases[] = {{0, 2, "1:5,1:3,0:4,0:0,1:1"},
               {27, 4, "1:2,0:5,2:3,0:1"},
               // The blue rope ends up doubled back round the taut yellow one near the knots: the
               // drawing from above cannot be read there, the one along the ropes' slope can.
               {0, 2, "1:5,0:0,1:1,0:5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    std::string name = "level";
    name += std::to_string(c.level);
    name += "-";
    name += std::to_string(&c - cases);
    const std::string script = (dir / (name + ".script")).string();
    const std::string board = "--level " + std::to_string(c.level) + " --from " + c.prefix;
    RunResult solve = Levelgen("solve " + board + " --json --script '" + script + "'");
    ASSERT_EQ(solve.code, 0) << solve.output;
    EXPECT_NE(solve.output.find("\"replayed\":true"), std::string::npos) << solve.output;
    std::smatch first;
    ASSERT_TRUE(std::regex_search(solve.output, first, std::regex("\\{\"rope\":([0-9]),\"socket\":([0-9])\\}")));
    RunResult hint = Levelgen("hint " + board);
    EXPECT_EQ(hint.output, first[1].str() + ":" + first[2].str() + "\n");

    const fs::path data = dir / ("data-" + name);
    fs::create_directories(data);
    ASSERT_TRUE(
        engine::PrefStore::OpenFile((data / engine::Prefs::kFileName).string())->SetInt("QL_CURRENTLEVEL", c.level));
    const RunResult run =
        quorl::test::RunQuorl("--headless --verbose --data-dir '" + data.string() + "' --script '" + script + "'");
    EXPECT_EQ(run.code, 0);
    for (int k = 1; k <= c.ropes; ++k)
      EXPECT_TRUE(run.Has("@LOG IsFree: " + std::to_string(k) + "/" + std::to_string(c.ropes))) << run.Joined();
  }
}

// Random play on level 0: boards met with the same key free the same ropes on the same move.
TEST_F(LevelgenTest, StatesFindEqualKeysBehaveAlike) {
  RunResult r = Levelgen("states --levels 0 --sequences 24 --moves 4 --jobs 2");
  EXPECT_EQ(r.code, 0) << r.output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.output, m, std::regex("same key, same move: the same frees in ([0-9]+) of ([0-9]+)")))
      << r.output;
  EXPECT_EQ(m[1].str(), m[2].str());
  EXPECT_NE(m[2].str(), "0") << "some board was met twice";
  EXPECT_NE(r.output.find("after 1:5,1:3,0:4,0:0,1:1: 0,1|"), std::string::npos) << r.output;
}

TEST_F(LevelgenTest, HintOnASolvedBoardSaysSo) {
  RunResult hint = Levelgen("hint --level 0 --from 0:0");
  EXPECT_EQ(hint.code, 0);
  EXPECT_EQ(hint.output, "solved\n");
}

// Counted by sockets, the old level 1 had a dead end after 1:5, 0:0, 1:1; as the ropes really
// cross there, it is four moves from solved, and the real board agrees.
TEST_F(LevelgenTest, TheOldDeadEndOfLevelOneIsSolvedOnTheTrueStates) {
  const fs::path assets = dir / "assets";
  fs::copy(QUORL_SOURCE_ASSETS, assets, fs::copy_options::recursive);
  fs::copy_file(QUORL_TEST_DIR "/tools/levelgen/OldLevel1.json", assets / "Game/Resources/Levels/Level1.json",
                fs::copy_options::overwrite_existing);
  RunResult r = Levelgen("solve --level 1 --json --jobs 2 --from 1:5,0:0,1:1 --assets '" + assets.string() + "'");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("\"solved\":true,\"minimalMoves\":4"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\"replayed\":true"), std::string::npos) << r.output;
}

// The full proof proves the figures again, whatever the script records: level 0's worst board
// within 3 moves is 4 moves from solved, and a script that claims 1 is refused for it.
TEST_F(LevelgenTest, FullVerifyProvesTheWorstDistanceAgain) {
  const fs::path assets = dir / "assets";
  fs::copy(QUORL_SOURCE_ASSETS, assets, fs::copy_options::recursive);
  const fs::path script = assets / "LevelSolutions/Level0.script";
  std::stringstream text;
  text << std::ifstream(script).rdbuf();
  std::ofstream(script) << std::regex_replace(text.str(), std::regex("# worst-within-3 [0-9]+"), "# worst-within-3 1");
  RunResult r = Levelgen("verify --full --level 0 --jobs 2 --assets '" + assets.string() + "'");
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("worst distance within 3 moves 4"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("recorded worst distance 1"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("0 passed, 1 failed"), std::string::npos) << r.output;
}

// The assets copied where a test may change them.
fs::path CopyAssets(const fs::path& to) {
  fs::remove_all(to);
  fs::copy(QUORL_SOURCE_ASSETS, to, fs::copy_options::recursive);
  return to;
}

std::string Slurp(const fs::path& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// A level the game would not load is refused, never swapped for the level the game falls back
// to: a damaged text (the game would load level 4's board) and a number past the game's last level
// (it would load level 28's).
TEST_F(LevelgenTest, ALevelTheGameWouldNotLoadIsRefused) {
  const fs::path assets = CopyAssets(dir / "assets");
  std::ofstream(assets / "Game/Resources/Levels/Level5.json") << "{}";
  const std::string at = " --jobs 2 --assets '" + assets.string() + "'";
  const struct {
    std::string args;
    const char* why;
  } cases[] = {
      {"solve --level 5", "level 5: the level text cannot be loaded: it has no ropes"},
      {"solve --level 5 --json", "level 5: the level text cannot be loaded: it has no ropes"},
      {"solve --level 40", "level 40: the game has levels 0 to 28"},
      {"make --level 40 --ropes 3 --moves 3 --seed 4", "level 40: the game has levels 0 to 28"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    RunResult r = Levelgen(c.args + at);
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find(c.why), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("solved"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("made"), std::string::npos) << r.output;
  }
  EXPECT_FALSE(fs::exists(assets / "Game/Resources/Levels/Level40.json"));
  EXPECT_FALSE(fs::exists(assets / "LevelSolutions/Level40.script"));
}

// Asset folders the tool may not write: a make says so before its proof and changes nothing. As
// root every folder is writable, so the tool then runs as nobody.
TEST_F(LevelgenTest, AMakeIntoAReadOnlyFolderSaysSoAndChangesNothing) {
  const fs::path assets = CopyAssets(dir / "assets");
  const fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  for (const char* folder : {"Game/Resources/Levels", "LevelSolutions"})
    fs::permissions(assets / folder, kWrite, fs::perm_options::remove);
  const std::string before = Slurp(assets / "Game/Resources/Levels/Level5.json");
  std::string as;
  if (::geteuid() == 0) {
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);  // nobody reads the copy
  }
  for (const char* level : {"5", "40"}) {
    SCOPED_TRACE(level);
    const RunResult r = quorl::test::RunCommand(as + quorl::test::ShellQuoted(QUORL_BIN_DIR "/levelgen") +
                                                " make --level " + level + " --ropes 3 --moves 3 --seed 4 --jobs 2" +
                                                " --assets " + quorl::test::ShellQuoted(assets.string()));
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("cannot write to " + (assets / "Game/Resources/Levels").string()), std::string::npos)
        << r.output;
  }
  EXPECT_TRUE(Slurp(assets / "Game/Resources/Levels/Level5.json") == before);
  for (const char* folder : {"Game/Resources/Levels", "LevelSolutions"})
    fs::permissions(assets / folder, kWrite, fs::perm_options::add);
}

// The README's example of a make makes a level, and the script it writes replays in the game.
TEST_F(LevelgenTest, TheReadmeExampleMakesALevelThatReplays) {
  const std::string readme = Slurp(QUORL_TEST_DIR "/../README.md");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(readme, m, std::regex(R"(\nbuild/bin/levelgen make --assets \S+ ([^\n]*))")));
  const fs::path assets = CopyAssets(dir / "assets");
  const std::string at = " --jobs 4 --assets '" + assets.string() + "'";
  RunResult made = Levelgen("make " + m[1].str() + at);
  EXPECT_EQ(made.code, 0) << made.output;
  std::smatch level;
  ASSERT_TRUE(std::regex_search(made.output, level, std::regex("level ([0-9]+) made"))) << made.output;
  RunResult replayed = Levelgen("verify --level " + level[1].str() + at);
  EXPECT_EQ(replayed.code, 0) << replayed.output;
  EXPECT_NE(replayed.output.find("solution replays"), std::string::npos) << replayed.output;
}

// What a stopped make left is dealt with by the next run, before anything reads the levels: a
// text an earlier make kept aside goes back over the unproven one beside it, and a journal that
// cannot be read is named and left, with nothing written.
TEST_F(LevelgenTest, WhatAStoppedMakeLeftIsFinishedByTheNextRun) {
  const fs::path assets = CopyAssets(dir / "assets");
  const fs::path levels = assets / "Game/Resources/Levels";
  const std::string shipped = Slurp(levels / "Level2.json");
  fs::copy_file(levels / "Level2.json", levels / "Level2.json.before-make");
  std::ofstream(levels / "Level2.json") << Slurp(levels / "Level3.json");
  const std::string at = " --jobs 1 --assets '" + assets.string() + "'";
  RunResult r = Levelgen("verify --level 2" + at);
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("level 2: the text an earlier make kept aside"), std::string::npos) << r.output;
  EXPECT_TRUE(Slurp(levels / "Level2.json") == shipped) << "the shipped text is back";
  EXPECT_FALSE(fs::exists(levels / "Level2.json.before-make"));

  std::ofstream(levels / ".Level2.json.pair") << "{\"level\": 2, \"levelText\": ";
  r = Levelgen("verify --level 2" + at);
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("the journal " + (levels / ".Level2.json.pair").string() + " cannot be played"),
            std::string::npos)
      << r.output;
  EXPECT_TRUE(Slurp(levels / "Level2.json") == shipped) << "the shipped text is back";
  EXPECT_TRUE(fs::exists(levels / ".Level2.json.pair"));
}

// Kill tests: `levelgen make` in a process of its own, killed at each step of its file writes in
// turn (QUORL_KILL_AT: engine/io/fault_points.h) or at a random moment. Once the next run has
// finished what it found, the level and its solution are the old pair or the new one, never a mix.
class MakeKillTest : public LevelgenTest {
 protected:
  struct Pair {
    std::string level, script;
    bool operator==(const Pair&) const = default;
  };
  static Pair Read(const fs::path& assets) {
    return {Slurp(assets / "Game/Resources/Levels/Level2.json"), Slurp(assets / "LevelSolutions/Level2.script")};
  }
  static bool Journal(const fs::path& assets) { return fs::exists(assets / "Game/Resources/Levels/.Level2.json.pair"); }
  // A quick make (two ropes, one move) in a process group of its own.
  static pid_t StartMake(const fs::path& assets, long killAt) {
    const pid_t pid = ::fork();
    if (pid != 0) {
      ::setpgid(pid, pid);  // both sides: a kill of the group right after the fork finds it
      return pid;
    }
    ::setpgid(0, 0);
    if (killAt > 0) ::setenv("QUORL_KILL_AT", std::to_string(killAt).c_str(), 1);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
    const std::string tool = std::string(QUORL_BIN_DIR) + "/levelgen", at = assets.string();
    ::execl(tool.c_str(), tool.c_str(), "make", "--assets", at.c_str(), "--level", "2", "--ropes", "2", "--moves", "1",
            "--seed", "4", "--jobs", "2", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Its exit; a killed make's workers go with it, and so does its scratch folder.
  static int Wait(pid_t pid, bool* killed) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    *killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (*killed) {
      ::kill(-pid, SIGKILL);
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("quorl-levelgen-" + std::to_string(pid)), ec);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // What the kill left: right after it, the old pair, the new pair or a journal; after the next
  // run (a verify, which finishes journals first), the old pair or the new.
  bool Survived(const fs::path& assets, const Pair& before, const Pair& after, const std::string& when) {
    const Pair left = Read(assets);
    EXPECT_TRUE(left == before || left == after || Journal(assets)) << when << ": a mix and no journal";
    Levelgen("verify --level 2 --jobs 1 --assets '" + assets.string() + "'");
    const Pair finished = Read(assets);
    const bool whole = (finished == before || finished == after) && !Journal(assets);
    EXPECT_TRUE(whole) << when << ": " << (finished.level == before.level ? "old" : "new") << " level with the "
                       << (finished.script == before.script ? "old" : "new") << " solution";
    return whole;
  }
  void SetUp() override {
    LevelgenTest::SetUp();
    before = Read(QUORL_SOURCE_ASSETS);
    const fs::path reference = CopyAssets(dir / "reference");
    const auto t = std::chrono::steady_clock::now();
    bool killed = false;
    ASSERT_EQ(Wait(StartMake(reference, 0), &killed), 0);
    took = std::chrono::steady_clock::now() - t;
    after = Read(reference);
    ASSERT_NE(after.level, before.level);
    ASSERT_NE(after.script, before.script);
  }
  Pair before, after;
  std::chrono::duration<double> took{};
};

TEST_F(MakeKillTest, AKillAtAnyFileStepOfAMakeLeavesTheOldPairOrTheNew) {
  constexpr int kAtOnce = 4;  // makes side by side, each on its own copy
  int tried = 0, survived = 0;
  bool finished = false;
  for (long first = 1; !finished; first += kAtOnce) {
    std::vector<fs::path> copies;
    std::vector<pid_t> makes;
    for (int k = 0; k < kAtOnce; ++k) {
      copies.push_back(CopyAssets(dir / ("copy" + std::to_string(k))));
      makes.push_back(StartMake(copies.back(), first + k));
    }
    for (int k = 0; k < kAtOnce; ++k) {
      bool killed = false;
      const int code = Wait(makes[k], &killed);
      const std::string when = "killed at step " + std::to_string(first + k);
      if (!killed) {
        EXPECT_EQ(code, 0) << "step " << first + k;
        EXPECT_TRUE(Read(copies[k]) == after) << "the make finished";
        finished = true;
        continue;
      }
      ++tried;
      survived += Survived(copies[k], before, after, when);
    }
  }
  EXPECT_GT(tried, 12);  // more than the level save's and the script's own steps
  std::printf("make kills at every file step: %d tried, %d survived\n", tried, survived);
}

TEST_F(MakeKillTest, AKillAtARandomMomentOfAMakeLeavesTheOldPairOrTheNew) {
  std::mt19937 random(29);
  std::uniform_int_distribution<long> moment(0, static_cast<long>(took.count() * 1e6));
  int tried = 0, survived = 0;
  for (int run = 0; run < 12; ++run) {
    const fs::path copy = CopyAssets(dir / "copy");
    const pid_t pid = StartMake(copy, 0);
    ::usleep(static_cast<useconds_t>(moment(random)));
    ::kill(-pid, SIGKILL);
    bool killed = false;
    Wait(pid, &killed);
    ++tried;
    survived += Survived(copy, before, after, "killed at a random moment, run " + std::to_string(run));
  }
  std::printf("make kills at random moments: %d tried, %d survived\n", tried, survived);
}

// The README's table of levels is what each shipped script records (and `verify --full` proves
// the scripts): a row per level, in order, with its ropes, shortest solution, worst distance and
// states within 3 moves.
TEST(LevelTable, TheReadmeRowsAreWhatTheShippedScriptsRecord) {
  std::stringstream readme;
  readme << std::ifstream(QUORL_TEST_DIR "/../README.md").rdbuf();
  const std::regex row(R"(\n\| ([0-9]+) \| ([0-9]+) \| ([0-9]+) \| ([0-9]+) \| ([0-9]+) \|)");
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
    EXPECT_NE(s.find("# worst-within-3 " + m[4].str() + "\n"), std::string::npos);
    EXPECT_NE(s.find("# states-within-3 " + m[5].str() + "\n"), std::string::npos);
  }
  std::size_t scripts = 0;
  for (const auto& e : fs::directory_iterator(fs::path(QUORL_SOURCE_ASSETS) / "LevelSolutions"))
    scripts += e.path().extension() == ".script";
  EXPECT_EQ(static_cast<std::size_t>(expected), scripts) << "a row for every shipped level";
}

// The shipped levels ask different things: no two share their recorded shortest solution, and no
// one move closes more than a third of them.
TEST(LevelTable, NoTwoLevelsShareASolutionAndNoMoveClosesAThird) {
  std::map<std::string, int> solutionOf, closing;
  int levels = 0;
  for (const auto& e : fs::directory_iterator(fs::path(QUORL_SOURCE_ASSETS) / "LevelSolutions")) {
    if (e.path().extension() != ".script") continue;
    std::ifstream in(e.path());
    std::string line;
    while (std::getline(in, line) && line.rfind("# moves ", 0) != 0) {
    }
    ASSERT_EQ(line.rfind("# moves ", 0), 0u) << e.path() << ": no moves line";
    const std::string moves = line.substr(8);
    const auto [it, fresh] = solutionOf.emplace(moves, 0);
    EXPECT_TRUE(fresh) << e.path().filename() << " shares " << moves << " with another level";
    ++closing[moves.substr(moves.rfind(',') + 1)];
    ++levels;
  }
  for (const auto& [move, count] : closing) EXPECT_LE(3 * count, levels) << move << " closes " << count << " levels";
}

}  // namespace
