#include "engine/io/prefs.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/io/fault_points.h"
#include "engine/io/files.h"
#include "engine/log/log.h"
#include "tests/support/temp_folder.h"

namespace engine {
namespace {

using test::TempFolder;

// Runs `body` in a forked child process and returns its exit code (-1 if it did not exit).
int InChild(const std::function<int()>& body) {
  pid_t pid = ::fork();
  // The child has its own copy of the test state, so a failed expectation in it would not reach
  // the parent. The exit code is its only answer, and _exit also avoids flushing output buffers
  // copied from the parent.
  if (pid == 0) ::_exit(body());  // no destructors: what survives was committed
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal gives -1, which cannot be mistaken for success or for the skip code
  // 77.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Talks to the file directly, as another program would.
void Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // ASSERT leaves only this helper, not the calling test, which carries on with its next line.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

std::string SqlText(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  // Read-only, so a check never creates the file it looks for. The result is the first column of
  // the first row as text, 40 as "40"; a failed open, a bad statement or no row gives "".
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // Finalizing a null statement does nothing, and SQLite normally hands out a handle even when
    // the open fails, so both calls run on all paths.
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// Whether this process can still make files in `folder` (root ignores permission bits).
bool CanCreateIn(const std::string& folder) {
  const std::string probe = folder + "/.probe";
  // O_EXCL refuses an existing file, so the unlink after it removes only what this call made.
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

TEST(PrefStore, IntsByKeyInMemory) {
  auto store = PrefStore::OpenInMemory();
  ASSERT_TRUE(store->inMemory());
  EXPECT_EQ(store->GetInt("QL_COIN"), 0);
  EXPECT_EQ(store->GetInt("QL_COIN", -5), -5);
  EXPECT_FALSE(store->HasKey("QL_COIN"));

  const std::pair<std::string, int> values[] = {
      {"QL_COIN", 100},
      {"QL_COIN", 250},  // overwrite
      {"QL_CURRENTLEVEL", 28},
      {"min", INT_MIN},
      {"max", INT_MAX},
      {"", 3},                           // the empty key is a key like any other
      {"x'); DROP TABLE prefs; --", 9},  // keys are data, never SQL
      {"Seil-ü-漢", 11},
  };
  for (const auto& [key, value] : values) {
    ASSERT_TRUE(store->SetInt(key, value));
    EXPECT_TRUE(store->HasKey(key)) << key;
    EXPECT_EQ(store->GetInt(key, -1), value) << key;
  }
  EXPECT_EQ(store->GetInt("QL_COIN"), 250);
  EXPECT_EQ(store->GetInt("QL_CURRENTLEVEL"), 28);

  EXPECT_TRUE(store->DeleteKey("QL_COIN"));
  EXPECT_FALSE(store->HasKey("QL_COIN"));
  EXPECT_EQ(store->GetInt("QL_COIN", 7), 7);
  EXPECT_TRUE(store->DeleteKey("never-set"));
  EXPECT_TRUE(store->DeleteAll());
  EXPECT_FALSE(store->HasKey("QL_CURRENTLEVEL"));
}

TEST(PrefStore, FileHasTheAgreedTableAndReadsWhatOthersWrote) {
  TempFolder dir;
  const std::string path = dir / Prefs::kFileName;
  auto store = PrefStore::OpenFile(path);
  ASSERT_FALSE(store->inMemory());
  EXPECT_EQ(store->path(), path);
  ASSERT_TRUE(store->SetInt("QL_COIN", 40));
  // SQLite keeps the column list as it was typed, so this fixes its spacing as well as its types.
  // Other programs read the file by this layout.
  EXPECT_EQ(SqlText(path, "SELECT sql FROM sqlite_master WHERE name = 'prefs'"),
            "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
  EXPECT_EQ(SqlText(path, "SELECT value FROM prefs WHERE key = 'QL_COIN'"), "40");

  // Another writer while this store is open: the next read sees it (nothing is cached).
  Sql(path, "UPDATE prefs SET value = 41 WHERE key = 'QL_COIN'");
  EXPECT_EQ(store->GetInt("QL_COIN"), 41);
  // Two stores on one file: what the second writes or deletes, the first must see at its next
  // read.
  auto second = PrefStore::OpenFile(path);
  ASSERT_TRUE(second->SetInt("KEY_COIN_CURRENT", 5));
  EXPECT_EQ(store->GetInt("KEY_COIN_CURRENT"), 5);
  ASSERT_TRUE(second->DeleteKey("QL_COIN"));
  EXPECT_FALSE(store->HasKey("QL_COIN"));

  // Values that are not ints read as the default instead of as garbage.
  Sql(path, "INSERT INTO prefs VALUES('text', 'abc'), ('huge', 1099511627776), ('real', 2.5)");
  // The INTEGER column still accepts these values, since SQLite does not enforce column types
  // here. 1099511627776 is 2^40 and too large for an int, and "abc" converted to a number would be
  // 0, which the default -3 tells apart.
  for (const char* key : {"text", "huge", "real"}) EXPECT_EQ(store->GetInt(key, -3), -3) << key;
}

TEST(PrefStore, EveryWriteSurvivesTheProcessThatMadeIt) {
  TempFolder dir;
  const std::string path = dir / Prefs::kFileName;
  int code = InChild([&] {
    auto store = PrefStore::OpenFile(path);
    // The chain stops at the first failure. It includes an overwrite, 300 to 350, and a key set
    // and then deleted, so the last state must survive and not just the first insert.
    bool ok = !store->inMemory() && store->SetInt("QL_CURRENTLEVEL", 17) && store->SetInt("QL_COIN", 300) &&
              store->SetInt("QL_COIN", 350) && store->SetInt("gone", 1) && store->DeleteKey("gone");
    return ok ? 0 : 1;  // exits without closing the store
  });
  ASSERT_EQ(code, 0);
  auto store = PrefStore::OpenFile(path);
  EXPECT_EQ(store->GetInt("QL_CURRENTLEVEL"), 17);
  EXPECT_EQ(store->GetInt("QL_COIN"), 350);
  EXPECT_FALSE(store->HasKey("gone"));
}

TEST(PrefStore, AnOpenStoreSeesAnotherProcessWrite) {
  TempFolder dir;
  const std::string path = dir / Prefs::kFileName;
  // The pipe fixes the order: the child waits on it until this process has stored 1, then checks
  // that value and writes 2.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  // The child is forked before this process opens the file, so it inherits no connection.
  pid_t pid = ::fork();
  if (pid == 0) {
    char byte = 0;
    ::close(go[1]);
    // If the parent ends without writing, read returns 0 and the child gives up with code 2. That
    // works only because the child has closed its own copy of the write end.
    if (::read(go[0], &byte, 1) != 1) ::_exit(2);
    auto store = PrefStore::OpenFile(path);
    bool ok = store->GetInt("QL_COIN") == 1 && store->SetInt("QL_COIN", 2);
    ::_exit(ok ? 0 : 1);
  }
  ::close(go[0]);
  auto store = PrefStore::OpenFile(path);
  ASSERT_FALSE(store->inMemory());
  ASSERT_TRUE(store->SetInt("QL_COIN", 1));
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ::close(go[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // This connection was open the whole time and last wrote 1 itself, so 2 shows that it read the
  // file again.
  EXPECT_EQ(store->GetInt("QL_COIN"), 2);
}

// What is wrong with the fallback for an unopenable file, or "" when it is right: one
// warning naming the file, an in-memory store that works, the file left as it was.
std::string FallbackProblem(const std::string& path) {
  const bool existed = Files::Exists(path);
  const std::string before = existed ? Files::ReadText(path).value() : "";
  LogCapture log;
  auto store = PrefStore::OpenFile(path);
  if (!store || !store->inMemory()) return "the store is not in memory";
  if (log.lines().size() != 1) return std::to_string(log.lines().size()) + " log lines instead of one warning";
  const LogLine& line = log.lines()[0];
  if (line.level != LogLevel::Warning) return "not a warning: " + line.text;
  if (line.text.find(path) == std::string::npos || line.text.find("kept in memory") == std::string::npos)
    return "unclear warning: " + line.text;
  if (!store->SetInt("QL_COIN", 12) || store->GetInt("QL_COIN") != 12) return "the in-memory store does not work";
  store.reset();
  if (Files::Exists(path) != existed) return "the file was made or removed";
  if (existed && Files::ReadText(path).value() != before) return "the file was changed";
  return "";
}

void ExpectFallback(const std::string& path, const std::string& what) {
  EXPECT_EQ(FallbackProblem(path), "") << what << ": " << path;
}

// Runs `body` in a child process that permission bits bind: a root process first becomes
// the unprivileged user "nobody". Returns the child's exit code.
int AsUnprivileged(const std::function<int()>& body) {
  return InChild([&] {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) return 77;
    return body();
  });
}

int ReportProblem(const std::string& problem) {
  // Printed to stderr because the exit code can carry only 0 or 1 back to the parent.
  if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
  return problem.empty() ? 0 : 1;
}

TEST(PrefStore, UnopenableFilesFallBackToMemory) {
  TempFolder dir;
  ASSERT_TRUE(Files::WriteText(dir / "plain", "x"));
  ExpectFallback(dir / "plain/prefs.sqlite3", "a folder that is a file");
  if (Files::DirectoryExists("/proc")) {
    ExpectFallback("/proc/prefs.sqlite3", "a folder nobody can write, root included");
  }
}

// Damaged files of each kind, as bytes.
std::vector<std::pair<std::string, std::string>> DamagedStores(const TempFolder& dir) {
  std::string garbage;
  for (int i = 0; i < 200; ++i) garbage += "this is not a database\n";
  std::string random(4096, '\0');
  uint32_t seed = 12345;
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  // A real database whose pages were overwritten after the header.
  const std::string damaged = dir / "damaged.sqlite3";
  Sql(damaged,
      "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
      "INSERT INTO prefs SELECT 'key' || i, i FROM n");
  std::string pages = Files::ReadText(damaged).value();
  for (size_t i = 100; i < pages.size(); ++i) pages[i] = static_cast<char>(i * 31);
  return {{"a text file", garbage}, {"4 KB of random bytes", random}, {"a damaged database", pages}};
}

// A damaged file is kept aside whole and a fresh store takes its place, said once: the
// progress of this run is there at the next start.
TEST(PrefStore, ADamagedFileIsKeptAsideAndAFreshStoreTakesItsPlace) {
  TempFolder dir;
  const std::string path = dir / Prefs::kFileName;
  int kept = 0;
  for (const auto& [what, bytes] : DamagedStores(dir)) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(Files::WriteText(path, bytes));
    // Each damaged file is kept beside the ones kept before it.
    const std::string aside = path + (kept == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(kept));
    ++kept;
    {
      LogCapture log;
      auto store = PrefStore::OpenFile(path);
      EXPECT_FALSE(store->inMemory());
      ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.Texts());
      EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
      EXPECT_NE(log.lines()[0].text.find(path + " is damaged ("), std::string::npos) << log.lines()[0].text;
      EXPECT_NE(log.lines()[0].text.find("kept it as " + aside + " and starting a fresh store"), std::string::npos)
          << log.lines()[0].text;
      EXPECT_EQ(store->GetInt("QL_CURRENTLEVEL", -1), -1);
      EXPECT_TRUE(store->SetInt("QL_CURRENTLEVEL", 4));
    }
    EXPECT_EQ(Files::ReadText(aside).value(), bytes) << "kept whole";
    LogCapture log;
    EXPECT_EQ(PrefStore::OpenFile(path)->GetInt("QL_CURRENTLEVEL"), 4) << "the next run goes on from there";
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.Texts());
  }
}

// A child opens a damaged store and saves into the fresh one, killed at each step in turn:
// the damaged bytes are then whole in the store's place or kept aside, never lost or
// halved, and the next start has a store that saves (holding the child's write or nothing).
TEST(PrefStore, AKillAtAnyStepOfSettingADamagedFileAsideLosesNothing) {
  TempFolder dir;
  const std::string path = dir / Prefs::kFileName;
  const std::string damaged = DamagedStores(dir)[1].second;
  int tried = 0, survived = 0;
  for (long step = 1;; ++step) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(entry.path());
    ASSERT_TRUE(Files::WriteText(path, damaged));
    const int code = InChild([&] {
      Log::SetConsoleEnabled(false);
      FaultPoints::KillAt(step);
      auto store = PrefStore::OpenFile(path);
      return !store->inMemory() && store->SetInt("QL_COIN", 5) ? 0 : 1;
    });
    std::string problem;
    int copies = 0;
    for (const std::string& name : {path, path + ".corrupt", path + ".corrupt.1"})
      copies += Files::Exists(name) && Files::ReadText(name).value() == damaged;
    if (copies != 1) problem = std::to_string(copies) + " whole copies of the damaged file";
    {
      LogCapture log;
      auto store = PrefStore::OpenFile(path);
      const int coins = store->GetInt("QL_COIN", -1);
      if (store->inMemory() || (coins != -1 && coins != 5)) problem += " the next start has no working store";
    }
    if (code != -1) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(problem, "");
      EXPECT_EQ(PrefStore::OpenFile(path)->GetInt("QL_COIN"), 5);
      break;
    }
    ++tried;
    survived += problem.empty();
    EXPECT_EQ(problem, "") << "killed at step " << step;
  }
  EXPECT_GT(tried, 0);
  std::printf("damaged store set aside, kills at every step: %d tried, %d survived\n", tried, survived);
}

TEST(PrefStore, ReadOnlyFolderOrFileFallsBackToMemoryKeepingTheStoredValues) {
  test::TempFolder dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // the unprivileged child must reach it
  struct Case {
    const char* what;
    mode_t folderMode;
    mode_t fileMode;
  };
  // The read-only folder still has a writable file, but SQLite needs to create its journal beside
  // it. The second case is the reverse, and in the third the modes leave other users only reading.
  const Case cases[] = {
      {"a read-only folder", 0555, 0666},
      {"a read-only file", 0777, 0444},
      {"a folder and file of another user", 0755, 0644},
  };
  for (const Case& c : cases) {
    const std::string folder = dir / c.what;
    const std::string path = folder + "/" + Prefs::kFileName;
    ASSERT_TRUE(Files::CreateDirectories(folder));
    { ASSERT_TRUE(PrefStore::OpenFile(path)->SetInt("QL_CURRENTLEVEL", 6)); }
    // The store that wrote the 6 was a temporary and is closed by now, so the modes change with no
    // connection open.
    ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    int code = AsUnprivileged([&] {
      if (::access(folder.c_str(), R_OK | X_OK) != 0) return 77;  // a temp folder inside a private one
      if (CanCreateIn(folder) && c.folderMode != 0777) return ReportProblem("the folder is still writable");
      std::string problem = FallbackProblem(path);
      LogCapture log;
      // A fresh store, since FallbackProblem has closed its own. It is in memory as well, so the 6
      // must have been read from the file when the store was opened.
      if (problem.empty() && PrefStore::OpenFile(path)->GetInt("QL_CURRENTLEVEL") != 6)
        problem = "the stored value was not kept";
      return ReportProblem(problem);
    });
    // Leaves the whole test, so the remaining cases are skipped too; they need the same access.
    if (code == 77) GTEST_SKIP() << "no unprivileged user can reach a temporary folder here";
    EXPECT_EQ(code, 0) << c.what;
  }
}

// Another program holding the file locked (BEGIN EXCLUSIVE) until Release or destruction.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    sqlite3_open(path.c_str(), &db_);
    char* error = nullptr;
    locked_ =
        sqlite3_exec(db_, "BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error) == SQLITE_OK;
    sqlite3_free(error);
  }
  ~FileLock() { Release(); }
  bool locked() const { return locked_; }
  void Release() {
    if (db_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
  bool locked_ = false;
};

// Flushes until the kept writes land (retries come at most every 100 ms).
bool FlushWithin(PrefStore& store, int tries = 50) {
  // 50 tries with 20 ms between them wait about a second. A single Flush is not enough after a
  // release, as it may fall between two retries and return false although the lock is gone.
  for (int i = 0; i < tries; ++i) {
    if (store.Flush()) return true;
    ::usleep(20 * 1000);
  }
  return false;
}

TEST(PrefStore, ALockDuringPlayNeverTurnsAStoredValueIntoTheDefault) {
  TempFolder dir;
  const std::string path = dir / Prefs::kFileName;
  auto store = PrefStore::OpenFile(path);
  ASSERT_TRUE(store->SetInt("QL_COIN", 500));
  ASSERT_TRUE(store->SetInt("QL_CURRENTLEVEL", 7));
  LogCapture log;
  FileLock lock(path);
  ASSERT_TRUE(lock.locked());
  // The game's own read-modify-write: 500 + 100, never 0 + 100.
  EXPECT_EQ(store->GetInt("QL_COIN"), 500);
  // False means kept, not lost: the write counts as pending, is read back as 600 and reaches the
  // file once the lock is gone.
  EXPECT_FALSE(store->SetInt("QL_COIN", store->GetInt("QL_COIN") + 100)) << "not in the file yet";
  EXPECT_EQ(store->GetInt("QL_COIN"), 600) << "a kept write reads back";
  EXPECT_TRUE(store->HasKey("QL_CURRENTLEVEL"));
  EXPECT_EQ(store->GetInt("QL_CURRENTLEVEL"), 7);
  EXPECT_EQ(store->pendingWrites(), 1u);
  EXPECT_TRUE(log.ContainsSubstring("writes are kept and retried")) << ::testing::PrintToString(log.Texts());
  EXPECT_FALSE(store->Flush()) << "still locked";
  lock.Release();
  ASSERT_TRUE(FlushWithin(*store));
  // Read through a separate connection, so 600 must be in the file and not just in the store.
  EXPECT_EQ(SqlText(path, "SELECT value FROM prefs WHERE key = 'QL_COIN'"), "600");
  EXPECT_EQ(store->pendingWrites(), 0u);
}

// A file locked from the start: the run plays on defaults; once it is free, what the run
// wrote wins, as a write during play would, and the keys it never wrote read from the file.
TEST(PrefStore, ALockAtStartKeepsTheFileAndMergesTheRunsWritesOnceItIsFree) {
  TempFolder dir;
  const std::string path = dir / Prefs::kFileName;
  {
    auto first = PrefStore::OpenFile(path);
    ASSERT_TRUE(first->SetInt("QL_COIN", 500));
    ASSERT_TRUE(first->SetInt("QL_CURRENTLEVEL", 9));
  }
  FileLock lock(path);
  ASSERT_TRUE(lock.locked());
  LogCapture log;
  auto store = PrefStore::OpenFile(path);
  EXPECT_FALSE(store->inMemory()) << "the run stays on the file";
  EXPECT_TRUE(log.ContainsSubstring("is locked by another program")) << ::testing::PrintToString(log.Texts());
  // Nothing could be read: the game plays on defaults meanwhile.
  EXPECT_EQ(store->GetInt("QL_COIN"), 0);
  EXPECT_EQ(store->GetInt("QL_CURRENTLEVEL"), 0);
  store->SetInt("QL_COIN", 100);
  store->SetInt("QL_MaterialRopeCurrent", 2);
  EXPECT_EQ(store->GetInt("QL_COIN"), 100);
  lock.Release();
  ASSERT_TRUE(FlushWithin(*store));
  EXPECT_EQ(store->GetInt("QL_COIN"), 100) << "the run's own write is not dropped";
  EXPECT_EQ(store->GetInt("QL_CURRENTLEVEL"), 9) << "a key the run never wrote reads from the file";
  EXPECT_EQ(SqlText(path, "SELECT value FROM prefs WHERE key = 'QL_COIN'"), "100");
  EXPECT_EQ(SqlText(path, "SELECT value FROM prefs WHERE key = 'QL_MaterialRopeCurrent'"), "2");
  EXPECT_TRUE(log.ContainsSubstring("the values of QL_COIN set while it could not be read replace the stored ones"))
      << ::testing::PrintToString(log.Texts());
  ASSERT_TRUE(store->SetInt("QL_COIN", 600)) << "back on the file";
  EXPECT_EQ(SqlText(path, "SELECT value FROM prefs WHERE key = 'QL_COIN'"), "600");
}

TEST(PrefStore, ABatchLandsAllItsWritesInOneTransactionAtItsEnd) {
  TempFolder dir;
  const std::string path = dir / Prefs::kFileName;
  // Prefs works on one store for the whole process, so the previous one is held here and put back
  // in the last line.
  auto previous = Prefs::Install(PrefStore::OpenFile(path));
  ASSERT_TRUE(Prefs::SetInt("QL_COIN", 500));
  {
    Prefs::Batch outer;
    Prefs::SetInt("QL_COIN", 600);
    {
      // The end of a nested batch writes nothing: its changes wait for the outer one, as the count
      // of 0 below shows.
      Prefs::Batch inner;
      Prefs::SetInt("QL_CURRENTLEVEL", 4);
      Prefs::DeleteKey("gone");
    }
    EXPECT_EQ(Prefs::GetInt("QL_COIN"), 600) << "the batch reads its own writes";
    // A separate connection sees only committed data, so the old 500 shows that no write has
    // landed yet.
    EXPECT_EQ(SqlText(path, "SELECT value FROM prefs WHERE key = 'QL_COIN'"), "500") << "not before the end";
    EXPECT_EQ(SqlText(path, "SELECT count(*) FROM prefs WHERE key = 'QL_CURRENTLEVEL'"), "0");
  }
  // The outer batch has just ended, and the writes of both levels are now in the file.
  EXPECT_EQ(SqlText(path, "SELECT value FROM prefs WHERE key = 'QL_COIN'"), "600");
  EXPECT_EQ(SqlText(path, "SELECT value FROM prefs WHERE key = 'QL_CURRENTLEVEL'"), "4");
  Prefs::Install(std::move(previous));
}

TEST(Prefs, TheCurrentStoreIsWhatTheGameTalksTo) {
  auto previous = Prefs::Install(PrefStore::OpenInMemory());
  EXPECT_TRUE(Prefs::Current().inMemory());
  EXPECT_TRUE(Prefs::SetInt("QL_MaterialRopeCurrent", 3));
  EXPECT_EQ(Prefs::GetInt("QL_MaterialRopeCurrent"), 3);
  EXPECT_TRUE(Prefs::HasKey("QL_MaterialRopeCurrent"));
  EXPECT_TRUE(Prefs::DeleteKey("QL_MaterialRopeCurrent"));
  EXPECT_EQ(Prefs::GetInt("QL_MaterialRopeCurrent", 1), 1);

  TempFolder dir;
  // Replaces the in-memory store installed above, so the writes that follow go to a file.
  Prefs::Open(dir / "fresh");  // a missing data folder is made
  EXPECT_EQ(Prefs::Current().path(), dir / "fresh/prefs.sqlite3");
  EXPECT_TRUE(Prefs::SetInt("QL_COIN", 8));
  // A second store on the same file finds the 8, so it was written to disk while the current store
  // was still open.
  EXPECT_EQ(PrefStore::OpenFile(dir / "fresh/prefs.sqlite3")->GetInt("QL_COIN"), 8);

  Prefs::Install(std::move(previous));
}

}  // namespace
}  // namespace engine
