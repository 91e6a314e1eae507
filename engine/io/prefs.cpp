#include "engine/io/prefs.h"

#include <sqlite3.h>

#include <climits>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/io/files.h"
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

std::string Message(sqlite3* db, int rc) {
  return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

bool Exec(sqlite3* db, const char* sql, std::string& error) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rc == SQLITE_OK) return true;
  error = msg ? msg : sqlite3_errstr(rc);
  sqlite3_free(msg);
  return false;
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
          if (v >= INT_MIN && v <= INT_MAX)
            rows.emplace_back(reinterpret_cast<const char*>(key), static_cast<int>(v));
        }
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return rows;
}

}  // namespace

struct PrefStore::Statements {
  sqlite3_stmt* st[kStatementCount] = {};
  std::mutex mutex;
  ~Statements() {
    for (sqlite3_stmt* s : st) sqlite3_finalize(s);
  }
};

PrefStore::~PrefStore() {
  statements_.reset();  // statements go before the connection
  if (db_) sqlite3_close(db_);
}

bool PrefStore::Open(const std::string& target, std::string& error) {
  const bool memory = target == ":memory:";
  int rc = sqlite3_open_v2(target.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    error = Message(db_, rc);
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);  // another process writing the same file
  if (!memory && sqlite3_db_readonly(db_, "main") == 1) {
    error = "the file is read-only";
    return false;
  }
  sqlite3_stmt* check = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &check, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(check);
  bool healthy = rc == SQLITE_ROW && std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
  if (!healthy) error = rc == SQLITE_ROW ? "the database is damaged" : Message(db_, rc);
  sqlite3_finalize(check);
  if (!healthy) return false;
  if (!Exec(db_, kCreateTable, error)) return false;
  // A write that is rolled back: finds a folder where the journal cannot be made before
  // the first real write would fail.
  if (!memory) {
    if (!Exec(db_, "BEGIN; CREATE TABLE quorl_write_probe(x); ROLLBACK", error)) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
  }
  statements_ = std::make_unique<Statements>();
  for (int i = 0; i < kStatementCount; ++i) {
    rc = sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &statements_->st[i], nullptr);
    if (rc != SQLITE_OK) {
      error = Message(db_, rc);
      return false;
    }
  }
  return true;
}

std::unique_ptr<PrefStore> PrefStore::OpenInMemory() {
  std::unique_ptr<PrefStore> store(new PrefStore());
  std::string error;
  if (!store->Open(":memory:", error)) Log::Warning("in-memory preference store failed: " + error);
  return store;
}

std::unique_ptr<PrefStore> PrefStore::OpenFile(const std::string& path) {
  std::unique_ptr<PrefStore> store(new PrefStore());
  std::string error;
  if (store->Open(path, error)) {
    store->path_ = path;
    return store;
  }
  store.reset();  // never touch the file again: a damaged one stays as it is
  Log::Warning("preference store " + path + " cannot be opened (" + error +
               "); preferences are kept in memory for this run and will not be saved");
  std::unique_ptr<PrefStore> memory = OpenInMemory();
  for (const auto& [key, value] : ReadableRows(path)) memory->SetInt(key, value);
  return memory;
}

bool PrefStore::Run(int statement, std::string_view key, const int* value, std::string_view action) {
  if (!statements_) return false;
  std::lock_guard lock(statements_->mutex);
  sqlite3_stmt* st = statements_->st[statement];
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (statement != kDeleteAll) sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (value) sqlite3_bind_int(st, 2, *value);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
  Log::Warning("preference store: cannot " + std::string(action) + " \"" + std::string(key) + "\": " + sqlite3_errmsg(db_));
  sqlite3_reset(st);
  return false;
}

int PrefStore::GetInt(std::string_view key, int defaultValue) {
  if (!statements_) return defaultValue;
  std::lock_guard lock(statements_->mutex);
  sqlite3_stmt* st = statements_->st[kGet];
  sqlite3_reset(st);
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  int result = defaultValue;
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    if (sqlite3_column_type(st, 0) == SQLITE_INTEGER) {
      sqlite3_int64 v = sqlite3_column_int64(st, 0);
      if (v >= INT_MIN && v <= INT_MAX) result = static_cast<int>(v);
    }
  } else if (rc != SQLITE_DONE) {
    Log::Warning("preference store: cannot read \"" + std::string(key) + "\": " + sqlite3_errmsg(db_));
  }
  sqlite3_reset(st);  // ends the read so other connections may write
  return result;
}

bool PrefStore::SetInt(std::string_view key, int value) { return Run(kSet, key, &value, "write"); }

bool PrefStore::HasKey(std::string_view key) {
  if (!statements_) return false;
  bool found = false;
  {
    std::lock_guard lock(statements_->mutex);
    sqlite3_stmt* st = statements_->st[kHas];
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    found = rc == SQLITE_ROW;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
      Log::Warning("preference store: cannot read \"" + std::string(key) + "\": " + sqlite3_errmsg(db_));
    sqlite3_reset(st);
  }
  return found;
}

bool PrefStore::DeleteKey(std::string_view key) { return Run(kDelete, key, nullptr, "delete"); }
bool PrefStore::DeleteAll() { return Run(kDeleteAll, "*", nullptr, "delete"); }

namespace {
std::unique_ptr<PrefStore> g_current;
}  // namespace

void Prefs::Open(const std::string& folder) {
  Files::CreateDirectories(folder);
  Install(PrefStore::OpenFile(Files::JoinPath(folder, kFileName)));
}

std::unique_ptr<PrefStore> Prefs::Install(std::unique_ptr<PrefStore> store) {
  std::swap(g_current, store);
  return store;
}

PrefStore& Prefs::Current() {
  if (!g_current) g_current = PrefStore::OpenInMemory();
  return *g_current;
}

int Prefs::GetInt(std::string_view key, int defaultValue) { return Current().GetInt(key, defaultValue); }
bool Prefs::SetInt(std::string_view key, int value) { return Current().SetInt(key, value); }
bool Prefs::HasKey(std::string_view key) { return Current().HasKey(key); }
bool Prefs::DeleteKey(std::string_view key) { return Current().DeleteKey(key); }
bool Prefs::DeleteAll() { return Current().DeleteAll(); }

}  // namespace engine
