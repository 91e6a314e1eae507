/*
 * Copies a subtree in two passes. CloneTree makes the objects and maps each original to its copy,
 * then RemapTree turns references within the original tree towards the copies. The second pass
 * needs the finished map, since a field may refer to an object cloned later. Only then does
 * InstantiateTree attach the copy to the scene.
 */
#include "engine/core/instantiate.h"

#include "engine/core/lifecycle.h"
#include "engine/core/scene_internals.h"
#include "engine/log/log.h"

namespace engine {

GameObject* SceneInternals::CloneTree(const GameObject* src, CopyMap& map) {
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
    if (!type.createComponent) {
      Log::Warning("Instantiate: component " + type.name + " on " + src->name + " cannot be copied");
      continue;
    }
    std::unique_ptr<Component> dc = type.createComponent();
    // Fields are copied as they stand, so until RemapTree runs a copied reference can still point
    // into the original tree.
    for (const FieldInfo& f : type.fields) f.copy(dc.get(), sc);
    dc->enabled_ = sc->enabled_;
    map[sc] = dc.get();
    dst->AddComponent(std::move(dc));
  }
  for (Transform* child : src->transform_->children_) {
    GameObject* c = CloneTree(child->gameObject(), map);
    // Inner links are set directly; Attach is called just once, for the top of the copy.
    c->transform_->parent_ = dst->transform_;
    dst->transform_->children_.push_back(c->transform_);
  }
  return dst;
}

void SceneInternals::RemapTree(GameObject* go, const CopyMap& map) {
  RefVisitor visit = [&](Object*& o) {
    auto it = map.find(o);
    // A target outside the copied tree is not in the map, so the copy goes on sharing it with the
    // original.
    if (it != map.end()) o = it->second;
  };
  for (size_t i = 1; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    for (const FieldInfo& f : c->type().fields)
      if (f.visitRefs) f.visitRefs(c, visit);
  }
  for (Transform* child : go->transform_->children_) RemapTree(child->gameObject(), map);
}

GameObject* SceneInternals::InstantiateTree(const GameObject* original, Transform* parent) {
  CopyMap map;
  GameObject* copy = nullptr;
  {
    CreationBatch batch;  // the copies wake together, once every reference points at them
    copy = CloneTree(original, map);
    RemapTree(copy, map);
    // An original at local x 2 under an unrotated, unscaled parent at x 10 gives a root copy at x
    // 12. With a parent given, the copied local values stay.
    if (!parent) {
      // A root copy stands where the original is seen.
      copy->transform_->localPosition_ = original->transform_->position();
      copy->transform_->localRotation_ = original->transform_->rotation();
      copy->transform_->localScale_ = original->transform_->lossyScale();
    }
    Attach(copy, parent);
    Get().batchMade.push_back(copy->id());
    copy->transform_->Touch();
  }
  return copy;
}

GameObject* Instantiate(const GameObject* original, Transform* parent) {
  return original ? SceneInternals::InstantiateTree(original, parent) : nullptr;
}

}  // namespace engine
