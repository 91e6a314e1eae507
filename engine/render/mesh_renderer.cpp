/*
 * Maintains the list of enabled mesh renderers and describes the component's fields by name.
 * OnEnable adds the renderer, OnDisable or the destructor takes it out, and registered_ records
 * whether it is in the list.
 */
#include "engine/render/mesh_renderer.h"

#include <algorithm>

#include "engine/log/assert.h"
#include "engine/reflect/describe.h"
#include "engine/render/render_system.h"

namespace engine {

QUORL_DESCRIBE(MeshRenderer) {
  t.Field("mesh", &MeshRenderer::mesh);
  t.Field("materials", &MeshRenderer::materials);
  t.Field("sortingOrder", &MeshRenderer::sortingOrder);
}

namespace {
std::vector<MeshRenderer*>& Registry() {
  static auto* list = new std::vector<MeshRenderer*>();  // outlives the scene's teardown
  return *list;
}
}  // namespace

MeshRenderer::~MeshRenderer() {
  // Covers a renderer destroyed while still enabled, which would otherwise leave a dangling
  // pointer in the list.
  if (registered_) std::erase(Registry(), this);
}

std::shared_ptr<Material> MeshRenderer::material() const { return materials.empty() ? nullptr : materials[0]; }

void MeshRenderer::SetMaterial(std::shared_ptr<Material> m) {
  if (materials.empty()) materials.push_back(std::move(m));
  else materials[0] = std::move(m);
}

// This is the live list, so enabling or disabling a renderer while looping over it invalidates the
// iterators.
const std::vector<MeshRenderer*>& MeshRenderer::all() { return Registry(); }

void MeshRenderer::OnEnable() {
  RenderSystem::Install();
  QUORL_ASSERT(!registered_, "OnEnable and OnDisable alternate");
  // Where the assertion does not stop the program, this keeps a repeated enable from listing the
  // renderer twice.
  if (registered_) return;
  registered_ = true;
  Registry().push_back(this);
}

void MeshRenderer::OnDisable() {
  QUORL_ASSERT(registered_, "OnEnable and OnDisable alternate");
  if (!registered_) return;
  registered_ = false;
  std::erase(Registry(), this);
}

}  // namespace engine
