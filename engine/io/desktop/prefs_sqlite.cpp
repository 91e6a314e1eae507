// The preference store on SQLite (the desktop's; the browser's is engine/io/web/prefs_web.cpp).
#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "engine/io/fault_points.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/log/log.h"

namespace engine {
namespace {

enum Statement { kGet, kSet, kHas, kDelete, kDeleteAll, kStatementCount };

// Keys only ever reach SQLite as bound parameters.
constexpr const char* kSql[kStatementCount] = {
    "SELECT value FROM prefs WHERE key = ?1",
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
    "SELECT 1 FROM prefs WHERE key = ?1",
    "DELETE FROM prefs WHERE key = ?1",
    "DELETE FROM prefs",
};

constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)";

// Opening may wait a little for a writer to finish; play never waits; the last save at
// exit waits longest, as nothing else is left to do.
constexpr int kOpenWaitMs = 500;
constexpr int kPlayWaitMs = 0;
constexpr int kExitWaitMs = 2000;
constexpr auto kRetryEvery = std::chrono::milliseconds(100);

using Clock = std::chrono::steady_clock;

std::string Message(sqlite3* db, int rc) { return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }

bool IsLocked(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool IsDamaged(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Moves a damaged store file to the first free "<path>.corrupt[.N]". A journal beside it
// belongs to it and goes first, so the fresh store never takes it up: a kill between the
// two renames leaves the file where it was and the next start moves it after its journal.
Status KeepAside(const std::string& path, std::string* aside) {
  *aside = Files::AsideName(path);
  for (const char* companion : {"-journal", "-wal"}) {
    if (!Files::Exists(path + companion)) continue;
    if (Status moved = Files::Rename(path + companion, *aside + companion); !moved) return moved;
  }
  return Files::Rename(path, *aside);
}

int Exec(sqlite3* db, const char* sql, std::string& error) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) error = msg ? msg : sqlite3_errstr(rc);
  sqlite3_free(msg);
  return rc;
}

// The rows of a file that can still be read (say a read-only one), so a fallback store
// starts with the player's values instead of defaults.
std::vector<std::pair<std::string, int>> ReadableRows(const std::string& path) {
  std::vector<std::pair<std::string, int>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* key = sqlite3_column_text(st, 0);
        if (key && sqlite3_column_type(st, 1) == SQLITE_INTEGER) {
          sqlite3_int64 v = sqlite3_column_int64(st, 1);
          if (v >= INT_MIN && v <= INT_MAX) rows.emplace_back(reinterpret_cast<const char*>(key), static_cast<int>(v));
        }
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return rows;
}

// An integer column that fits an int, or nothing.
std::optional<int> IntColumn(sqlite3_stmt* st, int column) {
  if (sqlite3_column_type(st, column) != SQLITE_INTEGER) return std::nullopt;
  sqlite3_int64 v = sqlite3_column_int64(st, column);
  if (v < INT_MIN || v > INT_MAX) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

struct PrefStore::State {
  sqlite3* db = nullptr;
  sqlite3_stmt* st[kStatementCount] = {};
  std::mutex mutex;
  bool ready = false;  // the schema is read, the statements prepared, the values seen
  // What this store last saw in the file: the answer while the file is locked. A stored
  // value that is not an integer is seen as no value, as GetInt reads it.
  std::map<std::string, int, std::less<>> seen;
  // Writes not yet in the file, in the order they land: a DeleteAll first, then each key's
  // last value (nothing: deleted).
  bool pendingDeleteAll = false;
  std::map<std::string, std::optional<int>, std::less<>> pending;
  // Writes made before the file could ever be read were made from defaults, not from the
  // player's values.
  bool blindWrites = false;
  int batchDepth = 0;
  Clock::time_point nextTry{};
  bool warnedWrite = false;  // one warning per stretch of failed writes, and of failed reads
  bool warnedRead = false;

  ~State() {
    for (sqlite3_stmt* s : st) sqlite3_finalize(s);  // statements go before the connection
    sqlite3_close(db);
  }
  bool hasPending() const { return pendingDeleteAll || !pending.empty(); }
  // The value a read gives without the file: a kept write, else what was seen.
  std::optional<std::optional<int>> Overlay(std::string_view key) const {
    if (auto it = pending.find(key); it != pending.end()) return it->second;
    if (pendingDeleteAll) return std::optional<int>();
    return std::nullopt;
  }
  std::optional<int> Seen(std::string_view key) const {
    auto it = seen.find(key);
    return it == seen.end() ? std::nullopt : std::optional<int>(it->second);
  }
};

PrefStore::~PrefStore() {
  if (state_ && state_->hasPending() && state_->db) {
    std::lock_guard lock(state_->mutex);
    sqlite3_busy_timeout(state_->db, kExitWaitMs);
    state_->nextTry = {};
    if (!Commit(/*force=*/true))
      Log::Warning("preference store " + path_ + ": " + std::to_string(pendingWrites()) +
                   " writes could not be saved before exit (the file stayed locked or unwritable)");
  }
}

Status PrefStore::Open(const std::string& target, Ready* outcome) {
  const bool memory = target == ":memory:";
  Ready unused;
  Ready& ready = outcome ? *outcome : unused;
  ready = Ready::Failed;
  auto state = std::make_unique<State>();
  int rc = sqlite3_open_v2(target.c_str(), &state->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    if (IsDamaged(rc)) ready = Ready::Damaged;
    return Status::Fail(Message(state->db, rc));
  }
  if (!memory && sqlite3_db_readonly(state->db, "main") == 1) return Status::Fail("the file is read-only");
  state_ = std::move(state);
  sqlite3_busy_timeout(state_->db, kOpenWaitMs);  // another process writing the same file
  std::string error;
  ready = Prepare(error);
  sqlite3_busy_timeout(state_->db, kPlayWaitMs);
  if (ready == Ready::Failed || ready == Ready::Damaged) return Status::Fail(error);
  if (ready == Ready::Locked) {
    Log::Warning("preference store " + target + " is locked by another program (" + error +
                 "); values read as defaults and writes wait until it is free");
    state_->warnedWrite = state_->warnedRead = true;
  }
  return {};
}

// Everything that needs the file readable: its health, the table, the statements and the
// values it holds. Locked means: try again later.
PrefStore::Ready PrefStore::Prepare(std::string& error) {
  const bool memory = path_.empty();
  const auto Outcome = [](int rc) {
    return IsLocked(rc) ? Ready::Locked : IsDamaged(rc) ? Ready::Damaged : Ready::Failed;
  };
  sqlite3_stmt* check = nullptr;
  int rc = sqlite3_prepare_v2(state_->db, "PRAGMA quick_check(1)", -1, &check, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(check);
  const bool healthy =
      rc == SQLITE_ROW && std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
  if (!healthy) error = rc == SQLITE_ROW ? "the database is damaged" : Message(state_->db, rc);
  sqlite3_finalize(check);
  if (!healthy && rc == SQLITE_ROW) return Ready::Damaged;
  if (!healthy) return Outcome(rc);
  if ((rc = Exec(state_->db, kCreateTable, error)) != SQLITE_OK) return Outcome(rc);
  // A write that is rolled back: finds a folder where the journal cannot be made before
  // the first real write would fail.
  if (!memory) {
    rc = Exec(state_->db, "BEGIN; CREATE TABLE quorl_write_probe(x); ROLLBACK", error);
    if (rc != SQLITE_OK) {
      sqlite3_exec(state_->db, "ROLLBACK", nullptr, nullptr, nullptr);
      return Outcome(rc);
    }
  }
  for (int i = 0; i < kStatementCount; ++i) {
    if (state_->st[i]) continue;
    rc = sqlite3_prepare_v3(state_->db, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &state_->st[i], nullptr);
    if (rc != SQLITE_OK) {
      error = Message(state_->db, rc);
      return Outcome(rc);
    }
  }
  sqlite3_stmt* all = nullptr;
  rc = sqlite3_prepare_v2(state_->db, "SELECT key, value FROM prefs", -1, &all, nullptr);
  std::map<std::string, int, std::less<>> seen;
  if (rc == SQLITE_OK)
    while ((rc = sqlite3_step(all)) == SQLITE_ROW)
      if (const unsigned char* key = sqlite3_column_text(all, 0))
        if (std::optional<int> v = IntColumn(all, 1)) seen.emplace(reinterpret_cast<const char*>(key), *v);
  sqlite3_finalize(all);
  if (rc != SQLITE_DONE) {
    error = Message(state_->db, rc);
    return Outcome(rc);
  }
  state_->seen = std::move(seen);
  state_->ready = true;
  return Ready::Yes;
}

// Called with the mutex held. Once a file that was locked at start can be read, the writes
// made meanwhile land over what it holds, as any write during play does; the keys this run
// never wrote read from the file from now on.
bool PrefStore::EnsureReady() {
  if (!state_) return false;
  if (state_->ready) return true;
  if (Clock::now() < state_->nextTry) return false;
  std::string error;
  if (Prepare(error) != Ready::Yes) {  // a file that went bad meanwhile also stays in waiting
    state_->nextTry = Clock::now() + kRetryEvery;
    return false;
  }
  if (state_->blindWrites) {
    std::string replaced;
    for (const auto& [key, value] : state_->pending)
      if (state_->pendingDeleteAll || state_->seen.count(key)) replaced += (replaced.empty() ? "" : ", ") + key;
    if (!replaced.empty())
      Log::Warning("preference store " + path_ + " is free again; the values of " + replaced +
                   " set while it could not be read replace the stored ones");
  }
  state_->blindWrites = false;
  Log::Info("preference store " + path_ + " is free again");
  return true;
}

std::unique_ptr<PrefStore> PrefStore::OpenInMemory() {
  std::unique_ptr<PrefStore> store(new PrefStore());
  if (Status opened = store->Open(":memory:"); !opened)
    Log::Warning("in-memory preference store failed: " + opened.message());
  return store;
}

std::unique_ptr<PrefStore> PrefStore::OpenFile(const std::string& path) {
  // The store on the file, or null when it cannot be used (*outcome says why).
  const auto open = [&path](Status* opened, Ready* outcome) {
    std::unique_ptr<PrefStore> store(new PrefStore());
    store->path_ = path;
    *opened = store->Open(path, outcome);
    if (*opened) return store;
    store->state_.reset();  // closes without a write: an unusable file stays as it is
    return std::unique_ptr<PrefStore>();
  };
  Status opened;
  Ready outcome = Ready::Failed;
  if (std::unique_ptr<PrefStore> store = open(&opened, &outcome)) return store;
  std::string error = opened.message();
  if (outcome == Ready::Damaged) {
    // Closed by now; what it held is kept for whoever can mend it, and the game saves again.
    std::string aside;
    if (Status kept = KeepAside(path, &aside); !kept) {
      error += "; " + kept.message();
    } else {
      Log::Warning("preference store " + path + " is damaged (" + error + "); kept it as " + aside +
                   " and starting a fresh store");
      if (std::unique_ptr<PrefStore> fresh = open(&opened, &outcome)) return fresh;
      error = opened.message();
    }
  }
  Log::Warning("preference store " + path + " cannot be opened (" + error +
               "); preferences are kept in memory for this run and will not be saved");
  std::unique_ptr<PrefStore> memory = OpenInMemory();
  for (const auto& [key, value] : ReadableRows(path)) memory->SetInt(key, value);
  return memory;
}

// Called with the mutex held: lands every kept write in one transaction, or none.
bool PrefStore::Commit(bool force) {
  State& s = *state_;
  if (!s.hasPending()) return true;
  if (!force && Clock::now() < s.nextTry) return false;
  if (!EnsureReady()) return false;
  std::string error;
  bool ok = true;
  auto step = [&](int statement, const std::string* key, const int* value) {
    sqlite3_stmt* st = s.st[statement];
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (key) sqlite3_bind_text(st, 1, key->data(), static_cast<int>(key->size()), SQLITE_TRANSIENT);
    if (value) sqlite3_bind_int(st, 2, *value);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
      error = sqlite3_errmsg(state_->db);
      ok = false;
    }
    sqlite3_reset(st);
    FaultPoints::Reached();
  };
  int rc = Exec(state_->db, "BEGIN IMMEDIATE", error);
  ok = rc == SQLITE_OK;
  FaultPoints::Reached();
  if (ok && s.pendingDeleteAll) step(kDeleteAll, nullptr, nullptr);
  for (auto it = s.pending.begin(); ok && it != s.pending.end(); ++it) {
    if (it->second) step(kSet, &it->first, &*it->second);
    else step(kDelete, &it->first, nullptr);
  }
  if (ok) {
    rc = Exec(state_->db, "COMMIT", error);
    ok = rc == SQLITE_OK;
  }
  if (!ok) {
    if (!sqlite3_get_autocommit(state_->db)) sqlite3_exec(state_->db, "ROLLBACK", nullptr, nullptr, nullptr);
    s.nextTry = Clock::now() + kRetryEvery;
    if (!s.warnedWrite)
      Log::Warning("preference store " + (path_.empty() ? std::string("in memory") : path_) + ": cannot write (" +
                   error + "); " + std::to_string(pendingWrites()) + " writes are kept and retried");
    s.warnedWrite = true;
    return false;
  }
  FaultPoints::Reached();
  ApplyCommitted();
  if (s.warnedWrite) Log::Info("preference store " + path_ + ": the kept writes are saved");
  s.warnedWrite = false;
  return true;
}

void PrefStore::ApplyCommitted() {
  State& s = *state_;
  if (s.pendingDeleteAll) s.seen.clear();
  for (auto& [key, value] : s.pending) {
    if (value) s.seen[key] = *value;
    else s.seen.erase(key);
  }
  s.pending.clear();
  s.pendingDeleteAll = false;
}

int PrefStore::GetInt(std::string_view key, int defaultValue) {
  if (!state_) return defaultValue;
  std::lock_guard lock(state_->mutex);
  State& s = *state_;
  if (auto kept = s.Overlay(key)) return kept->value_or(defaultValue);
  if (!EnsureReady()) return defaultValue;  // never read: nothing better is known
  if (s.batchDepth == 0) Commit(false);
  sqlite3_stmt* st = s.st[kGet];
  sqlite3_reset(st);
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  std::optional<int> result;
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    result = IntColumn(st, 0);
  } else if (rc != SQLITE_DONE) {
    if (!s.warnedRead)
      Log::Warning("preference store: cannot read \"" + std::string(key) + "\" (" + sqlite3_errmsg(state_->db) +
                   "); using the value last seen");
    s.warnedRead = true;
    sqlite3_reset(st);
    return s.Seen(key).value_or(defaultValue);
  }
  sqlite3_reset(st);  // ends the read so other connections may write
  s.warnedRead = false;
  if (result) s.seen.insert_or_assign(std::string(key), *result);
  else if (auto it = s.seen.find(key); it != s.seen.end()) s.seen.erase(it);
  return result.value_or(defaultValue);
}

bool PrefStore::HasKey(std::string_view key) {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  State& s = *state_;
  if (auto kept = s.Overlay(key)) return kept->has_value();
  if (!EnsureReady()) return false;
  sqlite3_stmt* st = s.st[kHas];
  sqlite3_reset(st);
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return s.seen.find(key) != s.seen.end();
}

bool PrefStore::SetInt(std::string_view key, int value) {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  State& s = *state_;
  s.pending.insert_or_assign(std::string(key), value);
  if (!s.ready) s.blindWrites = true;
  return s.batchDepth > 0 || Commit(false);
}

bool PrefStore::DeleteKey(std::string_view key) {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  State& s = *state_;
  s.pending.insert_or_assign(std::string(key), std::nullopt);
  if (!s.ready) s.blindWrites = true;
  return s.batchDepth > 0 || Commit(false);
}

bool PrefStore::DeleteAll() {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  State& s = *state_;
  s.pending.clear();
  s.pendingDeleteAll = true;
  return s.batchDepth > 0 || Commit(false);
}

void PrefStore::BeginBatch() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  ++state_->batchDepth;
}

void PrefStore::EndBatch() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  if (state_->batchDepth > 0 && --state_->batchDepth == 0) Commit(/*force=*/true);
}

bool PrefStore::Flush() {
  if (!state_) return true;
  std::lock_guard lock(state_->mutex);
  if (state_->batchDepth > 0) return !state_->hasPending();
  if (!state_->ready) EnsureReady();
  return Commit(false);
}

size_t PrefStore::pendingWrites() const {
  if (!state_) return 0;
  return state_->pending.size() + (state_->pendingDeleteAll ? 1 : 0);
}

}  // namespace engine
