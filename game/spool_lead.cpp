#include "game/spool_lead.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/describe.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/rope/rope_components.h"

namespace quorl {

QUORL_DESCRIBE(SpoolLead) {
  t.Field("rope", &SpoolLead::rope);
  t.Field("spool", &SpoolLead::spool);
}

engine::MeshRenderer* SpoolLead::Renderer() { return GetComponent<engine::MeshRenderer>(); }

void SpoolLead::Lay(engine::Vec3 world) {
  if (engine::GameObject* s = spool.get()) s->transform()->setPosition(world);
  engine::MeshRenderer* renderer = Renderer();
  engine::MeshRenderer* ropeRenderer = rope.get();
  if (!renderer || !ropeRenderer) return;
  const auto* blueprint = ropeRenderer->GetComponent<engine::RopeBlueprintComponent>();
  const float radius = blueprint ? blueprint->thickness * 0.5f : 0.045f;
  const engine::Color colour = blueprint ? blueprint->color : engine::Color::White();
  // From the top of the spool up over the front edge of the ledge and into the knot: the way
  // the rope runs from its knot, so a pattern on one side of the rope (the dashes) faces the
  // player on the lead too.
  const engine::Vec3 knot = transform()->position();
  const float rest = kLedgeTop + radius;
  _path = {{world.x, world.y + kSpoolRadius * 0.7f, world.z},
           {world.x + (knot.x - world.x) * 0.1f, world.y + kSpoolRadius + radius * 2.0f, world.z - 0.02f},
           {knot.x + (world.x - knot.x) * 0.3f, rest, kLedgeFront},
           {knot.x, rest, (knot.z + kLedgeFront) * 0.5f},
           knot + engine::Vec3(0, -0.06f, 0)};
  if (!_mesh) _mesh = std::make_shared<engine::Mesh>();
  _mesh->name = "Spool lead";
  _tube.settings.sides = 8;
  _tube.settings.subdivisions = 6;
  std::vector<uint32_t> indices;
  _tube.BuildAlong(_path, radius, colour, transform()->worldToLocalMatrix(),
                   {_mesh->EditPositions(), _mesh->EditNormals(), _mesh->EditUvs(), _mesh->EditColors(), indices});
  _mesh->EditIndices() = std::move(indices);
  renderer->mesh = _mesh;
  LateUpdate();
}

void SpoolLead::LateUpdate() {
  // The theme changes the rope's material; the lead follows it.
  engine::MeshRenderer* renderer = Renderer();
  engine::MeshRenderer* ropeRenderer = rope.get();
  if (renderer && ropeRenderer && renderer->material() != ropeRenderer->material())
    renderer->SetMaterial(ropeRenderer->material());
}

}  // namespace quorl
