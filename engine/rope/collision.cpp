// Collisions: capsules along the segments of every actor, against each other and against the
// static colliders. Pairs are found once per step with margins wide enough for the step's
// motion; each substep then resolves them. A contact's normal is taken from the positions at
// the start of the substep, which were apart, so a fast crossing is pushed back to the side it
// came from instead of through.
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/rope/solver_state.h"

namespace engine::rope_detail {
namespace {

constexpr float kSkinFactor = 0.25f;  // extra margin, in radii, for motion the step's speeds miss

inline bool Finite(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline int CellOf(float v, float invCell) { return static_cast<int>(std::floor(Clamp(v * invCell, -1e9f, 1e9f))); }

// CellOf for four coordinates at once: the same product and clamp, and floor as a truncation
// stepped down where it rounded up (exact within the clamp, far inside the int range).
inline void CellsOf(float a, float b, float c, float d, float invCell, int out[4]) {
#if defined(__SSE2__)
  const __m128 v = _mm_min_ps(
      _mm_set1_ps(1e9f), _mm_max_ps(_mm_set1_ps(-1e9f), _mm_mul_ps(_mm_setr_ps(a, b, c, d), _mm_set1_ps(invCell))));
  const __m128i cut = _mm_cvttps_epi32(v);
  const __m128i down = _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(cut), v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi32(cut, down));
#else
  out[0] = CellOf(a, invCell), out[1] = CellOf(b, invCell), out[2] = CellOf(c, invCell), out[3] = CellOf(d, invCell);
#endif
}

inline uint32_t CellHash(int cx, int cy) {
  return static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cy) * 19349663u;
}

inline bool BoxesApart(const GridEntry& a, const GridEntry& b) {
#if defined(__SSE2__)
  const __m128 aMin = _mm_loadu_ps(&a.min.x), aMax = _mm_loadu_ps(&a.max.x);
  const __m128 bMin = _mm_loadu_ps(&b.min.x), bMax = _mm_loadu_ps(&b.max.x);
  return (_mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(aMin, bMax), _mm_cmpgt_ps(bMin, aMax))) & 7) != 0;
#else
  return a.min.x > b.max.x || b.min.x > a.max.x || a.min.y > b.max.y || b.min.y > a.max.y || a.min.z > b.max.z ||
         b.min.z > a.max.z;
#endif
}

#if !defined(__SSE2__)
// Distance from a point to a box (box space), or minus the depth when inside.
float BoxDistance(Vec3 local, Vec3 half) {
  Vec3 q{std::fabs(local.x) - half.x, std::fabs(local.y) - half.y, std::fabs(local.z) - half.z};
  Vec3 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f), std::max(q.z, 0.0f)};
  return outside.Length() + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f);
}
#endif

}  // namespace

namespace {
// Closest points of segments p0-p1 and q0-q1 as parameters along each (after Ericson). Inlined
// into the pair loops, which call it for every candidate of every iteration.
[[gnu::always_inline]] inline void ClosestPoints(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1, float& s, float& t) {
  Vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
  const float eps = 1e-12f;
  if (a <= eps && e <= eps) {
    s = t = 0;
    return;
  }
  if (a <= eps) {
    s = 0;
    t = Clamp01(f / e);
    return;
  }
  float c = Dot(d1, r);
  if (e <= eps) {
    t = 0;
    s = Clamp01(-c / a);
    return;
  }
  float b = Dot(d1, d2);
  float denom = a * e - b * b;
  s = denom > eps * a * e ? Clamp01((b * f - c * e) / denom) : 0.0f;
  t = (b * s + f) / e;
  if (t < 0) {
    t = 0;
    s = Clamp01(-c / a);
  } else if (t > 1) {
    t = 1;
    s = Clamp01((b - c) / a);
  }
}
}  // namespace

#if defined(__SSE2__)
namespace {

// Four pairs side by side: each lane does exactly what the scalar code does for its pair; both
// sides of every branch are computed and the lane keeps its own.
struct Lanes3 {
  __m128 x, y, z;
};

// The point at `point` of each of four candidates, as x, y and z across the lanes.
inline Lanes3 Gather(const Vec4* v, const Candidate* c, int Candidate::*point) {
  __m128 p0 = _mm_loadu_ps(&v[c[0].*point].x), p1 = _mm_loadu_ps(&v[c[1].*point].x);
  __m128 p2 = _mm_loadu_ps(&v[c[2].*point].x), p3 = _mm_loadu_ps(&v[c[3].*point].x);
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
  return {p0, p1, p2};
}
inline Lanes3 operator-(Lanes3 a, Lanes3 b) {
  return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}
inline Lanes3 operator+(Lanes3 a, Lanes3 b) {
  return {_mm_add_ps(a.x, b.x), _mm_add_ps(a.y, b.y), _mm_add_ps(a.z, b.z)};
}
inline Lanes3 operator*(Lanes3 a, __m128 s) { return {_mm_mul_ps(a.x, s), _mm_mul_ps(a.y, s), _mm_mul_ps(a.z, s)}; }
inline __m128 Dot(Lanes3 a, Lanes3 b) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}
inline __m128 Clamp01(__m128 v) { return _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), v)); }
inline __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

// ClosestPoints for four pairs.
inline void ClosestPointsFour(Lanes3 p0, Lanes3 p1, Lanes3 q0, Lanes3 q1, __m128& s, __m128& t) {
  const Lanes3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  const __m128 a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r), c = Dot(d1, r), b = Dot(d1, d2);
  const __m128 eps = _mm_set1_ps(1e-12f), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  const __m128 aSmall = _mm_cmple_ps(a, eps), eSmall = _mm_cmple_ps(e, eps);
  const __m128 minusCOverA = Clamp01(_mm_div_ps(_mm_xor_ps(c, _mm_set1_ps(-0.0f)), a));
  // Both long enough.
  const __m128 denom = _mm_sub_ps(_mm_mul_ps(a, e), _mm_mul_ps(b, b));
  const __m128 sOpen = _mm_and_ps(_mm_cmpgt_ps(denom, _mm_mul_ps(_mm_mul_ps(eps, a), e)),
                                  Clamp01(_mm_div_ps(_mm_sub_ps(_mm_mul_ps(b, f), _mm_mul_ps(c, e)), denom)));
  const __m128 tOpen = _mm_div_ps(_mm_add_ps(_mm_mul_ps(b, sOpen), f), e);
  const __m128 below = _mm_cmplt_ps(tOpen, zero), above = _mm_cmpgt_ps(tOpen, one);
  __m128 sv = Select(below, minusCOverA, Select(above, Clamp01(_mm_div_ps(_mm_sub_ps(b, c), a)), sOpen));
  __m128 tv = Select(below, zero, Select(above, one, tOpen));
  // Only the second long enough; only the first; neither.
  sv = Select(eSmall, minusCOverA, sv), tv = Select(eSmall, zero, tv);
  sv = Select(aSmall, zero, sv), tv = Select(aSmall, Clamp01(_mm_div_ps(f, e)), tv);
  const __m128 both = _mm_and_ps(aSmall, eSmall);
  s = Select(both, zero, sv), t = Select(both, zero, tv);
}

// How far four points are from a collider (a plane's signed distance, BoxDistance for a box),
// with the arithmetic of Quat * Vec3 and BoxDistance lane by lane (std::max(a, b) picks as
// _mm_max_ps(b, a), std::min(a, b) as _mm_min_ps(b, a)).
inline __m128 ColliderDistanceFour(const Collider& c, Lanes3 x) {
  const Lanes3 center{_mm_set1_ps(c.center.x), _mm_set1_ps(c.center.y), _mm_set1_ps(c.center.z)};
  const Lanes3 v = x - center;
  if (c.shape == ColliderShape::Plane)
    return Dot(v, Lanes3{_mm_set1_ps(c.normal.x), _mm_set1_ps(c.normal.y), _mm_set1_ps(c.normal.z)});
  const Quat r = c.rotation.Conjugate();
  const __m128 qx = _mm_set1_ps(r.x), qy = _mm_set1_ps(r.y), qz = _mm_set1_ps(r.z), qw = _mm_set1_ps(r.w);
  const auto cross = [&](Lanes3 b) {  // Cross(q, b)
    return Lanes3{_mm_sub_ps(_mm_mul_ps(qy, b.z), _mm_mul_ps(qz, b.y)),
                  _mm_sub_ps(_mm_mul_ps(qz, b.x), _mm_mul_ps(qx, b.z)),
                  _mm_sub_ps(_mm_mul_ps(qx, b.y), _mm_mul_ps(qy, b.x))};
  };
  const Lanes3 t = cross(v) * _mm_set1_ps(2.0f);
  const Lanes3 local = (v + t * qw) + cross(t);
  const __m128 sign = _mm_set1_ps(-0.0f), zero = _mm_setzero_ps();
  const __m128 qxl = _mm_sub_ps(_mm_andnot_ps(sign, local.x), _mm_set1_ps(c.halfExtents.x));
  const __m128 qyl = _mm_sub_ps(_mm_andnot_ps(sign, local.y), _mm_set1_ps(c.halfExtents.y));
  const __m128 qzl = _mm_sub_ps(_mm_andnot_ps(sign, local.z), _mm_set1_ps(c.halfExtents.z));
  const Lanes3 outside{_mm_max_ps(zero, qxl), _mm_max_ps(zero, qyl), _mm_max_ps(zero, qzl)};
  const __m128 inside = _mm_min_ps(zero, _mm_max_ps(_mm_max_ps(qzl, qyl), qxl));
  return _mm_add_ps(_mm_sqrt_ps(Dot(outside, outside)), inside);
}

}  // namespace
#endif

namespace {

// A pair is a candidate when its segments' closest points (ClosestPoints) are within range.
// With SIMD at hand, four pairs are tested at once, each lane doing exactly what the scalar test
// does for its pair: both sides of every branch are computed and the lane keeps its own.
class WithinRange {
 public:
  WithinRange(const Vec4* x, std::vector<Candidate>& out) : x_(x), out_(out) {}
  void Add(const Candidate& c, float range) {
#if defined(__SSE2__)
    pending_[count_] = c;
    range_[count_] = range;
    if (++count_ == 4) Flush();
#else
    Vec3 a0 = Xyz(x_[c.a0]), a1 = Xyz(x_[c.a1]), b0 = Xyz(x_[c.b0]), b1 = Xyz(x_[c.b1]);
    float u, v;
    ClosestPoints(a0, a1, b0, b1, u, v);
    if ((Lerp(a0, a1, u) - Lerp(b0, b1, v)).LengthSq() <= range * range) out_.push_back(c);
#endif
  }
  void Flush() {
#if defined(__SSE2__)
    if (count_ == 0) return;
    for (int l = count_; l < 4; ++l) pending_[l] = pending_[0], range_[l] = range_[0];
    const int inside = TestFour();
    for (int l = 0; l < count_; ++l)
      if (inside & (1 << l)) out_.push_back(pending_[l]);
    count_ = 0;
#endif
  }

 private:
#if defined(__SSE2__)
  // Lanes whose pair is within range, as bits.
  int TestFour() const {
    const Lanes3 p0 = Gather(x_, pending_, &Candidate::a0), p1 = Gather(x_, pending_, &Candidate::a1);
    const Lanes3 q0 = Gather(x_, pending_, &Candidate::b0), q1 = Gather(x_, pending_, &Candidate::b1);
    __m128 sv, tv;
    ClosestPointsFour(p0, p1, q0, q1, sv, tv);
    // Lerp(a0, a1, s) - Lerp(b0, b1, t)
    const Lanes3 g = (p0 + (p1 - p0) * sv) - (q0 + (q1 - q0) * tv);
    const __m128 range = _mm_loadu_ps(range_);
    return _mm_movemask_ps(_mm_cmpngt_ps(Dot(g, g), _mm_mul_ps(range, range)));
  }

  Candidate pending_[4];
  float range_[4];
  int count_ = 0;
#endif
  const Vec4* x_;
  std::vector<Candidate>& out_;
};

}  // namespace

void ClosestPointsOnSegments(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1, float& s, float& t) {
  ClosestPoints(p0, p1, q0, q1, s, t);
}

// Uses the margins PrepareMasses measured for this step (s.travel).
void FindCandidates(RopeSolverState& s) {
  s.candidates.clear();
  s.colliderCandidates.clear();
  if (!s.settings.collisions) return;

  // Segment bounds, grown by radius, skin and the step's travel.
  const int segCount = static_cast<int>(s.segments.size());
  s.segmentBounds.resize(segCount);
  float cell = 0;
  for (int i = 0; i < segCount; ++i) {
    const Segment& seg = s.segments[i];
    const Vec4& a = s.positions[seg.a];
    const Vec4& b = s.positions[seg.b];
    float grow = seg.radius * (1.0f + kSkinFactor) + std::max(s.travel[seg.a], s.travel[seg.b]);
    Aabb& box = s.segmentBounds[i];
    box.min = {std::min(a.x, b.x) - grow, std::min(a.y, b.y) - grow, std::min(a.z, b.z) - grow};
    box.max = {std::max(a.x, b.x) + grow, std::max(a.y, b.y) + grow, std::max(a.z, b.z) + grow};
    if (!Finite(a) || !Finite(b) || !std::isfinite(grow)) {
      box.min = {1, 1, 1};  // an empty box: a broken segment touches nothing
      box.max = {-1, -1, -1};
      continue;
    }
    cell = std::max(cell, std::max(box.max.x - box.min.x, box.max.y - box.min.y));
  }

  // A uniform grid over the board's plane (x, y); cells at least as wide as any box, so a box
  // lies in at most four cells. Counting sort keeps everything in flat arrays.
  if (segCount > 0 && cell > 0) {
    const float invCell = 1.0f / cell;
    // Each segment's first cell and how many it spans (up to two a side), then every entry's
    // bucket, counted, in the order the entries run: segments in order, x then y.
    s.segmentCells.resize(segCount);
    size_t entries = 0;
    for (int i = 0; i < segCount; ++i) {
      const Aabb& box = s.segmentBounds[i];
      SegmentCells& cells = s.segmentCells[i];
      cells = {};
      if (box.min.x > box.max.x) continue;
      int c[4];  // x0, x1, y0, y1
      CellsOf(box.min.x, box.max.x, box.min.y, box.max.y, invCell, c);
      const auto span = [](int from, int to) { return to < from ? 0 : to > from ? 2 : 1; };
      cells = {c[0], c[2], span(c[0], c[1]), span(c[2], c[3])};
      entries += static_cast<size_t>(cells.nx * cells.ny);
    }
    size_t buckets = 1;
    while (buckets < entries * 2) buckets <<= 1;
    const uint32_t mask = static_cast<uint32_t>(buckets - 1);
    s.gridBucketStart.assign(buckets, 0);
    s.gridBucketBits.assign(buckets / 64 + 1, 0);
    s.gridEntryBucket.resize(entries);
    uint32_t* bucketOf = s.gridEntryBucket.data();
    for (int i = 0; i < segCount; ++i) {
      const SegmentCells& cells = s.segmentCells[i];
      for (int cx = cells.x0; cx < cells.x0 + cells.nx; ++cx)
        for (int cy = cells.y0; cy < cells.y0 + cells.ny; ++cy) {
          const uint32_t b = CellHash(cx, cy) & mask;
          ++s.gridBucketStart[b];
          s.gridBucketBits[b >> 6] |= uint64_t{1} << (b & 63);
          *bucketOf++ = b;
        }
    }
    // Only the buckets holding entries, in bucket order, each with its end; then the entries
    // placed from the last back, so that a bucket's entries stay in segment order and its cursor
    // ends where it starts.
    s.gridFilled.clear();
    int filledEnd = 0;
    for (size_t word = 0; word < s.gridBucketBits.size(); ++word)
      for (uint64_t bits = s.gridBucketBits[word]; bits != 0; bits &= bits - 1) {
        const int b = static_cast<int>(word * 64) + __builtin_ctzll(bits);
        s.gridFilled.push_back(b);
        s.gridBucketStart[b] = filledEnd += s.gridBucketStart[b];
      }
    s.gridSorted.resize(entries);
    for (int i = segCount; i-- > 0;) {
      const SegmentCells& cells = s.segmentCells[i];
      const Aabb& box = s.segmentBounds[i];
      const int actor = s.segments[i].actor;
      for (int cx = cells.x0 + cells.nx; cx-- > cells.x0;)
        for (int cy = cells.y0 + cells.ny; cy-- > cells.y0;)
          s.gridSorted[--s.gridBucketStart[*--bucketOf]] = {box.min, i, box.max, actor, cx, cy};
    }

    // Boxes of slanted segments overlap far more often than the capsules can meet: the pairs
    // left go through the exact test, and on into the candidates in their order.
    WithinRange within{s.positions.data(), s.candidates};
    for (size_t f = 0; f < s.gridFilled.size(); ++f) {
      const GridEntry* first = s.gridSorted.data() + s.gridBucketStart[s.gridFilled[f]];
      const GridEntry* last =
          s.gridSorted.data() + (f + 1 < s.gridFilled.size() ? s.gridBucketStart[s.gridFilled[f + 1]] : entries);
      for (const GridEntry* ei = first; ei < last; ++ei) {
        const ActorCollision& ci = s.actorCollision[ei->actor];
        // A bucket's entries run in segment order, so the rope's own near neighbours, which never
        // collide, come straight after ei: step over them without testing each.
        const int skipTo = ci.selfCollides ? std::min(ei->segment + ci.selfExclusion, ci.segmentEnd) : ci.segmentEnd;
        const GridEntry* ej = ei + 1;
        while (ej < last && ej->segment < skipTo) ++ej;
        // Pure tests, so in the order that rejects soonest: boxes apart (a run of entries at a
        // time, the meeting ones set aside without a branch each), other cells, ropes that do not
        // meet (a rope that collides with nothing meets nothing past its own segments). What is
        // left of ei's own rope is past the exclusion (stepped over above).
        while (ej < last) {
          constexpr int kRun = 32;
          const GridEntry* meeting[kRun];
          int count = 0;
          for (const GridEntry* stop = std::min(last, ej + kRun); ej < stop; ++ej) {
            meeting[count] = ej;
            count += !BoxesApart(*ei, *ej);
          }
          for (int m = 0; m < count; ++m) {
            const GridEntry* other = meeting[m];
            if (other->cx != ei->cx || other->cy != ei->cy) continue;
            if (other->segment >= ci.segmentEnd && !(ci.collides && s.actorCollision[other->actor].collides)) continue;
            // A pair sharing several cells is kept only in the cell holding its overlap's corner.
            if (CellOf(std::max(ei->min.x, other->min.x), invCell) != ei->cx ||
                CellOf(std::max(ei->min.y, other->min.y), invCell) != ei->cy)
              continue;
            const Segment& sa = s.segments[std::min(ei->segment, other->segment)];
            const Segment& sb = s.segments[std::max(ei->segment, other->segment)];
            float reach = sa.radius + sb.radius;
            float range = reach * (1.0f + kSkinFactor) + std::max(s.travel[sa.a], s.travel[sa.b]) +
                          std::max(s.travel[sb.a], s.travel[sb.b]);
            float friction = 0.5f * (ci.friction + s.actorCollision[other->actor].friction);
            within.Add({sa.a, sa.b, sb.a, sb.b, reach, friction}, range);
          }
        }
      }
    }
    within.Flush();
  }

  // Particles near static colliders, in slot order and, for each, in collider order.
  if (!s.colliders.AnyLive()) return;
  const int colliderCount = static_cast<int>(s.colliders.size());
  for (auto& actorPtr : s.actors.values()) {
    if (!actorPtr) continue;
    const int* idx = actorPtr->solverIndices.data();
    const int n = actorPtr->particleCount;
#if defined(__SSE2__)
    // Four particles at a time, each lane with the scalar arithmetic below.
    int* hits = s.colliderHits.data();
    for (int p = 0; p < n; p += 4) {
      const int lanes = std::min(4, n - p);
      int slot[4];
      for (int l = 0; l < 4; ++l) slot[l] = idx[p + std::min(l, lanes - 1)];
      __m128 x0 = _mm_loadu_ps(&s.positions[slot[0]].x), x1 = _mm_loadu_ps(&s.positions[slot[1]].x);
      __m128 x2 = _mm_loadu_ps(&s.positions[slot[2]].x), x3 = _mm_loadu_ps(&s.positions[slot[3]].x);
      _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
      const Lanes3 x{x0, x1, x2};
      const __m128 radius = _mm_setr_ps(s.radii[slot[0]], s.radii[slot[1]], s.radii[slot[2]], s.radii[slot[3]]);
      const __m128 travel = _mm_setr_ps(s.travel[slot[0]], s.travel[slot[1]], s.travel[slot[2]], s.travel[slot[3]]);
      const __m128 reach = _mm_add_ps(_mm_mul_ps(radius, _mm_set1_ps(1.0f + kSkinFactor)), travel);
      for (int ci = 0; ci < colliderCount; ++ci)
        hits[ci] = s.colliders.live(ci)
                       ? _mm_movemask_ps(_mm_cmplt_ps(ColliderDistanceFour(s.colliders.at(ci), x), reach))
                       : 0;
      for (int l = 0; l < lanes; ++l) {
        if (s.w[slot[l]] == 0) continue;
        for (int ci = 0; ci < colliderCount; ++ci)
          if (hits[ci] & (1 << l)) s.colliderCandidates.push_back({slot[l], ci});
      }
    }
#else
    for (int p = 0; p < n; ++p) {
      int slot = idx[p];
      if (s.w[slot] == 0) continue;
      Vec3 x = Xyz(s.positions[slot]);
      float reach = s.radii[slot] * (1.0f + kSkinFactor) + s.travel[slot];
      for (int ci = 0; ci < colliderCount; ++ci) {
        if (!s.colliders.live(ci)) continue;
        const Collider& c = s.colliders.at(ci);
        float d = c.shape == ColliderShape::Plane ? Dot(x - c.center, c.normal)
                                                  : BoxDistance(c.rotation.Conjugate() * (x - c.center), c.halfExtents);
        if (d < reach) s.colliderCandidates.push_back({slot, ci});
      }
    }
#endif
  }
}

namespace {

#if defined(__SSE2__)
// The scalar test in SolveContact, the three axes at once (max(b, a) and min(b, a) pick as
// std::max(a, b), std::min(a, b)).
inline bool BoxesApartNow(const Vec4* x, const Candidate& c) {
  const __m128 pa0 = _mm_loadu_ps(&x[c.a0].x), pa1 = _mm_loadu_ps(&x[c.a1].x);
  const __m128 pb0 = _mm_loadu_ps(&x[c.b0].x), pb1 = _mm_loadu_ps(&x[c.b1].x);
  const __m128 r = _mm_set1_ps(c.reach);
  const __m128 apart = _mm_or_ps(_mm_cmplt_ps(_mm_add_ps(_mm_max_ps(pa1, pa0), r), _mm_min_ps(pb1, pb0)),
                                 _mm_cmplt_ps(_mm_add_ps(_mm_max_ps(pb1, pb0), r), _mm_min_ps(pa1, pa0)));
  return (_mm_movemask_ps(apart) & 7) != 0;
}
#endif

// One contact, as the substep meets it; whether it moved the particles.
bool SolveContact(Vec4* x, const Vec4* prev, const float* w, const Candidate& c) {
  {
    const float reach = c.reach;
    // Capsules whose boxes are apart now cannot be touching.
#if defined(__SSE2__)
    if (BoxesApartNow(x, c)) return false;
    Vec3 a0 = Xyz(x[c.a0]), a1 = Xyz(x[c.a1]), b0 = Xyz(x[c.b0]), b1 = Xyz(x[c.b1]);
#else
    Vec3 a0 = Xyz(x[c.a0]), a1 = Xyz(x[c.a1]), b0 = Xyz(x[c.b0]), b1 = Xyz(x[c.b1]);
    if (std::max(a0.x, a1.x) + reach < std::min(b0.x, b1.x) || std::max(b0.x, b1.x) + reach < std::min(a0.x, a1.x) ||
        std::max(a0.y, a1.y) + reach < std::min(b0.y, b1.y) || std::max(b0.y, b1.y) + reach < std::min(a0.y, a1.y) ||
        std::max(a0.z, a1.z) + reach < std::min(b0.z, b1.z) || std::max(b0.z, b1.z) + reach < std::min(a0.z, a1.z))
      return false;
#endif

    Vec3 pa0 = Xyz(prev[c.a0]), pa1 = Xyz(prev[c.a1]), pb0 = Xyz(prev[c.b0]), pb1 = Xyz(prev[c.b1]);
    float u, v;
    ClosestPoints(pa0, pa1, pb0, pb1, u, v);
    Vec3 pA = Lerp(pa0, pa1, u), pB = Lerp(pb0, pb1, v);
    Vec3 cA = Lerp(a0, a1, u), cB = Lerp(b0, b1, v);
    Vec3 n = pA - pB;
    float len = n.Length();
    if (len > 1e-7f) {
      n = n / len;
    } else {  // centrelines met at the start of the substep: fall back on the present, then on geometry
      n = cA - cB;
      len = n.Length();
      if (len > 1e-7f) {
        n = n / len;
      } else {
        n = Cross(a1 - a0, b1 - b0).Normalized();
        if (n.LengthSq() < 0.5f) n = {0, 0, 1};
      }
    }
    float gap = Dot(cA - cB, n) - reach;
    if (gap >= 0) return false;

    float ga0 = 1 - u, ga1 = u, gb0 = 1 - v, gb1 = v;
    float wa0 = w[c.a0] * ga0, wa1 = w[c.a1] * ga1, wb0 = w[c.b0] * gb0, wb1 = w[c.b1] * gb1;
    float weight = wa0 * ga0 + wa1 * ga1 + wb0 * gb0 + wb1 * gb1;
    if (weight < 1e-9f) return false;
    float dl = -gap / weight;
    a0 += n * (wa0 * dl);
    a1 += n * (wa1 * dl);
    b0 -= n * (wb0 * dl);
    b1 -= n * (wb1 * dl);

    // Friction: undo the contact points' sliding over the substep, up to friction * depth.
    Vec3 rel = (Lerp(a0, a1, u) - pA) - (Lerp(b0, b1, v) - pB);
    Vec3 slide = rel - n * Dot(rel, n);
    float slideLen = slide.Length();
    float depth = -gap;
    if (slideLen > 1e-9f && c.friction > 0) {
      float k = slideLen <= c.friction * depth ? 1.0f : c.friction * depth / slideLen;
      Vec3 f = slide * (k / weight);
      a0 -= f * wa0;
      a1 -= f * wa1;
      b0 += f * wb0;
      b1 += f * wb1;
    }
    x[c.a0] = WithXyz(a0, x[c.a0].w);
    x[c.a1] = WithXyz(a1, x[c.a1].w);
    x[c.b0] = WithXyz(b0, x[c.b0].w);
    x[c.b1] = WithXyz(b1, x[c.b1].w);
    return true;
  }
}

#if defined(__SSE2__)
// Of `lanes` (1 to 4) contacts whose boxes meet (four of them, the rest copies), those SolveContact
// may act on, as bits: it leaves every other one alone (centrelines that were apart and are now
// beyond reach), as these lanes find with its own arithmetic. The rest, and any whose centrelines
// met, go through it.
int MayTouchFour(const Vec4* x, const Vec4* prev, const Candidate* four, int lanes) {
  const Lanes3 a0 = Gather(x, four, &Candidate::a0), a1 = Gather(x, four, &Candidate::a1);
  const Lanes3 b0 = Gather(x, four, &Candidate::b0), b1 = Gather(x, four, &Candidate::b1);
  const __m128 reach = _mm_setr_ps(four[0].reach, four[1].reach, four[2].reach, four[3].reach);
  const int may = (1 << lanes) - 1;
  const Lanes3 pa0 = Gather(prev, four, &Candidate::a0), pa1 = Gather(prev, four, &Candidate::a1);
  const Lanes3 pb0 = Gather(prev, four, &Candidate::b0), pb1 = Gather(prev, four, &Candidate::b1);
  __m128 u, v;
  ClosestPointsFour(pa0, pa1, pb0, pb1, u, v);
  const Lanes3 pA = pa0 + (pa1 - pa0) * u, pB = pb0 + (pb1 - pb0) * v;
  const Lanes3 cA = a0 + (a1 - a0) * u, cB = b0 + (b1 - b0) * v;
  const Lanes3 d = pA - pB;
  const __m128 len = _mm_sqrt_ps(Dot(d, d));
  const Lanes3 n{_mm_div_ps(d.x, len), _mm_div_ps(d.y, len), _mm_div_ps(d.z, len)};
  const __m128 gap = _mm_sub_ps(Dot(cA - cB, n), reach);
  const __m128 beyond = _mm_and_ps(_mm_cmpgt_ps(len, _mm_set1_ps(1e-7f)), _mm_cmpge_ps(gap, _mm_setzero_ps()));
  return may & ~_mm_movemask_ps(beyond);
}
#endif

}  // namespace

void SolveContacts(RopeSolverState& s) {
  Vec4* x = s.positions.data();
  const Vec4* prev = s.prevPositions.data();
  const float* w = s.w.data();
  const Candidate* c = s.candidates.data();
  const int count = static_cast<int>(s.candidates.size());
#if defined(__SSE2__)
  // Most candidates are not touching: those whose boxes are apart are passed over, the others
  // tested four at a time and the contacts among them solved in order. After one that moves
  // particles, what comes after it is looked at again.
  int k = 0;
  while (k < count) {
    Candidate four[4];
    int at[4], lanes = 0;
    for (; k < count && lanes < 4; ++k)
      if (!BoxesApartNow(x, c[k])) at[lanes] = k, four[lanes++] = c[k];
    if (lanes == 0) break;
    for (int l = lanes; l < 4; ++l) four[l] = four[0];
    int may = MayTouchFour(x, prev, four, lanes);
    while (may != 0) {
      const int l = __builtin_ctz(static_cast<unsigned>(may));
      may &= may - 1;
      if (SolveContact(x, prev, w, c[at[l]])) {
        k = at[l] + 1;
        break;
      }
    }
  }
#else
  for (int k = 0; k < count; ++k) SolveContact(x, prev, w, c[k]);
#endif
}

void SolveColliders(RopeSolverState& s) {
  Vec4* x = s.positions.data();
  const Vec4* prev = s.prevPositions.data();
  for (const ColliderCandidate& cc : s.colliderCandidates) {
    const Collider& c = s.colliders.at(cc.collider);
    Vec3 p = Xyz(x[cc.slot]);
    float r = s.radii[cc.slot];
    Vec3 n;
    float depth;
    if (c.shape == ColliderShape::Plane) {
      depth = r - Dot(p - c.center, c.normal);
      n = c.normal;
    } else {
      Vec3 local = c.rotation.Conjugate() * (p - c.center);
      Vec3 h = c.halfExtents;
      Vec3 inner{Clamp(local.x, -h.x, h.x), Clamp(local.y, -h.y, h.y), Clamp(local.z, -h.z, h.z)};
      Vec3 diff = local - inner;
      float d = diff.Length();
      if (d > 1e-7f) {
        depth = r - d;
        n = c.rotation * (diff / d);
      } else {  // centre inside: out through the nearest face
        int axis = 0;
        float best = h.x - std::fabs(local.x);
        for (int k = 1; k < 3; ++k)
          if (h[k] - std::fabs(local[k]) < best) best = h[k] - std::fabs(local[k]), axis = k;
        Vec3 face;
        face[axis] = local[axis] < 0 ? -1.0f : 1.0f;
        depth = best + r;
        n = c.rotation * face;
      }
    }
    if (depth <= 0) continue;
    p += n * depth;
    Vec3 moved = p - Xyz(prev[cc.slot]);
    Vec3 slide = moved - n * Dot(moved, n);
    float slideLen = slide.Length();
    if (slideLen > 1e-9f && c.friction > 0)
      p -= slide * (slideLen <= c.friction * depth ? 1.0f : c.friction * depth / slideLen);
    x[cc.slot] = WithXyz(p, x[cc.slot].w);
  }
}

}  // namespace engine::rope_detail
