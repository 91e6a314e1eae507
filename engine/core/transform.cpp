/*
 * Computes world matrices on demand from local values, caches them, and edits the parent and child
 * links of the tree. Writes to the local values call Touch, which raises a global change count and
 * the transform's own version; World compares both with what it last built from, so a write stays
 * cheap and a read rebuilds only what moved. A transform without a parent has its place in the
 * scene's root list, not in a children list.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/scene_internals.h"
#include "engine/log/assert.h"
#include "engine/log/log.h"

namespace engine {

// Written out by hand: the builder lives in engine/reflect, above this module, and a
// transform has no described fields of its own.
const TypeInfo& Transform::StaticType() {
  static const TypeInfo info = [] {
    TypeInfo i;
    i.name = kDescribedName;
    i.base = &Component::StaticType();
    i.createComponent = [] { return std::unique_ptr<Component>(new Transform()); };
    return i;
  }();
  return info;
}

static const bool transformRegistered = Types::Register(Transform::StaticType());

const Mat4& Transform::World() const {
  // No transform anywhere changed since this one was last found current: nothing to walk.
  if (worldStamp_ != 0 && checkedAtChange_ == changes_) return world_;
  checkedAtChange_ = changes_;
  const Mat4* parentWorld = parent_ ? &parent_->World() : nullptr;
  // Read after the parent's World() call above, which may rebuild the parent and renew its stamp.
  const uint64_t parentStamp = parent_ ? parent_->worldStamp_ : 0;
  // When an unrelated object moves, the quick test above fails, but the four values here still
  // match and the kept matrix is returned without a rebuild.
  if (worldStamp_ != 0 && builtLocal_ == localVersion_ && builtParent_ == parent_ && builtFromParent_ == parentStamp)
    return world_;
  Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
  world_ = parentWorld ? *parentWorld * local : local;
  // One counter serves all transforms and is raised before use, so a stamp is never 0 and never
  // repeats. A child built from a parent stamped 7 sees a higher number once that parent is
  // rebuilt.
  worldStamp_ = ++stamps_;
  builtLocal_ = localVersion_;
  builtParent_ = parent_;
  builtFromParent_ = parentStamp;
  return world_;
}

Mat4 Transform::worldToLocalMatrix() const {
  const Mat4& world = World();
  // World() must run before this comparison, since it may renew worldStamp_.
  if (inverseStamp_ != worldStamp_) {
    inverse_ = world.Inverse();
    inverseStamp_ = worldStamp_;
  }
  return inverse_;
}

Vec3 Transform::position() const {
  return parent_ ? parent_->localToWorldMatrix().MultiplyPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(Vec3 world) {
  Touch();
  localPosition_ = parent_ ? parent_->worldToLocalMatrix().MultiplyPoint(world) : world;
}

Quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Transform::setRotation(Quat world) {
  Touch();
  // The conjugate equals the inverse only for unit quaternions, and normalizing keeps rounding
  // from building up over repeated sets. With the parent turned 90 degrees about an axis, a world
  // turn of 120 about the same axis is stored as 30.
  localRotation_ = parent_ ? (parent_->rotation().Conjugate() * world).Normalized() : world;
}

Vec3 Transform::lossyScale() const { return parent_ ? Scale(parent_->lossyScale(), localScale_) : localScale_; }

Transform* Transform::GetChild(int index) const {
  return index >= 0 && index < childCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

int Transform::GetSiblingIndex() const {
  if (parent_) {
    const auto& list = parent_->children_;
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
  }
  auto& roots = SceneInternals::Get().roots;
  auto it = std::find(roots.begin(), roots.end(), gameObject());
  return static_cast<int>(it - roots.begin());
}

void Transform::SetSiblingIndex(int index) {
  // Sibling order moves nothing in the world, so changes_ stays as it is and cached matrices
  // remain current.
  ++GameObject::structureChanges_;
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The transform is already out of the list, so index is its final place: in A B C, moving A to
    // 2 gives B C A, and 9 is clamped to the same 2.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
  } else {
    auto& roots = SceneInternals::Get().roots;
    auto it = std::find(roots.begin(), roots.end(), gameObject());
    QUORL_ASSERT(it != roots.end(), "an object without a parent is in the scene's root list");
    if (it == roots.end()) return;
    roots.erase(it);
    index = std::clamp(index, 0, static_cast<int>(roots.size()));
    roots.insert(roots.begin() + index, gameObject());
  }
}

// Takes one name per round: "Panel/Button" looks for Panel, then for Button below it. The first of
// several children with equal names wins, a missing name gives null, and an empty path gives this
// transform.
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
  // Starts at the new parent itself, so it refuses this transform too. A loop in the tree would
  // leave World() and root() without an end.
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) {
      Log::Warning("SetParent: " + gameObject()->name + " cannot become a child of its own descendant");
      return;
    }
  // The world values have to be read before Detach, while the old parent still applies.
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  Vec3 worldScale = lossyScale();
  GameObject* go = gameObject();
  SceneInternals::Detach(go);
  // Without worldPositionStays no local value is touched, so this alone makes World() look past
  // its quick test and notice the new parent.
  ++changes_;
  SceneInternals::Attach(go, parent);
  if (worldPositionStays) {
    setPosition(worldPos);
    setRotation(worldRot);
    Vec3 ps = parent ? parent->lossyScale() : Vec3{1, 1, 1};
    // World scale 6 under a parent scale of 2 becomes local 3; a parent scale of 0 cannot be
    // divided out, so the world value is stored unchanged.
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    Touch();
  }
  SceneInternals::Propagate(go);
}

}  // namespace engine
