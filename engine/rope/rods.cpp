// The rods' stretch-shear and bend-twist on their oriented particles; every chain's stretch
// and bending are in constraints.cpp.
#include <algorithm>

#include "engine/rope/solver_state.h"

namespace engine::rope_detail {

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
