#include "engine/rope/tube.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
          (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
         0.5f;
}

Vec3 AnyPerpendicular(Vec3 t) {
  Vec3 axis = std::fabs(t.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  return Cross(t, axis).Normalized();
}

bool IsIdentity(const Mat4& m) {
  const Mat4 identity;
  return std::equal(m.m, m.m + 16, identity.m);
}

}  // namespace

void TubeMeshBuilder::Update(const RopeActor& actor) {
  mesh_.radii.clear();
  Build(actor, Mat4::Identity(), {mesh_.positions, mesh_.normals, mesh_.uvs, mesh_.colors, mesh_.indices});
}

bool TubeMeshBuilder::Build(const RopeActor& actor, const Mat4& toSpace, TubeArrays out) {
  const int sides = std::clamp(settings.sides, 3, 64);
  const int sub = std::clamp(settings.subdivisions, 1, 16);
  const int n = actor.solver ? actor.particleCount : 0;
  const int rings = n >= 2 ? (n - 1) * sub + 1 : 0;
  const int maxRings = std::max(actor.poolSize() - 1, 0) * sub + 1;
  const size_t maxVerts = static_cast<size_t>(maxRings) * (sides + 1);
  if (out.positions.capacity() < maxVerts) {  // once, for the whole pool
    out.positions.reserve(maxVerts);
    out.normals.reserve(maxVerts);
    out.uvs.reserve(maxVerts);
    out.colors.reserve(maxVerts);
    out.indices.reserve(static_cast<size_t>(std::max(maxRings - 1, 0)) * sides * 6);
    centers_.reserve(maxRings);
    ringRadii_.reserve(maxRings);
  }
  if (static_cast<int>(cosines_.size()) != sides + 1) {
    cosines_.resize(sides + 1);
    sines_.resize(sides + 1);
    for (int j = 0; j <= sides; ++j) {
      float angle = 2 * kPi * j / sides;
      cosines_[j] = std::cos(angle);
      sines_[j] = std::sin(angle);
    }
  }
  const size_t verts = static_cast<size_t>(rings) * (sides + 1);
  const bool resized = out.positions.size() != verts;
  centers_.resize(rings);
  ringRadii_.resize(rings);
  out.positions.resize(verts);
  out.normals.resize(verts);
  out.uvs.resize(verts);
  out.colors.resize(verts);
  if (rings == 0) {
    const bool written = !out.indices.empty() || indexedRings_ != 0;
    out.indices.clear();
    indexedRings_ = 0;
    return written;
  }

  auto positions = actor.solver->renderPositions();
  auto radii = actor.solver->radii();
  auto point = [&](int i) {
    const Vec4& p = positions[actor.solverIndices[std::clamp(i, 0, n - 1)]];
    return Vec3{p.x, p.y, p.z};
  };
  for (int i = 0; i + 1 < n; ++i) {
    Vec3 p1 = point(i), p2 = point(i + 1);
    Vec3 p0 = i > 0 ? point(i - 1) : p1 * 2.0f - p2;  // mirrored ends keep the tube straight there
    Vec3 p3 = i + 2 < n ? point(i + 2) : p2 * 2.0f - p1;
    float r1 = radii[actor.solverIndices[i]], r2 = radii[actor.solverIndices[i + 1]];
    for (int k = 0; k < sub; ++k) {
      float t = static_cast<float>(k) / sub;
      centers_[i * sub + k] = CatmullRom(p0, p1, p2, p3, t);
      ringRadii_[i * sub + k] = Lerp(r1, r2, t) * settings.radiusScale;
    }
  }
  centers_[rings - 1] = point(n - 1);
  ringRadii_[rings - 1] = radii[actor.solverIndices[n - 1]] * settings.radiusScale;

  // Rings: the normal is carried from ring to ring (parallel transport), so the tube never twists.
  const bool identity = IsIdentity(toSpace);
  Vec3 normal;
  float along = 0;
  for (int r = 0; r < rings; ++r) {
    Vec3 tangent = (centers_[std::min(r + 1, rings - 1)] - centers_[std::max(r - 1, 0)]).Normalized();
    if (tangent.LengthSq() < 0.5f) tangent = {0, 0, 1};
    if (r == 0) {
      normal = AnyPerpendicular(tangent);
    } else {
      along += Distance(centers_[r], centers_[r - 1]);
      normal = (normal - tangent * Dot(normal, tangent)).Normalized();
      if (normal.LengthSq() < 0.5f) normal = AnyPerpendicular(tangent);
    }
    const Vec3 binormal = Cross(tangent, normal);
    const Vec3 center = centers_[r];
    const float radius = ringRadii_[r];
    const float v = radius > 0 ? along / (2 * kPi * radius) : along;
    const size_t first = static_cast<size_t>(r) * (sides + 1);
    Vec3* pos = out.positions.data() + first;
    Vec3* nrm = out.normals.data() + first;
    Vec2* uv = out.uvs.data() + first;
    for (int j = 0; j <= sides; ++j) {
      const Vec3 dir = normal * cosines_[j] + binormal * sines_[j];
      const Vec3 p = center + dir * radius;
      if (identity) {
        pos[j] = p;
        nrm[j] = dir;
      } else {
        pos[j] = toSpace.MultiplyPoint(p);
        nrm[j] = toSpace.MultiplyVector(dir).Normalized();
      }
      uv[j] = {static_cast<float>(j) / sides, v};
    }
  }

  const Color color = actor.def.blueprint.color;
  if (resized || !colored_ || !(color == color_)) {
    std::fill(out.colors.begin(), out.colors.end(), color);
    colored_ = true;
    color_ = color;
  }
  if (indexedRings_ != rings || indexedSides_ != sides || out.indices.size() != static_cast<size_t>(rings - 1) * sides * 6) {
    out.indices.resize(static_cast<size_t>(rings - 1) * sides * 6);
    size_t k = 0;
    for (int r = 0; r + 1 < rings; ++r)
      for (int j = 0; j < sides; ++j) {
        uint32_t a = static_cast<uint32_t>(r * (sides + 1) + j), b = a + sides + 1;
        // Counter-clockwise seen from outside, so back-face culling keeps the outer surface.
        out.indices[k++] = a, out.indices[k++] = a + 1, out.indices[k++] = b;
        out.indices[k++] = a + 1, out.indices[k++] = b + 1, out.indices[k++] = b;
      }
    indexedRings_ = rings;
    indexedSides_ = sides;
    return true;
  }
  return false;
}

}  // namespace engine
