// A particle effect on a scene object (confetti, a rope's free effect): Play emits
// one burst of coloured quads at the object's position, aimed along its rotation.
// The particles live in world space, fly, fall, spin and fade, and are drawn every
// frame facing the main camera, on the object's layer. Deactivating the object or
// disabling the component clears them.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particles.h"

namespace engine {

class ParticleSystem final : public Component {
  QUORL_COMPONENT(ParticleSystem, Component)
 public:
  ParticleBurstSettings burst;
  bool playOnAwake = false;
  std::shared_ptr<Material> material;  // empty: the shared "Quorl/Particles" material

  // A new burst (earlier particles go on). Ignored while the object is not live.
  void Play();
  void Clear();
  bool isPlaying() const { return simulation_.isAlive(); }
  int particleCount() const { return static_cast<int>(simulation_.particles().size()); }
  const ParticleBurst& simulation() const { return simulation_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  ParticleBurst simulation_;
  std::shared_ptr<Mesh> mesh_;
  uint32_t plays_ = 0;
};

}  // namespace engine
