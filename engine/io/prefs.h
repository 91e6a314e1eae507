// The preference store: int values by key, kept in the SQLite file prefs.sqlite3 of the
// per-user data folder (table prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL);
// engine/io/desktop/prefs_sqlite.cpp). The browser keeps them in the page's localStorage
// under the same keys (engine/io/web/prefs_web.cpp).
// Every write is committed at once and every read asks the file, so two stores on one file
// (or two processes) always agree. A damaged file (not a database, or failing its check) is
// kept aside as "prefs.sqlite3.corrupt" (".corrupt.N" beside earlier ones) and a fresh store
// takes its place, with one warning. A file that cannot be opened gives one warning and an
// in-memory store, so the game runs on without saving rather than stopping.
//
// Another program may hold the file locked. No call waits for it during play: a read
// answers with the last value this store saw in the file (never a default standing in for
// a stored value), and writes that cannot land are kept, read back from memory, and retried
// (at the latest by Prefs::Flush at the end of each frame) until the lock is gone. A file
// locked from the start reads as defaults until it is free; then the values written
// meanwhile win over the stored ones, as they would have during play, and the rest are
// read from the file. A batch
// holds writes back until its end and then commits them in one transaction: a kill leaves
// all of them or none.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/log/status.h"

namespace engine {

class PrefStore {
 public:
  // Opens or creates the file; falls back to memory (one warning) when that fails.
  static std::unique_ptr<PrefStore> OpenFile(const std::string& path);
  static std::unique_ptr<PrefStore> OpenInMemory();
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // A missing key, or a stored value that is not an integer, reads as `defaultValue`.
  int GetInt(std::string_view key, int defaultValue = 0);
  // False (with a warning) when the write could not be committed.
  bool SetInt(std::string_view key, int value);
  bool HasKey(std::string_view key);
  bool DeleteKey(std::string_view key);
  bool DeleteAll();

  bool inMemory() const { return path_.empty(); }
  const std::string& path() const { return path_; }  // empty for an in-memory store

  // Writes made between the outermost BeginBatch and its EndBatch land together at the end.
  void BeginBatch();
  void EndBatch();
  // Retries the writes kept back (at most every 100 ms); true when none are left.
  bool Flush();
  size_t pendingWrites() const;

 private:
  // The back end's: the connection and its statements, the values seen, the writes kept back.
  struct State;
  enum class Ready { Yes, Locked, Damaged, Failed };
  PrefStore() = default;
  // *outcome tells a damaged file from other failures.
  Status Open(const std::string& target, Ready* outcome = nullptr);
  Ready Prepare(std::string& error);
  bool EnsureReady();
  bool Commit(bool force);
  void ApplyCommitted();

  std::unique_ptr<State> state_;
  std::string path_;
};

// The process-wide store the game uses. Before Open or Install it is an in-memory store.
namespace Prefs {
inline constexpr const char* kFileName = "prefs.sqlite3";

// Opens prefs.sqlite3 in `folder` (the per-user data folder) as the current store.
void Open(const std::string& folder);
// Makes `store` current (tests install OpenInMemory()); returns the previous one.
std::unique_ptr<PrefStore> Install(std::unique_ptr<PrefStore> store);
PrefStore& Current();

int GetInt(std::string_view key, int defaultValue = 0);
bool SetInt(std::string_view key, int value);
bool HasKey(std::string_view key);
bool DeleteKey(std::string_view key);
bool DeleteAll();
// Retries the current store's kept-back writes; the frame loop calls it once per frame.
void Flush();

// The writes made while it lives land in one transaction when it ends (batches nest).
class Batch {
 public:
  Batch();
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

 private:
  PrefStore* store_;
};
}  // namespace Prefs

}  // namespace engine
