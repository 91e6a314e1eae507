/*
 * Binds the fields of the level records and settings to their stored key names. Keys must match
 * existing texts: after a rename, the old key would count as unknown and the field would keep its
 * default.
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
