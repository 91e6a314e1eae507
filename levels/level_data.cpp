/*
 * Binds the level records to their JSON key names and converts particle lists between a solver
 * state and an ActorState. Saving goes through FromParticles and loading through ToParticles; both
 * keep the order of the entries, so entry i stays particle i. After a key is renamed here, texts
 * saved earlier load with that field at its default.
 */
#include "levels/level_data.h"

#include "engine/reflect/describe.h"

namespace quorl {

QUORL_DESCRIBE(ActorState) {
  t.Field("positions", &ActorState::positions);
  t.Field("velocities", &ActorState::velocities);
  t.Field("orientations", &ActorState::orientations);
  t.Field("angularVelocities", &ActorState::angularVelocities);
}

ActorState ActorState::FromParticles(const engine::RopeParticleState& particles) {
  ActorState state;
  for (const engine::Vec4& p : particles.positions) state.positions.push_back(p.xyz());
  for (const engine::Vec4& v : particles.velocities) state.velocities.push_back(v.xyz());
  state.orientations = particles.orientations;
  for (const engine::Vec4& w : particles.angularVelocities) state.angularVelocities.push_back(w.xyz());
  return state;
}

engine::RopeParticleState ActorState::ToParticles(bool oriented) const {
  engine::RopeParticleState particles;
  for (const engine::Vec3& p : positions) particles.positions.emplace_back(p, 0);
  for (const engine::Vec3& v : velocities) particles.velocities.emplace_back(v, 0);
  // Without oriented particles both rotation lists stay empty, even if the record has entries for
  // them, so the solver is handed positions and velocities alone.
  if (oriented) {
    particles.orientations = orientations;
    for (const engine::Vec3& w : angularVelocities) particles.angularVelocities.emplace_back(w, 0);
  }
  return particles;
}

QUORL_DESCRIBE(LevelRod) {
  t.Field("_actorState", &LevelRod::_actorState);
  t.Field("_rodIndex", &LevelRod::_rodIndex);
  t.Field("_pluggerIndex", &LevelRod::_pluggerIndex);
}

QUORL_DESCRIBE(Level) {
  t.Field("_levelRod", &Level::_levelRod);
  t.Field("_numberOfRope", &Level::_numberOfRope);
}

QUORL_DESCRIBE(LevelModel) { t.Field("_rewardCoin", &LevelModel::_rewardCoin); }

QUORL_DESCRIBE(LevelsDatabase) { t.Field("_levelModels", &LevelsDatabase::_levelModels); }

}  // namespace quorl
