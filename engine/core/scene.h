// The scene runtime: objects, components, transforms, lifecycle, Instantiate,
// Destroy, finding objects and loading scenes by build index.
//
// Lifecycle (one clear order, see also engine/app/app.h for the frame order):
//  - Awake once, when the object first becomes live (active and all parents active);
//    each Awake is followed by that component's OnEnable when it is enabled.
//  - OnEnable each time it becomes live and enabled; OnDisable when it stops being so.
//  - Start once, before its first Update (and before the first fixed step).
//  - OnDestroy on destruction, for components that woke.
//  - Deactivating an object stops every frame task of its components (and of the
//    components below it); disabling a single component does not.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/reflect/reflect.h"
#include "engine/tasks/task.h"

namespace engine {

class GameObject;
class Transform;
class Component;

GameObject* CreateGameObject(const std::string& name, Transform* parent);
GameObject* Instantiate(const GameObject* original, Transform* parent);
void DestroyImmediate(Component* component);
void DontDestroyOnLoad(GameObject* object);
namespace Frame {
void RunPendingStarts();
void RunFixedStep();
void RunUpdate();
void RunLateUpdate();
}  // namespace Frame

#define QUORL_SCENE_FRIENDS                                                \
  friend struct SceneInternals;                                            \
  friend GameObject* CreateGameObject(const std::string&, Transform*);    \
  friend GameObject* Instantiate(const GameObject*, Transform*);          \
  friend void DestroyImmediate(Component*);                                \
  friend void DontDestroyOnLoad(GameObject*);                              \
  friend void Frame::RunPendingStarts();                                   \
  friend void Frame::RunFixedStep();                                       \
  friend void Frame::RunUpdate();                                          \
  friend void Frame::RunLateUpdate();

// A component lists Component (or a class derived from it) as its first base: the
// type descriptions reach fields through that base.
class Component : public Object {
 public:
  static const TypeInfo& StaticType();
  virtual const TypeInfo& type() const { return StaticType(); }
  static void Describe(TypeBuilder<Component>&) {}

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;  // live object and enabled

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Frame tasks: the first step runs before StartTask returns. A task can only
  // start on a component whose object is live; otherwise it is refused (empty handle).
  TaskHandle StartTask(Task task);
  void StopTask(TaskHandle& handle);
  void StopAllTasks();

  template <class T>
  T* GetComponent() const;

 private:
  friend class GameObject;
  QUORL_SCENE_FRIENDS
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not since
  bool started_ = false;
  bool startPending_ = false;
  uint32_t stopAllCount_ = 0;  // lets StartTask see a StopAllTasks made by a task's first step
  std::vector<TaskHandle> tasks_;
};

class Transform final : public Component {
  QUORL_COMPONENT(Transform, Component)
 public:
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p) { localPosition_ = p; ++changes_; }
  void setLocalRotation(Quat q) { localRotation_ = q; ++changes_; }
  void setLocalScale(Vec3 s) { localScale_ = s; ++changes_; }
  // Grows with every change of any transform, so caches of world positions (the 2D
  // physics hash) know when to look again.
  static uint64_t changeCount() { return changes_; }

  Vec3 position() const;
  void setPosition(Vec3 world);
  Quat rotation() const;
  void setRotation(Quat world);
  Vec3 lossyScale() const;
  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
  Vec3 TransformPoint(Vec3 local) const { return localToWorldMatrix().MultiplyPoint(local); }
  Vec3 InverseTransformPoint(Vec3 world) const { return worldToLocalMatrix().MultiplyPoint(world); }

  Transform* parent() const { return parent_; }
  // Reparents; keeps the world position, rotation and scale when worldPositionStays.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  // A direct child by name, or a path of names ("Panel/Button").
  Transform* Find(std::string_view path) const;
  Transform* root();

 private:
  friend class GameObject;
  QUORL_SCENE_FRIENDS
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  static inline uint64_t changes_ = 0;
};

class GameObject final : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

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
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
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

 private:
  friend class Component;
  friend class Transform;
  QUORL_SCENE_FRIENDS
  std::vector<std::unique_ptr<Component>> components_;
  Transform* transform_ = nullptr;
  bool activeSelf_ = true;
  bool live_ = false;
  bool attached_ = false;  // part of the scene (roots list or a parent)
  bool dontDestroyOnLoad_ = false;
  bool destroying_ = false;
};

template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

// Makes a root object in the scene (live at once when active).
GameObject* CreateGameObject(const std::string& name, Transform* parent = nullptr);

// Copies a template's whole subtree, inactive parts included. References inside
// the subtree point to the copies; references outside it stay as they were.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
template <class T>
T* Instantiate(const T* component, Transform* parent = nullptr) {
  GameObject* copy = Instantiate(component->gameObject(), parent);
  return copy ? copy->template GetComponent<T>() : nullptr;
}

// Destroy at the end of the frame, after `delay` seconds of game time, or at once.
void Destroy(GameObject* object, float delay = 0.0f);
void Destroy(Component* component);
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);
// Only roots can be marked; a nested object is left unmarked.
void DontDestroyOnLoad(GameObject* object);

// While a batch lives, objects made do not wake; when the outermost batch ends they
// wake in the order they were made (scene loading, Instantiate, scene files).
class CreationBatch {
 public:
  CreationBatch();
  ~CreationBatch();
  CreationBatch(const CreationBatch&) = delete;
  CreationBatch& operator=(const CreationBatch&) = delete;
};

// Every root object in scene order.
const std::vector<GameObject*>& RootObjects();

// Scenes by build index. A builder fills the empty scene; it may fail with a message.
using SceneBuilder = std::function<bool(std::string* error)>;
namespace SceneManager {
void SetBuildScene(int index, const std::string& name, SceneBuilder builder);
int sceneCountInBuildSettings();
// Loads at the end of the current frame (objects made so far in the frame stay usable).
void LoadScene(int buildIndex);
// Loads now: every object not marked to survive is destroyed, the scene is built,
// then every live component wakes. Returns false (and logs) when the builder fails.
bool LoadSceneNow(int buildIndex, std::string* error = nullptr);
int activeSceneIndex();
const std::string& activeSceneName();
}  // namespace SceneManager

// Engine systems that run at fixed points of the frame (rope solver, renderer...).
enum class FramePhase { Input, FixedStep, AfterLateUpdate, Render };
using SystemId = int;
SystemId AddSystem(FramePhase phase, std::function<void()> run, int order = 0);
void RemoveSystem(SystemId id);

// The frame loop calls these, in the order written down in engine/app/app.h.
namespace Frame {
void RunPendingStarts();
void RunFixedStep();  // components' FixedUpdate, then FixedStep systems
void RunUpdate();
void RunLateUpdate();
void RunPhase(FramePhase phase);
void RunEndOfFrameDestroys();  // scheduled destroys and a requested scene load
}  // namespace Frame

// Destroys every object (tests, shutdown). Survivors too.
void ClearWorld();

// ---- template bodies ----
template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !live_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* c : transform_->children_)
    if (T* t = c->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !live_) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (Transform* c : transform_->children_)
    for (T* t : c->gameObject()->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

}  // namespace engine
