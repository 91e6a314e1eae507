// The preference store: int values by key, kept in the SQLite file prefs.sqlite3 of the
// per-user data folder (table prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)).
// Every write is committed at once and every read asks the file, so two stores on one file
// (or two processes) always agree. A file that cannot be opened gives one warning and an
// in-memory store, so the game runs on without saving rather than stopping.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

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

 private:
  struct Statements;
  PrefStore() = default;
  bool Open(const std::string& target, std::string& error);
  bool Run(int statement, std::string_view key, const int* value, std::string_view action);

  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> statements_;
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
}  // namespace Prefs

}  // namespace engine
