// The nut piece of a rope: once told to turn, it scrolls its texture every frame,
// so the nut looks as if it winds the freed rope in.
#pragma once

#include <memory>

#include "engine/core/component.h"

namespace engine {
class MeshRenderer;
class Material;
}  // namespace engine

namespace quorl {

class NutController : public engine::Component {
  QUORL_COMPONENT(NutController, engine::Component)
 public:
  bool turn = false;
  float moveSpeed = 2.0f;
  engine::Ref<engine::MeshRenderer> conveyorMeshRenderer;
  float curY = 0.0f;

  void TurnNut() { turn = true; }

 protected:
  void Start() override;
  void Update() override;

 private:
  // The renderer's own copy of its material, made on first use so that other pieces
  // sharing the material do not scroll.
  engine::Material* OwnMaterial();
  std::shared_ptr<engine::Material> _ownMaterial;
};

}  // namespace quorl
