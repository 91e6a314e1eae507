// 3D queries: box and sphere colliders on scene objects and the nearest-hit ray cast.
// Colliders follow their object's world transform (position, rotation and scale) at
// the moment of the query; inactive objects and disabled colliders are never hit.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ray.h"

namespace engine {

class Collider;

struct RaycastHit {
  Ref<Collider> collider;
  Ref<GameObject> gameObject;
  Vec3 point{};
  Vec3 normal{};  // unit, facing the ray
  float distance = 0;
};

class Collider : public Component {
  QUORL_COMPONENT(Collider, Component)
 public:
  // This collider alone, ignoring its enabled state and layer. A ray that starts
  // inside the shape does not hit it.
  virtual bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance) const = 0;
  ~Collider() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool registered_ = false;
};

class BoxCollider final : public Collider {
  QUORL_COMPONENT(BoxCollider, Collider)
 public:
  Vec3 center{};       // local space
  Vec3 size{1, 1, 1};  // local space, before the transform's scale
  bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance) const override;
};

class SphereCollider final : public Collider {
  QUORL_COMPONENT(SphereCollider, Collider)
 public:
  Vec3 center{};        // local space
  float radius = 0.5f;  // scaled by the largest axis of the world scale
  bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance) const override;
};

namespace Physics {
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The nearest hit within maxDistance among live, enabled colliders on the mask's
// layers. False (and *hit untouched) when nothing is hit.
bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance = kInfinity,
             uint32_t layerMask = kDefaultRaycastLayers);
}  // namespace Physics

}  // namespace engine
