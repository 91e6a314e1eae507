// Stretch and bending of every chain, in the manner of extended position-based dynamics:
// each substep starts its multipliers at zero, so compliance enters as alpha / h^2 and no
// multiplier is carried between substeps. The rods' own constraints are in rods.cpp.
#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/log/assert.h"
#include "engine/rope/solver_state.h"

namespace engine::rope_detail {

void ChainScratch::Reserve(size_t particles) {
  const size_t n = particles + 2;
  if (x.size() >= n) return;
  for (auto* v : {&x, &y, &z, &w, &pw, &nx, &ny, &nz, &lambda, &diag, &lower, &rhs, &top, &bottom, &topRhs, &bottomRhs})
    v->resize(n);
}

void LaneScratch::Reserve(size_t particles) {
  const size_t n = 4 * (particles + 2);
  if (x.size() >= n) return;
  for (auto* v : {&x, &y, &z, &pw, &w, &nx, &ny, &nz, &lambda, &diag, &lower, &rhs, &top, &bottom, &topRhs, &bottomRhs})
    v->resize(n);
}

// Chains of one length and kind gathered four at a time. Which chain shares a group with which
// changes nothing: chains share no particle, and each lane computes what its chain alone would.
void GroupChains(RopeSolverState& s) {
  s.chainGroups.clear();
  s.openGroups.clear();
#if defined(__SSE2__)
  int laneFirst = 0;
  for (int i = 0; i < static_cast<int>(s.chains.size()); ++i) {
    const Chain& chain = s.chains[i];
    if (chain.count == 0) continue;
    int found = -1;
    for (size_t o = 0; o < s.openGroups.size(); ++o) {
      const Chain& other = s.chains[s.chainGroups[s.openGroups[o]].chain[0]];
      if (other.count == chain.count && other.oriented == chain.oriented) {
        found = static_cast<int>(o);
        break;
      }
    }
    if (found < 0) {
      s.openGroups.push_back(static_cast<int>(s.chainGroups.size()));
      s.chainGroups.push_back({{i, i, i, i}, 1, laneFirst});
      laneFirst += 4 * (chain.count + 1);
      continue;
    }
    ChainGroup& g = s.chainGroups[s.openGroups[found]];
    g.chain[g.count++] = i;
    if (g.count == 4) s.openGroups.erase(s.openGroups.begin() + found);
  }
  // Lanes past a group's count repeat its first chain (solved, never written back).
  for (const ChainGroup& g : s.chainGroups) {
    if (g.count < 2) continue;
    float* rest = s.laneRest.data() + g.laneFirst;
    for (int l = 0; l < 4; ++l) {
      const Chain& chain = s.chains[g.chain[l < g.count ? l : 0]];
      for (int j = 0; j < chain.count; ++j) rest[4 * j + l] = s.segments[chain.first + j].rest;
    }
  }
#endif
}

namespace {

// Rope bending: the middle of three particles is drawn towards their centroid. With a rest
// offset of zero the constraint's length and its gradient's length cancel, so the correction is
// linear in the offset d = b - centroid: a fixed share of it for each particle (set per step).
// One sweep over the bends centred on first, first + 3, ...: they share no particle, so none
// waits on the last (and the sweep vectorises).
void BendSweep(const float* __restrict ka, const float* __restrict kb, const float* __restrict kc, int first,
               int particles, float* __restrict px, float* __restrict py, float* __restrict pz) {
  const float third = 1.0f / 3.0f;
  for (int b = first; b + 1 < particles; b += 3) {
    const float dx = (2 * px[b] - px[b - 1] - px[b + 1]) * third;
    const float dy = (2 * py[b] - py[b - 1] - py[b + 1]) * third;
    const float dz = (2 * pz[b] - pz[b - 1] - pz[b + 1]) * third;
    px[b - 1] += dx * ka[b], py[b - 1] += dy * ka[b], pz[b - 1] += dz * ka[b];
    px[b] += dx * kb[b], py[b] += dy * kb[b], pz[b] += dz * kb[b];
    px[b + 1] += dx * kc[b], py[b + 1] += dy * kc[b], pz[b + 1] += dz * kc[b];
  }
}

// Three interleaved sweeps cover every bend.
void BendChain(ChainScratch& c, const float* ka, const float* kb, const float* kc, int particles) {
  for (int first = 1; first <= 3; ++first) BendSweep(ka, kb, kc, first, particles, c.x.data(), c.y.data(), c.z.data());
}

// The loops over a chain's segments and particles run in their own functions so that their
// arrays are restrict parameters, which is what lets them vectorise.

// Directions, errors and the diagonal: independent per segment. Normals are kept one place to
// the right, so that segment -1 and segment m read as zero at the ends. Returns how many
// segments have no length.
int MeasureSegments(const float* __restrict px, const float* __restrict py, const float* __restrict pz,
                    const float* __restrict w, const Segment* __restrict seg, int m, float alpha, float* __restrict nx,
                    float* __restrict ny, float* __restrict nz, float* __restrict rhs, float* __restrict diag) {
  int degenerate = 0;
  for (int j = 0; j < m; ++j) {
    const float dx = px[j + 1] - px[j], dy = py[j + 1] - py[j], dz = pz[j + 1] - pz[j];
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float safeInv = 1.0f / std::max(len, 1e-7f);
    const float inv = len > 1e-7f ? safeInv : 0.0f;
    degenerate += len > 1e-7f ? 0 : 1;
    nx[j + 1] = dx * inv, ny[j + 1] = dy * inv, nz[j + 1] = dz * inv;
    rhs[j] = seg[j].rest - len;
    diag[j] = w[j] + w[j + 1] + alpha;
  }
  return degenerate;
}

// Neighbouring segments are coupled through their shared particle: lower[j] = A[j][j-1].
void CoupleSegments(const float* __restrict nx, const float* __restrict ny, const float* __restrict nz,
                    const float* __restrict w, int m, float* __restrict lower) {
  lower[0] = lower[m] = 0;
  for (int j = 1; j < m; ++j) lower[j] = -w[j] * (nx[j] * nx[j + 1] + ny[j] * ny[j + 1] + nz[j] * nz[j + 1]);
}

// Each particle moves by its two segments' corrections (multipliers kept one place to the right).
void MoveParticles(const float* __restrict nx, const float* __restrict ny, const float* __restrict nz,
                   const float* __restrict lambda, const float* __restrict w, int particles, float* __restrict px,
                   float* __restrict py, float* __restrict pz) {
  for (int j = 0; j < particles; ++j) {
    const float l0 = lambda[j], l1 = lambda[j + 1];
    px[j] += w[j] * (nx[j] * l0 - nx[j + 1] * l1);
    py[j] += w[j] * (ny[j] * l0 - ny[j + 1] * l1);
    pz[j] += w[j] * (nz[j] * l0 - nz[j + 1] * l1);
  }
}

// The symmetric tridiagonal system (diagonal diag, off-diagonal lower) for the multipliers,
// written to lambda[1..m]. The elimination runs from both ends towards the middle (a twisted
// factorisation): two independent recurrences, so the divide of one overlaps the other's.
void SolveTridiagonal(const float* __restrict diag, const float* __restrict lower, const float* __restrict rhs, int m,
                      float* __restrict top, float* __restrict topRhs, float* __restrict bottom,
                      float* __restrict bottomRhs, float* __restrict lambda) {
  const int k = m / 2;  // top: segments 0..k-1, bottom: m-1..k+1
  float upPrev = 0, upRhsPrev = 0, downPrev = 0, downRhsPrev = 0;
  for (int i = 0; i < k; ++i) {
    const int j = i;
    const float denom = diag[j] - lower[j] * upPrev;
    const float inv = denom > 1e-12f ? 1.0f / denom : 0.0f;
    upPrev = top[j] = lower[j + 1] * inv;
    upRhsPrev = topRhs[j] = (rhs[j] - lower[j] * upRhsPrev) * inv;
    const int q = m - 1 - i;
    if (q > k) {
      const float denomB = diag[q] - lower[q + 1] * downPrev;
      const float invB = denomB > 1e-12f ? 1.0f / denomB : 0.0f;
      downPrev = bottom[q] = lower[q] * invB;
      downRhsPrev = bottomRhs[q] = (rhs[q] - lower[q + 1] * downRhsPrev) * invB;
    }
  }
  // The middle segment meets both, then the multipliers spread out from it.
  const float fromTop = k > 0 ? top[k - 1] : 0.0f, fromTopRhs = k > 0 ? topRhs[k - 1] : 0.0f;
  const float fromBottom = k + 1 < m ? bottom[k + 1] : 0.0f, fromBottomRhs = k + 1 < m ? bottomRhs[k + 1] : 0.0f;
  const float denom = diag[k] - lower[k] * fromTop - lower[k + 1] * fromBottom;
  const float inv = denom > 1e-12f ? 1.0f / denom : 0.0f;
  float up = lambda[k + 1] = (rhs[k] - lower[k] * fromTopRhs - lower[k + 1] * fromBottomRhs) * inv;
  float down = up;
  for (int i = 1; i <= k; ++i) {
    const int j = k - i;
    up = lambda[j + 1] = topRhs[j] - top[j] * up;
    const int q = k + i;
    if (q < m) down = lambda[q + 1] = bottomRhs[q] - bottom[q] * down;
  }
  lambda[0] = lambda[m + 1] = 0;
}

// A chain's distance constraints solved at once: the linearised system of a chain is
// tridiagonal, so its exact Newton step keeps long hanging ropes from stretching, which plain
// sweeps over segments do not.
void StretchChain(ChainScratch& c, const Segment* seg, int m, float alpha) {
  float* nx = c.nx.data();
  float* ny = c.ny.data();
  float* nz = c.nz.data();
  const int degenerate = MeasureSegments(c.x.data(), c.y.data(), c.z.data(), c.w.data(), seg, m, alpha, nx, ny, nz,
                                         c.rhs.data(), c.diag.data());
  // Particles on top of each other (the cursor adds them at one spot) still need a direction
  // to be pushed apart along: the neighbour's, else down.
  if (degenerate > 0)
    for (int j = 1; j <= m; ++j)
      if (nx[j] == 0 && ny[j] == 0 && nz[j] == 0) {
        if (j > 1) nx[j] = nx[j - 1], ny[j] = ny[j - 1], nz[j] = nz[j - 1];
        else ny[j] = -1;
      }
  CoupleSegments(nx, ny, nz, c.w.data(), m, c.lower.data());
  SolveTridiagonal(c.diag.data(), c.lower.data(), c.rhs.data(), m, c.top.data(), c.topRhs.data(), c.bottom.data(),
                   c.bottomRhs.data(), c.lambda.data());
  nx[0] = ny[0] = nz[0] = 0;
  nx[m + 1] = ny[m + 1] = nz[m + 1] = 0;
  MoveParticles(nx, ny, nz, c.lambda.data(), c.w.data(), m + 1, c.x.data(), c.y.data(), c.z.data());
}

}  // namespace

void PrepareBending(RopeSolverState& s, float h) {
  const float* w = s.w.data();
  const float invH2 = 1.0f / (h * h);
  for (const Chain& chain : s.chains) {
    if (chain.oriented) continue;
    const int* slots = s.chainSlots.data() + chain.particleFirst;
    float* ka = s.bendA.data() + chain.particleFirst;
    float* kb = s.bendB.data() + chain.particleFirst;
    float* kc = s.bendC.data() + chain.particleFirst;
    for (int b = 1; b < chain.count; ++b) {
      float wa = w[slots[b - 1]], wb = w[slots[b]], wc = w[slots[b + 1]];
      float weight = (wa + 4.0f * wb + wc) * (1.0f / 9.0f);
      float k = weight > 0 ? (1.0f / 3.0f) / (weight + chain.bendCompliance * invH2) : 0.0f;
      ka[b] = k * wa;
      kb[b] = -2.0f * k * wb;
      kc[b] = k * wc;
    }
  }
  for (const ChainGroup& g : s.chainGroups) {
    const Chain& first = s.chains[g.chain[0]];
    if (g.count < 2 || first.oriented) continue;
    float* ka = s.laneBendA.data() + g.laneFirst;
    float* kb = s.laneBendB.data() + g.laneFirst;
    float* kc = s.laneBendC.data() + g.laneFirst;
    for (int l = 0; l < 4; ++l) {
      const int from = s.chains[g.chain[l < g.count ? l : 0]].particleFirst;
      for (int b = 1; b < first.count; ++b) {
        ka[4 * b + l] = s.bendA[from + b];
        kb[4 * b + l] = s.bendB[from + b];
        kc[4 * b + l] = s.bendC[from + b];
      }
    }
  }
}

namespace {

// A chain whose slots follow one another moves between the slots and its flat arrays four
// particles at a time.
#if defined(__SSE2__)
int GatherRun(const Vec4* from, const float* w, int particles, ChainScratch& c) {
  int j = 0;
  for (; j + 4 <= particles; j += 4) {
    __m128 p0 = _mm_loadu_ps(&from[j].x), p1 = _mm_loadu_ps(&from[j + 1].x);
    __m128 p2 = _mm_loadu_ps(&from[j + 2].x), p3 = _mm_loadu_ps(&from[j + 3].x);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    _mm_storeu_ps(&c.x[j], p0), _mm_storeu_ps(&c.y[j], p1), _mm_storeu_ps(&c.z[j], p2), _mm_storeu_ps(&c.pw[j], p3);
    _mm_storeu_ps(&c.w[j], _mm_loadu_ps(w + j));
  }
  return j;
}

int ScatterRun(const ChainScratch& c, int particles, Vec4* to) {
  int j = 0;
  for (; j + 4 <= particles; j += 4) {
    __m128 p0 = _mm_loadu_ps(&c.x[j]), p1 = _mm_loadu_ps(&c.y[j]), p2 = _mm_loadu_ps(&c.z[j]),
           p3 = _mm_loadu_ps(&c.pw[j]);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    _mm_storeu_ps(&to[j].x, p0), _mm_storeu_ps(&to[j + 1].x, p1);
    _mm_storeu_ps(&to[j + 2].x, p2), _mm_storeu_ps(&to[j + 3].x, p3);
  }
  return j;
}
#else
int GatherRun(const Vec4*, const float*, int, ChainScratch&) { return 0; }
int ScatterRun(const ChainScratch&, int, Vec4*) { return 0; }
#endif

// One chain in flat arrays of its own: bending (ropes), then stretch.
void SolveChainAlone(RopeSolverState& s, const Chain& chain, float invH2) {
  Vec4* x = s.positions.data();
  const float* w = s.w.data();
  ChainScratch& c = s.chainScratch;
  const int m = chain.count;
  const int particles = m + 1;
  QUORL_ASSERT(c.x.size() >= static_cast<size_t>(particles) + 2, "the chain scratch holds the longest rope's pool");
  const int* slots = s.chainSlots.data() + chain.particleFirst;
  for (int j = chain.slotRun >= 0 ? GatherRun(x + chain.slotRun, w + chain.slotRun, particles, c) : 0; j < particles;
       ++j) {
    const Vec4& p = x[slots[j]];
    c.x[j] = p.x, c.y[j] = p.y, c.z[j] = p.z;
    c.w[j] = w[slots[j]];
  }
  if (!chain.oriented)
    BendChain(c, s.bendA.data() + chain.particleFirst, s.bendB.data() + chain.particleFirst,
              s.bendC.data() + chain.particleFirst, particles);
  // A little compliance keeps a chain pulled straight between two pins solvable.
  StretchChain(c, s.segments.data() + chain.first, m, std::max(chain.compliance, 1e-9f) * invH2);
  for (int j = chain.slotRun >= 0 ? ScatterRun(c, particles, x + chain.slotRun) : 0; j < particles; ++j) {
    Vec4& p = x[slots[j]];
    p.x = c.x[j], p.y = c.y[j], p.z = c.z[j];
  }
}

#if defined(__SSE2__)
// SolveChainAlone for a group's chains at once, four floats a value, each lane doing its own
// chain's operations in their order. The stretch solve is bound by its divides' latency; four
// chains share each wait.
using V = __m128;
inline V Ld(const float* p, int i) { return _mm_loadu_ps(p + std::ptrdiff_t{4} * i); }
inline void St(float* p, int i, V v) { _mm_storeu_ps(p + std::ptrdiff_t{4} * i, v); }
inline V Add(V a, V b) { return _mm_add_ps(a, b); }
inline V Sub(V a, V b) { return _mm_sub_ps(a, b); }
inline V Mul(V a, V b) { return _mm_mul_ps(a, b); }
// a > limit ? 1 / a : 0, lane by lane
inline V InvAbove(V a, V limit) { return _mm_and_ps(_mm_cmpgt_ps(a, limit), _mm_div_ps(_mm_set1_ps(1.0f), a)); }

void SolveChainLanes(RopeSolverState& s, const ChainGroup& g, float invH2) {
  LaneScratch& c = s.laneScratch;
  const Chain& lead = s.chains[g.chain[0]];
  const int m = lead.count, particles = m + 1;
  QUORL_ASSERT(c.x.size() >= 4 * (static_cast<size_t>(particles) + 2),
               "the lane scratch holds the longest rope's pool");
  const int* slots[4];
  float alpha[4];
  for (int l = 0; l < 4; ++l) {
    const Chain& chain = s.chains[g.chain[l]];
    QUORL_ASSERT(l >= g.count || chain.count == m, "the chains of a lane group are of one length");
    slots[l] = s.chainSlots.data() + chain.particleFirst;
    alpha[l] = std::max(chain.compliance, 1e-9f) * invH2;
  }
  Vec4* x = s.positions.data();
  const float* w = s.w.data();
  float *px = c.x.data(), *py = c.y.data(), *pz = c.z.data(), *pw = c.pw.data(), *wt = c.w.data();
  for (int j = 0; j < particles; ++j) {
    V p0 = _mm_loadu_ps(&x[slots[0][j]].x), p1 = _mm_loadu_ps(&x[slots[1][j]].x);
    V p2 = _mm_loadu_ps(&x[slots[2][j]].x), p3 = _mm_loadu_ps(&x[slots[3][j]].x);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    St(px, j, p0), St(py, j, p1), St(pz, j, p2), St(pw, j, p3);
    St(wt, j, _mm_setr_ps(w[slots[0][j]], w[slots[1][j]], w[slots[2][j]], w[slots[3][j]]));
  }

  if (!lead.oriented) {  // BendChain
    const float* ka = s.laneBendA.data() + g.laneFirst;
    const float* kb = s.laneBendB.data() + g.laneFirst;
    const float* kc = s.laneBendC.data() + g.laneFirst;
    const V two = _mm_set1_ps(2.0f), third = _mm_set1_ps(1.0f / 3.0f);
    for (int first = 1; first <= 3; ++first)
      for (int b = first; b + 1 < particles; b += 3) {
        const V xa = Ld(px, b - 1), xb = Ld(px, b), xc = Ld(px, b + 1);
        const V ya = Ld(py, b - 1), yb = Ld(py, b), yc = Ld(py, b + 1);
        const V za = Ld(pz, b - 1), zb = Ld(pz, b), zc = Ld(pz, b + 1);
        const V dx = Mul(Sub(Sub(Mul(two, xb), xa), xc), third);
        const V dy = Mul(Sub(Sub(Mul(two, yb), ya), yc), third);
        const V dz = Mul(Sub(Sub(Mul(two, zb), za), zc), third);
        const V a = Ld(ka, b), bb = Ld(kb, b), cc = Ld(kc, b);
        St(px, b - 1, Add(xa, Mul(dx, a))), St(py, b - 1, Add(ya, Mul(dy, a))), St(pz, b - 1, Add(za, Mul(dz, a)));
        St(px, b, Add(xb, Mul(dx, bb))), St(py, b, Add(yb, Mul(dy, bb))), St(pz, b, Add(zb, Mul(dz, bb)));
        St(px, b + 1, Add(xc, Mul(dx, cc))), St(py, b + 1, Add(yc, Mul(dy, cc))), St(pz, b + 1, Add(zc, Mul(dz, cc)));
      }
  }

  // MeasureSegments, normals one place to the right.
  float *nx = c.nx.data(), *ny = c.ny.data(), *nz = c.nz.data(), *lambda = c.lambda.data();
  float *diag = c.diag.data(), *lower = c.lower.data(), *rhs = c.rhs.data();
  const float* rest = s.laneRest.data() + g.laneFirst;
  const V alphaV = _mm_loadu_ps(alpha), tiny = _mm_set1_ps(1e-7f), one = _mm_set1_ps(1.0f);
  V degenerate = _mm_setzero_ps();
  for (int j = 0; j < m; ++j) {
    const V dx = Sub(Ld(px, j + 1), Ld(px, j)), dy = Sub(Ld(py, j + 1), Ld(py, j)), dz = Sub(Ld(pz, j + 1), Ld(pz, j));
    const V len = _mm_sqrt_ps(Add(Add(Mul(dx, dx), Mul(dy, dy)), Mul(dz, dz)));
    const V safeInv = _mm_div_ps(one, _mm_max_ps(tiny, len));  // 1 / std::max(len, 1e-7f)
    const V longEnough = _mm_cmpgt_ps(len, tiny);
    const V inv = _mm_and_ps(longEnough, safeInv);
    degenerate = _mm_or_ps(degenerate, _mm_andnot_ps(longEnough, one));
    St(nx, j + 1, Mul(dx, inv)), St(ny, j + 1, Mul(dy, inv)), St(nz, j + 1, Mul(dz, inv));
    St(rhs, j, Sub(Ld(rest, j), len));
    St(diag, j, Add(Add(Ld(wt, j), Ld(wt, j + 1)), alphaV));
  }
  const int degenerateLanes = _mm_movemask_ps(_mm_cmpneq_ps(degenerate, _mm_setzero_ps()));
  if (degenerateLanes != 0)
    for (int l = 0; l < 4; ++l) {
      if (!(degenerateLanes & (1 << l))) continue;
      for (int j = 1; j <= m; ++j)
        if (nx[4 * j + l] == 0 && ny[4 * j + l] == 0 && nz[4 * j + l] == 0) {
          if (j > 1)
            nx[4 * j + l] = nx[4 * (j - 1) + l], ny[4 * j + l] = ny[4 * (j - 1) + l],
                       nz[4 * j + l] = nz[4 * (j - 1) + l];
          else ny[4 * j + l] = -1;
        }
    }

  // CoupleSegments
  const V zero = _mm_setzero_ps(), sign = _mm_set1_ps(-0.0f);
  St(lower, 0, zero), St(lower, m, zero);
  for (int j = 1; j < m; ++j) {
    const V dot = Add(Add(Mul(Ld(nx, j), Ld(nx, j + 1)), Mul(Ld(ny, j), Ld(ny, j + 1))), Mul(Ld(nz, j), Ld(nz, j + 1)));
    St(lower, j, Mul(_mm_xor_ps(Ld(wt, j), sign), dot));
  }

  // SolveTridiagonal
  float *top = c.top.data(), *topRhs = c.topRhs.data(), *bottom = c.bottom.data(), *bottomRhs = c.bottomRhs.data();
  const V tinyDenom = _mm_set1_ps(1e-12f);
  const int k = m / 2;
  V upPrev = zero, upRhsPrev = zero, downPrev = zero, downRhsPrev = zero;
  for (int i = 0; i < k; ++i) {
    const int j = i;
    const V lj = Ld(lower, j);
    const V inv = InvAbove(Sub(Ld(diag, j), Mul(lj, upPrev)), tinyDenom);
    upPrev = Mul(Ld(lower, j + 1), inv);
    upRhsPrev = Mul(Sub(Ld(rhs, j), Mul(lj, upRhsPrev)), inv);
    St(top, j, upPrev), St(topRhs, j, upRhsPrev);
    const int q = m - 1 - i;
    if (q > k) {
      const V lq1 = Ld(lower, q + 1);
      const V invB = InvAbove(Sub(Ld(diag, q), Mul(lq1, downPrev)), tinyDenom);
      downPrev = Mul(Ld(lower, q), invB);
      downRhsPrev = Mul(Sub(Ld(rhs, q), Mul(lq1, downRhsPrev)), invB);
      St(bottom, q, downPrev), St(bottomRhs, q, downRhsPrev);
    }
  }
  const V fromTop = k > 0 ? Ld(top, k - 1) : zero, fromTopRhs = k > 0 ? Ld(topRhs, k - 1) : zero;
  const V fromBottom = k + 1 < m ? Ld(bottom, k + 1) : zero, fromBottomRhs = k + 1 < m ? Ld(bottomRhs, k + 1) : zero;
  const V lk = Ld(lower, k), lk1 = Ld(lower, k + 1);
  const V inv = InvAbove(Sub(Sub(Ld(diag, k), Mul(lk, fromTop)), Mul(lk1, fromBottom)), tinyDenom);
  V up = Mul(Sub(Sub(Ld(rhs, k), Mul(lk, fromTopRhs)), Mul(lk1, fromBottomRhs)), inv);
  St(lambda, k + 1, up);
  V down = up;
  for (int i = 1; i <= k; ++i) {
    const int j = k - i;
    up = Sub(Ld(topRhs, j), Mul(Ld(top, j), up));
    St(lambda, j + 1, up);
    const int q = k + i;
    if (q < m) {
      down = Sub(Ld(bottomRhs, q), Mul(Ld(bottom, q), down));
      St(lambda, q + 1, down);
    }
  }
  St(lambda, 0, zero), St(lambda, m + 1, zero);
  St(nx, 0, zero), St(ny, 0, zero), St(nz, 0, zero);
  St(nx, m + 1, zero), St(ny, m + 1, zero), St(nz, m + 1, zero);

  // MoveParticles, then back to the slots.
  for (int j = 0; j < particles; ++j) {
    const V l0 = Ld(lambda, j), l1 = Ld(lambda, j + 1), wj = Ld(wt, j);
    V p0 = Add(Ld(px, j), Mul(wj, Sub(Mul(Ld(nx, j), l0), Mul(Ld(nx, j + 1), l1))));
    V p1 = Add(Ld(py, j), Mul(wj, Sub(Mul(Ld(ny, j), l0), Mul(Ld(ny, j + 1), l1))));
    V p2 = Add(Ld(pz, j), Mul(wj, Sub(Mul(Ld(nz, j), l0), Mul(Ld(nz, j + 1), l1))));
    V p3 = Ld(pw, j);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    const V out[4] = {p0, p1, p2, p3};
    for (int l = 0; l < g.count; ++l) _mm_storeu_ps(&x[slots[l][j]].x, out[l]);
  }
}
#endif

}  // namespace

// Each chain in turn, or up to four side by side where SIMD lanes are at hand.
void SolveChains(RopeSolverState& s, float h) {
  const float invH2 = 1.0f / (h * h);
#if defined(__SSE2__)
  for (const ChainGroup& g : s.chainGroups) {
    if (g.count == 1) SolveChainAlone(s, s.chains[g.chain[0]], invH2);
    else SolveChainLanes(s, g, invH2);
  }
#else
  for (const Chain& chain : s.chains)
    if (chain.count > 0) SolveChainAlone(s, chain, invH2);
#endif
}

}  // namespace engine::rope_detail
