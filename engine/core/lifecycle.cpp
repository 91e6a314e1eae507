/*
 * Wakes, switches off and destroys scene objects, and runs the component hooks and engine systems
 * of a frame. A change of activity goes through Mark, which updates live flags over a subtree, and
 * then RunHooks; a creation batch delays both until its outermost end. Activate queues Start, and
 * RunStage passes over components that have not started. Destroy only queues, and
 * RunEndOfFrameDestroys hands what is due to DestroyImmediate. Queues hold ids, looked up again at
 * use, because a hook may destroy objects at almost any point.
 */
#include "engine/core/lifecycle.h"

#include <algorithm>
#include <string>

#include "engine/core/scene_internals.h"
#include "engine/log/assert.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace engine {

SceneInternals& SceneInternals::Get() {
  // Never destroyed: a scene still standing at exit is not torn down behind the
  // backs of statics that may still point into it.
  static auto* s = new SceneInternals();
  return *s;
}

void LogHookError(ObjectId id, const char* hook, const char* what) {
  std::string who = "a destroyed component";
  if (auto* c = static_cast<Component*>(detail::LookupObject(id)))
    who = c->type().name + (c->gameObject() ? " on " + c->gameObject()->name : std::string());
  Log::Error(std::string(hook) + " of " + who + " failed: " + what);
}

namespace {
SceneInternals& S() { return SceneInternals::Get(); }

Component* LookupComponent(ObjectId id) { return static_cast<Component*>(detail::LookupObject(id)); }

// Behaviour lists hold ids; destroyed entries read as null and are swept at frame end.
void Sweep(std::vector<ObjectId>& ids) {
  std::erase_if(ids, [](ObjectId id) { return detail::LookupObject(id) == nullptr; });
}
}  // namespace

// ---- waking and going dark -------------------------------------------------------

void SceneInternals::Activate(Component* c) {
  const ObjectId self = c->id();
  GameObject* go = c->gameObject_;
  if (!c->awoken_) {
    c->awoken_ = true;
    Guarded(c, "Awake", [c] { c->Awake(); });
    if (!Alive(self)) return;
  }
  // Read after Awake, which may have disabled the component or switched its object off; OnEnable
  // then waits for a later activation.
  if (go->live_ && c->enabled_ && !c->enableCalled_) {
    c->enableCalled_ = true;
    Guarded(c, "OnEnable", [c] { c->OnEnable(); });
    if (!Alive(self)) return;
    // startPending_ stops a second queue entry when the component is switched off and on again
    // before RunPendingStarts.
    if (!c->started_ && !c->startPending_) {
      c->startPending_ = true;
      Get().pendingStarts.push_back(c->id());
    }
  }
}

void SceneInternals::Disable(Component* c) {
  if (!c->enableCalled_) return;
  c->enableCalled_ = false;
  Guarded(c, "OnDisable", [c] { c->OnDisable(); });
}

void SceneInternals::Deactivate(Component* c) {
  const ObjectId self = c->id();
  Disable(c);
  if (!Alive(self)) return;  // destroyed: its tasks went with it
  c->StopAllTasks();
}

void SceneInternals::Mark(GameObject* go, std::vector<ObjectId>& changed) {
  Transform* parent = go->transform_->parent_;
  bool parentLive = parent ? parent->gameObject()->live_ : true;
  bool nowLive = parentLive && go->activeSelf_ && !go->destroying_;
  // An unchanged flag ends the walk, as it gives the children no reason to change. It also keeps a
  // batch from waking an object twice: marking a new parent covers its new child, and the child's
  // own Mark then finds nothing to do.
  if (nowLive == go->live_) return;
  go->live_ = nowLive;
  ++GameObject::structureChanges_;
  changed.push_back(go->id());
  for (Transform* c : go->transform_->children_) Mark(c->gameObject(), changed);
}

// Every flag is set before the first hook, so an Awake sees (and can find) everything
// that became live.
void SceneInternals::RunHooks(const std::vector<ObjectId>& changed) {
  for (ObjectId id : changed) {
    auto* go = static_cast<GameObject*>(detail::LookupObject(id));
    if (!go) continue;
    const bool live = go->live_;
    // Hooks may add components or children: walk by index and re-check.
    for (size_t i = 1; i < go->components_.size(); ++i) {
      if (go->live_ != live) break;  // a hook switched it again; that call ran the hooks
      Component* c = go->components_[i].get();
      if (live) Activate(c);
      else Deactivate(c);
      if (!Alive(id)) break;
    }
  }
}

void SceneInternals::Propagate(GameObject* go) {
  // While a batch is open nothing is marked here; the batch's end marks the objects in batchMade.
  if (Get().suspendActivation > 0) return;
  std::vector<ObjectId> changed;
  Mark(go, changed);
  RunHooks(changed);
}

CreationBatch::CreationBatch() { ++S().suspendActivation; }

CreationBatch::~CreationBatch() {
  auto& s = S();
  QUORL_ASSERT(s.suspendActivation > 0, "a creation batch ends only after it began");
  // With two nested batches the inner end takes the count from 2 to 1 and returns; the outer takes
  // it to 0 and wakes everything.
  if (--s.suspendActivation > 0) return;
  std::vector<ObjectId> made;
  // Taken out first, because a hook below may open a batch of its own, whose end works on
  // batchMade again.
  made.swap(s.batchMade);
  std::vector<ObjectId> changed;
  for (ObjectId id : made)
    if (auto* go = static_cast<GameObject*>(detail::LookupObject(id))) SceneInternals::Mark(go, changed);
  SceneInternals::RunHooks(changed);
}

// ---- destruction -------------------------------------------------------------------

void SceneInternals::MarkDestroying(GameObject* go) {
  go->destroying_ = true;
  for (Transform* c : go->transform_->children_) MarkDestroying(c->gameObject());
}

void SceneInternals::ForceDark(GameObject* go) {
  if (go->live_) {
    go->live_ = false;
    ++GameObject::structureChanges_;
    for (size_t i = 1; i < go->components_.size(); ++i) Deactivate(go->components_[i].get());
  }
  for (size_t i = 0; i < go->transform_->children_.size(); ++i) ForceDark(go->transform_->children_[i]->gameObject());
}

void SceneInternals::CallOnDestroy(Component* c) {
  // A component that never woke gets no OnDestroy, and clearing the flag before the call keeps a
  // nested destroy from repeating it.
  if (!c->awoken_) return;
  c->awoken_ = false;
  Guarded(c, "OnDestroy", [c] { c->OnDestroy(); });
}

void SceneInternals::CallOnDestroy(GameObject* go) {
  for (size_t i = 1; i < go->components_.size(); ++i) CallOnDestroy(go->components_[i].get());
  for (size_t i = 0; i < go->transform_->children_.size(); ++i)
    CallOnDestroy(go->transform_->children_[i]->gameObject());
}

void SceneInternals::DestroyTree(GameObject* go) {
  // The whole subtree carries the flag, so a hook that destroys this object or one below it during
  // the teardown returns here. Mark also refuses to turn a flagged object live again.
  if (go->destroying_) return;
  MarkDestroying(go);
  // Going dark first gives every enabled component its OnDisable and stops its tasks.
  if (go->live_) ForceDark(go);
  // OnDestroy runs while the subtree is still whole and attached, so hooks can reach parents and
  // children; only then is it detached and freed.
  CallOnDestroy(go);
  Detach(go);
  delete go;  // children and components go with it
}

void SceneInternals::DestroyComponent(Component* c) {
  GameObject* go = c->gameObject_;
  Deactivate(c);
  CallOnDestroy(c);
  auto& list = go->components_;
  ++GameObject::structureChanges_;
  const auto it = std::find_if(list.begin(), list.end(), [c](const auto& owned) { return owned.get() == c; });
  QUORL_ASSERT(it != list.end(), "a component is in its object's component list");
  if (it != list.end()) list.erase(it);
}

void Destroy(GameObject* object, float delay) {
  if (!object) return;
  // Stores the id and a due time in game seconds. A zero or negative delay goes to the
  // end-of-frame queue instead.
  if (delay > 0) S().timedDestroys.push_back({object->id(), Time::time() + delay});
  else S().endOfFrameDestroys.push_back(object->id());
}

void Destroy(Component* component) {
  if (component) S().endOfFrameDestroys.push_back(component->id());
}

void DestroyImmediate(GameObject* object) {
  if (object) SceneInternals::DestroyTree(object);
}

void DestroyImmediate(Component* component) {
  if (!component) return;
  GameObject* go = component->gameObject();
  if (!go || component == go->transform()) {
    if (go) DestroyImmediate(go);  // destroying a transform takes its object
    return;
  }
  SceneInternals::DestroyComponent(component);
}

void ClearWorld() {
  auto& s = S();
  while (!s.roots.empty()) DestroyImmediate(s.roots.back());
  // Cleared after the objects, because their last hooks may still queue starts or destroys.
  // Registered systems stay.
  for (auto& list : s.frameHookLists) list.clear();
  s.pendingStarts.clear();
  s.endOfFrameDestroys.clear();
  s.timedDestroys.clear();
  s.requestedScene = -1;
  s.activeScene = -1;
}

// ---- systems and the per-stage hooks ------------------------------------------------

SystemId AddSystem(FramePhase phase, std::function<void()> run, int order) {
  auto& s = S();
  SystemId id = s.nextSystem++;
  s.systems.push_back({id, phase, order, std::move(run)});
  s.systemsDirty = true;
  return id;
}

void RemoveSystem(SystemId id) {
  std::erase_if(S().systems, [&](const SystemEntry& e) { return e.id == id; });
}

// One stage's hook on every started, live and enabled component, in creation order.
// Components added during the stage wait for the next frame.
void SceneInternals::RunStage(int list, const char* hook, void (Component::*call)()) {
  const std::vector<ObjectId>& ids = Get().frameHookLists[list];
  const size_t n = ids.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = LookupComponent(ids[i]);
    // Checked right before the call, so a component switched off or destroyed by an earlier hook
    // of the same stage is skipped.
    if (c && c->started_ && c->isActiveAndEnabled()) Guarded(c, hook, [c, call] { (c->*call)(); });
  }
}

void Frame::RunPendingStarts() { SceneInternals::RunPendingStarts(); }

void SceneInternals::RunPendingStarts() {
  auto& s = Get();
  // Starts may make new components whose Starts also run now.
  for (size_t i = 0; i < s.pendingStarts.size(); ++i) {
    Component* c = LookupComponent(s.pendingStarts[i]);
    if (!c || c->started_) continue;
    if (!c->isActiveAndEnabled()) {
      c->startPending_ = false;  // queued again when it is next enabled
      continue;
    }
    c->started_ = true;
    c->startPending_ = false;
    Guarded(c, "Start", [c] { c->Start(); });
  }
  s.pendingStarts.clear();
}

void Frame::RunFixedStep() {
  SceneInternals::RunStage(0, "FixedUpdate", &Component::FixedUpdate);
  RunPhase(FramePhase::FixedStep);
}

void Frame::RunUpdate() { SceneInternals::RunStage(1, "Update", &Component::Update); }

void Frame::RunLateUpdate() { SceneInternals::RunStage(2, "LateUpdate", &Component::LateUpdate); }

void Frame::RunPhase(FramePhase phase) {
  auto& s = S();
  if (s.systemsDirty) {
    // Stable, so systems of equal order run as they were added: with orders 10, 0, 0 the second
    // runs first, then the third, then the first.
    std::stable_sort(s.systems.begin(), s.systems.end(),
                     [](const SystemEntry& a, const SystemEntry& b) { return a.order < b.order; });
    s.systemsDirty = false;
  }
  for (size_t i = 0; i < s.systems.size(); ++i) {
    if (s.systems[i].phase != phase) continue;
    try {
      s.systems[i].run();
    } catch (const std::exception& e) {
      Log::Error(std::string("an engine system failed: ") + e.what());
    }
  }
}

void Frame::RunEndOfFrameDestroys() {
  auto& s = S();
  std::vector<ObjectId> now;
  // Destroys queued by hooks further down land in the emptied list and wait for the next call.
  now.swap(s.endOfFrameDestroys);
  double t = Time::time();
  for (auto it = s.timedDestroys.begin(); it != s.timedDestroys.end();) {
    // The small margin absorbs rounding: an object due at 2.5 goes when t is 2.4999995, not a
    // frame later.
    if (t + 1e-6 >= it->time) {
      now.push_back(it->object);
      it = s.timedDestroys.erase(it);
    } else {
      ++it;
    }
  }
  for (ObjectId id : now) {
    // An object may be queued twice, or have gone with its parent earlier in this loop; its id
    // then reads as null.
    Object* o = detail::LookupObject(id);
    if (!o) continue;
    if (auto* go = dynamic_cast<GameObject*>(o)) DestroyImmediate(go);
    else if (auto* c = dynamic_cast<Component*>(o)) DestroyImmediate(c);
  }
  if (s.requestedScene >= 0) {
    int index = s.requestedScene;
    // Reset before the load, so a scene requested by a hook during the load is not wiped here.
    s.requestedScene = -1;
    (void)Scenes::LoadSceneNow(index);  // a failure is logged there; the frame goes on
  }
  // Done last, so ids of objects destroyed above, by the scene load too, are dropped as well.
  for (auto& list : s.frameHookLists) Sweep(list);
}

}  // namespace engine
