// Draws the rope body on its object as a smooth tube through the object's MeshRenderer:
// at each interpolation event where the body moved the tube is rebuilt along its display positions, straight
// into the renderer's mesh and in the object's own space, so the renderer's
// material, enabled flag and layer apply as to any mesh.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/rope/rope_components.h"
#include "engine/rope/tube.h"

namespace engine {

class RopeTubeRenderer final : public Component {
  QUORL_COMPONENT(RopeTubeRenderer, Component)
 public:
  int sides = 8;         // vertices around a ring
  int subdivisions = 2;  // rings per segment
  float radiusScale = 1.0f;
  Ref<RopeActorComponent> body;    // empty: the body on this object
  Ref<MeshRenderer> meshRenderer;  // empty: the renderer on this object

  const std::shared_ptr<Mesh>& mesh() const { return mesh_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Rebuild(RopeActorComponent& actor);

  TubeMeshBuilder tube_;
  // The tube's triangles, handed to the mesh only when they change: its vertices move every
  // frame, its triangles only when the rope's length does.
  std::vector<uint32_t> indices_;
  std::shared_ptr<Mesh> mesh_ = std::make_shared<Mesh>();
  Ref<RopeActorComponent> subscribed_;
  int token_ = 0;
};

}  // namespace engine
