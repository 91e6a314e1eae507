#include "engine/render/rope_tube_renderer.h"

#include "engine/core/transform.h"
#include "engine/reflect/describe.h"

namespace engine {

QUORL_DESCRIBE(RopeTubeRenderer) {
  t.Field("sides", &RopeTubeRenderer::sides);
  t.Field("subdivisions", &RopeTubeRenderer::subdivisions);
  t.Field("radiusScale", &RopeTubeRenderer::radiusScale);
  t.Field("body", &RopeTubeRenderer::body);
  t.Field("meshRenderer", &RopeTubeRenderer::meshRenderer);
}

void RopeTubeRenderer::OnEnable() {
  RopeActorComponent* source = body ? body.get() : GetComponent<RopeActorComponent>();
  if (!source) return;
  subscribed_ = source;
  // The callback captures this, so OnDisable must run before the component is destroyed.
  token_ = source->SubscribeInterpolation([this](RopeActorComponent& actor) { Rebuild(actor); });
}

void RopeTubeRenderer::OnDisable() {
  // Uses the remembered source, because body may have been changed since OnEnable.
  if (RopeActorComponent* source = subscribed_.get()) source->UnsubscribeInterpolation(token_);
  subscribed_ = nullptr;
  token_ = 0;
}

void RopeTubeRenderer::Rebuild(RopeActorComponent& actor) {
  MeshRenderer* renderer = meshRenderer ? meshRenderer.get() : GetComponent<MeshRenderer>();
  const RopeActor* simulated = actor.actor();
  if (!renderer || !simulated) return;
  tube_.settings.sides = sides;
  tube_.settings.subdivisions = subdivisions;
  tube_.settings.radiusScale = radiusScale;
  // The renderer draws at its object's transform, so the tube is built in the object's space.
  const Mat4 toSpace = renderer->transform()->worldToLocalMatrix();
  if (renderer->mesh != mesh_) renderer->mesh = mesh_;
  // A rope at rest keeps its tube: the mesh keeps its version, so neither its bounds nor its
  // upload are redone.
  if (tube_.IsBuilt(*simulated, toSpace)) return;
  mesh_->dynamic = true;
  if (tube_.Build(*simulated, toSpace,
                  {mesh_->EditPositions(), mesh_->EditNormals(), mesh_->EditUvs(), mesh_->EditColors(), indices_})) {
    std::vector<uint32_t>& triangles = mesh_->EditIndices();
    triangles.reserve(indices_.capacity());  // room for the whole pool, as the builder has
    triangles.assign(indices_.begin(), indices_.end());
  }
}

}  // namespace engine
