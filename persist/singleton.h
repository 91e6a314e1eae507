// One shared instance per class, for three kinds of objects:
//  - TaviSingleton<T>: a scene component; the last one to wake is the instance.
//  - PersistentSingleton<T>: a scene component that survives scene loads and never
//    exists twice; a later copy removes its own object.
//  - AssetSingleton<T>: a settings asset, read on first use from the resource store
//    (the JSON file named after T's simple type name) with the record JSON reader.
//
//   class QuorlGame : public quorl::TaviSingleton<QuorlGame> {
//     QUORL_COMPONENT(QuorlGame, quorl::TaviSingleton<QuorlGame>)
//    public:
//     void Awake() override { TaviSingleton::Awake(); ... }  // base wake hook first
//   };
//   struct GameSettings : quorl::AssetSingleton<GameSettings> { QUORL_RECORD(GameSettings) ... };
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/reflect/reflect.h"

namespace quorl {

namespace singleton_detail {
// The first component on self's object that `is` accepts, as GetComponent<T> finds it
// (the templates pass the test, so this header needs no GameObject).
engine::Component* FirstComponent(const engine::Component& self, bool (*is)(const engine::Component*));
template <class T>
T* FirstOf(const engine::Component& self) {
  return dynamic_cast<T*>(
      FirstComponent(self, [](const engine::Component* c) { return dynamic_cast<const T*>(c) != nullptr; }));
}
// A second copy of a persistent singleton: dark at once, so its components never
// start; gone at the end of the frame.
void RemoveCopy(engine::Component& self);
// The first copy survives scene loads when its object is a root.
void KeepAcrossLoads(engine::Component& self);
}  // namespace singleton_detail

template <class T>
class TaviSingleton : public engine::Component {
  QUORL_COMPONENT_NAMED(TaviSingleton, "TaviSingleton", engine::Component)
  static void Describe(engine::TypeBuilder<TaviSingleton>&) {}

  // Empty until a T has woken; a destroyed instance reads as empty.
  static T* instance() { return _instance.get(); }

  // Wake hook: the component of type T on this object becomes the instance.
  void Awake() override { _instance = singleton_detail::FirstOf<T>(*this); }

 private:
  static inline engine::Ref<T> _instance;
};

template <class T>
class PersistentSingleton : public engine::Component {
  QUORL_COMPONENT_NAMED(PersistentSingleton, "PersistentSingleton", engine::Component)
  static void Describe(engine::TypeBuilder<PersistentSingleton>&) {}

  static T* instance() { return _instance.get(); }

  // Wake hook: a second copy removes its whole object (the first one stays the
  // instance); the first marks its object to survive scene loads when it is a root.
  void Awake() override {
    if (_instance) {
      singleton_detail::RemoveCopy(*this);
      return;
    }
    _instance = singleton_detail::FirstOf<T>(*this);
    singleton_detail::KeepAcrossLoads(*this);
  }

 private:
  static inline engine::Ref<T> _instance;
};

namespace asset_detail {
// Reads a settings asset's text into `record` (T's description); references are scene
// paths from a root ("Pool/Coin"). False with *error set on any failure.
bool ReadSettingsText(const engine::TypeInfo& type, void* record, std::string_view text, std::string* error);
// The settings text of typeName, or false with *error set.
bool LoadSettingsText(std::string_view typeName, std::string* text, std::string* error);
void WarnLoadFailed(std::string_view typeName, const std::string& error);
// The type name without any namespace ("quorl::GameSettings" -> "GameSettings").
std::string SimpleName(std::string_view typeName);
}  // namespace asset_detail

template <class T>
class AssetSingleton {
 public:
  virtual ~AssetSingleton() = default;

  // Loads the asset on first use; empty (null) while the asset cannot be loaded, and
  // every access then tries again, with one warning per failed attempt.
  static T* instance() {
    if (!_instance) _instance = Load();
    return _instance.get();
  }

  // Forgets the loaded asset so that the next access reads it again (tests, tools).
  static void ResetInstance() { _instance.reset(); }

  // The name the asset is stored under: T's simple type name.
  static std::string assetName() { return asset_detail::SimpleName(T::StaticType().name); }

 private:
  static std::unique_ptr<T> Load() {
    const std::string name = assetName();
    std::string text, error;
    if (!asset_detail::LoadSettingsText(name, &text, &error)) {
      asset_detail::WarnLoadFailed(name, error);
      return nullptr;
    }
    auto loaded = std::make_unique<T>();
    if (!asset_detail::ReadSettingsText(T::StaticType(), loaded.get(), text, &error)) {
      asset_detail::WarnLoadFailed(name, error);
      return nullptr;
    }
    return loaded;
  }

  static inline std::unique_ptr<T> _instance;
};

}  // namespace quorl
