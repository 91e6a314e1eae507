// Stretch, bending and the rods' stretch-shear and bend-twist, in the manner of extended
// position-based dynamics: each substep starts its multipliers at zero, so compliance enters
// as alpha / h^2 and no multiplier is carried between substeps.
#include <algorithm>
#include <cmath>

#include "engine/rope/solver_state.h"

namespace engine::rope_detail {

void ChainScratch::Reserve(size_t particles) {
  const size_t n = particles + 2;
  if (x.size() >= n) return;
  for (auto* v : {&x, &y, &z, &w, &nx, &ny, &nz, &lambda, &diag, &lower, &rhs, &top, &bottom, &topRhs, &bottomRhs})
    v->resize(n);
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
  const int degenerate =
      MeasureSegments(c.x.data(), c.y.data(), c.z.data(), c.w.data(), seg, m, alpha, nx, ny, nz, c.rhs.data(), c.diag.data());
  // Particles on top of each other (the cursor adds them at one spot) still need a direction
  // to be pushed apart along: the neighbour's, else down.
  if (degenerate > 0)
    for (int j = 1; j <= m; ++j)
      if (nx[j] == 0 && ny[j] == 0 && nz[j] == 0) {
        if (j > 1)
          nx[j] = nx[j - 1], ny[j] = ny[j - 1], nz[j] = nz[j - 1];
        else
          ny[j] = -1;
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
}

// Each chain in turn, in flat arrays of its own: bending (ropes), then stretch.
void SolveChains(RopeSolverState& s, float h) {
  Vec4* x = s.positions.data();
  const float* w = s.w.data();
  const float invH2 = 1.0f / (h * h);
  ChainScratch& c = s.chainScratch;
  for (const Chain& chain : s.chains) {
    const int m = chain.count;
    if (m == 0) continue;
    const int particles = m + 1;
    const int* slots = s.chainSlots.data() + chain.particleFirst;
    for (int j = 0; j < particles; ++j) {
      const Vec4& p = x[slots[j]];
      c.x[j] = p.x, c.y[j] = p.y, c.z[j] = p.z;
      c.w[j] = w[slots[j]];
    }
    if (!chain.oriented)
      BendChain(c, s.bendA.data() + chain.particleFirst, s.bendB.data() + chain.particleFirst,
                s.bendC.data() + chain.particleFirst, particles);
    // A little compliance keeps a chain pulled straight between two pins solvable.
    StretchChain(c, s.segments.data() + chain.first, m, std::max(chain.compliance, 1e-9f) * invH2);
    for (int j = 0; j < particles; ++j) {
      Vec4& p = x[slots[j]];
      p.x = c.x[j], p.y = c.y[j], p.z = c.z[j];
    }
  }
}

// Rods: each segment's direction follows its first particle's frame (stretch-shear), and
// neighbouring frames keep their rest turn (bend-twist), after the Cosserat rod model for
// position-based dynamics.
void SolveRods(RopeSolverState& s, float h) {
  if (s.bendTwists.empty()) return;
  Vec4* x = s.positions.data();
  Quat* q = s.orientations.data();
  const float* w = s.w.data();
  const float* wq = s.wq.data();
  const float invH2 = 1.0f / (h * h);

  for (const Chain& chain : s.chains) {
    if (!chain.oriented) continue;
    for (int j = chain.first; j < chain.first + chain.count; ++j) {
      const Segment& seg = s.segments[j];
      float rest = std::max(seg.rest, 1e-6f);
      Vec4& pa = x[seg.a];
      Vec4& pb = x[seg.b];
      Quat& qa = q[seg.a];
      Vec3 d3 = qa * Vec3{0, 0, 1};
      Vec3 gamma = (Xyz(pb) - Xyz(pa)) / rest - d3;
      gamma = gamma / ((w[seg.a] + w[seg.b]) / rest + 4.0f * wq[seg.a] * rest + 1e-9f);
      pa = WithXyz(Xyz(pa) + gamma * w[seg.a], pa.w);
      pb = WithXyz(Xyz(pb) - gamma * w[seg.b], pb.w);
      Quat qe3{-qa.y, qa.x, -qa.w, qa.z};  // qa times the conjugate of the z unit quaternion
      Quat turn = Quat{gamma.x, gamma.y, gamma.z, 0} * qe3;
      float k = 2.0f * wq[seg.a] * rest;
      qa = Quat{qa.x + turn.x * k, qa.y + turn.y * k, qa.z + turn.z * k, qa.w + turn.w * k}.Normalized();
    }
  }
  for (const BendTwist& bt : s.bendTwists) {
    float wa = wq[bt.a], wb = wq[bt.b];
    float weight = wa + wb + bt.compliance * invH2;
    if (wa + wb <= 0) continue;
    Quat& qa = q[bt.a];
    Quat& qb = q[bt.b];
    Quat omega = qa.Conjugate() * qb;
    const Quat& r = bt.restDarboux;
    Quat minus{omega.x - r.x, omega.y - r.y, omega.z - r.z, omega.w - r.w};
    Quat plus{omega.x + r.x, omega.y + r.y, omega.z + r.z, omega.w + r.w};
    float m2 = minus.x * minus.x + minus.y * minus.y + minus.z * minus.z + minus.w * minus.w;
    float p2 = plus.x * plus.x + plus.y * plus.y + plus.z * plus.z + plus.w * plus.w;
    Quat err = m2 > p2 ? plus : minus;  // q and -q are the same turn
    err = {err.x / weight, err.y / weight, err.z / weight, 0};
    Quat ca = qb * err, cb = qa * err;
    qa = Quat{qa.x + ca.x * wa, qa.y + ca.y * wa, qa.z + ca.z * wa, qa.w + ca.w * wa}.Normalized();
    qb = Quat{qb.x - cb.x * wb, qb.y - cb.y * wb, qb.z - cb.z * wb, qb.w - cb.w * wb}.Normalized();
  }
}

}  // namespace engine::rope_detail
