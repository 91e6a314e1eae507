// The process-wide store, whichever back end holds its values.
#include "engine/io/prefs.h"

#include <utility>

#include "engine/io/files.h"

namespace engine {

namespace {
std::unique_ptr<PrefStore> g_current;
}  // namespace

void Prefs::Open(const std::string& folder) {
  // A folder that cannot be made shows as the store's own warning: its file cannot be opened.
  (void)Files::CreateDirectories(folder);
  Install(PrefStore::OpenFile(Files::JoinPath(folder, kFileName)));
}

std::unique_ptr<PrefStore> Prefs::Install(std::unique_ptr<PrefStore> store) {
  std::swap(g_current, store);
  return store;
}

PrefStore& Prefs::Current() {
  // Created on first use, so the calls below work before Open.
  if (!g_current) g_current = PrefStore::OpenInMemory();
  return *g_current;
}

int Prefs::GetInt(std::string_view key, int defaultValue) { return Current().GetInt(key, defaultValue); }
bool Prefs::SetInt(std::string_view key, int value) { return Current().SetInt(key, value); }
bool Prefs::HasKey(std::string_view key) { return Current().HasKey(key); }
bool Prefs::DeleteKey(std::string_view key) { return Current().DeleteKey(key); }
bool Prefs::DeleteAll() { return Current().DeleteAll(); }
void Prefs::Flush() {
  // Does not create a store merely to flush it.
  if (g_current) g_current->Flush();
}

// Keeps the store it began on, so EndBatch reaches the same one after an Install; that store must
// outlive the batch.
Prefs::Batch::Batch() : store_(&Current()) { store_->BeginBatch(); }
Prefs::Batch::~Batch() { store_->EndBatch(); }

}  // namespace engine
