/*
 * Keeps the tree of scene objects and runs their components through waking, frame hooks and
 * destruction. A change of parent or active state first updates the live flags of a subtree, then
 * runs the hooks of the objects that changed; a creation batch holds both back until it closes.
 * Enabling a component queues its Start, and the frame hooks skip it until that has run. Destroy
 * only queues work, which the end-of-frame pass carries out before it serves a scene request.
 * Lists that outlast a hook hold ids rather than pointers, because a hook may destroy objects, its
 * own included.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <unordered_map>

#include "engine/log/log.h"
#include "engine/tasks/task.h"
#include "engine/time/time.h"

namespace engine {

// Built on the first call, so static setup in another source file can ask for it in whatever order
// it runs.
const TypeInfo& Component::StaticType() {
  static TypeInfo info = [] {
    TypeInfo i;
    i.name = "Component";
    return i;
  }();
  return info;
}

// No fields are listed here; CloneTree copies the local position, rotation and scale by hand.
QUORL_DESCRIBE(Transform) {}

namespace {
// Hooks run inside a guard: an error thrown by one component is logged and the
// frame goes on with the others.
void LogHookError(ObjectId id, const char* hook, const char* what) {
  std::string who = "a destroyed component";
  if (auto* c = static_cast<Component*>(detail::LookupObject(id)))
    who = c->type().name + (c->gameObject() ? " on " + c->gameObject()->name : std::string());
  Log::Error(std::string(hook) + " of " + who + " failed: " + what);
}

template <class F>
void Guarded(Component* c, const char* hook, F&& call) {
  // The id is read before the call because the hook may delete c and then throw; the handlers use
  // the id alone.
  const ObjectId id = c->id();
  try {
    call();
  } catch (const std::exception& e) {
    LogHookError(id, hook, e.what());
  } catch (...) {
    LogHookError(id, hook, "unknown error");
  }
}
}  // namespace

// The time is absolute on the Time::time() clock. If the object dies earlier by another route, the
// id reads as null and the entry does nothing.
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

// All the state of the world, with the helpers that reach into the private members of objects and
// components.
struct SceneInternals {
  // Objects without a parent, in sibling order. A linked object is either here or in its parent's
  // children_, not both.
  std::vector<GameObject*> roots;
  std::vector<ObjectId> behaviours;  // every component that can get hooks, in creation order
  // startPending_ on the component keeps it from being queued here twice.
  std::vector<ObjectId> pendingStarts;
  std::vector<ObjectId> endOfFrameDestroys;
  std::vector<TimedDestroy> timedDestroys;
  std::vector<SystemEntry> systems;
  SystemId nextSystem = 1;
  std::vector<SceneBuild> scenes;
  int activeScene = -1;
  int requestedScene = -1;
  // A count rather than a flag, because batches nest: Instantiate opens one even inside a scene
  // builder's batch.
  int suspendActivation = 0;  // while a creation batch lives
  std::vector<ObjectId> batchMade;
  bool systemsDirty = false;

  static SceneInternals& Get() {
    // Never destroyed: a scene still standing at exit is not torn down behind the
    // backs of statics that may still point into it.
    static auto* s = new SceneInternals();
    return *s;
  }

  // A hook may destroy its own object (a second copy of a one-of-a-kind manager
  // does so in Awake): after each hook, go on only while the id still resolves.
  static bool Alive(ObjectId id) { return detail::LookupObject(id) != nullptr; }

  // Awake needs only a live object, while OnEnable also needs the component enabled. So a disabled
  // component on a live object wakes now, and gets OnEnable and a queued Start when it is later
  // enabled. Each flag is set before its hook, so a nested call from inside the hook doesn't run
  // it again.
  static void Activate(Component* c) {
    const ObjectId self = c->id();
    GameObject* go = c->gameObject_;
    if (!c->awoken_) {
      c->awoken_ = true;
      Guarded(c, "Awake", [c] { c->Awake(); });
      if (!Alive(self)) return;
    }
    // Tested after Awake, which may have disabled the component or switched its object off.
    if (go->live_ && c->enabled_ && !c->enableCalled_) {
      c->enableCalled_ = true;
      Guarded(c, "OnEnable", [c] { c->OnEnable(); });
      if (!Alive(self)) return;
      // started_ stays set for good, so OnEnable can repeat but Start runs once.
      if (!c->started_ && !c->startPending_) {
        c->startPending_ = true;
        Get().pendingStarts.push_back(c->id());
      }
    }
  }

  // OnDisable runs only to match an earlier OnEnable. Tasks are stopped either way, because
  // setEnabled(false) leaves them running and a disabled component may still own some.
  static void Deactivate(Component* c) {
    if (c->enableCalled_) {
      const ObjectId self = c->id();
      c->enableCalled_ = false;
      Guarded(c, "OnDisable", [c] { c->OnDisable(); });
      if (!Alive(self)) return;  // destroyed: its tasks went with it
    }
    c->StopAllTasks();
  }

  // Sets the live flags of go's subtree from its parents and records, in pre-order,
  // the objects whose flag changed.
  static void Mark(GameObject* go, std::vector<ObjectId>& changed) {
    Transform* parent = go->transform_->parent_;
    bool parentLive = parent ? parent->gameObject()->live_ : true;
    bool nowLive = parentLive && go->activeSelf_ && !go->destroying_;
    // An unchanged flag means the subtree is already in line, so the walk stops. Switching off a
    // child of a dark parent changes no live flag and runs no hooks.
    if (nowLive == go->live_) return;
    go->live_ = nowLive;
    changed.push_back(go->id());
    for (Transform* c : go->transform_->children_) Mark(c->gameObject(), changed);
  }

  // Runs the hooks of the objects whose flag changed, in order. Every flag is set
  // before the first hook, so an Awake sees (and can find) everything that became live.
  static void RunHooks(const std::vector<ObjectId>& changed) {
    for (ObjectId id : changed) {
      auto* go = static_cast<GameObject*>(detail::LookupObject(id));
      if (!go) continue;
      // The state being announced, kept to compare after each hook. The loop starts at 1 because
      // slot 0 holds the Transform, which the constructor puts there.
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

  // Brings the live flag of go and its subtree in line with its parents.
  static void Propagate(GameObject* go) {
    // With a batch open, flags and hooks stay put here; the batch's destructor handles the objects
    // listed in batchMade.
    if (Get().suspendActivation > 0) return;
    std::vector<ObjectId> changed;
    Mark(go, changed);
    RunHooks(changed);
  }

  // Takes the object out of the one list that holds it and keeps the order of its siblings. Live
  // flags are untouched, so the caller must link it again or delete it.
  static void Detach(GameObject* go) {
    Transform* t = go->transform_;
    auto& s = Get();
    if (t->parent_) {
      auto& siblings = t->parent_->children_;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), t), siblings.end());
      t->parent_ = nullptr;
    } else {
      s.roots.erase(std::remove(s.roots.begin(), s.roots.end(), go), s.roots.end());
    }
  }

  // Only components that had Awake get OnDestroy, so an object that was never live dies without
  // either. A parent's hooks run before its children's, and the walk uses indexes because hooks
  // may add to the lists.
  static void CallOnDestroy(GameObject* go) {
    for (size_t i = 1; i < go->components_.size(); ++i) {
      Component* c = go->components_[i].get();
      if (c->awoken_) {
        c->awoken_ = false;
        Guarded(c, "OnDestroy", [c] { c->OnDestroy(); });
      }
    }
    for (size_t i = 0; i < go->transform_->children_.size(); ++i) CallOnDestroy(go->transform_->children_[i]->gameObject());
  }

  // The whole subtree is marked before a hook runs. Mark then refuses to switch a dying object on,
  // and a nested DestroyTree on it returns at once.
  static void MarkDestroying(GameObject* go) {
    go->destroying_ = true;
    for (Transform* c : go->transform_->children_) MarkDestroying(c->gameObject());
  }

  // The order matters: OnDisable, then OnDestroy, then unlinking, then deletion, so hooks still
  // find the tree in one piece. Pointers to the tree are dead on return, and Refs read as null.
  static void DestroyTree(GameObject* go) {
    if (go->destroying_) return;
    MarkDestroying(go);
    // Going dark first gives every enabled component its OnDisable and stops its tasks.
    bool wasLive = go->live_;
    if (wasLive) {
      ForceDark(go);
    }
    CallOnDestroy(go);
    // Unlinked before deletion so that neither roots nor the parent's children_ keeps a dead
    // pointer.
    Detach(go);
    delete go;  // children and components go with it
  }

  // Unlike Mark, it clears each flag just before that object's own hooks, so a parent's OnDisable
  // still sees its children live.
  static void ForceDark(GameObject* go) {
    if (go->live_) {
      go->live_ = false;
      for (size_t i = 1; i < go->components_.size(); ++i) Deactivate(go->components_[i].get());
    }
    for (size_t i = 0; i < go->transform_->children_.size(); ++i) ForceDark(go->transform_->children_[i]->gameObject());
  }

  // Builds the copy unlinked, outside roots and batchMade; Instantiate links and lists only its
  // top object. The map collects original-to-copy pairs for RemapTree. Wake and start flags are
  // not copied, so the copy gets its own Awake and Start.
  static GameObject* CloneTree(const GameObject* src, std::unordered_map<const Object*, Object*>& map) {
    auto* dst = new GameObject(src->name);
    dst->layer = src->layer;
    dst->hideFlags = src->hideFlags;
    dst->activeSelf_ = src->activeSelf_;
    dst->transform_->localPosition_ = src->transform_->localPosition_;
    dst->transform_->localRotation_ = src->transform_->localRotation_;
    dst->transform_->localScale_ = src->transform_->localScale_;
    map[src] = dst;
    map[src->transform_] = dst->transform_;
    for (size_t i = 1; i < src->components_.size(); ++i) {
      const Component* sc = src->components_[i].get();
      const TypeInfo& type = sc->type();
      // The component is left out of the map too, so references to it in the copy still point at
      // the original.
      if (!type.createComponent) {
        Log::Warning("Instantiate: component " + type.name + " on " + src->name + " cannot be copied");
        continue;
      }
      std::unique_ptr<Component> dc = type.createComponent();
      for (const FieldInfo& f : type.fields) f.copy(dc.get(), sc);
      dc->enabled_ = sc->enabled_;
      map[sc] = dc.get();
      dst->AddComponent(std::move(dc));
    }
    for (Transform* child : src->transform_->children_) {
      GameObject* c = CloneTree(child->gameObject(), map);
      c->transform_->parent_ = dst->transform_;
      dst->transform_->children_.push_back(c->transform_);
    }
    return dst;
  }

  // Runs after the whole tree is cloned, because a field may point at an object copied later. A
  // reference to the original's own child becomes one to the copy's child; a reference outside the
  // tree, or null, isn't in the map and stays as it is.
  static void RemapTree(GameObject* go, const std::unordered_map<const Object*, Object*>& map) {
    RefVisitor visit = [&](Object*& o) {
      auto it = map.find(o);
      if (it != map.end()) o = it->second;
    };
    for (size_t i = 1; i < go->components_.size(); ++i) {
      Component* c = go->components_[i].get();
      for (const FieldInfo& f : c->type().fields)
        if (f.visitRefs) f.visitRefs(c, visit);
    }
    for (Transform* child : go->transform_->children_) RemapTree(child->gameObject(), map);
  }

  // Depth first, parent before children, and the first match wins. A dark object ends the search
  // below it, since its descendants are dark as well.
  static GameObject* FindLive(GameObject* go, std::string_view name) {
    if (!go->live_) return nullptr;
    if (go->name == name) return go;
    for (Transform* c : go->transform_->children_)
      if (GameObject* f = FindLive(c->gameObject(), name)) return f;
    return nullptr;
  }

  // The sort is stable, so systems with equal order run as they were added. Phases are mixed in
  // the list and RunPhase picks out its own.
  static void SortSystems() {
    auto& s = Get();
    if (!s.systemsDirty) return;
    std::stable_sort(s.systems.begin(), s.systems.end(),
                     [](const SystemEntry& a, const SystemEntry& b) { return a.order < b.order; });
    s.systemsDirty = false;
  }
};

namespace {
SceneInternals& S() { return SceneInternals::Get(); }

// The cast isn't checked, so pass only ids that came from components.
Component* LookupComponent(ObjectId id) { return static_cast<Component*>(detail::LookupObject(id)); }

// Behaviour lists hold ids; destroyed entries read as null and are swept at frame end.
void Sweep(std::vector<ObjectId>& ids) {
  std::erase_if(ids, [](ObjectId id) { return detail::LookupObject(id) == nullptr; });
}
}  // namespace

// ---- Component -----------------------------------------------------------------

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

// False for a component not yet attached to an object.
bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->live_; }

// On a dark object only the wish is stored, and Activate reads it when the object goes live.
void Component::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!gameObject_ || !gameObject_->live_) return;
  if (enabled) SceneInternals::Activate(this);
  else if (enableCalled_) {
    // Doesn't go through Deactivate, which would stop the tasks: those of a disabled component
    // keep running while its object is live.
    enableCalled_ = false;
    Guarded(this, "OnDisable", [this] { OnDisable(); });
  }
}

TaskHandle Component::StartTask(Task task) {
  if (!gameObject_ || !gameObject_->live_) {
    Log::Warning("frame task not started: " + (gameObject_ ? gameObject_->name : std::string("?")) +
                 " is not active");
    return {};
  }
  // The new task is not in tasks_ while its first step runs, so a stop or a destroy
  // made by that step cannot reach it: look at what the step did once it returns.
  const ObjectId self = id();
  // A change in this count shows that the first step called StopAllTasks, even though tasks_ was
  // empty at the time.
  const uint32_t stopsBefore = stopAllCount_;
  TaskHandle h = Tasks::Start(std::move(task), this);
  // A task that finished in its first step needs no tracking. No member is read before this
  // return, since that step may have destroyed the component.
  if (!h.IsRunning()) return h;
  // The lookup must come first: the other two tests read members, which are gone if the component
  // is.
  if (!detail::LookupObject(self) || !gameObject_->live_ || stopAllCount_ != stopsBefore) {
    Tasks::Stop(h);  // this component is gone, dark, or stopped all its tasks
    return h;
  }
  // Finished handles are dropped here, so tasks_ doesn't grow with each task started.
  std::erase_if(tasks_, [](const TaskHandle& t) { return !t.IsRunning(); });
  tasks_.push_back(h);
  return h;
}

void Component::StopTask(TaskHandle& handle) { Tasks::Stop(handle); }

void Component::StopAllTasks() {
  // Counted even with nothing to stop, because StartTask may be in the middle of a first step that
  // isn't in tasks_ yet.
  ++stopAllCount_;
  if (!tasks_.empty()) Tasks::StopAllOwnedBy(this, tasks_);
}

// ---- Transform -----------------------------------------------------------------

Mat4 Transform::localToWorldMatrix() const {
  // Rebuilt on each call all the way up to the root, so the cost grows with depth.
  Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Vec3 Transform::position() const {
  // An object's own rotation and scale don't move its origin, so the parent's matrix is enough.
  // Under a parent at (10, 0, 0) with scale 2, local (1, 0, 0) is at (12, 0, 0).
  return parent_ ? parent_->localToWorldMatrix().MultiplyPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(Vec3 world) {
  // One counter shared by all transforms; code that writes local values directly has to raise it
  // itself, as Instantiate does.
  ++changes_;
  localPosition_ = parent_ ? parent_->worldToLocalMatrix().MultiplyPoint(world) : world;
}

Quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Transform::setRotation(Quat world) {
  ++changes_;
  // Undoes the parent's rotation, so that parent times local gives world again. Normalising keeps
  // rounding from building up.
  localRotation_ = parent_ ? (parent_->rotation().Conjugate() * world).Normalized() : world;
}

// Multiplies axis by axis and ignores rotation, so it is only approximate when a rotated child has
// a parent with uneven scale.
Vec3 Transform::lossyScale() const { return parent_ ? Scale(parent_->lossyScale(), localScale_) : localScale_; }

Transform* Transform::GetChild(int index) const {
  return index >= 0 && index < childCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

int Transform::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : std::vector<Transform*>{};
  if (parent_) {
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
  }
  auto& roots = S().roots;
  auto it = std::find(roots.begin(), roots.end(), gameObject());
  return static_cast<int>(it - roots.begin());
}

// The object is removed first and the index is clamped to the shortened list. Moving A to 2 in A,
// B, C leaves B, C and then gives B, C, A; an index too large puts it last.
void Transform::SetSiblingIndex(int index) {
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
  } else {
    auto& roots = S().roots;
    auto it = std::find(roots.begin(), roots.end(), gameObject());
    if (it == roots.end()) return;
    roots.erase(it);
    index = std::clamp(index, 0, static_cast<int>(roots.size()));
    roots.insert(roots.begin() + index, gameObject());
  }
}

// Follows names split by slashes, one level of direct children per part, and takes the first
// match, live or dark. An empty path gives this transform, and a missing part gives null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject()->name == part) {
        next = c;
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // The walk up from the new parent also catches an object being made its own parent.
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) {
      Log::Warning("SetParent: " + gameObject()->name + " cannot become a child of its own descendant");
      return;
    }
  // The world values must be read before Detach clears parent_.
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  Vec3 worldScale = lossyScale();
  GameObject* go = gameObject();
  SceneInternals::Detach(go);
  ++changes_;
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(this);
    // Only top objects can outlast a scene load, so gaining a parent drops the mark.
    go->dontDestroyOnLoad_ = false;
  } else {
    S().roots.push_back(go);
  }
  if (worldPositionStays) {
    // Both setters work against parent_, so they come after the new link is made.
    setPosition(worldPos);
    setRotation(worldRot);
    Vec3 ps = parent ? parent->lossyScale() : Vec3{1, 1, 1};
    // A world scale of 4 under a parent scale of 2 gives a local 2. Where the parent's scale is 0,
    // the world value is kept.
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
  }
  // Last, because the new parent may be live where the old one was dark, and the hooks must see
  // the final pose.
  SceneInternals::Propagate(go);
}

// ---- GameObject ----------------------------------------------------------------

GameObject::GameObject(std::string name_) : name(std::move(name_)) {
  // The Transform goes in slot 0 without AddComponent, so it isn't in behaviours and gets no
  // hooks. The new object is in no list until its maker links it.
  auto t = std::make_unique<Transform>();
  t->gameObject_ = this;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() {
  // Children first; their transforms point at ours.
  std::vector<Transform*> children;
  children.swap(transform_->children_);
  for (Transform* c : children) {
    c->parent_ = nullptr;
    delete c->gameObject();
  }
  // Stops the tasks while the components they belong to still exist. No hooks run here;
  // DestroyTree has called them beforehand.
  for (auto& c : components_) c->StopAllTasks();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  SceneInternals::Propagate(this);
}

// Takes ownership. The object and list are set before Activate, so Awake can use both. On a dark
// object Awake waits until it first goes live. The pointer must not be null.
Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->gameObject_ = this;
  components_.push_back(std::move(component));
  S().behaviours.push_back(c->id());
  if (live_) SceneInternals::Activate(c);
  return c;
}

// Goes in the order of adding and also accepts types derived from the one asked for.
Component* GameObject::GetComponentOfType(const TypeInfo& type) const {
  for (const auto& c : components_)
    if (c->type().IsA(type)) return c.get();
  return nullptr;
}

GameObject* GameObject::Find(std::string_view name_) {
  for (GameObject* r : S().roots)
    if (GameObject* f = SceneInternals::FindLive(r, name_)) return f;
  return nullptr;
}

// ---- world operations ------------------------------------------------------------

CreationBatch::CreationBatch() { ++S().suspendActivation; }

CreationBatch::~CreationBatch() {
  auto& s = S();
  // Only the outermost batch wakes anything.
  if (--s.suspendActivation > 0) return;
  std::vector<ObjectId> made;
  // Emptied before the hooks run, because they may create objects in batches of their own.
  made.swap(s.batchMade);
  std::vector<ObjectId> changed;
  for (ObjectId id : made)
    if (auto* go = static_cast<GameObject*>(detail::LookupObject(id))) SceneInternals::Mark(go, changed);
  SceneInternals::RunHooks(changed);
}

// Outside a batch the object goes live at once, so a component added afterwards gets Awake inside
// AddComponent, before its maker can set fields. Inside a batch those hooks wait.
GameObject* CreateGameObject(const std::string& name, Transform* parent) {
  auto* go = new GameObject(name);
  if (parent) {
    go->transform_->parent_ = parent;
    parent->children_.push_back(go->transform_);
  } else {
    S().roots.push_back(go);
  }
  if (S().suspendActivation > 0) S().batchMade.push_back(go->id());
  else SceneInternals::Propagate(go);
  return go;
}

GameObject* Instantiate(const GameObject* original, Transform* parent) {
  if (!original) return nullptr;
  std::unordered_map<const Object*, Object*> map;
  GameObject* copy = nullptr;
  {
  // Closes before the return, so the copy's Awake and OnEnable have run when the caller gets it,
  // unless an outer batch is open.
  CreationBatch batch;
  copy = SceneInternals::CloneTree(original, map);
  SceneInternals::RemapTree(copy, map);
  if (parent) {
    copy->transform_->parent_ = parent;
    parent->children_.push_back(copy->transform_);
  } else {
    // A copy without a parent takes the original's world pose: local 1 under a parent at 10
    // becomes 11. With a parent it keeps the local values.
    copy->transform_->localPosition_ = original->transform_->position();
    copy->transform_->localRotation_ = original->transform_->rotation();
    copy->transform_->localScale_ = original->transform_->lossyScale();
    S().roots.push_back(copy);
  }
  // The top id is enough, since Mark goes down to the children.
  S().batchMade.push_back(copy->id());
  ++Transform::changes_;
  }
  return copy;
}

// Queues only an id, so asking twice has no further effect: the second id reads as null by then.
void Destroy(GameObject* object, float delay) {
  if (!object) return;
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
  SceneInternals::Deactivate(component);
  if (component->awoken_) {
    component->awoken_ = false;
    Guarded(component, "OnDestroy", [component] { component->OnDestroy(); });
  }
  // The component is looked up again because its hooks may have changed the list. Erasing the
  // entry deletes it.
  auto& list = go->components_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == component) {
      list.erase(it);
      break;
    }
}

void DontDestroyOnLoad(GameObject* object) {
  if (object && !object->transform()->parent()) object->dontDestroyOnLoad_ = true;
}

// This is the real list and changes as objects come and go; copy it before a loop that destroys,
// as LoadSceneNow does.
const std::vector<GameObject*>& RootObjects() { return S().roots; }

// ---- scenes -------------------------------------------------------------------------

void SceneManager::SetBuildScene(int index, const std::string& name, SceneBuilder builder) {
  auto& scenes = S().scenes;
  if (index < 0) return;
  // Setting index 3 first makes four entries; the first three have no builder, and LoadSceneNow
  // refuses them.
  if (static_cast<size_t>(index) >= scenes.size()) scenes.resize(static_cast<size_t>(index) + 1);
  scenes[static_cast<size_t>(index)] = {name, std::move(builder)};
}

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(S().scenes.size()); }

// Only a request, served at the end of the frame. The last call wins, and a negative index
// withdraws it.
void SceneManager::LoadScene(int buildIndex) { S().requestedScene = buildIndex; }

int SceneManager::activeSceneIndex() { return S().activeScene; }

const std::string& SceneManager::activeSceneName() {
  static const std::string none;
  auto& s = S();
  return s.activeScene >= 0 ? s.scenes[static_cast<size_t>(s.activeScene)].name : none;
}

bool SceneManager::LoadSceneNow(int buildIndex, std::string* error) {
  auto& s = S();
  if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= s.scenes.size() || !s.scenes[static_cast<size_t>(buildIndex)].builder) {
    std::string msg = "no scene with build index " + std::to_string(buildIndex);
    Log::Error(msg);
    if (error) *error = msg;
    return false;
  }
  std::vector<GameObject*> old = s.roots;
  for (GameObject* r : old)
    if (!r->dontDestroyOnLoad()) DestroyImmediate(r);
  // Tells kept objects from those a failing builder leaves behind.
  std::vector<GameObject*> survivors = s.roots;
  std::string err;
  bool ok;
  {
    // Every live component wakes in scene order when the batch ends; Starts come
    // before the first Update.
    CreationBatch batch;
    ok = s.scenes[static_cast<size_t>(buildIndex)].builder(&err);
    if (!ok) {
      // Collected first, because each destroy changes roots. The batch is still open, so these
      // objects go without having had an Awake.
      std::vector<GameObject*> fresh;
      for (GameObject* r : s.roots)
        if (std::find(survivors.begin(), survivors.end(), r) == survivors.end()) fresh.push_back(r);
      for (GameObject* r : fresh) DestroyImmediate(r);
    }
  }
  if (!ok) {
    Log::Error("scene " + s.scenes[static_cast<size_t>(buildIndex)].name + " failed to load: " + err);
    if (error) *error = err;
    return false;
  }
  s.activeScene = buildIndex;
  return true;
}

// ---- systems and the frame ---------------------------------------------------------------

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

void Frame::RunPendingStarts() {
  auto& s = S();
  // Starts may make new components whose Starts also run now.
  for (size_t i = 0; i < s.pendingStarts.size(); ++i) {
    Component* c = LookupComponent(s.pendingStarts[i]);
    if (!c || c->started_) continue;
    if (!c->isActiveAndEnabled()) {
      // Dropped without Start, and the cleared flag lets Activate queue it again.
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
  auto& s = S();
  // The count is fixed up front, so components made by these hooks wait for the next pass.
  size_t n = s.behaviours.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = LookupComponent(s.behaviours[i]);
    if (c && c->started_ && c->isActiveAndEnabled()) Guarded(c, "FixedUpdate", [c] { c->FixedUpdate(); });
  }
  RunPhase(FramePhase::FixedStep);
}

void Frame::RunUpdate() {
  auto& s = S();
  size_t n = s.behaviours.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = LookupComponent(s.behaviours[i]);
    if (c && c->started_ && c->isActiveAndEnabled()) Guarded(c, "Update", [c] { c->Update(); });
  }
}

void Frame::RunLateUpdate() {
  auto& s = S();
  size_t n = s.behaviours.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = LookupComponent(s.behaviours[i]);
    if (c && c->started_ && c->isActiveAndEnabled()) Guarded(c, "LateUpdate", [c] { c->LateUpdate(); });
  }
}

void Frame::RunPhase(FramePhase phase) {
  SceneInternals::SortSystems();
  auto& systems = S().systems;
  for (size_t i = 0; i < systems.size(); ++i) {
    if (systems[i].phase != phase) continue;
    try {
      systems[i].run();
    } catch (const std::exception& e) {
      Log::Error(std::string("an engine system failed: ") + e.what());
    }
  }
}

void Frame::RunEndOfFrameDestroys() {
  auto& s = S();
  std::vector<ObjectId> now;
  // Swapped out, so a Destroy called from a hook below waits for the next frame's pass.
  now.swap(s.endOfFrameDestroys);
  double t = Time::time();
  for (auto it = s.timedDestroys.begin(); it != s.timedDestroys.end();) {
    // The small margin absorbs rounding: at 2.0, an entry due at 2.0000005 goes now rather than a
    // frame late.
    if (t + 1e-6 >= it->time) {
      now.push_back(it->object);
      it = s.timedDestroys.erase(it);
    } else {
      ++it;
    }
  }
  for (ObjectId id : now) {
    // Null when an earlier entry already took this object, such as a parent and then its child.
    Object* o = detail::LookupObject(id);
    if (!o) continue;
    if (auto* go = dynamic_cast<GameObject*>(o)) DestroyImmediate(go);
    else if (auto* c = dynamic_cast<Component*>(o)) DestroyImmediate(c);
  }
  if (s.requestedScene >= 0) {
    int index = s.requestedScene;
    // Cleared before the load, so an Awake in the new scene can request another, which is kept for
    // the next frame.
    s.requestedScene = -1;
    SceneManager::LoadSceneNow(index);
  }
  Sweep(s.behaviours);
}

void ClearWorld() {
  auto& s = S();
  while (!s.roots.empty()) DestroyImmediate(s.roots.back());
  // The roots, including those marked to outlast a scene load, are gone by now, so these lists
  // hold only dead ids. Systems and build scenes stay registered.
  s.behaviours.clear();
  s.pendingStarts.clear();
  s.endOfFrameDestroys.clear();
  s.timedDestroys.clear();
  s.requestedScene = -1;
  s.activeScene = -1;
}

}  // namespace engine
