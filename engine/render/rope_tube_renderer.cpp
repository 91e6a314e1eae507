#include "engine/render/rope_tube_renderer.h"

#include "engine/render/rope_draw.h"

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
  token_ = source->SubscribeInterpolation([this](RopeActorComponent& actor) { Rebuild(actor); });
}

void RopeTubeRenderer::OnDisable() {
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
  tube_.Update(*simulated);
  CopyToMesh(tube_.mesh(), mesh_.get());
  // The tube is built in world space; the renderer draws at its object's transform.
  const Mat4 toLocal = renderer->transform()->worldToLocalMatrix();
  for (Vec3& p : mesh_->EditPositions()) p = toLocal.MultiplyPoint(p);
  for (Vec3& n : mesh_->EditNormals()) n = toLocal.MultiplyVector(n).Normalized();
  if (renderer->mesh != mesh_) renderer->mesh = mesh_;
}

}  // namespace engine
