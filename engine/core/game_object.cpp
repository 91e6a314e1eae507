/*
 * Builds and tears down scene objects and keeps the hierarchy and the list of roots in step.
 * Parent and child links live in Transform, so walks go through a transform's children and back to
 * their game objects. Attach and Detach change links and counters but wake nothing:
 * CreateGameObject calls Propagate after attaching or, while activation is suspended, records the
 * object's id in batchMade instead.
 */
#include "engine/core/game_object.h"

#include <algorithm>
#include <iterator>

#include "engine/core/scene_internals.h"
#include "engine/core/transform.h"
#include "engine/log/assert.h"

namespace engine {

// The transform goes straight into slot 0 without passing through AddComponent. CloneTree and
// RemapTree rely on that place when they count components from 1.
GameObject::GameObject(std::string name_) : name(std::move(name_)) {
  auto t = std::make_unique<Transform>();
  t->gameObject_ = this;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() {
  ++structureChanges_;
  // Children first; their transforms point at ours.
  std::vector<Transform*> children;
  // The list is moved out first, so the loop walks its own copy while the children are deleted.
  children.swap(transform_->children_);
  for (Transform* c : children) {
    c->parent_ = nullptr;
    delete c->gameObject();
  }
  // Tasks stop while all the components still exist; components_ is destroyed only after this body
  // ends.
  for (auto& c : components_) c->StopAllTasks();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  SceneInternals::Propagate(this);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->gameObject_ = this;
  components_.push_back(std::move(component));
  ++structureChanges_;
  // A subclass of a described class (not described itself) may have hooks of its own.
  const TypeInfo& type = c->type();
  // The described hook mask counts only when the description belongs to this exact class;
  // otherwise kAllFrameHooks is used. A mask of 5 puts the id in lists 0 and 2.
  const uint8_t hooks = type.cppType && *type.cppType == typeid(*c) ? type.frameHooks : kAllFrameHooks;
  auto& lists = SceneInternals::Get().frameHookLists;
  for (int k = 0; k < 3; ++k)
    if (hooks & (1u << k)) lists[k].push_back(c->id());
  // Activation comes last, so the component already has its object and its place in the lists.
  if (live_) SceneInternals::Activate(c);
  return c;
}

int GameObject::ChildCount() const { return transform_->childCount(); }
GameObject* GameObject::Child(int index) const {
  return transform_->children_[static_cast<size_t>(index)]->gameObject();
}

Component* GameObject::GetComponentOfType(const TypeInfo& type) const {
  for (const auto& c : components_)
    if (c->type().IsA(type)) return c.get();
  return nullptr;
}

GameObject* GameObject::Find(std::string_view name_) {
  for (GameObject* r : SceneInternals::Get().roots)
    if (GameObject* f = SceneInternals::FindLive(r, name_)) return f;
  return nullptr;
}

GameObject* CreateGameObject(const std::string& name, Transform* parent) {
  auto* go = new GameObject(name);
  SceneInternals::Attach(go, parent);
  auto& s = SceneInternals::Get();
  if (s.suspendActivation > 0) s.batchMade.push_back(go->id());
  else SceneInternals::Propagate(go);
  return go;
}

const std::vector<GameObject*>& RootObjects() { return SceneInternals::Get().roots; }

// ---- hierarchy steps shared by the scene runtime ----

void SceneInternals::Attach(GameObject* go, Transform* parent) {
  Transform* t = go->transform_;
  ++GameObject::structureChanges_;
  ++Transform::changes_;  // its world position (and its children's) now hangs from `parent`
  t->parent_ = parent;
  if (parent) {
    parent->children_.push_back(t);
    go->dontDestroyOnLoad_ = false;  // only roots survive scene loads
  } else {
    Get().roots.push_back(go);
  }
}

void SceneInternals::Detach(GameObject* go) {
  Transform* t = go->transform_;
  ++GameObject::structureChanges_;
  ++Transform::changes_;
  if (t->parent_) {
    auto& siblings = t->parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), t), siblings.end());
    t->parent_ = nullptr;
  } else {
    // Teardowns take the last root first, so the search from the back ends at once and
    // destroying n roots stays linear.
    auto& roots = Get().roots;
    auto it = std::find(roots.rbegin(), roots.rend(), go);
    QUORL_ASSERT(it != roots.rend(), "an object without a parent is in the scene's root list");
    // The base of a reverse iterator lies one past its element. With roots {a, b, go}, it.base()
    // is the end and std::next(it).base() is go.
    if (it != roots.rend()) roots.erase(std::next(it).base());
  }
}

GameObject* SceneInternals::FindLive(GameObject* go, std::string_view name) {
  if (!go->live_) return nullptr;
  if (go->name == name) return go;
  for (Transform* c : go->transform_->children_)
    if (GameObject* f = FindLive(c->gameObject(), name)) return f;
  return nullptr;
}

}  // namespace engine
