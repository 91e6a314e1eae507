// A rope's lead from its knot to its spool. The knots are the ropes' anchors and stand close
// together where the levels put them; the spools stand apart along the front of the ledge, and
// each lead is drawn as a piece of its rope (its thickness, colour and pattern), so the player
// reads each rope's end off a spool of its own.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/rope/tube.h"

namespace engine {
class Mesh;
class MeshRenderer;
}  // namespace engine

namespace quorl {

class SpoolLead : public engine::Component {
  QUORL_COMPONENT(SpoolLead, engine::Component)
 public:
  // Set in the rope template: the rope's renderer, whose material the lead wears, and the
  // spool the lead runs to.
  engine::Ref<engine::MeshRenderer> rope;
  engine::Ref<engine::GameObject> spool;

  // Puts the spool at `world` and lays the lead from the knot (this object's place) to it.
  void Lay(engine::Vec3 world);
  const std::vector<engine::Vec3>& path() const { return _path; }  // the lead's curve, world

  static constexpr float kLedgeTop = -0.27f;    // the top of the ledge the knots stand on
  static constexpr float kLedgeFront = 2.335f;  // its front edge (z)
  static constexpr float kSpoolRadius = 0.11f;

 protected:
  void LateUpdate() override;

 private:
  engine::MeshRenderer* Renderer();
  engine::TubeMeshBuilder _tube;
  std::shared_ptr<engine::Mesh> _mesh;
  std::vector<engine::Vec3> _path;
};

}  // namespace quorl
