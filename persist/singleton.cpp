/*
 * Holds the non-template work behind the singleton templates: the component helpers their wake
 * hooks call, and the steps that turn a settings asset into a record. For an asset,
 * LoadSettingsText fetches the text by simple type name and ReadSettingsText fills the record from
 * it. Either one reports failure through *error, which the caller hands to WarnLoadFailed.
 * References inside the asset are resolved by ScenePathContext while the fields are being read.
 */
#include "persist/singleton.h"

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/io/resources.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"

namespace quorl::singleton_detail {

engine::Component* FirstComponent(const engine::Component& self, bool (*is)(const engine::Component*)) {
  engine::GameObject* object = self.gameObject();
  if (!object) return nullptr;
  for (const auto& c : object->components())
    if (is(c.get())) return c.get();
  // Null also passes through the dynamic_cast in FirstOf, so the caller's instance is then left
  // empty.
  return nullptr;
}

void RemoveCopy(engine::Component& self) {
  engine::GameObject* object = self.gameObject();
  object->SetActive(false);
  engine::Destroy(object);
}

void KeepAcrossLoads(engine::Component& self) {
  if (!self.transform()->parent()) engine::KeepAcrossSceneLoads(self.gameObject());
}

}  // namespace quorl::singleton_detail

namespace quorl::asset_detail {
namespace {

// Settings assets may name scene objects (the pool's templates) by their path from a
// root object of the current scene, inactive objects included.
class ScenePathContext : public engine::ReadContext {
 public:
  bool allowsReferences() const override { return true; }

  engine::Result<engine::Object*> Resolve(const engine::Json& value, const engine::TypeInfo* componentType) override {
    if (!value.is_string()) return engine::Status::Fail("a scene reference is a path text or null");
    const std::string path = value.get<std::string>();
    engine::GameObject* object = Find(path);
    if (!object) return engine::Status::Fail("no scene object at '" + path + "'");
    // Without a component type the reference is to the object itself. A Transform is taken from
    // the object directly, and other types are looked up among its components.
    if (!componentType) return object;
    if (componentType == &engine::Transform::StaticType()) return object->transform();
    engine::Component* component = object->GetComponentOfType(*componentType);
    if (!component) return engine::Status::Fail("scene object '" + path + "' has no " + componentType->name);
    return component;
  }

 private:
  static engine::GameObject* Find(const std::string& path) {
    // For "Pool/Coin" slash is 4, so first is "Pool" and the rest, from index 5, is "Coin".
    // Without a slash, first is the whole path and the root itself is the answer.
    const size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (engine::GameObject* root : engine::RootObjects()) {
      if (root->name != first) continue;
      if (slash == std::string::npos) return root;
      // A root that lacks the child does not end the search, because a later root may have the
      // same name.
      if (engine::Transform* t = root->transform()->Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
  }
};

}  // namespace

bool ReadSettingsText(const engine::TypeInfo& type, void* record, std::string_view text, std::string* error) {
  auto json = engine::ParseJson(std::string(text));
  ScenePathContext context;
  // Parse and field errors end up in one status. After a failure the record must not be used;
  // AssetSingleton's Load drops it.
  const engine::Status read =
      json ? engine::ReadFields(type, record, *json, context, /*strictKeys=*/false) : json.status();
  if (!read) *error = read.message();
  return read.ok();
}

bool LoadSettingsText(std::string_view typeName, std::string* text, std::string* error) {
  auto resource = engine::Resources::LoadSettingsText(typeName);
  if (!resource) {
    *error = resource.message();
    return false;
  }
  *text = *std::move(resource);
  return true;
}

void WarnLoadFailed(std::string_view typeName, const std::string& error) {
  engine::Log::Warning("settings asset " + std::string(typeName) + " could not be loaded: " + error);
}

std::string SimpleName(std::string_view typeName) {
  // The last "::" counts, so nested namespaces go too: in "quorl::GameSettings" it is at 5 and the
  // name starts at 7.
  const size_t colon = typeName.rfind("::");
  return std::string(colon == std::string_view::npos ? typeName : typeName.substr(colon + 2));
}

}  // namespace quorl::asset_detail
