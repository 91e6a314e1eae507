// Components: the parts of a scene object that get the lifecycle hooks and run frame tasks.
//
// Lifecycle (one clear order, see also engine/frame/frame.h for the frame order):
//  - Awake once, when the object first becomes live (active and all parents active);
//    each Awake is followed by that component's OnEnable when it is enabled.
//  - OnEnable each time it becomes live and enabled; OnDisable when it stops being so.
//  - Start once, before its first Update (and before the first fixed step).
//  - OnDestroy on destruction, for components that woke.
//  - Deactivating an object stops every frame task of its components (and of the
//    components below it); disabling a single component does not.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/type_info.h"
#include "engine/tasks/task.h"

namespace engine {

class GameObject;
class Transform;

// The scene runtime's own bookkeeping (engine/core/scene_internals.h).
struct SceneInternals;

// A class that names its own description (QUORL_COMPONENT declares type() in it), not one that
// only inherits its base's.
template <class T>
concept DescribesItself = requires {
  &T::type;
}
&&std::is_same_v<decltype(&T::type), const TypeInfo& (T::*)() const>;

// A component lists Component (or a class derived from it) as its first base: the
// type descriptions reach fields through that base.
class Component : public Object {
 public:
  Component() = default;
  Component(const Component&) = delete;  // Instantiate copies described fields instead
  Component& operator=(const Component&) = delete;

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

  // The first component of type T (or derived) on this object, or null; needs no
  // GameObject definition, so a component's own file can ask without game_object.h.
  template <class T>
  T* GetComponent() const {
    return gameObject_ ? FirstOfType<T>(ObjectComponents()) : nullptr;
  }

 private:
  friend class GameObject;
  friend struct SceneInternals;
  // Its object's components; only while it has an object.
  const std::vector<std::unique_ptr<Component>>& ObjectComponents() const;
  // The first of `components` of type T (or derived), or null. Works for interfaces too.
  template <class T>
  static T* FirstOfType(const std::vector<std::unique_ptr<Component>>& components) {
    for (const auto& c : components)
      if (T* t = As<T>(c.get())) return t;
    return nullptr;
  }
  // A class that describes itself is told by its description, a walk of a few pointers
  // (dynamic_cast compares type names as strings: 9 % of a frame of play went there); an
  // interface or a class that does not describe itself by dynamic_cast.
  template <class T>
  static T* As(Component* c) {
    if constexpr (DescribesItself<T>) return c->type().IsA(T::StaticType()) ? static_cast<T*>(c) : nullptr;
    else return dynamic_cast<T*>(c);
  }
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not since
  bool started_ = false;
  bool startPending_ = false;
  uint32_t stopAllCount_ = 0;  // lets StartTask see a StopAllTasks made by a task's first step
  std::vector<TaskHandle> tasks_;
};

}  // namespace engine
