/*
 * Checks records kept as JSON files, one file per type: the first instance() reads the file or
 * creates it with defaults, Save rewrites it, and ResetInstance drops the shared object so that
 * the next access goes back to the disk. File names depend on Preferences, which is itself loaded
 * from a settings asset, so the fixture writes that asset before any record is used. Separate
 * runs, failing writes and kills are played out in child processes, whose memory and limits do not
 * affect the test process. Damaged files must end up under a .corrupt name, and a save that fails
 * must leave the old file as it was.
 */
#include "persist/record_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>

#include "engine/io/fault_points.h"
#include "engine/io/files.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "tests/persist/persist_env.h"

namespace quorl {

// The initial values are the defaults that many tests expect, and they must agree with kDefaults.
struct SoundRecord : Serializable<SoundRecord> {
  QUORL_RECORD(SoundRecord)
 public:
  bool isOn = true;
  int volume = 7;
  std::string label = "default";
};
// Fields are written in the order given here. The tests compare whole file texts, so reordering
// these lines breaks them.
QUORL_DESCRIBE(SoundRecord) {
  t.Field("isOn", &SoundRecord::isOn);
  t.Field("volume", &SoundRecord::volume);
  t.Field("label", &SoundRecord::label);
}

struct ThemeRecord : Serializable<ThemeRecord> {
  QUORL_RECORD(ThemeRecord)
 public:
  int theme = 0;
};
QUORL_DESCRIBE(ThemeRecord) { t.Field("theme", &ThemeRecord::theme); }

// Holds the values that are hard to store as JSON: floats that may not be finite, and text that
// may not be UTF-8.
struct GainRecord : Serializable<GainRecord> {
  QUORL_RECORD(GainRecord)
 public:
  float gain = 1.0f;
  std::vector<float> curve;
  std::string name = "gain";
};
QUORL_DESCRIBE(GainRecord) {
  t.Field("gain", &GainRecord::gain);
  t.Field("curve", &GainRecord::curve);
  t.Field("name", &GainRecord::name);
}

namespace {

// The naming rules as the game authors them.
constexpr const char* kPreferencesAsset =
    R"({"_savefileDirectory":"/Game/Saves","_savefileExtensions":".tavi","_isEncrypted":false,"_encryptedPassword":""})";
// The exact text a first access writes: compact, with the fields in the order SoundRecord
// describes them.
constexpr const char* kDefaults = R"({"isOn":true,"volume":7,"label":"default"})";

std::string Read(const std::string& path) { return engine::Files::ReadText(path).value(); }

// Runs body in a child process and returns its exit code (a fresh run of the program as
// far as the shared records go: nothing is inherited but the files).
int RunInChild(const std::function<int()>& body) {
  // The child starts with a copy of the parent's memory, so a record the parent has already loaded
  // is loaded in the child too. A test that wants the child to read the file must not touch that
  // record beforehand.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child leaves through _exit, which skips exit handlers and does not flush output buffers
    // copied from the parent, so nothing is printed twice and the test runner does not carry on in
    // the child.
    engine::Log::SetConsoleEnabled(false);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A normal exit gives the body's own code and a death by signal gives 100 plus the signal
  // number, so SIGKILL (9) gives 109. Bodies should return less than 100 to keep the two apart.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

class RecordFilesTest : public test::PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    WriteSettingsAsset("Preferences", kPreferencesAsset);
    // Dropped after the asset is written, so that the next use loads these naming rules and not
    // those of an earlier test.
    Preferences::ResetInstance();
    SoundRecord::ResetInstance();
    ThemeRecord::ResetInstance();
  }
  void TearDown() override {
    Preferences::ResetInstance();
    SoundRecord::ResetInstance();
    ThemeRecord::ResetInstance();
    PersistTest::TearDown();
  }
  std::string soundPath() const { return dataFolder() + "/(SoundRecord).tavi"; }
  std::vector<std::string> FilesInDataFolder() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dataFolder())) names.push_back(e.path().filename());
    // Directory iteration has no fixed order, so the names are sorted to make them comparable.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(RecordFilesTest, PathIsTheTypeNameInBracketsInTheDataFolder) {
  EXPECT_EQ(Preferences::GetSaveFilePath<SoundRecord>(), soundPath());
  EXPECT_EQ(Preferences::savefileDirectory(), "/Game/Saves");
  EXPECT_EQ(Preferences::savefileExtensions(), ".tavi");
  EXPECT_FALSE(Preferences::isEncrypted());

  // The asset's values replace the construction defaults; the directory never changes the path.
  WriteSettingsAsset("Preferences", R"({"_savefileDirectory":"/Elsewhere","_savefileExtensions":".json"})");
  // Without this the instance already loaded would go on answering with the old values.
  Preferences::ResetInstance();
  EXPECT_EQ(Preferences::savefileDirectory(), "/Elsewhere");
  EXPECT_EQ(Preferences::GetSaveFilePath<SoundRecord>(), dataFolder() + "/(SoundRecord).json");
}

TEST_F(RecordFilesTest, WithoutThePreferencesAssetTheConstructionDefaultsNameTheFile) {
  RemoveSettingsAsset("Preferences");
  Preferences::ResetInstance();
  engine::LogCapture log;
  // Equal to soundPath(), so .tavi is also the extension used when no asset supplies one.
  EXPECT_EQ(Preferences::GetSaveFilePath<SoundRecord>(), soundPath());
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.ContainsSubstring("settings asset Preferences could not be loaded"));
}

TEST_F(RecordFilesTest, FirstAccessCreatesTheFileWithDefaultsAndLaterAccessesStayOffTheDisk) {
  engine::LogCapture log;
  SoundRecord& record = SoundRecord::instance();
  EXPECT_TRUE(record.isOn);
  EXPECT_EQ(record.volume, 7);
  EXPECT_EQ(Read(soundPath()), kDefaults);
  EXPECT_TRUE(log.Contains("<color=#00ffffff>Opened Path: </color>: " + soundPath()));

  // With the file gone, a second access that went to the disk would have to create it again, and
  // that would show.
  ASSERT_TRUE(engine::Files::Delete(soundPath()));
  log.Clear();
  EXPECT_EQ(&SoundRecord::instance(), &record);
  EXPECT_FALSE(engine::Files::Exists(soundPath())) << "the second access did not touch the disk";
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RecordFilesTest, SaveWritesExactlyTheNewJsonAndTheNextRunReadsIt) {
  // Run 1 changes and saves; run 2 is a fresh process that only reads.
  const int wrote = RunInChild([] {
    SoundRecord::instance().volume = 3;
    SoundRecord::instance().label = "quiet";
    return SoundRecord::Save() ? 0 : 1;
  });
  ASSERT_EQ(wrote, 0);
  EXPECT_EQ(Read(soundPath()), R"({"isOn":true,"volume":3,"label":"quiet"})");
  const int readBack = RunInChild([] {
    const SoundRecord& r = SoundRecord::instance();
    // 99 stands for a wrong label, so a single exit code covers both fields.
    return r.label == "quiet" ? r.volume : 99;
  });
  EXPECT_EQ(readBack, 3);

  engine::LogCapture log;
  // This is the parent's first access, so it loads what the child saved. That is why the text
  // expected below has volume 3 and label "quiet" although only isOn is set here.
  SoundRecord::instance().isOn = false;
  EXPECT_TRUE(SoundRecord::Save());
  EXPECT_TRUE(log.Contains("<color=#00ff00ff>Saved Path: </color>: " + soundPath()));
  EXPECT_EQ(Read(soundPath()), R"({"isOn":false,"volume":3,"label":"quiet"})");
}

TEST_F(RecordFilesTest, AFailedWriteKeepsThePreviousRecordIntactAndSaysSo) {
  SoundRecord::instance().label = "kept";
  ASSERT_TRUE(SoundRecord::Save());
  const std::string before = Read(soundPath());

  // The child may write only a few bytes per file: the save's write fails half-way.
  const int outcome = RunInChild([] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Growing a file past this limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored the write returns an error instead, and Save gets to handle it. Soft and hard
    // limit are both 8 bytes, far less than the record's text, and bind only the child.
    struct rlimit limit {
      8, 8
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The parent cannot see the child's log, so it is checked here and the verdict travels in the
    // exit code.
    engine::LogCapture log;
    SoundRecord::instance().label = "a label far longer than the few bytes this run may write";
    const bool saved = SoundRecord::Save();
    const bool warned = log.ContainsSubstring("could not save the record file, the previous one is kept");
    const bool claimed = log.ContainsSubstring("Saved Path: ");
    // The first check that fails picks the code; 0 needs a refused save, a warning and no claim of
    // success.
    return saved ? 1 : !warned ? 2 : claimed ? 3 : 0;
  });
  EXPECT_EQ(outcome, 0) << "1: reported success, 2: no warning, 3: logged as saved";
  EXPECT_EQ(Read(soundPath()), before);
  EXPECT_EQ(FilesInDataFolder(), std::vector<std::string>{"(SoundRecord).tavi"}) << "no temporary file is left";
  // The parent still holds "kept" in memory, so only a reload proves that the file holds it.
  SoundRecord::ResetInstance();
  EXPECT_EQ(SoundRecord::instance().label, "kept");
}

TEST_F(RecordFilesTest, TwoRecordTypesNeverShareAFile) {
  SoundRecord::instance().volume = 1;
  ThemeRecord::instance().theme = 4;
  // Both records are changed before either is saved, so with a shared path the second save would
  // overwrite the first.
  ASSERT_TRUE(SoundRecord::Save());
  ASSERT_TRUE(ThemeRecord::Save());
  EXPECT_EQ(Read(soundPath()), R"({"isOn":true,"volume":1,"label":"default"})");
  EXPECT_EQ(Read(dataFolder() + "/(ThemeRecord).tavi"), R"({"theme":4})");
}

TEST_F(RecordFilesTest, MissingKeysKeepDefaultsAndUnknownKeysAreIgnored) {
  // The keys are also out of the described order, and label is left to its initial value.
  ASSERT_TRUE(engine::Files::WriteText(soundPath(), R"({"volume":2,"retired":[1,2],"isOn":false})"));
  const SoundRecord& r = SoundRecord::instance();
  EXPECT_FALSE(r.isOn);
  EXPECT_EQ(r.volume, 2);
  EXPECT_EQ(r.label, "default");
}

TEST_F(RecordFilesTest, AFileThatDoesNotParseIsKeptAsideAndTheDefaultsAreUsed) {
  // In turn: a cut-off object, an empty file, a root that is no object, a wrong type, a wrong type
  // after two good fields, and 400000 nested arrays. The last is 800010 bytes, below the 1048576
  // limit, so it reaches the parser, where one stack frame per level could exhaust the stack.
  const std::string damaged[] = {"{\"volume\":3",
                                 "",
                                 "[1,2]",
                                 "{\"volume\":\"loud\"}",
                                 "{\"isOn\":true,\"volume\":5,\"label\":7}",
                                 "{\"label\":" + std::string(400000, '[') + std::string(400000, ']') + "}"};
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text.substr(0, 40));
    SoundRecord::ResetInstance();
    // Also clears the .corrupt file of the previous round; otherwise this round's copy would get a
    // numbered name and the check below would read the wrong text.
    for (const std::string& name : FilesInDataFolder()) ASSERT_TRUE(engine::Files::Delete(dataFolder() + "/" + name));
    ASSERT_TRUE(engine::Files::WriteText(soundPath(), text));
    engine::LogCapture log;
    const SoundRecord& r = SoundRecord::instance();
    // The fifth sample has a valid volume of 5 ahead of its bad label, so 7 shows that fields
    // already read are not kept.
    EXPECT_EQ(r.volume, 7) << "defaults, not a half-read record";
    EXPECT_EQ(r.label, "default");
    EXPECT_EQ(Read(soundPath() + ".corrupt"), text) << "the damaged file is kept";
    EXPECT_EQ(Read(soundPath()), kDefaults);
    ASSERT_FALSE(log.lines().empty());
    // The warning has to come first, ahead of the line that reports the path as opened.
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Warning);
    EXPECT_NE(log.lines()[0].text.find(soundPath() + " does not parse"), std::string::npos) << log.lines()[0].text;
    EXPECT_TRUE(log.Contains("<color=#00ffffff>Opened Path: </color>: " + soundPath()));
  }
}

// A record file of a terabyte (sparse: it takes no disk) is damaged: kept aside unread.
TEST_F(RecordFilesTest, AHugeFileIsKeptAsideUnreadAndTheDefaultsAreUsed) {
  ASSERT_TRUE(engine::Files::WriteText(soundPath(), "{}"));
  // 2 to the power of 40 is 1099511627776, the size the message quotes. The shift is done in
  // uintmax_t because it would overflow a 32-bit int.
  std::filesystem::resize_file(soundPath(), std::uintmax_t{1} << 40);
  engine::LogCapture log;
  EXPECT_EQ(SoundRecord::instance().volume, 7);
  EXPECT_TRUE(log.ContainsSubstring(soundPath() +
                                    " is 1099511627776 bytes, more than a record can be (1048576); kept it as " +
                                    soundPath() + ".corrupt"))
      << ::testing::PrintToString(log.Texts());
  // The copy has the full size, and the record's own path is free for a new file with defaults.
  EXPECT_EQ(std::filesystem::file_size(soundPath() + ".corrupt"), std::uintmax_t{1} << 40);
  EXPECT_EQ(Read(soundPath()), kDefaults);
}

TEST_F(RecordFilesTest, ASecondDamagedFileDoesNotReplaceTheFirstOneKeptAside) {
  ASSERT_TRUE(engine::Files::WriteText(soundPath(), "first damage"));
  SoundRecord::instance();
  // Needed for a second load: the shared record would otherwise stay in memory and "second damage"
  // would never be read.
  SoundRecord::ResetInstance();
  ASSERT_TRUE(engine::Files::WriteText(soundPath(), "second damage"));
  SoundRecord::instance();
  EXPECT_EQ(Read(soundPath() + ".corrupt"), "first damage");
  EXPECT_EQ(Read(soundPath() + ".corrupt.1"), "second damage");
}

// A child saves a changed record and is killed at each step of the save in turn: the file
// then holds the old record or the new one, whole.
TEST_F(RecordFilesTest, AKillAtAnyStepOfASaveLeavesTheOldOrTheNewRecord) {
  SoundRecord::instance().label = "old";
  ASSERT_TRUE(SoundRecord::Save());
  const std::string before = Read(soundPath());
  const std::string after = R"({"isOn":true,"volume":7,"label":"new and longer than the old one"})";
  int tried = 0, survived = 0;
  // The number of steps in a save is not known here, so the loop goes on until a child finishes
  // its save before reaching the step it was to die at.
  for (long step = 1;; ++step) {
    // An earlier kill may have left the new record in place, so every round starts again from the
    // old one.
    ASSERT_TRUE(engine::Files::WriteText(soundPath(), before));
    const int outcome = RunInChild([step] {
      SoundRecord::instance().label = "new and longer than the old one";
      // Set after the record has been accessed and changed, just before Save, so the steps counted
      // are those of the save.
      engine::FaultPoints::KillAt(step);
      return SoundRecord::Save() ? 0 : 1;
    });
    const std::string left = Read(soundPath());
    // Anything but a death by SIGKILL (109) ends the loop, and it must then be a successful save
    // with the new text on disk.
    if (outcome != 100 + SIGKILL) {
      EXPECT_EQ(outcome, 0);
      EXPECT_EQ(left, after);
      break;
    }
    ++tried;
    survived += left == before || left == after;
    EXPECT_TRUE(left == before || left == after) << "killed at step " << step << ": " << left;
  }
  // If no kill ever took effect, the loop would end at step 1 having tested nothing; this catches
  // that.
  EXPECT_GT(tried, 0);
  std::printf("record save kills at every step: %d tried, %d survived\n", tried, survived);
}

TEST_F(RecordFilesTest, AThousandKeptCopiesAreNeverOverwritten) {
  ASSERT_TRUE(engine::Files::WriteText(soundPath() + ".corrupt", "copy 0"));
  // With the unnumbered copy this makes 1000 names in use, so the next free one is .corrupt.1000.
  for (int n = 1; n <= 999; ++n)
    ASSERT_TRUE(engine::Files::WriteText(soundPath() + ".corrupt." + std::to_string(n), "copy " + std::to_string(n)));
  ASSERT_TRUE(engine::Files::WriteText(soundPath(), "new damage"));
  SoundRecord::instance();
  EXPECT_EQ(Read(soundPath() + ".corrupt.999"), "copy 999");
  EXPECT_EQ(Read(soundPath() + ".corrupt.1000"), "new damage");
}

// Whatever a record holds, what Save wrote reads back, or Save says no and the old file stays.
TEST_F(RecordFilesTest, NonFiniteFloatsReadBackAfterASave) {
  const float inf = std::numeric_limits<float>::infinity();
  // JSON has no number form for NaN or infinity, so these values test that whatever Save writes
  // for them can be read back.
  GainRecord::instance().gain = std::numeric_limits<float>::quiet_NaN();
  GainRecord::instance().curve = {inf, -inf, 0.5f};
  ASSERT_TRUE(GainRecord::Save());
  // Forces the next access to read the file, since the values in memory would match anyway.
  GainRecord::ResetInstance();
  engine::LogCapture log;
  const GainRecord& back = GainRecord::instance();
  EXPECT_FALSE(log.ContainsSubstring("does not parse")) << ::testing::PrintToString(log.Texts());
  // NaN is not equal to itself, so it needs isnan, while infinities and 0.5 compare exactly.
  EXPECT_TRUE(std::isnan(back.gain));
  EXPECT_EQ(back.curve, (std::vector<float>{inf, -inf, 0.5f}));
}

TEST_F(RecordFilesTest, TextThatIsNotUtf8IsRefusedAndTheOldFileKept) {
  GainRecord::instance().name = "kept";
  ASSERT_TRUE(GainRecord::Save());
  const std::string path = dataFolder() + "/(GainRecord).tavi";
  const std::string before = Read(path);
  // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8.
  GainRecord::instance().name = "bad \xff\xfe bytes";
  engine::LogCapture log;
  // Starts as true so that a save that throws before assigning cannot pass for one that returned
  // false.
  bool saved = true;
  EXPECT_NO_THROW(saved = GainRecord::Save());
  EXPECT_FALSE(saved);
  EXPECT_TRUE(log.ContainsSubstring("the previous one is kept")) << ::testing::PrintToString(log.Texts());
  EXPECT_EQ(Read(path), before);
}

}  // namespace
}  // namespace quorl
