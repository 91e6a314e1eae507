/*
 * Runs the file layer against real folders on disk: most tests make a TempFolder, act through
 * Files or ReadOnlyFile, then check the result along with what the folder holds afterwards.
 * Failures are expected to come back as results with a message, so the tests check them as values.
 * The tests about interrupted writers fork children, either to get the process id of a writer that
 * is gone or to be killed at a chosen step, and SweptFolder gives the sweep tests a common
 * starting state. The WorkerThread tests at the end use no files and check joining, restarting and
 * exceptions.
 */
#include "engine/io/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "engine/io/fault_points.h"
#include "engine/log/log.h"
#include "tests/support/temp_folder.h"

namespace engine {
namespace {

using test::TempFolder;

// Sorted because directory_iterator promises no order; tests can then compare a whole listing at
// once, which also catches files that should not be there. Names starting with a dot come before
// those starting with a letter.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Files, TextRoundTripKeepsEveryByteAndReplacesLongerContent) {
  TempFolder dir;
  const std::string path = dir / "level.json";
  // Quotes, multi-byte UTF-8, CRLF, a tab and no final newline: translating line ends or trimming
  // would change the text.
  const std::string text = "{\"name\":\"Seil ü 漢\"}\r\n\ttrailing";
  // The longer content goes first, so a write that did not truncate would leave a tail of x after
  // the text.
  ASSERT_TRUE(Files::WriteText(path, std::string(5000, 'x')));
  ASSERT_TRUE(Files::WriteText(path, text));
  auto read = Files::ReadText(path);
  ASSERT_TRUE(read) << read.message();
  EXPECT_EQ(*read, text);
}

TEST(Files, BytesRoundTripIncludingZeroesAndLargeFiles) {
  TempFolder dir;
  std::vector<uint8_t> bytes;
  bytes.reserve(300000);
  // The cast keeps the low eight bits, so i = 37 gives 259 - 256 = 3. As 7 is odd, any 256 steps
  // in a row produce every byte value, zero included.
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<uint8_t>(i * 7));
  ASSERT_TRUE(Files::WriteBytes(dir / "blob", bytes));
  auto read = Files::ReadBytes(dir / "blob");
  ASSERT_TRUE(read) << read.message();
  EXPECT_EQ(*read, bytes);

  ASSERT_TRUE(Files::WriteBytes(dir / "empty", {}));
  auto empty = Files::ReadBytes(dir / "empty");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// A mapped file reads as the file's bytes and stays readable after the file is replaced (the
// font keeps reading its glyphs while a save may rewrite the folder); an empty file, a folder
// and a missing file take the read path and its messages.
TEST(ReadOnlyFile, HoldsTheFilesBytesMappedOrReadWithTheReadersMessages) {
  TempFolder dir;
  std::vector<uint8_t> bytes(100000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13);
  ASSERT_TRUE(Files::WriteBytes(dir / "font.ttf", bytes));
  auto file = ReadOnlyFile::Open(dir / "font.ttf");
  ASSERT_TRUE(file) << file.message();
  // The path now names an 8-byte file while `file` is still held, so the size and bytes checked
  // below must come from the 100000 bytes opened earlier.
  ASSERT_TRUE(Files::ReplaceAtomically(dir / "font.ttf", "replaced"));
  ASSERT_EQ((*file)->size(), bytes.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), (*file)->data()));

  ASSERT_TRUE(Files::WriteBytes(dir / "empty", {}));
  auto empty = ReadOnlyFile::Open(dir / "empty");
  ASSERT_TRUE(empty) << empty.message();
  EXPECT_EQ((*empty)->size(), 0u);

  // Compared with what ReadBytes says instead of a fixed text, so the wording may change as long
  // as both ways of reading agree.
  EXPECT_EQ(ReadOnlyFile::Open(dir / "missing").message(), Files::ReadBytes(dir / "missing").message());
  ASSERT_TRUE(Files::CreateDirectories(dir / "folder"));
  EXPECT_EQ(ReadOnlyFile::Open(dir / "folder").message(), Files::ReadBytes(dir / "folder").message());

  // FromBytes gives the holder directly, with no result to test first, hence one dereference fewer
  // than after Open.
  auto held = ReadOnlyFile::FromBytes({1, 2, 3});
  ASSERT_EQ(held->size(), 3u);
  EXPECT_EQ(held->data()[2], 3);
}

TEST(Files, FailuresAreResultsThatNameThePath) {
  TempFolder dir;
  ASSERT_TRUE(Files::CreateDirectories(dir / "folder"));
  ASSERT_TRUE(Files::WriteText(dir / "file", "x"));
  struct Case {
    const char* what;
    Status result;
    std::string path;
  };
  // The calls run in order while the table is built, before the loop checks anything. Later rows
  // therefore rely on the earlier ones failing without damage: the folder must survive two writes
  // to be there for the delete, and the last row needs "file" to be a regular file.
  const Case cases[] = {
      {"write into a missing folder", Files::WriteText(dir / "missing/a.txt", "x"), dir / "missing/a.txt"},
      {"write over a folder", Files::WriteText(dir / "folder", "x"), dir / "folder"},
      {"replace into a missing folder", Files::ReplaceAtomically(dir / "missing/a.txt", "x"), dir / "missing/a.txt"},
      {"replace a folder", Files::ReplaceAtomically(dir / "folder", "x"), dir / "folder"},
      {"delete a folder", Files::Delete(dir / "folder"), dir / "folder"},
      {"create a folder under a file", Files::CreateDirectories(dir / "file/sub"), dir / "file/sub"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.result) << c.what;
    EXPECT_NE(c.result.message().find(c.path), std::string::npos) << c.what << ": " << c.result.message();
  }
  EXPECT_TRUE(Files::DirectoryExists(dir / "folder")) << "a failed delete keeps the folder";

  auto missing = Files::ReadText(dir / "nothing.txt");
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.message().find("No such file"), std::string::npos) << missing.message();
  EXPECT_FALSE(Files::ReadBytes(dir / "folder")) << "a folder is not a file";
}

TEST(Files, ExistsAndDeleteTellFilesFromFolders) {
  TempFolder dir;
  ASSERT_TRUE(Files::WriteText(dir / "a.txt", "a"));
  ASSERT_TRUE(Files::CreateDirectories(dir / "sub"));
  EXPECT_TRUE(Files::Exists(dir / "a.txt"));
  // Exists answers for files and DirectoryExists for folders, so a false from one of them does not
  // mean the path is free.
  EXPECT_FALSE(Files::Exists(dir / "sub"));
  EXPECT_FALSE(Files::Exists(dir / "none"));
  EXPECT_TRUE(Files::DirectoryExists(dir / "sub"));
  EXPECT_FALSE(Files::DirectoryExists(dir / "a.txt"));

  EXPECT_TRUE(Files::Delete(dir / "a.txt"));
  EXPECT_FALSE(Files::Exists(dir / "a.txt"));
  EXPECT_TRUE(Files::Delete(dir / "a.txt")) << "a missing file counts as deleted";
}

TEST(Files, CreateDirectoriesMakesMissingParentsAndAcceptsExistingFolders) {
  TempFolder dir;
  const std::string deep = dir / "Game/Resources/Levels";
  ASSERT_TRUE(Files::CreateDirectories(deep));
  EXPECT_TRUE(Files::DirectoryExists(deep));
  EXPECT_TRUE(Files::CreateDirectories(deep));
  EXPECT_FALSE(Files::CreateDirectories(""));
}

TEST(Files, ReplaceAtomicallySwapsContentsKeepsModeAndLeavesNoTemporaryFile) {
  TempFolder dir;
  const std::string path = dir / "(VibrationSettingData).tavi";
  ASSERT_TRUE(Files::ReplaceAtomically(path, "{\"isVibrate\":true}"));
  EXPECT_EQ(Files::ReadText(path).value(), "{\"isVibrate\":true}");

  // The replacement is a new file that would get default permissions, so the old mode has to be
  // carried over; 0600 is set here to differ from the usual default.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(Files::ReplaceAtomically(path, "{\"isVibrate\":false}"));
  EXPECT_EQ(Files::ReadText(path).value(), "{\"isVibrate\":false}");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds: 0100600 becomes 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_TRUE(Files::CreateDirectories(dir / "folder"));
  EXPECT_FALSE(Files::ReplaceAtomically(dir / "folder", "x"));
  // The exact listing also shows that the failed replace of the folder left no temporary behind.
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"(VibrationSettingData).tavi", "folder"}));
}

// A writer killed before its rename leaves its temporary file; the next replace of the
// same file removes it, and leaves alone those of writers still running and of other files.
TEST(Files, ReplaceRemovesTheTemporariesOfKilledWriters) {
  TempFolder dir;
  const pid_t dead = ::fork();
  // _exit skips destructors, so the child does not remove the TempFolder it shares with the
  // parent.
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  // A temporary is named by a dot, the target's name, ".tmp-", the writer's process id, a dash and
  // a number. The parent process serves as a writer that is still running.
  const std::string deadTemp = ".level.json.tmp-" + std::to_string(dead) + "-0";
  const std::string liveTemp = ".level.json.tmp-" + std::to_string(::getppid()) + "-3";
  const std::string otherTemp = ".other.json.tmp-" + std::to_string(dead) + "-1";
  for (const std::string& name : {deadTemp, liveTemp, otherTemp}) ASSERT_TRUE(Files::WriteText(dir / name, "half"));
  ASSERT_TRUE(Files::ReplaceAtomically(dir / "level.json", "whole"));
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{liveTemp, otherTemp, "level.json"}));
}

// The child exits at once and is reaped before its id is returned; until then it would be a
// zombie, whose id still counts as an existing process.
pid_t DeadProcess() {
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  return dead;
}

// A folder as killed saves leave it: the temporaries of writers that are gone, beside those
// of running writers, real files and names that only look like ours.
struct SweptFolder {
  // `kept` is sorted in the end to match FolderEntries, while `stale` is used only for its size
  // and names.
  std::vector<std::string> stale, kept;
  explicit SweptFolder(const TempFolder& dir) {
    const std::string dead = std::to_string(DeadProcess());
    const std::string live = std::to_string(::getppid());
    // The last name holds ".tmp-" twice: its target is "prefs.tmp-x", so the process id must be
    // read after the second one.
    stale = {".(VibrationSettingData).tavi.tmp-" + dead + "-0", ".Level3.json.tmp-" + dead + "-12",
             ".prefs.tmp-x.tmp-" + dead + "-1"};
    // Each near miss breaks one condition: a running writer, an id that is no number, no leading
    // dot, text after the number, no number, and no target name.
    kept = {".Level3.json.tmp-" + live + "-3",
            ".x.tmp-abc-1",
            "x.tmp-" + dead + "-1",
            ".x.tmp-" + dead + "-1.bak",
            ".x.tmp-" + dead + "-",
            ".tmp-" + dead + "-1",
            "Level3.json",
            "(VibrationSettingData).tavi"};
    for (const auto& name : stale) EXPECT_TRUE(Files::WriteText(dir / name, "half"));
    for (const auto& name : kept) EXPECT_TRUE(Files::WriteText(dir / name, "whole " + name));
    // A folder with a perfect temporary's name must stay too. It joins `kept` after the loop
    // above, which would try to write it as a file.
    EXPECT_TRUE(Files::CreateDirectories(dir / (".folder.tmp-" + dead + "-1")));
    kept.push_back(".folder.tmp-" + dead + "-1");
    std::sort(kept.begin(), kept.end());
  }
};

// Only our own temporaries, and only those whose writer is gone.
TEST(Files, TheSweepRemovesOnlyTheTemporariesOfWritersThatAreGone) {
  TempFolder dir;
  SweptFolder folder(dir);
  EXPECT_EQ(Files::RemoveStaleTemporaries(dir.path()), folder.stale.size());
  EXPECT_EQ(FolderEntries(dir.path()), folder.kept);
  for (const auto& name : folder.kept) {
    // Skips the folder in `kept`, which has no text to read.
    if (Files::Exists(dir / name)) {
      EXPECT_EQ(Files::ReadText(dir / name).value(), "whole " + name);
    }
  }
  EXPECT_EQ(Files::RemoveStaleTemporaries(dir / "missing"), 0u);
}

// A sweep killed at each step in turn leaves every other file whole and each stale
// temporary there or gone; the next sweep finishes it.
TEST(Files, AKillAtAnyStepOfTheSweepLeavesEveryOtherFileWhole) {
  int tried = 0, survived = 0;
  // No upper bound is needed: once `step` lies beyond the last fault point the sweep reaches, the
  // child exits normally and the loop ends. With three such points, steps 1 to 3 would kill and
  // step 4 would finish.
  for (long step = 1;; ++step) {
    TempFolder dir;
    SweptFolder folder(dir);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Set in the child alone, so the parent's own sweep below runs undisturbed.
      FaultPoints::KillAt(step);
      Files::RemoveStaleTemporaries(dir.path());
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::vector<std::string> left = FolderEntries(dir.path());
    bool whole = true;
    // The folder in `kept` passes on being listed; files must also hold their text.
    for (const auto& name : folder.kept)
      whole = whole && std::count(left.begin(), left.end(), name) == 1 &&
              (!Files::Exists(dir / name) || Files::ReadText(dir / name).value() == "whole " + name);
    for (const auto& name : folder.stale)
      whole = whole && (!Files::Exists(dir / name) || Files::ReadText(dir / name).value() == "half");
    if (!WIFSIGNALED(status)) {
      EXPECT_TRUE(whole);
      EXPECT_EQ(left, folder.kept);
      break;
    }
    ++tried;
    survived += whole;
    EXPECT_TRUE(whole) << "killed at step " << step;
    Files::RemoveStaleTemporaries(dir.path());
    EXPECT_EQ(FolderEntries(dir.path()), folder.kept) << "the next start finishes the sweep";
  }
  // Without a single kill the loop would have ended at step 1 and proved nothing about
  // interruption.
  EXPECT_GT(tried, 0);
  std::printf("temporary sweep kills at every step: %d tried, %d survived\n", tried, survived);
}

TEST(Files, JoinPathFollowsThePlatformRule) {
  EXPECT_EQ(Files::JoinPath("/data/quorl", "prefs.sqlite3"), "/data/quorl/prefs.sqlite3");
  EXPECT_EQ(Files::JoinPath("/data/quorl/", "prefs.sqlite3"), "/data/quorl/prefs.sqlite3");
  // An absolute second part replaces the first, and an empty first part adds no slash, as with
  // operator/ of std::filesystem::path.
  EXPECT_EQ(Files::JoinPath("/data/quorl", "/etc/other"), "/etc/other");
  EXPECT_EQ(Files::JoinPath("", "a.txt"), "a.txt");
}

TEST(WorkerThread, JoinWaitsForTheWork) {
  std::atomic<int> value{0};
  WorkerThread worker([&] { value = 42; });
  worker.Join();
  EXPECT_EQ(value, 42);
  EXPECT_FALSE(worker.running());
  worker.Join();  // joining twice is harmless

  worker.Start([&] { value = 7; });
  worker.Start([&] { value = value * 2; });  // the first run is joined before the second starts
  worker.Join();
  // 7 * 2 = 14 needs the runs in order; the other way round, 42 * 2 = 84 would be overwritten by
  // 7.
  EXPECT_EQ(value, 14);
}

TEST(WorkerThread, AnExceptionInTheWorkIsLoggedNotFatal) {
  // Declared outside the block so that it outlives the worker: the join has finished before the
  // log is read. An exception that left the thread's function would end the process through
  // std::terminate.
  LogCapture log;
  {
    WorkerThread worker([] { throw std::runtime_error("disk gone"); });
  }  // the destructor joins
  EXPECT_TRUE(log.Contains("worker thread failed: disk gone"));
}

}  // namespace
}  // namespace engine
