// The preference store in the browser: each key of the store is the same key in the page's
// localStorage, its value the decimal text of the int. Where localStorage cannot be used
// (storage turned off, a private window that refuses writes) the values stay in memory for
// the visit, after one warning.
#include <emscripten.h>

#include <climits>
#include <map>
#include <string>

#include "engine/io/prefs.h"
#include "engine/log/log.h"

namespace engine {
namespace {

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

constexpr const char* kStorageName = "localStorage";

}  // namespace

// The values of a store that is not (or no longer) in localStorage.
struct PrefStore::Statements {
  std::map<std::string, int, std::less<>> memory;
};

PrefStore::~PrefStore() = default;

std::unique_ptr<PrefStore> PrefStore::OpenInMemory() {
  std::unique_ptr<PrefStore> store(new PrefStore());
  store->statements_ = std::make_unique<Statements>();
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
  store->path_ = kStorageName;
  return store;
}

int PrefStore::GetInt(std::string_view key, int defaultValue) {
  if (inMemory()) {
    auto it = statements_->memory.find(key);
    return it == statements_->memory.end() ? defaultValue : it->second;
  }
  int value = 0;
  return StorageGet(std::string(key).c_str(), &value) == 1 ? value : defaultValue;
}

bool PrefStore::SetInt(std::string_view key, int value) {
  if (inMemory()) {
    statements_->memory.insert_or_assign(std::string(key), value);
    return true;
  }
  if (StorageSet(std::string(key).c_str(), value)) return true;
  Log::Warning("preference store: cannot write \"" + std::string(key) + "\": localStorage refused it (full?)");
  return false;
}

bool PrefStore::HasKey(std::string_view key) {
  if (inMemory()) return statements_->memory.find(key) != statements_->memory.end();
  return StorageHas(std::string(key).c_str()) == 1;
}

bool PrefStore::DeleteKey(std::string_view key) {
  if (inMemory()) {
    auto it = statements_->memory.find(key);
    if (it != statements_->memory.end()) statements_->memory.erase(it);
    return true;
  }
  return StorageDelete(std::string(key).c_str()) == 1;
}

bool PrefStore::DeleteAll() {
  if (inMemory()) {
    statements_->memory.clear();
    return true;
  }
  return StorageClear() == 1;
}

}  // namespace engine
