// The ropes on the board: made from the rope templates for each level (and one at a
// time in the editor), their knots 0.4 apart and their spools spread wider along the
// ledge's front, and destroyed when the level is replaced.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "persist/singleton.h"

namespace quorl {

class Rope;

class RopeManager : public TaviSingleton<RopeManager> {
  QUORL_COMPONENT(RopeManager, TaviSingleton<RopeManager>)
 public:
  std::vector<engine::Ref<engine::GameObject>> ropePref;
  engine::Ref<engine::GameObject> solver;

  const std::vector<engine::Ref<Rope>>& ropes() const { return _ropes; }

  // Replaces every rope with numberRope new ones (at most one per template).
  void InstantiateNewRope(int numberRope);
  void AddRope();     // one more rope, then every rope re-seated in its own socket
  void RemoveRope();  // one rope fewer, then every rope re-seated in its own socket

  static engine::Vec3 RopePosition(int index);  // the knot: the rope's anchor
  static engine::Vec3 SpoolPosition(int index);
  static constexpr float kOldRopeLifetime = 2.0f;

 private:
  Rope* MakeRope(int index);
  // Clears and shows the socket of every rope (all are re-seated right after).
  void ReleaseSockets();
  std::vector<engine::Ref<Rope>> _ropes;
};

}  // namespace quorl
