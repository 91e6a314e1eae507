// The object pool: a settings asset that makes, once, a fixed number of inactive copies of
// each authored template and hands out the first inactive copy of a kind on request.
// In the asset's JSON a template is named by its path from a root object of the current
// scene ("Templates/Coin"); the asset is therefore read after the scene is built. Code may
// also fill InitData directly. Main thread only.
//
//   {"InitData": [{"key": "Coin", "poolAmount": 8, "source": "Templates/Coin"}]}
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/game_object.h"
#include "persist/singleton.h"

namespace quorl {

struct PoolData {
  QUORL_RECORD(PoolData)
 public:
  std::string key;
  int poolAmount = 0;
  engine::Ref<engine::GameObject> source;
};

class TavimorPool : public AssetSingleton<TavimorPool> {
  QUORL_RECORD(TavimorPool)
 public:
  // The default key of GetPool: stands for the simple name of T.
  static constexpr const char* kTypeNameKey = "typeof(T).Name";

  std::vector<PoolData> InitData;
  std::map<std::string, int> PoolHolder;
  std::vector<std::vector<engine::Ref<engine::GameObject>>> PoolList;

  // The copy made last while filling the pool.
  static engine::GameObject* inst() { return _inst.get(); }
  static bool initialized() { return _initialized; }
  static void setInitialized(bool value) { _initialized = value; }

  // Fills the pool once. A repeated key stops the filling at that entry (with a warning).
  void Init();

  // T of the first copy of the kind that is not active itself, after setting its active
  // state to actived; null when every copy is active, or (with a warning) for a kind the
  // pool does not know.
  template <class T>
  T* GetPool(std::string key = kTypeNameKey, bool actived = false) {
    if (key == kTypeNameKey) key = SimpleTypeName<T>();
    engine::GameObject* copy = TakeCopy(key, actived);
    return copy ? copy->GetComponent<T>() : nullptr;
  }

  // Forgets the pool; the copies stay alive (they survive scene loads) but unreachable.
  void PoolOnDisable();

 private:
  engine::GameObject* TakeCopy(const std::string& key, bool actived);

  template <class T>
  static std::string SimpleTypeName() {
    if constexpr (requires { T::StaticType(); }) {
      return asset_detail::SimpleName(T::StaticType().name);
    } else {
      int status = 0;
      char* demangled = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
      std::string name = status == 0 && demangled ? demangled : typeid(T).name();
      std::free(demangled);
      return asset_detail::SimpleName(name);
    }
  }

  static inline engine::Ref<engine::GameObject> _inst;
  static inline bool _initialized = false;
};

}  // namespace quorl
