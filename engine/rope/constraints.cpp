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
  s.chainDiag.resize(count);
  s.chainLower.resize(count);
  s.chainUpper.resize(count);
  s.chainRhs.resize(count);
  Vec4* x = s.positions.data();
  const float* w = s.w.data();
  const float invH2 = 1.0f / (h * h);

  for (const Chain& chain : s.chains) {
    const int m = chain.count;
    if (m == 0) continue;
    const Segment* seg = s.segments.data() + chain.first;
    Vec3* n = s.chainNormal.data() + chain.first;
    float* diag = s.chainDiag.data() + chain.first;
    float* lower = s.chainLower.data() + chain.first;  // A[j][j-1] = A[j-1][j]
    float* upper = s.chainUpper.data() + chain.first;
    float* rhs = s.chainRhs.data() + chain.first;
    // A little compliance keeps a chain pulled straight between two pins solvable.
    const float alpha = std::max(chain.compliance, 1e-9f) * invH2;

    // Directions, errors and the matrix, segment by segment.
    for (int j = 0; j < m; ++j) {
      const Vec4& pa = x[seg[j].a];
      const Vec4& pb = x[seg[j].b];
      Vec3 d{pb.x - pa.x, pb.y - pa.y, pb.z - pa.z};
      float len = d.Length();
      // Particles on top of each other (the cursor adds them at one spot) still need a
      // direction to be pushed apart along: the neighbour's, else down.
      n[j] = len > 1e-7f ? d * (1.0f / len) : (j > 0 ? n[j - 1] : Vec3{0, -1, 0});
      rhs[j] = seg[j].rest - len;
      float wa = w[seg[j].a];
      diag[j] = wa + w[seg[j].b] + alpha;
      lower[j] = j > 0 ? -wa * Dot(n[j - 1], n[j]) : 0.0f;  // coupled through the shared particle
    }
    // Forward elimination.
    upper[0] = 0;
    float prevUpper = 0, prevRhs = 0;
    for (int j = 0; j < m; ++j) {
      float denom = diag[j] - lower[j] * prevUpper;
      float inv = denom > 1e-12f ? 1.0f / denom : 0.0f;
      prevUpper = upper[j] = (j + 1 < m ? lower[j + 1] : 0.0f) * inv;
      prevRhs = rhs[j] = (rhs[j] - lower[j] * prevRhs) * inv;
    }
    // Back substitution, moving the particles as each multiplier is known.
    float lambda = 0;
    for (int j = m - 1; j >= 0; --j) {
      lambda = rhs[j] - upper[j] * lambda;
      Vec3 step = n[j] * lambda;
      Vec4& pa = x[seg[j].a];
      Vec4& pb = x[seg[j].b];
      float wa = w[seg[j].a], wb = w[seg[j].b];
      pa.x -= step.x * wa, pa.y -= step.y * wa, pa.z -= step.z * wa;
      pb.x += step.x * wb, pb.y += step.y * wb, pb.z += step.z * wb;
    }
  }
}

// Rope bending: the middle of three particles is drawn towards their centroid. With a rest
// offset of zero the constraint's length and its gradient's length cancel, so the correction is
// linear in the offset d = b - centroid: a fixed share of it for each particle, set per step.
void PrepareBending(RopeSolverState& s, float h) {
  const float* w = s.w.data();
  const float invH2 = 1.0f / (h * h);
  for (Bend& bend : s.bends) {
    float wa = w[bend.a], wb = w[bend.b], wc = w[bend.c];
    float weight = (wa + 4.0f * wb + wc) * (1.0f / 9.0f);
    float k = weight > 0 ? (1.0f / 3.0f) / (weight + bend.compliance * invH2) : 0.0f;
    bend.ka = k * wa;
    bend.kb = -2.0f * k * wb;
    bend.kc = k * wc;
  }
}

// Three interleaved sweeps: bends three apart share no particle, so none waits on the last.
void SolveBending(RopeSolverState& s) {
  Vec4* x = s.positions.data();
  const float third = 1.0f / 3.0f;
  const size_t count = s.bends.size();
  for (size_t start = 0; start < 3; ++start) {
    for (size_t i = start; i < count; i += 3) {
      const Bend& bend = s.bends[i];
      Vec4& pa = x[bend.a];
      Vec4& pb = x[bend.b];
      Vec4& pc = x[bend.c];
      float dx = (2 * pb.x - pa.x - pc.x) * third, dy = (2 * pb.y - pa.y - pc.y) * third,
            dz = (2 * pb.z - pa.z - pc.z) * third;
      pa.x += dx * bend.ka, pa.y += dy * bend.ka, pa.z += dz * bend.ka;
      pb.x += dx * bend.kb, pb.y += dy * bend.kb, pb.z += dz * bend.kb;
      pc.x += dx * bend.kc, pc.y += dy * bend.kc, pc.z += dz * bend.kc;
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
