#include "engine/physics/physics3d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/log/assert.h"
#include "engine/reflect/describe.h"

namespace engine {

QUORL_DESCRIBE_UNLISTED(Collider) {}

QUORL_DESCRIBE(BoxCollider) {
  t.Field("center", &BoxCollider::center);
  t.Field("size", &BoxCollider::size);
}

QUORL_DESCRIBE(SphereCollider) {
  t.Field("center", &SphereCollider::center);
  t.Field("radius", &SphereCollider::radius);
}

namespace {

// Enabled colliders on live objects, in the order they became so (ties go to the first).
std::vector<Collider*>& Registry() {
  static auto* colliders = new std::vector<Collider*>();  // never destroyed: outlives scene teardown
  return *colliders;
}

void Unregister(Collider* c) {
  auto& list = Registry();
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

float Determinant3(const Mat4& m) {
  return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
         m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
         m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void FillHit(const Collider* c, const Ray& ray, float t, Vec3 normal, RaycastHit* hit) {
  if (!hit) return;
  hit->collider = const_cast<Collider*>(c);
  hit->gameObject = c->gameObject();
  hit->distance = t;
  hit->point = ray.GetPoint(t);
  hit->normal = normal;
}

}  // namespace

Collider::~Collider() {
  if (registered_) Unregister(this);
}

void Collider::OnEnable() {
  QUORL_ASSERT(!registered_, "OnEnable and OnDisable alternate");
  if (registered_) return;
  registered_ = true;
  Registry().push_back(this);
}

void Collider::OnDisable() {
  QUORL_ASSERT(registered_, "OnEnable and OnDisable alternate");
  if (!registered_) return;
  registered_ = false;
  Unregister(this);
}

// The ray goes into the box's local space, where the box is axis-aligned; the affine
// map keeps the ray parameter, so the local t is the world distance.
bool BoxCollider::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance) const {
  const Transform* t = transform();
  if (!t || !(maxDistance >= 0)) return false;
  Mat4 toWorld = t->localToWorldMatrix();
  if (std::fabs(Determinant3(toWorld)) < 1e-18f) return false;  // flattened by a zero scale
  Mat4 toLocal = toWorld.Inverse();
  Vec3 o = toLocal.MultiplyPoint(ray.origin);
  Vec3 d = toLocal.MultiplyVector(ray.direction);
  if (!Finite(o) || !Finite(d)) return false;

  float tEnter = -Physics::kInfinity, tExit = Physics::kInfinity;
  int enterAxis = -1;
  float enterSign = 0;
  for (int axis = 0; axis < 3; ++axis) {
    float half = std::fabs(size[axis]) * 0.5f;
    float lo = center[axis] - half, hi = center[axis] + half;
    if (d[axis] == 0.0f) {
      if (o[axis] < lo || o[axis] > hi) return false;
      continue;
    }
    float inv = 1.0f / d[axis];
    float t0 = (lo - o[axis]) * inv, t1 = (hi - o[axis]) * inv;
    float sign = -1.0f;  // entering through the low face
    if (t0 > t1) {
      std::swap(t0, t1);
      sign = 1.0f;
    }
    if (t0 > tEnter) {
      tEnter = t0;
      enterAxis = axis;
      enterSign = sign;
    }
    tExit = std::min(tExit, t1);
    if (tEnter > tExit) return false;
  }
  // Starting inside (or a ray parallel inside all slabs) is no hit.
  if (enterAxis < 0 || tEnter < 0 || tEnter > maxDistance) return false;

  // Normals go to world space by the inverse transpose.
  Vec3 n{};
  n[enterAxis] = enterSign;
  Vec3 worldNormal{toLocal.at(0, 0) * n.x + toLocal.at(1, 0) * n.y + toLocal.at(2, 0) * n.z,
                   toLocal.at(0, 1) * n.x + toLocal.at(1, 1) * n.y + toLocal.at(2, 1) * n.z,
                   toLocal.at(0, 2) * n.x + toLocal.at(1, 2) * n.y + toLocal.at(2, 2) * n.z};
  FillHit(this, ray, tEnter, worldNormal.Normalized(), hit);
  return true;
}

// A sphere stays a sphere under any scale: the largest axis of the world scale sizes it.
bool SphereCollider::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance) const {
  const Transform* t = transform();
  if (!t || !(maxDistance >= 0)) return false;
  Vec3 c = t->TransformPoint(center);
  Vec3 s = t->lossyScale();
  float r = std::fabs(radius) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  if (!Finite(c) || !std::isfinite(r) || r <= 0) return false;

  Vec3 oc = ray.origin - c;
  float b = Dot(oc, ray.direction);
  float cc = Dot(oc, oc) - r * r;
  if (cc < 0) return false;  // starts inside
  float disc = b * b - cc;
  if (disc < 0 || b > 0) return false;  // misses, or the sphere is behind
  float tHit = -b - std::sqrt(disc);
  if (tHit < 0) tHit = 0;
  if (tHit > maxDistance) return false;
  Vec3 point = ray.GetPoint(tHit);
  FillHit(this, ray, tHit, (point - c).Normalized(), hit);
  return true;
}

bool Physics::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, uint32_t layerMask) {
  if (ray.direction.LengthSq() == 0.0f || !Finite(ray.origin) || !Finite(ray.direction)) return false;
  RaycastHit best;
  bool found = false;
  float limit = maxDistance;
  for (Collider* c : Registry()) {
    if (!c->isActiveAndEnabled() || !LayerInMask(c->gameObject()->layer, layerMask)) continue;
    RaycastHit h;
    if (c->Raycast(ray, &h, limit) && (!found || h.distance < best.distance)) {
      best = h;
      found = true;
      limit = h.distance;
    }
  }
  if (found && hit) *hit = best;
  return found;
}

}  // namespace engine
