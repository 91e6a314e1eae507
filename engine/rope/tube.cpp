/*
 * Turns a line of points, either an actor's particles or a given list, into a triangle tube. Both
 * entry points smooth the points into ring centres and radii held in the builder, then share one
 * writer that sweeps a cross-section along them and takes each vertex through the caller's matrix.
 * Sizing has to come first, since it fills the sine and cosine tables and resizes the arrays that
 * the later steps index directly. What was last coloured, indexed and built is remembered between
 * calls, so colours and triangles are rewritten only when they no longer fit.
 */
#include "engine/rope/tube.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace engine {
namespace {

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the slopes there, (p2
// - p0) / 2 and (p3 - p1) / 2, so neighbouring segments join without a kink.
Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
          (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
         0.5f;
}

// Expects a unit `t`. The x axis serves unless `t` lies within about 26 degrees of it (cosine
// 0.9), where the cross product would shrink towards zero and lose its direction.
Vec3 AnyPerpendicular(Vec3 t) {
  Vec3 axis = std::fabs(t.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  return Cross(t, axis).Normalized();
}

// No projection: the last row is 0 0 0 1, so a point's w is exactly 1 and MultiplyPoint's
// divide changes nothing.
bool IsAffine(const Mat4& m) { return m.at(3, 0) == 0 && m.at(3, 1) == 0 && m.at(3, 2) == 0 && m.at(3, 3) == 1; }

// One ring through an affine `m`: the same arithmetic, operation for operation, as
// m.MultiplyPoint(center + dir * radius) and m.MultiplyVector(dir).Normalized() with
// dir = normal * cos + binormal * sin, four vertices at a time where SSE is there (square
// roots and divides round the same in a lane as alone), so the vertices are bit for bit
// those of the plain formulas. With SSE the tables run in whole groups of four past
// `count` (zeros there).
void WriteRingAffine(const Mat4& m, Vec3 normal, Vec3 binormal, Vec3 center, float radius, const float* cosines,
                     const float* sines, int count, Vec3* pos, Vec3* nrm) {
  // MultiplyVector adds the translation times a w of 0: kept, it decides the sign of a zero.
  const float t0[3] = {m.at(0, 3) * 0.0f, m.at(1, 3) * 0.0f, m.at(2, 3) * 0.0f};
  // Shared by both loops: the SSE loop leaves j at or past `count`, so the plain loop below it
  // then has nothing to do; without SSE it does the whole ring.
  int j = 0;
#if defined(__SSE2__)
  const __m128 nx = _mm_set1_ps(normal.x), ny = _mm_set1_ps(normal.y), nz = _mm_set1_ps(normal.z);
  const __m128 bx = _mm_set1_ps(binormal.x), by = _mm_set1_ps(binormal.y), bz = _mm_set1_ps(binormal.z);
  const __m128 cx = _mm_set1_ps(center.x), cy = _mm_set1_ps(center.y), cz = _mm_set1_ps(center.z);
  const __m128 rad = _mm_set1_ps(radius), tiny = _mm_set1_ps(1e-12f);
  __m128 row[3][4], zeroW[3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) row[r][c] = _mm_set1_ps(m.at(r, c));
    zeroW[r] = _mm_set1_ps(t0[r]);
  }
  // With 8 sides `count` is 9: the groups start at 0, 4 and 8, and the last one reads table
  // entries 8 to 11, which is why the tables are padded.
  for (; j < count; j += 4) {
    const __m128 co = _mm_loadu_ps(cosines + j), si = _mm_loadu_ps(sines + j);
    const __m128 dx = _mm_add_ps(_mm_mul_ps(nx, co), _mm_mul_ps(bx, si));
    const __m128 dy = _mm_add_ps(_mm_mul_ps(ny, co), _mm_mul_ps(by, si));
    const __m128 dz = _mm_add_ps(_mm_mul_ps(nz, co), _mm_mul_ps(bz, si));
    const __m128 px = _mm_add_ps(cx, _mm_mul_ps(dx, rad));
    const __m128 py = _mm_add_ps(cy, _mm_mul_ps(dy, rad));
    const __m128 pz = _mm_add_ps(cz, _mm_mul_ps(dz, rad));
    alignas(16) float out[6][4];
    __m128 v[3];
    for (int r = 0; r < 3; ++r) {
      // The sums are nested in the plain loop's left-to-right order; regrouping them would round
      // differently and break the bit-for-bit match.
      const __m128 p = _mm_add_ps(
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(row[r][0], px), _mm_mul_ps(row[r][1], py)), _mm_mul_ps(row[r][2], pz)),
          row[r][3]);
      _mm_store_ps(out[r], p);
      v[r] = _mm_add_ps(
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(row[r][0], dx), _mm_mul_ps(row[r][1], dy)), _mm_mul_ps(row[r][2], dz)),
          zeroW[r]);
    }
    const __m128 len =
        _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(v[0], v[0]), _mm_mul_ps(v[1], v[1])), _mm_mul_ps(v[2], v[2])));
    // A lane whose length is not above the threshold gets a zero normal: the mask wipes the NaN or
    // infinity that its divide may have produced.
    const __m128 keep = _mm_cmpgt_ps(len, tiny);
    for (int r = 0; r < 3; ++r) _mm_store_ps(out[3 + r], _mm_and_ps(keep, _mm_div_ps(v[r], len)));
    // Only lanes inside the ring are stored; the others would spill into the next ring's vertices
    // or, on the last ring, past the end of the arrays.
    for (int k = 0; k < 4 && j + k < count; ++k) {
      pos[j + k] = {out[0][k], out[1][k], out[2][k]};
      nrm[j + k] = {out[3][k], out[4][k], out[5][k]};
    }
  }
#endif
  for (; j < count; ++j) {
    const Vec3 dir = normal * cosines[j] + binormal * sines[j];
    const Vec3 p = center + dir * radius;
    float q[3], w[3];
    for (int r = 0; r < 3; ++r) {
      q[r] = m.at(r, 0) * p.x + m.at(r, 1) * p.y + m.at(r, 2) * p.z + m.at(r, 3);
      w[r] = m.at(r, 0) * dir.x + m.at(r, 1) * dir.y + m.at(r, 2) * dir.z + t0[r];
    }
    pos[j] = {q[0], q[1], q[2]};
    nrm[j] = Vec3{w[0], w[1], w[2]}.Normalized();
  }
}

}  // namespace

void TubeMeshBuilder::Update(const RopeActor& actor) {
  mesh_.radii.clear();
  Build(actor, Mat4::Identity(), {mesh_.positions, mesh_.normals, mesh_.uvs, mesh_.colors, mesh_.indices});
}

// The settings are compared as set, not as clamped, so going from 2 sides to 3 counts as a change
// although both build the same tube. Version 0 stands for no actor's build.
bool TubeMeshBuilder::IsBuilt(const RopeActor& actor, const Mat4& toSpace) const {
  return builtVersion_ != 0 && builtVersion_ == actor.shownVersion && actor.solver &&
         builtSettings_.sides == settings.sides && builtSettings_.subdivisions == settings.subdivisions &&
         builtSettings_.radiusScale == settings.radiusScale && colored_ && color_ == actor.def.blueprint.color &&
         std::equal(std::begin(toSpace.m), std::end(toSpace.m), std::begin(builtSpace_.m));
}

bool TubeMeshBuilder::Build(const RopeActor& actor, const Mat4& toSpace, TubeArrays out) {
  builtVersion_ = actor.solver ? actor.shownVersion : 0;
  builtSpace_ = toSpace;
  builtSettings_ = settings;
  const int sides = std::clamp(settings.sides, 3, 64);
  const int sub = std::clamp(settings.subdivisions, 1, 16);
  const int n = actor.solver ? actor.particleCount : 0;
  // One ring per subdivision plus one to close the end: 5 particles with 2 subdivisions give 4 * 2
  // + 1 = 9 rings. Fewer than two particles give none.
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
  // Runs even for zero rings, so that the vertex arrays are emptied before the early return.
  const bool resized = Size(rings, sides, out);
  if (rings == 0) return ClearIndices(out);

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
    // k stops short of `sub`, as t = 1 is the next segment's first ring. With 5 particles and 2
    // subdivisions the last segment writes rings 6 and 7, and ring 8 is set after the loop.
    for (int k = 0; k < sub; ++k) {
      float t = static_cast<float>(k) / sub;
      centers_[i * sub + k] = CatmullRom(p0, p1, p2, p3, t);
      // Linear, unlike the centres, so a radius never overshoots those of its two particles.
      ringRadii_[i * sub + k] = Lerp(r1, r2, t) * settings.radiusScale;
    }
  }
  centers_[rings - 1] = point(n - 1);
  ringRadii_[rings - 1] = radii[actor.solverIndices[n - 1]] * settings.radiusScale;
  return WriteRings(rings, sides, resized, actor.def.blueprint.color, toSpace, out);
}

bool TubeMeshBuilder::BuildAlong(const std::vector<Vec3>& points, float radius, Color color, const Mat4& toSpace,
                                 TubeArrays out) {
  builtVersion_ = 0;  // no actor's
  const int sides = std::clamp(settings.sides, 3, 64);
  const int sub = std::clamp(settings.subdivisions, 1, 16);
  const int n = static_cast<int>(points.size());
  const int rings = n >= 2 ? (n - 1) * sub + 1 : 0;
  const bool resized = Size(rings, sides, out);
  if (rings == 0) return ClearIndices(out);
  auto point = [&](int i) { return points[static_cast<size_t>(std::clamp(i, 0, n - 1))]; };
  // With just two points both outer neighbours are mirrored, and the curve becomes a straight line
  // with evenly spaced rings.
  for (int i = 0; i + 1 < n; ++i) {
    const Vec3 p1 = point(i), p2 = point(i + 1);
    const Vec3 p0 = i > 0 ? point(i - 1) : p1 * 2.0f - p2;
    const Vec3 p3 = i + 2 < n ? point(i + 2) : p2 * 2.0f - p1;
    for (int k = 0; k < sub; ++k) centers_[i * sub + k] = CatmullRom(p0, p1, p2, p3, static_cast<float>(k) / sub);
  }
  centers_[rings - 1] = point(n - 1);
  std::fill(ringRadii_.begin(), ringRadii_.end(), radius * settings.radiusScale);
  return WriteRings(rings, sides, resized, color, toSpace, out);
}

bool TubeMeshBuilder::Size(int rings, int sides, TubeArrays out) {
  // Padded with zeros to whole groups of four, so a ring's last group runs in SIMD lanes
  // too (the lanes past the ring are computed and dropped).
  const size_t padded = (static_cast<size_t>(sides) + 1 + 3) / 4 * 4;
  // The tables depend on `sides` alone, so a change of length or radius leaves them as they are.
  if (ringSides_ != sides) {
    ringSides_ = sides;
    cosines_.assign(padded, 0.0f);
    sines_.assign(padded, 0.0f);
    // Includes j = sides: the seam vertex is stored twice, so that u can reach 1 there instead of
    // running back to 0 across the last face.
    for (int j = 0; j <= sides; ++j) {
      float angle = 2 * kPi * j / sides;
      cosines_[j] = std::cos(angle);
      sines_[j] = std::sin(angle);
    }
  }
  const size_t verts = static_cast<size_t>(rings) * (sides + 1);
  // Must be read before the resize below. Equal counts can hide a new layout (9 rings of 4 sides
  // and 5 of 8 both make 45 vertices), so the indices check rings and sides for themselves.
  const bool resized = out.positions.size() != verts;
  centers_.resize(rings);
  ringRadii_.resize(rings);
  out.positions.resize(verts);
  out.normals.resize(verts);
  out.uvs.resize(verts);
  out.colors.resize(verts);
  return resized;
}

// indexedRings_ starts at -1, so the first call reports a write even on empty arrays and repeated
// ones do not. The 0 left here makes the next tube write its triangles again.
bool TubeMeshBuilder::ClearIndices(TubeArrays out) {
  const bool written = !out.indices.empty() || indexedRings_ != 0;
  out.indices.clear();
  indexedRings_ = 0;
  return written;
}

bool TubeMeshBuilder::WriteRings(int rings, int sides, bool resized, Color color, const Mat4& toSpace, TubeArrays out) {
  // Rings: the normal is carried from ring to ring (parallel transport), so the tube never twists.
  // The world's own space goes the affine way too: a direction kept as it is would differ
  // from the plain formulas' renormalised one by a rounding.
  const bool affine = IsAffine(toSpace);
  Vec3 normal;
  float along = 0;
  for (int r = 0; r < rings; ++r) {
    // Taken across both neighbours, and one-sided at the two ends, where the clamped index is the
    // ring itself.
    Vec3 tangent = (centers_[std::min(r + 1, rings - 1)] - centers_[std::max(r - 1, 0)]).Normalized();
    // A unit vector has a squared length of 1, so anything under 0.5 means the centres coincide
    // and there is no direction to normalise.
    if (tangent.LengthSq() < 0.5f) tangent = {0, 0, 1};
    if (r == 0) {
      normal = AnyPerpendicular(tangent);
    } else {
      along += Distance(centers_[r], centers_[r - 1]);
      // Drops the part of the previous normal that lies along the new tangent. If nothing is left,
      // because the tube turned straight into the old normal, a fresh perpendicular is picked.
      normal = (normal - tangent * Dot(normal, tangent)).Normalized();
      if (normal.LengthSq() < 0.5f) normal = AnyPerpendicular(tangent);
    }
    const Vec3 binormal = Cross(tangent, normal);
    const Vec3 center = centers_[r];
    const float radius = ringRadii_[r];
    // Length in units of the ring's circumference, so a texture keeps its proportions: at radius
    // 0.1, a distance of 1.257 gives v = 2. A zero radius falls back to plain length to avoid the
    // divide.
    const float v = radius > 0 ? along / (2 * kPi * radius) : along;
    const size_t first = static_cast<size_t>(r) * (sides + 1);
    Vec3* pos = out.positions.data() + first;
    Vec3* nrm = out.normals.data() + first;
    Vec2* uv = out.uvs.data() + first;
    if (affine) {
      WriteRingAffine(toSpace, normal, binormal, center, radius, cosines_.data(), sines_.data(), sides + 1, pos, nrm);
      for (int j = 0; j <= sides; ++j) uv[j] = {static_cast<float>(j) / sides, v};
      continue;
    }
    for (int j = 0; j <= sides; ++j) {
      const Vec3 dir = normal * cosines_[j] + binormal * sines_[j];
      const Vec3 p = center + dir * radius;
      pos[j] = toSpace.MultiplyPoint(p);
      nrm[j] = toSpace.MultiplyVector(dir).Normalized();
      uv[j] = {static_cast<float>(j) / sides, v};
    }
  }

  // After a change of size some vertices may never have been coloured, so the whole array is
  // filled even when the colour is the same.
  if (resized || !colored_ || !(color == color_)) {
    std::fill(out.colors.begin(), out.colors.end(), color);
    colored_ = true;
    color_ = color;
  }
  if (indexedRings_ != rings || indexedSides_ != sides ||
      out.indices.size() != static_cast<size_t>(rings - 1) * sides * 6) {
    out.indices.resize(static_cast<size_t>(rings - 1) * sides * 6);
    size_t k = 0;
    for (int r = 0; r + 1 < rings; ++r)
      for (int j = 0; j < sides; ++j) {
        // `a` and `b` are the same place on neighbouring rings. Thanks to the doubled seam vertex
        // a + 1 stays on its ring, with no wrap at the last side.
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
