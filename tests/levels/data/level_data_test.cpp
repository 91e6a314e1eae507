/*
 * Checks the JSON text of levels and level settings, and the loading of the settings database. The
 * text tests build records in memory, pass them through engine::ToJson and engine::FromJson, and
 * compare the exact text or the values read back, so a renamed field, a changed field order or
 * another float format fails here. The database tests write a settings asset and then ask the
 * database singleton for it. That singleton outlives a single test, so their fixture drops it
 * before and after each one.
 */
#include "levels/level_data.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "tests/persist/persist_env.h"
#include "tests/support/status.h"

namespace quorl {
namespace {

using engine::Quat;
using engine::Vec3;

std::string Write(const Level& level) { return engine::ToJson(level); }

// A failed parse marks the test as failed but still returns the level as far as it was filled,
// because gtest's ASSERT macros cannot be used in a function that returns a value.
Level Read(const std::string& text) {
  Level level;
  std::string error;
  EXPECT_TRUE(engine::test::Ok(engine::FromJson(text, level)));
  return level;
}

TEST(LevelText, AnEmptyLevelAndAFreshActorState) {
  EXPECT_EQ(Write(Level{}), R"({"_levelRod":[],"_numberOfRope":0})");
  EXPECT_EQ(engine::ToJson(ActorState{}),
            R"({"positions":[],"velocities":[],"orientations":[],"angularVelocities":[]})");
}

TEST(LevelText, IsCompactInFieldOrderWithShortestFloats) {
  ActorState rope;
  // Floats are written with the fewest digits that read back to the same value. Near 123456
  // neighbouring floats are about 0.0078 apart, so 123456.789f needs only 123456.79, while whole
  // numbers keep a ".0".
  rope.positions = {{0.1f, -2.0f, 3.25f}, {1e-7f, 123456.789f, 0.0f}};
  rope.velocities = {{0.0f, -0.5f, 0.0f}, {1.0f / 3.0f, 0.0f, 0.0f}};
  Level level;
  level._levelRod.emplace_back(rope, 0, 4);
  level._numberOfRope = 1;
  EXPECT_EQ(
      Write(level),
      R"({"_levelRod":[{"_actorState":{"positions":[{"x":0.1,"y":-2.0,"z":3.25},{"x":1e-07,"y":123456.79,"z":0.0}],)"
      R"("velocities":[{"x":0.0,"y":-0.5,"z":0.0},{"x":0.33333334,"y":0.0,"z":0.0}],)"
      R"("orientations":[],"angularVelocities":[]},"_rodIndex":0,"_pluggerIndex":4}],"_numberOfRope":1})")
      << "an actor without oriented particles has empty orientation lists";
}

TEST(LevelText, OrientedParticlesWriteQuaternionsAsXyzw) {
  ActorState rod;
  rod.positions = {{0, 0, 0}};
  rod.velocities = {{0, 0, 0}};
  // The four components differ, so a swap among x, y, z and w changes the text.
  rod.orientations = {Quat(0.5f, -0.5f, 0.25f, 0.75f)};
  rod.angularVelocities = {{1, 2, 3}};
  EXPECT_EQ(
      engine::ToJson(rod),
      R"({"positions":[{"x":0.0,"y":0.0,"z":0.0}],"velocities":[{"x":0.0,"y":0.0,"z":0.0}],)"
      R"("orientations":[{"x":0.5,"y":-0.5,"z":0.25,"w":0.75}],"angularVelocities":[{"x":1.0,"y":2.0,"z":3.0}]})");
}

TEST(LevelText, WritingAndReadingBackKeepsCountsIndicesAndExactFloats) {
  // Values that easily lose bits in text: repeating fractions, subnormals down to 1e-45f, the
  // smallest normal float, both ends of the range and a negative zero. 16777217 is 2^24 + 1, which
  // a float cannot hold, so it is already 16777216 here.
  const float awkward[] = {1.0f / 3.0f, -1e-38f, 1.17549435e-38f, 1e-45f,      FLT_MAX,    -FLT_MAX,
                           0.1f,        -0.0f,   16777217.0f,     3.14159265f, 2.7182817f, -123.456f};
  Level level;
  for (int r = 0; r < 3; ++r) {
    ActorState s;
    // A window of three values slides over the list, so twelve values give ten particles.
    for (size_t i = 0; i + 2 < std::size(awkward); ++i) {
      s.positions.push_back({awkward[i], awkward[i + 1], (r % 2 ? -awkward[i + 2] : awkward[i + 2])});
      s.velocities.push_back({awkward[i + 2], awkward[i], awkward[i + 1]});
      // Only the last rope gets orientations, so one level holds both empty and filled lists.
      if (r == 2) {
        s.orientations.push_back(Quat(awkward[i], awkward[i + 1], awkward[i + 2], 0.5f));
        s.angularVelocities.push_back({awkward[i + 1], awkward[i + 2], awkward[i]});
      }
    }
    // The sockets run 5, 4, 3 against rope indices 0, 1, 2, so exchanging the two fields cannot go
    // unnoticed.
    level._levelRod.emplace_back(s, r, 5 - r);
  }
  level._numberOfRope = 3;

  const std::string text = Write(level);
  EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos) << "compact";
  const Level back = Read(text);
  ASSERT_EQ(back._numberOfRope, 3);
  ASSERT_EQ(back._levelRod.size(), 3u);
  // Compares bit patterns, since == would accept 0.0 for -0.0.
  auto same = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
  for (size_t r = 0; r < 3; ++r) {
    const ActorState& in = level._levelRod[r]._actorState;
    const ActorState& out = back._levelRod[r]._actorState;
    EXPECT_EQ(back._levelRod[r]._rodIndex, static_cast<int>(r));
    EXPECT_EQ(back._levelRod[r]._pluggerIndex, 5 - static_cast<int>(r));
    ASSERT_EQ(out.positions.size(), in.positions.size());
    ASSERT_EQ(out.orientations.size(), in.orientations.size());
    ASSERT_EQ(out.angularVelocities.size(), in.angularVelocities.size());
    for (size_t i = 0; i < in.positions.size(); ++i) {
      EXPECT_TRUE(same(out.positions[i].x, in.positions[i].x) && same(out.positions[i].y, in.positions[i].y) &&
                  same(out.positions[i].z, in.positions[i].z))
          << "rope " << r << " particle " << i;
      EXPECT_TRUE(same(out.velocities[i].x, in.velocities[i].x) && same(out.velocities[i].z, in.velocities[i].z));
    }
    for (size_t i = 0; i < in.orientations.size(); ++i) {
      EXPECT_TRUE(same(out.orientations[i].x, in.orientations[i].x) &&
                  same(out.orientations[i].w, in.orientations[i].w));
      EXPECT_TRUE(same(out.angularVelocities[i].y, in.angularVelocities[i].y));
    }
  }
  // Comparing the text also covers the components not compared above, such as the y of velocities
  // and the y and z of orientations.
  EXPECT_EQ(Write(back), text) << "a read level writes the same text again";
}

// A board saved with a non-finite particle (a rope that blew up) writes "NaN" and
// "Infinity" texts, and the level text reads back as written; the loader then judges it.
TEST(LevelText, NonFiniteParticlesReadBackAsWritten) {
  const float inf = std::numeric_limits<float>::infinity();
  ActorState rope;
  rope.positions = {{std::nanf(""), inf, -inf}};
  rope.velocities = {{0, -inf, 0}};
  rope.orientations = {{0, 0, std::nanf(""), 1}};
  rope.angularVelocities = {{inf, 0, 0}};
  Level level;
  level._levelRod.emplace_back(rope, 0, 2);
  level._numberOfRope = 1;
  const std::string text = Write(level);
  EXPECT_NE(text.find(R"({"x":"NaN","y":"Infinity","z":"-Infinity"})"), std::string::npos) << text;
  const Level back = Read(text);
  ASSERT_EQ(back._levelRod.size(), 1u);
  const ActorState& read = back._levelRod[0]._actorState;
  ASSERT_EQ(read.positions.size(), 1u);
  // NaN is unequal even to itself, so it needs isnan. The text comparison at the end works for
  // every component alike.
  EXPECT_TRUE(std::isnan(read.positions[0].x));
  EXPECT_EQ(read.positions[0].y, inf);
  EXPECT_EQ(read.velocities[0].y, -inf);
  EXPECT_TRUE(std::isnan(read.orientations[0].z));
  EXPECT_EQ(read.angularVelocities[0].x, inf);
  EXPECT_EQ(Write(back), text);
}

TEST(LevelText, MissingKeysKeepDefaultsAndUnknownKeysAreIgnored) {
  const Level level =
      Read(R"({"_levelRod":[{"_actorState":{"positions":[{"x":1,"y":2,"z":3}]},"_pluggerIndex":2,"_colour":"red"}],)"
           R"("_numberOfRope":1,"_author":"someone"})");
  ASSERT_EQ(level._levelRod.size(), 1u);
  const LevelRod& rod = level._levelRod[0];
  EXPECT_EQ(rod._rodIndex, 0) << "a text without _rodIndex reads 0";
  EXPECT_EQ(rod._pluggerIndex, 2);
  // Whole numbers are accepted for floats, and one position with no velocities still reads:
  // matching the list lengths is not the parser's task.
  EXPECT_EQ(rod._actorState.positions, std::vector<Vec3>{Vec3(1, 2, 3)});
  EXPECT_TRUE(rod._actorState.velocities.empty());
  EXPECT_TRUE(rod._actorState.orientations.empty());
  EXPECT_EQ(Read("{}")._numberOfRope, 0);
}

TEST(LevelText, TextThatIsNotALevelIsAnErrorWithAMessage) {
  // In turn: no text, text cut short, a list at the top, a word for an integer, a word for a
  // coordinate and an object where a list belongs. A coordinate may be a string such as "NaN", but
  // not just any string.
  const char* bad[] = {"",
                       "{\"_levelRod\":[",
                       "[]",
                       R"({"_numberOfRope":"two"})",
                       R"({"_levelRod":[{"_actorState":{"positions":[{"x":"left"}]}}]})",
                       R"({"_levelRod":{}})"};
  for (const char* text : bad) {
    Level level;
    const std::string error = engine::FromJson(text, level).message();
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(LevelRecords, RodConstructorTakesStateRodIndexAndSocket) {
  ActorState s;
  s.positions = {{1, 1, 1}};
  const LevelRod rod(s, 2, 6);
  EXPECT_EQ(rod._actorState.positions.size(), 1u);
  EXPECT_EQ(rod._rodIndex, 2);
  EXPECT_EQ(rod._pluggerIndex, 6);
}

TEST(LevelRecords, ModelRewards) {
  EXPECT_EQ(LevelModel(40).rewardCoin(), 40);
  EXPECT_EQ(LevelModel(40).rewardX3Coin(), 120);
  EXPECT_EQ(LevelModel().rewardX3Coin(), 0);
  // Only the plain reward is stored. The triple one is worked out from it, so reading 25 gives 75
  // and writing gives 25 again.
  LevelModel read;
  std::string error;
  ASSERT_TRUE(engine::test::Ok(engine::FromJson(R"({"_rewardCoin":25})", read)));
  EXPECT_EQ(read.rewardX3Coin(), 75);
  EXPECT_EQ(engine::ToJson(read), R"({"_rewardCoin":25})");
}

// Drops the database singleton once the base fixture is ready and again before the base is torn
// down, so each test loads its own asset.
class LevelsDatabaseTest : public test::PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    LevelsDatabase::ResetInstance();
  }
  void TearDown() override {
    LevelsDatabase::ResetInstance();
    PersistTest::TearDown();
  }
};

TEST_F(LevelsDatabaseTest, LoadsOnFirstUseUnderItsTypeName) {
  WriteSettingsAsset("LevelsDatabase", R"({"_levelModels":[{"_rewardCoin":40},{"_rewardCoin":100},{}]})");
  const LevelsDatabase* db = LevelsDatabase::instance();
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(db->levelModels().size(), 3u);
  EXPECT_EQ(db->levelModels()[0].rewardX3Coin(), 120);
  EXPECT_EQ(db->levelModels()[1].rewardCoin(), 100);
  EXPECT_EQ(db->levelModels()[2].rewardCoin(), 0);
  // A second call returns the same object, so a pointer kept from the first call still matches.
  EXPECT_EQ(LevelsDatabase::instance(), db);
}

// No asset gives a null instance, while an asset of "{}" gives a database without entries. The
// test does not reset the singleton in between, so a failed load must not stop a later one.
TEST_F(LevelsDatabaseTest, AMissingDatabaseIsEmptyWithAWarning) {
  engine::LogCapture log;
  EXPECT_EQ(LevelsDatabase::instance(), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("settings asset LevelsDatabase could not be loaded"));
  WriteSettingsAsset("LevelsDatabase", "{}");
  ASSERT_NE(LevelsDatabase::instance(), nullptr);
  EXPECT_TRUE(LevelsDatabase::instance()->levelModels().empty());
}

}  // namespace
}  // namespace quorl
