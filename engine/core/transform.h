// Transform: local position, rotation and scale, the parent and the ordered children.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Transform final : public Component {
  QUORL_COMPONENT(Transform, Component)
 public:
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p) {
    localPosition_ = p;
    Touch();
  }
  void setLocalRotation(Quat q) {
    localRotation_ = q;
    Touch();
  }
  void setLocalScale(Vec3 s) {
    localScale_ = s;
    Touch();
  }
  // Grows with every change of any transform (and of the tree's shape), so caches of world
  // positions (the 2D physics hash) know when to look again.
  static uint64_t changeCount() { return changes_; }
  // Grows with every change of the local values of this transform or of one above it (a new
  // parent aside: GameObject::structureChanges counts those), so a cache of a world position can
  // tell that nothing on the way up moved.
  uint64_t chainVersion() const {
    uint64_t sum = 0;
    for (const Transform* t = this; t; t = t->parent_) sum += t->localVersion_;
    return sum;
  }

  Vec3 position() const;
  void setPosition(Vec3 world);
  Quat rotation() const;
  void setRotation(Quat world);
  Vec3 lossyScale() const;
  Mat4 localToWorldMatrix() const { return World(); }
  Mat4 worldToLocalMatrix() const;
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
  friend struct SceneInternals;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  void Touch() {
    ++changes_;
    ++localVersion_;
  }
  // The world matrix, kept while this transform's local values, its parent and the parent's
  // world matrix stay as they were: a frame computes each once, not once per descendant and per
  // read (drawing, ray casts and the checkers' boxes, a hundred children of one rope, all ask).
  // Computed as it always was, so every value is the same to the bit.
  const Mat4& World() const;
  uint64_t localVersion_ = 0;
  mutable Mat4 world_, inverse_;
  mutable uint64_t worldStamp_ = 0;    // a value no other world matrix had, 0 while none is kept
  mutable uint64_t inverseStamp_ = 0;  // the worldStamp_ inverse_ was made from
  mutable uint64_t builtLocal_ = 0, builtFromParent_ = 0;
  mutable const Transform* builtParent_ = nullptr;
  mutable uint64_t checkedAtChange_ = 0;  // changeCount() when world_ was last found current
  static inline uint64_t stamps_ = 0;
  static inline uint64_t changes_ = 0;
};

}  // namespace engine
