/*
 * Fills the pool from InitData and lends out its copies. Init builds one row of PoolList per
 * accepted entry, and PoolHolder maps the entry's key to that row. TakeCopy finds the row and
 * scans it for an inactive copy; a copy is returned to the pool simply by being deactivated.
 */
#include "persist/tavimor_pool.h"

#include "engine/core/instantiate.h"
#include "engine/core/scene_manager.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"

namespace quorl {

QUORL_DESCRIBE(PoolData) {
  t.Field("key", &PoolData::key);
  t.Field("poolAmount", &PoolData::poolAmount);
  t.Field("source", &PoolData::source);
}

QUORL_DESCRIBE(TavimorPool) { t.Field("InitData", &TavimorPool::InitData); }

void TavimorPool::Init() {
  if (_initialized) return;
  // Set before filling, so a fill cut short by a repeated key is not tried again.
  _initialized = true;
  for (size_t i = 0; i < InitData.size(); ++i) {
    const PoolData& data = InitData[i];
    if (PoolHolder.count(data.key)) {
      engine::Log::Warning("pool: the key \"" + data.key + "\" is given twice; the pool stops filling there");
      return;
    }
    // The entry index doubles as the row index, because each accepted entry appends exactly one
    // row, even an empty one.
    PoolHolder[data.key] = static_cast<int>(i);
    // A negative amount would become a huge size in the cast below.
    const int amount = data.poolAmount > 0 ? data.poolAmount : 0;
    PoolList.emplace_back(static_cast<size_t>(amount));
    if (amount > 0 && !data.source) {
      engine::Log::Warning("pool: \"" + data.key + "\" has no template; its copies stay empty");
      continue;
    }
    for (int j = 0; j < amount; ++j) {
      engine::GameObject* copy = engine::Instantiate(data.source.get());
      _inst = copy;
      copy->SetActive(false);
      PoolList.back()[static_cast<size_t>(j)] = copy;
      engine::KeepAcrossSceneLoads(copy);
    }
  }
}

engine::GameObject* TavimorPool::TakeCopy(const std::string& key, bool actived) {
  auto found = PoolHolder.find(key);
  if (found == PoolHolder.end()) {
    engine::Log::Warning("pool: no kind \"" + key + "\"");
    return nullptr;
  }
  for (const engine::Ref<engine::GameObject>& slot : PoolList[static_cast<size_t>(found->second)]) {
    engine::GameObject* copy = slot.get();  // a copy destroyed by its user is skipped
    if (!copy || copy->activeSelf()) continue;
    // With actived false the copy stays inactive, so the next call can return the same one.
    copy->SetActive(actived);
    return copy;
  }
  return nullptr;
}

void TavimorPool::PoolOnDisable() {
  PoolHolder.clear();
  PoolList.clear();
  _initialized = false;
}

}  // namespace quorl
