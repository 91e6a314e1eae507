/*
 * Connects a particle burst to a scene object. Play turns the settings' direction into world space
 * and emits into the simulation, and LateUpdate steps it, rebuilds one mesh from the particles
 * left and submits that mesh for the frame. Enabling installs the render system that draws it.
 */
#include "engine/render/particle_system.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/describe.h"
#include "engine/render/camera.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/time/time.h"

namespace engine {

QUORL_DESCRIBE(ParticleSystem) {
  t.Field("burst", &ParticleSystem::burst);
  t.Field("playOnAwake", &ParticleSystem::playOnAwake);
  t.Field("material", &ParticleSystem::material);
}

namespace {
// Made on first use and then shared by the effects that have no material of their own.
std::shared_ptr<Material> DefaultMaterial() {
  static const std::shared_ptr<Material> material = [] {
    auto m = std::make_shared<Material>(Shader::Find("Quorl/Particles"));
    m->hideFlags = kHideAndDontSave;
    return m;
  }();
  return material;
}
}  // namespace

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::OnEnable() { RenderSystem::Install(); }

void ParticleSystem::OnDisable() { Clear(); }

void ParticleSystem::Play() {
  if (!isActiveAndEnabled()) return;
  ParticleBurstSettings aimed = burst;
  // Works on a copy, so the burst settings keep their local direction however often Play runs.
  aimed.direction = transform()->rotation() * burst.direction;
  // Each play of each effect gets its own seed; the same run gives the same bursts.
  const uint32_t seed = (plays_++ + 1) * 2654435761u ^ id().index * 40503u;
  simulation_.Emit(aimed, transform()->position(), seed);
}

void ParticleSystem::Clear() { simulation_.Clear(); }

void ParticleSystem::LateUpdate() {
  simulation_.Step(Time::deltaTime());
  if (!simulation_.isAlive()) return;
  // Without a main camera the quads lie in the world's xy plane.
  Vec3 right{1, 0, 0}, up{0, 1, 0};
  if (const Camera* camera = Camera::main()) {
    const Mat4 m = camera->cameraToWorldMatrix();
    right = m.MultiplyVector({1, 0, 0}).Normalized();
    up = m.MultiplyVector({0, 1, 0}).Normalized();
  }
  if (!mesh_) {
    mesh_ = std::make_shared<Mesh>();
    mesh_->name = gameObject()->name + " particles";
  }
  simulation_.BuildMesh(right, up, mesh_.get());
  // The vertices are already in world space, hence the identity matrix.
  Graphics::DrawMesh(mesh_, Mat4::Identity(), material ? material : DefaultMaterial(), gameObject()->layer);
}

}  // namespace engine
