// The preference store in the browser: each key of the store is the same key in the page's
// localStorage, its value the decimal text of the int. Where localStorage cannot be used
// (storage turned off, a private window that refuses writes) the values stay in memory for
// the visit, after one warning. A batch keeps its writes until its end and then stores them
// in one go (the page runs them to the end: a tab closed meanwhile keeps all or none); a
// write that localStorage refuses (full) is kept, read back, and retried by Flush.
#include <emscripten.h>

#include <climits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/prefs.h"
#include "engine/log/log.h"

namespace engine {
namespace {

// The JavaScript inside EM_JS is not C++: left as written (the C++ layout splits !== and ===).
// clang-format off
// 1 found (value in *out), 0 missing or not an int, -1 storage unusable.
EM_JS(int, StorageGet, (const char* key, int* out), {
  var text;
  try { text = window.localStorage.getItem(UTF8ToString(key)); } catch (e) { return -1; }
  if (text === null) return 0;
  var value = Number(text);  // only the plain decimal text of an int counts
  if (!Number.isInteger(value) || String(value) !== text || value < -2147483648 || value > 2147483647) return 0;
  HEAP32[out >> 2] = value;
  return 1;
});

EM_JS(int, StorageSet, (const char* key, int value), {
  try { window.localStorage.setItem(UTF8ToString(key), String(value)); return 1; } catch (e) { return 0; }
});

EM_JS(int, StorageHas, (const char* key), {
  try { return window.localStorage.getItem(UTF8ToString(key)) === null ? 0 : 1; } catch (e) { return -1; }
});

EM_JS(int, StorageDelete, (const char* key), {
  try { window.localStorage.removeItem(UTF8ToString(key)); return 1; } catch (e) { return 0; }
});

EM_JS(int, StorageClear, (), {
  try { window.localStorage.clear(); return 1; } catch (e) { return 0; }
});
// clang-format on

constexpr const char* kStorageName = "localStorage";

}  // namespace

struct PrefStore::State {
  std::map<std::string, int, std::less<>> memory;  // an in-memory store's values
  int batchDepth = 0;
  // Writes not yet in localStorage, in order; nullopt deletes the key.
  std::vector<std::pair<std::string, std::optional<int>>> pending;
  bool pendingDeleteAll = false;
  bool warned = false;  // once while writes keep failing, not once a frame
};

PrefStore::~PrefStore() = default;

std::unique_ptr<PrefStore> PrefStore::OpenInMemory() {
  std::unique_ptr<PrefStore> store(new PrefStore());
  store->state_ = std::make_unique<State>();
  return store;
}

// The path names the desktop's file; in the browser every store of the page is the one
// localStorage.
std::unique_ptr<PrefStore> PrefStore::OpenFile(const std::string&) {
  if (StorageHas("quorl-write-probe") < 0 || !StorageSet("quorl-write-probe", 1) ||
      !StorageDelete("quorl-write-probe")) {
    Log::Warning("the browser's localStorage cannot be used; preferences are kept in memory for this visit");
    return OpenInMemory();
  }
  std::unique_ptr<PrefStore> store(new PrefStore());
  store->state_ = std::make_unique<State>();
  store->path_ = kStorageName;
  return store;
}

namespace {
// The latest kept-back write of a key: 1 set (*value), 0 deleted, -1 none.
int Pending(const std::vector<std::pair<std::string, std::optional<int>>>& pending, bool deleteAll,
            std::string_view key, int* value) {
  for (auto it = pending.rbegin(); it != pending.rend(); ++it)
    if (it->first == key) {
      if (!it->second) return 0;
      *value = *it->second;
      return 1;
    }
  return deleteAll ? 0 : -1;
}
}  // namespace

int PrefStore::GetInt(std::string_view key, int defaultValue) {
  if (inMemory()) {
    auto it = state_->memory.find(key);
    return it == state_->memory.end() ? defaultValue : it->second;
  }
  int value = 0;
  const int pending = Pending(state_->pending, state_->pendingDeleteAll, key, &value);
  if (pending >= 0) return pending == 1 ? value : defaultValue;
  return StorageGet(std::string(key).c_str(), &value) == 1 ? value : defaultValue;
}

bool PrefStore::HasKey(std::string_view key) {
  if (inMemory()) return state_->memory.find(key) != state_->memory.end();
  int value = 0;
  const int pending = Pending(state_->pending, state_->pendingDeleteAll, key, &value);
  if (pending >= 0) return pending == 1;
  return StorageHas(std::string(key).c_str()) == 1;
}

bool PrefStore::SetInt(std::string_view key, int value) {
  if (inMemory()) {
    state_->memory.insert_or_assign(std::string(key), value);
    return true;
  }
  state_->pending.emplace_back(std::string(key), value);
  return state_->batchDepth > 0 || Commit(false);
}

bool PrefStore::DeleteKey(std::string_view key) {
  if (inMemory()) {
    auto it = state_->memory.find(key);
    if (it != state_->memory.end()) state_->memory.erase(it);
    return true;
  }
  state_->pending.emplace_back(std::string(key), std::nullopt);
  return state_->batchDepth > 0 || Commit(false);
}

bool PrefStore::DeleteAll() {
  if (inMemory()) {
    state_->memory.clear();
    return true;
  }
  state_->pending.clear();
  state_->pendingDeleteAll = true;
  return state_->batchDepth > 0 || Commit(false);
}

void PrefStore::BeginBatch() { ++state_->batchDepth; }

void PrefStore::EndBatch() {
  if (state_->batchDepth > 0 && --state_->batchDepth == 0 && !inMemory()) Commit(false);
}

// Stores the kept-back writes in order; what localStorage refuses stays kept (one warning
// per attempt that fails).
bool PrefStore::Commit(bool) {
  if (state_->pendingDeleteAll) {
    if (!StorageClear()) {
      if (!state_->warned)
        Log::Warning("preference store: localStorage refused to delete the values; trying again later");
      state_->warned = true;
      return false;
    }
    state_->pendingDeleteAll = false;
  }
  size_t done = 0;
  for (; done < state_->pending.size(); ++done) {
    const auto& [key, value] = state_->pending[done];
    if (!(value ? StorageSet(key.c_str(), *value) : StorageDelete(key.c_str()))) break;
  }
  const bool all = done == state_->pending.size();
  if (!all && !state_->warned)
    Log::Warning("preference store: localStorage refused \"" + state_->pending[done].first +
                 "\" (full?); it is kept for this visit and tried again");
  state_->warned = !all;
  state_->pending.erase(state_->pending.begin(), state_->pending.begin() + static_cast<std::ptrdiff_t>(done));
  return all;
}

bool PrefStore::Flush() {
  if (inMemory() || state_->batchDepth > 0) return pendingWrites() == 0;
  if (pendingWrites() == 0) return true;
  return Commit(true);
}

size_t PrefStore::pendingWrites() const {
  if (!state_) return 0;
  return state_->pending.size() + (state_->pendingDeleteAll ? 1 : 0);
}

}  // namespace engine
