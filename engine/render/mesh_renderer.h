// Draws a mesh on a scene object with its list of materials, at the object's
// transform and on its layer, for every camera whose culling mask has that layer.
// Nothing is drawn while the component is disabled or its object is not live.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/render_assets.h"

namespace engine {

class MeshRenderer final : public Component {
  QUORL_COMPONENT(MeshRenderer, Component)
 public:
  std::shared_ptr<Mesh> mesh;
  // Each material draws the whole mesh (meshes have no sub-meshes); empty slots draw nothing.
  std::vector<std::shared_ptr<Material>> materials;
  int sortingOrder = 0;

  ~MeshRenderer() override;

  // The first slot's material; setting it fills the first slot (adding one if none).
  std::shared_ptr<Material> material() const;
  void SetMaterial(std::shared_ptr<Material> material);

  // Live, enabled renderers in the order they were enabled.
  static const std::vector<MeshRenderer*>& all();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool registered_ = false;
};

}  // namespace engine
