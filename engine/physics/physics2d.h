// 2D queries: axis-aligned box colliders on scene objects and the box overlap query.
// A box sits at its object's world x, y plus its offset, with its stored size (the
// transform's scale and rotation do not change it). Boxes live in a uniform spatial
// hash, so a query costs in proportion to the boxes near it.
//
// Moves take effect at once: a query first re-reads the transforms of the boxes (only
// after some transform changed, when the scene runtime counts changes). Inactive
// objects and disabled colliders are never found.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ray.h"

namespace engine {

class BoxCollider2D final : public Component {
  QUORL_COMPONENT(BoxCollider2D, Component)
 public:
  ~BoxCollider2D() override;
  Vec2 size() const { return size_; }
  void setSize(Vec2 size);
  Vec2 offset() const { return offset_; }
  void setOffset(Vec2 offset);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct Physics2DWorld;
  Vec2 size_{1, 1};
  Vec2 offset_{};
  int32_t proxy_ = -1;  // slot in the spatial hash while enabled and live
};

namespace Physics2D {
// Every box that overlaps the box at centre of the given size, turned by angle
// (degrees, counter-clockwise), on the mask's layers. Boxes that only touch at an edge
// or a corner do not overlap. Results replace the contents of *results (kept as the
// caller's buffer, so repeated queries do not allocate); returns their count.
int OverlapBox(Vec2 centre, Vec2 size, std::vector<Ref<BoxCollider2D>>* results, float angle = 0,
               uint32_t layerMask = kDefaultRaycastLayers);

// Re-reads every box's transform now.
void SyncColliders();
// On (the default), every query syncs first. Off, queries see the boxes where the
// last sync found them: for a caller that moves many boxes, syncs once, then queries.
void SetAutoSyncColliders(bool on);
bool autoSyncColliders();

// The hash's cell size, in world units.
constexpr float kCellSize = 0.25f;
}  // namespace Physics2D

}  // namespace engine
