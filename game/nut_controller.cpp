/*
 * Scrolls the main texture of the renderer on the same object while turn is set. Start finds the
 * renderer, and Update advances curY and writes it as the horizontal offset to a private copy of
 * the material.
 */
#include "game/nut_controller.h"

#include "engine/reflect/describe.h"
#include "engine/render/mesh_renderer.h"
#include "engine/time/time.h"

namespace quorl {

QUORL_DESCRIBE(NutController) {
  t.Field("turn", &NutController::turn);
  t.Field("moveSpeed", &NutController::moveSpeed);
  t.Field("curY", &NutController::curY);
  t.Method("TurnNut", &NutController::TurnNut);
}

void NutController::Start() { conveyorMeshRenderer = GetComponent<engine::MeshRenderer>(); }

engine::Material* NutController::OwnMaterial() {
  engine::MeshRenderer* renderer = conveyorMeshRenderer.get();
  if (!renderer) return nullptr;
  std::shared_ptr<engine::Material> current = renderer->material();
  if (!current) return nullptr;
  // Compares identity, not content: if the renderer has been given another material since, that
  // one is copied in turn. Otherwise the existing copy is reused, so no material is made per
  // frame.
  if (current != _ownMaterial) {
    _ownMaterial = std::make_shared<engine::Material>(*current);
    renderer->SetMaterial(_ownMaterial);
  }
  return _ownMaterial.get();
}

void NutController::Update() {
  if (!turn) return;
  // The fixed step, not the frame time: the scroll speed follows the frame rate.
  curY += engine::Time::fixedDeltaTime() * moveSpeed;
  if (engine::Material* material = OwnMaterial()) material->SetMainTextureOffset({curY, 0});
}

}  // namespace quorl
