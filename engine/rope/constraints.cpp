// Stretch, bending and the rods' stretch-shear and bend-twist, in the manner of extended
// position-based dynamics: each substep starts its multipliers at zero, so compliance enters
// as alpha / h^2 and no multiplier is carried between substeps.
#include <cmath>

#include "engine/rope/solver_state.h"

namespace engine::rope_detail {

// Every chain's distance constraints solved at once: the linearised system of a chain is
// tridiagonal, so one forward and one backward sweep (Thomas) give the exact Newton step.
// That keeps long hanging ropes from stretching, which plain sweeps over segments do not.
void SolveStretch(RopeSolverState& s, float h) {
  const size_t count = s.segments.size();
  s.chainNormal.resize(count);
  s.chainUpper.resize(count);
  s.chainRhs.resize(count);
  s.chainLambda.resize(count);
  Vec4* x = s.positions.data();
  const float* w = s.w.data();
  const float invH2 = 1.0f / (h * h);

  for (const Chain& chain : s.chains) {
    const int m = chain.count;
    if (m == 0) continue;
    const Segment* seg = s.segments.data() + chain.first;
    Vec3* n = s.chainNormal.data() + chain.first;
    float* upper = s.chainUpper.data() + chain.first;
    float* rhs = s.chainRhs.data() + chain.first;
    float* lambda = s.chainLambda.data() + chain.first;
    // A little compliance keeps a chain pulled straight between two pins solvable.
    const float alpha = std::max(chain.compliance, 1e-9f) * invH2;

    for (int j = 0; j < m; ++j) {
      const Vec4& pa = x[seg[j].a];
      const Vec4& pb = x[seg[j].b];
      Vec3 d{pb.x - pa.x, pb.y - pa.y, pb.z - pa.z};
      float len = d.Length();
      // Particles on top of each other (the cursor adds them at one spot) still need a
      // direction to be pushed apart along: the neighbour's, else down.
      n[j] = len > 1e-7f ? d / len : (j > 0 ? n[j - 1] : Vec3{0, -1, 0});
      rhs[j] = seg[j].rest - len;
    }
    float lower = 0;  // A[j][j-1], the coupling through the particle two segments share
    for (int j = 0; j < m; ++j) {
      float diag = w[seg[j].a] + w[seg[j].b] + alpha;
      float denom = j > 0 ? diag - lower * upper[j - 1] : diag;
      float inv = denom > 1e-12f ? 1.0f / denom : 0.0f;
      float next = j + 1 < m ? -w[seg[j].b] * Dot(n[j], n[j + 1]) : 0.0f;
      upper[j] = next * inv;
      rhs[j] = (rhs[j] - (j > 0 ? lower * rhs[j - 1] : 0.0f)) * inv;
      lower = next;
    }
    lambda[m - 1] = rhs[m - 1];
    for (int j = m - 2; j >= 0; --j) lambda[j] = rhs[j] - upper[j] * lambda[j + 1];

    for (int j = 0; j < m; ++j) {
      Vec3 step = n[j] * lambda[j];
      Vec4& pa = x[seg[j].a];
      Vec4& pb = x[seg[j].b];
      float wa = w[seg[j].a], wb = w[seg[j].b];
      pa.x -= step.x * wa, pa.y -= step.y * wa, pa.z -= step.z * wa;
      pb.x += step.x * wb, pb.y += step.y * wb, pb.z += step.z * wb;
    }
  }
}

// Rope bending: the middle of three particles is drawn towards their centroid.
void SolveBending(RopeSolverState& s, float h) {
  Vec4* x = s.positions.data();
  const float* w = s.w.data();
  const float invH2 = 1.0f / (h * h);
  for (const Bend& bend : s.bends) {
    float wa = w[bend.a], wb = w[bend.b], wc = w[bend.c];
    float weight = (wa + 4.0f * wb + wc) * (1.0f / 9.0f);
    if (weight <= 0) continue;
    Vec4& pa = x[bend.a];
    Vec4& pb = x[bend.b];
    Vec4& pc = x[bend.c];
    const float third = 1.0f / 3.0f;
    Vec3 d{pb.x - (pa.x + pb.x + pc.x) * third, pb.y - (pa.y + pb.y + pc.y) * third,
           pb.z - (pa.z + pb.z + pc.z) * third};
    float len = d.Length();
    if (len < 1e-9f) continue;
    float dl = -len / (weight + bend.compliance * invH2);
    Vec3 n = d * (dl / len * third);  // gradient: -n/3 at the ends, 2n/3 in the middle
    pa.x -= n.x * wa, pa.y -= n.y * wa, pa.z -= n.z * wa;
    pb.x += 2 * n.x * wb, pb.y += 2 * n.y * wb, pb.z += 2 * n.z * wb;
    pc.x -= n.x * wc, pc.y -= n.y * wc, pc.z -= n.z * wc;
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
