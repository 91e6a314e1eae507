// GameObject: a named scene object with an active flag, a transform and components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace engine {

class GameObject final : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;
  GameObject(const GameObject&) = delete;  // Instantiate copies a subtree
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  int layer = 0;

  Transform* transform() const { return transform_; }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return live_; }
  void SetActive(bool active);

  template <class T>
  T* AddComponent() {
    return static_cast<T*>(AddComponent(std::unique_ptr<Component>(new T())));
  }
  Component* AddComponent(std::unique_ptr<Component> component);
  // The first component of type T (or derived), or null. Works for interfaces too.
  template <class T>
  T* GetComponent() const {
    return Component::FirstOfType<T>(components_);
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (T* t = Component::As<T>(c.get())) out.push_back(t);
    return out;
  }
  // This object first, then its children depth-first; inactive ones only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  Component* GetComponentOfType(const TypeInfo& type) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Roots only: survive scene loads.
  bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

  // A live object by name (first in scene order), or null.
  static GameObject* Find(std::string_view name);

  // Grows whenever the scene's shape changes: an object attached, detached, reordered or
  // destroyed, a component added or removed, an object going live or dark, a component
  // enabled or disabled. Caches of what the scene holds (the UI's widget list) look again
  // only when it moved.
  static uint64_t structureChanges() { return structureChanges_; }

 private:
  // The children's objects, so the searches below need no Transform definition here.
  int ChildCount() const;
  GameObject* Child(int index) const;
  friend class Component;
  friend class Transform;
  friend struct SceneInternals;
  std::vector<std::unique_ptr<Component>> components_;
  Transform* transform_ = nullptr;
  bool activeSelf_ = true;
  bool live_ = false;
  bool dontDestroyOnLoad_ = false;
  bool destroying_ = false;
  static inline uint64_t structureChanges_ = 0;
};

// Makes a root object in the scene (live at once when active).
GameObject* CreateGameObject(const std::string& name, Transform* parent = nullptr);

// Every root object in scene order.
const std::vector<GameObject*>& RootObjects();

// ---- template bodies ----
template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !live_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (int i = 0, n = ChildCount(); i < n; ++i)
    if (T* t = Child(i)->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !live_) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (int i = 0, n = ChildCount(); i < n; ++i)
    for (T* t : Child(i)->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

}  // namespace engine
