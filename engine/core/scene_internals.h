// The scene runtime's shared state and the steps its parts share. Only the .cpp files
// of the scene runtime include this.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"

namespace engine {

// Hooks run inside a guard: an error thrown by one component is logged and the
// frame goes on with the others.
void LogHookError(ObjectId id, const char* hook, const char* what);

template <class F>
void Guarded(Component* c, const char* hook, F&& call) {
  const ObjectId id = c->id();
  try {
    call();
  } catch (const std::exception& e) {
    LogHookError(id, hook, e.what());
  } catch (...) {
    LogHookError(id, hook, "unknown error");
  }
}

struct TimedDestroy {
  ObjectId object;
  double time;
};

struct SystemEntry {
  SystemId id;
  FramePhase phase;
  int order;
  std::function<void()> run;
};

struct SceneBuild {
  std::string name;
  SceneBuilder builder;
};

struct SceneInternals {
  std::vector<GameObject*> roots;
  // For FixedUpdate, Update and LateUpdate: every component that can get the hook, in
  // creation order (a component whose class has no such hook of its own is left out).
  std::vector<ObjectId> frameHookLists[3];
  std::vector<ObjectId> pendingStarts;
  std::vector<ObjectId> endOfFrameDestroys;
  std::vector<TimedDestroy> timedDestroys;
  std::vector<SystemEntry> systems;
  SystemId nextSystem = 1;
  std::vector<SceneBuild> scenes;
  int activeScene = -1;
  int requestedScene = -1;
  int suspendActivation = 0;  // while a creation batch lives
  std::vector<ObjectId> batchMade;
  bool systemsDirty = false;

  static SceneInternals& Get();

  // A hook may destroy its own object (a second copy of a one-of-a-kind manager
  // does so in Awake): after each hook, go on only while the id still resolves.
  static bool Alive(ObjectId id) { return detail::LookupObject(id) != nullptr; }

  // ---- lifecycle (lifecycle.cpp) ----
  static void Activate(Component* c);
  static void Deactivate(Component* c);
  static void Disable(Component* c);  // OnDisable only, tasks keep running
  // Sets the live flags of go's subtree from its parents and records, in pre-order,
  // the objects whose flag changed.
  static void Mark(GameObject* go, std::vector<ObjectId>& changed);
  // Runs the hooks of the objects whose flag changed, in order.
  static void RunHooks(const std::vector<ObjectId>& changed);
  // Brings the live flag of go and its subtree in line with its parents.
  static void Propagate(GameObject* go);
  static void MarkDestroying(GameObject* go);
  static void ForceDark(GameObject* go);
  static void CallOnDestroy(Component* c);
  static void CallOnDestroy(GameObject* go);  // its subtree too
  static void DestroyTree(GameObject* go);
  static void DestroyComponent(Component* c);
  static void RunPendingStarts();
  static void RunStage(int list, const char* hook, void (Component::*call)());

  // ---- hierarchy (game_object.cpp) ----
  // Hangs a new or detached object under parent, or at the end of the roots.
  static void Attach(GameObject* go, Transform* parent);
  static void Detach(GameObject* go);
  static GameObject* FindLive(GameObject* go, std::string_view name);
  static void MarkSurvivor(GameObject* go) { go->dontDestroyOnLoad_ = true; }

  // ---- instantiate (instantiate.cpp) ----
  using CopyMap = std::unordered_map<const Object*, Object*>;
  static GameObject* CloneTree(const GameObject* src, CopyMap& map);
  static void RemapTree(GameObject* go, const CopyMap& map);
  static GameObject* InstantiateTree(const GameObject* original, Transform* parent);
};

}  // namespace engine
