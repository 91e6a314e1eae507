// Level loading and saving on a board with simulated ropes: the round trip through a
// level file, clamping, the level settings, and the refusal of damaged levels.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/transform.h"
#include "engine/io/fault_points.h"
#include "engine/io/folders.h"
#include "engine/io/resources.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/rope/blueprint.h"
#include "engine/ui/animator.h"
#include "levels/levels_manager.h"
#include "persist/kel_game_utilities.h"
#include "tests/game/board_fixture.h"
#include "tests/support/status.h"
#include "tests/support/temp_folder.h"

namespace quorl::test {
namespace {

namespace fs = std::filesystem;

// A board of six sockets and three rope templates, with a LevelsManager that reads and writes
// levels in a temporary asset root. A test usually builds a Level with MakeLevel, stores it with
// WriteLevel, calls LoadLevel and then looks at the roster, the sockets and the solver.
class LoaderTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    // With an empty path the folders below would start at the root of the file system, so setup
    // stops here.
    ASSERT_FALSE(folder.path().empty());
    previousRoot_ = engine::Folders::AssetRoot();
    engine::Folders::SetAssetRoot(folder.path());
    // The folders must exist before WriteDatabase, because an ofstream does not create them.
    fs::create_directories(LevelsDir());
    WriteDatabase({10, 20, 30});
    BuildBoard(6);
    for (int i = 0; i < 3; ++i) AddRopeBody(MakeRopeTemplate(i));
    engine::GameObject* figure = engine::CreateGameObject("Woman");
    animator = figure->AddComponent<engine::Animator>();
    levels = engine::CreateGameObject("LevelsManager")->AddComponent<LevelsManager>();
    levels->woman = figure;
    levels->_maxLevel = 10;
    RunFrames(1);  // wakes and starts; no level is loaded yet
  }
  // Resources still point into the temporary folder, so they are initialised again once the old
  // root is back. The database was read from that folder too and is dropped.
  void TearDown() override {
    engine::Folders::SetAssetRoot(previousRoot_);
    engine::Resources::Init(engine::Folders::AssetRoot());
    LevelsDatabase::ResetInstance();
    BoardTest::TearDown();
  }

  std::string LevelsDir() const { return folder.path() + "/Game/Resources/Levels/"; }
  // The stream is a temporary, so the file is flushed and closed at the end of its statement,
  // before the resources are initialised again and a load looks for it.
  void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    engine::Resources::Init(folder.path());
  }
  // Rewards {10, 20} give {"_levelModels":[{"_rewardCoin":10},{"_rewardCoin":20}]}. The singleton
  // is dropped afterwards, so the next use reads the new list and not the one already in memory.
  void WriteDatabase(const std::vector<int>& rewards) {
    std::string text = "{\"_levelModels\":[";
    for (size_t i = 0; i < rewards.size(); ++i)
      text += (i ? "," : "") + std::string("{\"_rewardCoin\":") + std::to_string(rewards[i]) + "}";
    WriteText(folder.path() + "/Game/Resources/LevelsDatabase.json", text + "]}");
    LevelsDatabase::ResetInstance();
  }
  // Samples a blueprint to learn how many particles a level must list for each rope. The count is
  // 55, as the refusal of a list with one extra particle, 56, shows below. A level with another
  // count is refused, so this blueprint has to agree with the ropes the templates make.
  static int Particles() {
    engine::RopeBlueprint b;
    b.path = {{0, 0, 0}, {0, kSocketY, kSeatZ - 2.11f}};
    b.thickness = 0.09f;
    b.poolSize = 120;
    return static_cast<int>(engine::SampleBlueprint(b).positions.size());
  }
  // A level whose ropes sit in the given sockets, each a straight line of particles.
  static Level MakeLevel(const std::vector<int>& sockets, int particles = Particles()) {
    Level level;
    for (size_t i = 0; i < sockets.size(); ++i) {
      ActorState state;
      for (int p = 0; p < particles; ++p) {
        // Position and velocity change with p, so particles loaded in the wrong order or shifted
        // by one do not match. Particle 50, for example, lies at y 2.0 and z 1.0.
        state.positions.push_back({SocketX(sockets[i]) + 0.001f * p, 0.04f * p, 2.0f - 0.02f * p});
        state.velocities.push_back({0, 0.01f * p, 0});
      }
      level._levelRod.emplace_back(state, static_cast<int>(i), sockets[i]);
    }
    // The count is stored apart from the list, which lets tests set it to disagree with the number
    // of entries.
    level._numberOfRope = static_cast<int>(sockets.size());
    return level;
  }
  void WriteLevel(int n, const Level& level) {
    WriteText(LevelsDir() + "Level" + std::to_string(n) + ".json", engine::ToJson(level));
  }
  // Returns an empty string when the file cannot be opened.
  std::string ReadLevelFile(int n) {
    std::ifstream in(LevelsDir() + "Level" + std::to_string(n) + ".json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Lists the sockets in roster order, not in socket order, so a test also sees which rope went
  // where.
  std::vector<int> SocketsOfRopes() const {
    std::vector<int> out;
    for (const auto& r : roster->ropes()) out.push_back(socketList->IndexOfPlugPlace(r->curPlugPlace.get()));
    return out;
  }
  // The solver keeps its particles in one array. The actor's solverIndices turn a particle number
  // within the rope into a place in that array.
  engine::Vec3 SolverPosition(int ropeIndex, int particle) const {
    const engine::RopeActor* actor = rope(ropeIndex)->simRope->actor();
    return actor->solver->positions()[actor->solverIndices[particle]].xyz();
  }

  engine::test::TempFolder folder;
  engine::Animator* animator = nullptr;
  LevelsManager* levels = nullptr;

 private:
  std::string previousRoot_;
};

TEST_F(LoaderTest, ALevelBuildsItsRopesInTheirSocketsWithTheSavedParticles) {
  // The sockets are out of order on purpose of the check: a loader that filled sockets by rope
  // index would give 0, 1, 2.
  const Level level = MakeLevel({4, 1, 5});
  WriteLevel(3, level);
  EXPECT_EQ(levels->LoadLevel(3), 3);
  ASSERT_EQ(roster->ropes().size(), 3u);
  EXPECT_EQ(SocketsOfRopes(), (std::vector<int>{4, 1, 5}));
  for (int i = 0; i < 3; ++i) {
    Rope* r = rope(i);
    EXPECT_TRUE(r->gameObject()->activeSelf());
    EXPECT_EQ(r->curRodState, RopeState::plugged);
    EXPECT_FALSE(r->isFree);
    EXPECT_EQ(socket(level._levelRod[i]._pluggerIndex)->curRodPlugger, plug(i));
    // A socket that holds a plug has its own object hidden, while the plug sits at the socket's
    // pluggedPlace.
    EXPECT_FALSE(socket(level._levelRod[i]._pluggerIndex)->gameObject()->activeSelf());
    ExpectAt(plugPosition(i), socket(level._levelRod[i]._pluggerIndex)->pluggedPlace->position());
    // The first, an inner and the last particle must match with a tolerance of 0, since no frame
    // has run since the load.
    for (int p : {0, 7, Particles() - 1})
      ExpectAt(SolverPosition(i, p), level._levelRod[i]._actorState.positions[p], 0);
  }
  EXPECT_TRUE(socket(0)->gameObject()->activeSelf()) << "sockets no rope names are left alone";
  EXPECT_EQ(animator->GetInteger("state"), 2);
  ASSERT_NE(levels->curLevelModel(), nullptr);
  EXPECT_EQ(levels->curLevelModel()->rewardCoin(), 30) << "level 3 takes the last entry of three";
}

TEST_F(LoaderTest, SavingAndLoadingGiveTheSameBoard) {
  WriteLevel(0, MakeLevel({2, 0, 3}));
  levels->LoadLevel(0);
  RunSeconds(0.5);  // the ropes move on from the loaded shape
  engine::LogCapture log;
  ASSERT_TRUE(levels->SaveCurMeshState(7));
  EXPECT_TRUE(log.Contains("@LOG LevelsManager-SaveCurMeshState: " + folder.path() + "/Game/Resources/Levels/"));
  EXPECT_TRUE(log.Contains("@LOG LevelsManager-SaveCurMeshState path: " + LevelsDir() + "Level7.json"));
  const std::string text = ReadLevelFile(7);
  EXPECT_EQ(text.find(' '), std::string::npos) << "compact";
  // rfind with start position 0 can match only at the beginning, so this tests the prefix.
  EXPECT_EQ(text.rfind("{\"_levelRod\":[{\"_actorState\":{\"positions\":[", 0), 0u);
  Level saved;
  std::string error;
  ASSERT_TRUE(engine::test::Ok(engine::FromJson(text, saved)));
  ASSERT_EQ(saved._numberOfRope, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(saved._levelRod[i]._rodIndex, i);
    EXPECT_TRUE(saved._levelRod[i]._actorState.orientations.empty());
  }
  // No frame runs between the save and this copy, so these are the positions that went into the
  // file.
  std::vector<engine::Vec3> before;
  before.reserve(3);
  for (int i = 0; i < 3; ++i) before.push_back(SolverPosition(i, 20));

  // The save did not go through WriteText, so the resources are initialised here before the new
  // level is loaded.
  engine::Resources::Init(folder.path());
  EXPECT_EQ(levels->LoadLevel(7), 7);
  EXPECT_EQ(SocketsOfRopes(), (std::vector<int>{2, 0, 3}));
  for (int i = 0; i < 3; ++i) {
    ExpectAt(SolverPosition(i, 20), before[i], 0);
    const engine::RopeActor* actor = rope(i)->simRope->actor();
    const engine::Vec4 v = actor->solver->velocities()[actor->solverIndices[20]];
    ExpectAt(v.xyz(), saved._levelRod[i]._actorState.velocities[20], 0);
    EXPECT_EQ(v.w, 0.0f);
  }
}

// The second level has one rope against three, so its text is about a third as long. If the old
// tail were left in the file, the size check would fail.
TEST_F(LoaderTest, SavingTwiceUnderOneNumberReplacesTheFile) {
  WriteLevel(0, MakeLevel({0, 1, 2}));
  levels->LoadLevel(0);
  ASSERT_TRUE(levels->SaveCurMeshState(4));
  const size_t first = ReadLevelFile(4).size();
  WriteLevel(1, MakeLevel({3}));
  levels->LoadLevel(1);
  ASSERT_TRUE(levels->SaveCurMeshState(4));
  Level saved;
  std::string error;
  ASSERT_TRUE(engine::test::Ok(engine::FromJson(ReadLevelFile(4), saved)));
  EXPECT_EQ(saved._numberOfRope, 1);
  EXPECT_LT(ReadLevelFile(4).size(), first / 2);
}

TEST_F(LoaderTest, ANumberBeyondTheLastLevelLoadsTheLastOne) {
  WriteLevel(9, MakeLevel({5}));
  // With ten levels, number 12 becomes 9, and the log counts from one, hence 10/10. The database
  // has eleven entries, so a reward of 99 shows that entry 9 was taken and not simply the last
  // one, 100.
  WriteDatabase({0, 1, 2, 3, 4, 5, 6, 7, 8, 99, 100});
  engine::LogCapture log;
  EXPECT_EQ(levels->LoadLevel(12), 9);
  EXPECT_TRUE(log.Contains("@LOG LevelsManager-LoadSaveLevel: 10/10"));
  EXPECT_TRUE(log.Contains("LoadSaveLevel: Levels/Level9.json"));
  EXPECT_EQ(SocketsOfRopes(), (std::vector<int>{5}));
  EXPECT_EQ(levels->curLevelModel()->rewardCoin(), 99);
}

TEST_F(LoaderTest, OnlyTheFirstNumberOfRopeEntriesAreUsed) {
  Level level = MakeLevel({0, 1, 2});
  // All three entries are sound. The count alone decides that the third rope is left out.
  level._numberOfRope = 2;
  WriteLevel(2, level);
  EXPECT_EQ(levels->LoadLevel(2), 2);
  EXPECT_EQ(SocketsOfRopes(), (std::vector<int>{0, 1}));
}

TEST_F(LoaderTest, AnEmptyDatabaseGivesDefaultSettingsAndAWarning) {
  WriteDatabase({});
  WriteLevel(0, MakeLevel({0}));
  engine::LogCapture log;
  levels->LoadLevel(0);
  // The settings are a default object and not null, so a caller can still ask for the reward.
  ASSERT_NE(levels->curLevelModel(), nullptr);
  EXPECT_EQ(levels->curLevelModel()->rewardCoin(), 0);
  EXPECT_TRUE(log.ContainsSubstring("levels database has no level settings"));
}

// Damaged levels: each is refused with a warning that names it and says why, the
// nearest lower level that can be built is loaded, and the stored progress stays.
TEST_F(LoaderTest, DamagedLevelsAreRefusedAndALowerOneLoads) {
  // The level that every case below falls back to. Each case stores its text as level 3.
  WriteLevel(2, MakeLevel({1, 3}));
  Level fewEntries = MakeLevel({0, 1});
  fewEntries._numberOfRope = 3;
  Level shortLists = MakeLevel({0, 1});
  // Only the positions lose a particle, so they disagree with the velocities as well as with the
  // rope.
  shortLists._levelRod[1]._actorState.positions.pop_back();
  // One particle too many, as every level captured after a length reset once had.
  Level longLists = MakeLevel({0, 1});
  // Both lists grow to 56, so they agree with each other and only the comparison with the rope's
  // 55 particles can refuse them.
  longLists._levelRod[0]._actorState.positions.push_back({});
  longLists._levelRod[0]._actorState.velocities.push_back({});
  // Six sockets are numbered 0 to 5, so 6 is the first number outside.
  Level badSocket = MakeLevel({0, 6});
  Level negativeSocket = MakeLevel({-1});
  Level tooMany = MakeLevel({0, 1, 2, 3});
  Level sameSocket = MakeLevel({4, 4});
  Level none = MakeLevel({});
  Level farAway = MakeLevel({0, 1});
  // 1e20 is a finite float, so a test for NaN and infinity alone would let it pass.
  farAway._levelRod[1]._actorState.positions[3].y = 1e20f;
  Level racing = MakeLevel({0});
  racing._levelRod[0]._actorState.velocities[0].x = -1e6f;
  Level infinite = MakeLevel({0});
  std::string infiniteText = engine::ToJson(infinite);
  // Skips the four characters of the key to reach the first x value, which ends at the next comma.
  const size_t x = infiniteText.find("\"x\":") + 4;
  infiniteText.replace(x, infiniteText.find(',', x) - x, "1e300");  // a double no float holds
  const std::string deep =
      "{\"_levelRod\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"_numberOfRope\":0}";
  std::string huge = engine::ToJson(MakeLevel({1, 3}));
  // Goes in just before the closing brace. Unknown keys are ignored, so the level stays well
  // formed, and its 5242880 spaces alone take it over the limit of 4194304 bytes.
  huge.insert(huge.size() - 1, ",\"pad\":\"" + std::string(5u << 20, ' ') + "\"");
  const struct {
    const char* name;
    std::string text;  // empty: no file at all
    const char* reason;
  } cases[] = {
      {"missing", "", "its text is missing"},
      {"not JSON", "{\"_levelRod\":[{\"_actorState\":", "its text does not parse"},
      {"wrong shape", "{\"_levelRod\":\"ropes\",\"_numberOfRope\":1}", "its text does not parse"},
      {"fewer entries", engine::ToJson(fewEntries), "rope entries for 3 ropes"},
      {"short particle lists", engine::ToJson(shortLists), "particle positions"},
      {"long particle lists", engine::ToJson(longLists), "rope 0 has 56 particle positions"},
      {"socket outside", engine::ToJson(badSocket), "names socket 6, outside the 6 sockets"},
      {"negative socket", engine::ToJson(negativeSocket), "names socket -1"},
      {"more ropes than templates", engine::ToJson(tooMany), "only 3 rope templates"},
      {"one socket twice", engine::ToJson(sameSocket), "which another rope holds"},
      {"no ropes", engine::ToJson(none), "it has no ropes"},
      {"finite but far away", engine::ToJson(farAway), "rope 1 has particle 3 outside the board"},
      {"absurd speed", engine::ToJson(racing), "moving faster than a rope can"},
      {"beyond a float", infiniteText, "number overflow"},
      {"nested too deep", deep, "nested deeper than"},
      {"far too large", huge, "bytes, more than the 4194304 bytes it may be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Without this, the text of the case before could remain. Either branch below then initialises
    // the resources again, so a removed file is noticed too.
    fs::remove(LevelsDir() + "Level3.json", ec);
    if (!c.text.empty()) WriteText(LevelsDir() + "Level3.json", c.text);
    else engine::Resources::Init(folder.path());
    // Set anew for each case, so that the check after the load shows that falling back to level 2
    // does not lower the stored progress.
    KelGameUtilities::SetLevelCurrent(3);
    engine::LogCapture log;
    EXPECT_EQ(levels->LoadLevel(3), 2);
    bool named = false;
    // One and the same warning has to name the level, give the reason and say which level is
    // loaded instead. Parts spread over several lines do not count.
    for (const auto& line : log.lines())
      named = named || (line.level == engine::LogLevel::Warning && line.text.rfind("Level 3 refused: ", 0) == 0 &&
                        line.text.find(c.reason) != std::string::npos &&
                        line.text.find("loading level 2 instead") != std::string::npos);
    EXPECT_TRUE(named) << ::testing::PrintToString(log.Texts());
    EXPECT_EQ(SocketsOfRopes(), (std::vector<int>{1, 3}));
    EXPECT_EQ(KelGameUtilities::LevelCurrent(), 3);
    RunSeconds(2.1);  // the ropes of the previous load go
  }
}

TEST_F(LoaderTest, ExtremeLevelCountsAndNumbersLoadNothingOrTheLastLevel) {
  WriteLevel(0, MakeLevel({2}));
  WriteLevel(9, MakeLevel({5}));
  // The last level is the count minus one, which does not fit an int when the count is the lowest
  // int. Counts of zero or less load nothing and give -1. With ten levels, the highest number
  // gives 9 and the lowest gives 0.
  const struct {
    int maxLevel, asked, built;
  } cases[] = {
      {std::numeric_limits<int>::min(), 0, -1}, {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1},
      {0, std::numeric_limits<int>::min(), -1}, {10, std::numeric_limits<int>::max(), 9},
      {10, std::numeric_limits<int>::min(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.maxLevel << " levels, asked " << c.asked);
    levels->_maxLevel = c.maxLevel;
    EXPECT_EQ(levels->LoadLevel(c.asked), c.built);
  }
}

// Missing levels between the asked one and the next that exists are passed over in one
// step: one warning, not one a level (from the last int, 2^31 of them).
TEST_F(LoaderTest, AWalkDownPastMissingLevelsTakesOneStep) {
  WriteLevel(2, MakeLevel({1, 3}));
  // Level 5 is stored as Level5.json, so a search that read "05" as 5 would stop at this file
  // instead of reaching level 2.
  WriteText(LevelsDir() + "Level05.json", engine::ToJson(MakeLevel({0})));  // no level's name
  const struct {
    // In both cases the last level is far above level 2, so a walk that tried each number would
    // log a refusal for each, and for the second case would hardly end.
    int maxLevel, asked;
  } cases[] = {{100000, 99999}, {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxLevel);
    levels->_maxLevel = c.maxLevel;
    engine::LogCapture log;
    EXPECT_EQ(levels->LoadLevel(c.asked), 2);
    int refusals = 0;
    for (const auto& line : log.lines()) refusals += line.text.find(" refused: ") != std::string::npos;
    EXPECT_EQ(refusals, 1) << ::testing::PrintToString(log.Texts());
    EXPECT_TRUE(log.ContainsSubstring("; loading level 2 instead")) << ::testing::PrintToString(log.Texts());
    EXPECT_EQ(SocketsOfRopes(), (std::vector<int>{1, 3}));
    RunSeconds(2.1);
  }
}

// A level text of a terabyte (sparse: it takes no disk) is refused by its size before any of
// it is read.
TEST_F(LoaderTest, AHugeLevelTextIsRefusedUnread) {
  WriteLevel(2, MakeLevel({1, 3}));
  WriteText(LevelsDir() + "Level3.json", "{}");
  // Sets the length to 2^40 bytes, the 1099511627776 in the message. The file has to exist first,
  // which is why a short text is written above.
  fs::resize_file(LevelsDir() + "Level3.json", std::uintmax_t{1} << 40);
  engine::LogCapture log;
  EXPECT_EQ(levels->LoadLevel(3), 2);
  EXPECT_TRUE(log.ContainsSubstring("Level 3 refused: its text cannot be read (cannot read " + LevelsDir() +
                                    "Level3.json: it is 1099511627776 bytes, more than the 4194304 bytes it may be)"))
      << ::testing::PrintToString(log.Texts());
}

// A child saves the board over an existing level file and is killed at each step of the
// write in turn: the file then holds the old level or the new one, whole.
TEST_F(LoaderTest, AKillAtAnyStepOfALevelSaveLeavesTheOldOrTheNewLevel) {
  WriteLevel(0, MakeLevel({2, 0, 3}));
  levels->LoadLevel(0);
  RunSeconds(0.2);
  const std::string before = engine::ToJson(MakeLevel({1}));
  // An undisturbed save gives the text to expect. The child processes start from this same board
  // and no frame runs in between, so their saves must produce the same bytes.
  ASSERT_TRUE(levels->SaveCurMeshState(5));
  const std::string after = ReadLevelFile(5);
  ASSERT_NE(after, before);
  int tried = 0, survived = 0;
  // There is no upper bound because the number of steps is not known here. The loop ends with the
  // first child that finishes its save before reaching the step it was to be killed at.
  for (long step = 1;; ++step) {
    // Puts the old level back, since the previous child may already have replaced it.
    WriteText(LevelsDir() + "Level5.json", before);
    const pid_t pid = ::fork();
    if (pid == 0) {
      engine::Log::SetConsoleEnabled(false);
      engine::FaultPoints::KillAt(step);
      ::_exit(levels->SaveCurMeshState(5) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string left = ReadLevelFile(5);
    // The child was not killed, so its save ran to the end: it must report success and leave the
    // new text.
    if (!WIFSIGNALED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(left, after);
      break;
    }
    ++tried;
    survived += left == before || left == after;
    EXPECT_TRUE(left == before || left == after) << "killed at step " << step << ", " << left.size() << " bytes left";
  }
  // Fails if the first child already ran through, as then no kill would have been tested.
  EXPECT_GT(tried, 0);
  std::printf("level save kills at every step: %d tried, %d survived\n", tried, survived);
}

TEST_F(LoaderTest, WithNoBuildableLevelTheBoardStaysAsItIs) {
  // Level 0 exists but has no ropes and level 1 has no file, so both are refused and nothing lower
  // is left. The result is -1, and neither ropes nor level settings are set.
  WriteLevel(0, MakeLevel({}));
  engine::LogCapture log;
  EXPECT_EQ(levels->LoadLevel(1), -1);
  EXPECT_TRUE(log.ContainsSubstring("Level 1 refused"));
  EXPECT_TRUE(log.ContainsSubstring("Level 0 refused"));
  EXPECT_TRUE(log.ContainsSubstring("No level could be loaded"));
  EXPECT_TRUE(roster->ropes().empty());
  EXPECT_EQ(levels->curLevelModel(), nullptr);
}

// A rope body without oriented particles is loaded from positions and velocities
// alone; a rod body needs its orientations.
TEST_F(LoaderTest, OrientationsAreNeededOnlyByRods) {
  Level level = MakeLevel({0});
  // Makes sure that the level really has no orientations, as otherwise the load below would prove
  // nothing.
  ASSERT_TRUE(level._levelRod[0]._actorState.orientations.empty());
  WriteLevel(0, level);
  EXPECT_EQ(levels->LoadLevel(0), 0);
  EXPECT_FALSE(rope(0)->simRope->usesOrientedParticles());
}

}  // namespace
}  // namespace quorl::test
