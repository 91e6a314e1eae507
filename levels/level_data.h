// Level records and their JSON text. A level text is the record JSON of Level: compact,
// keys in field order, floats in the shortest text that reads back to the same float;
// missing keys keep their defaults and unknown keys are ignored. Level numbers are 0-based.
//
//   {"_levelRod":[{"_actorState":{"positions":[{"x":0,"y":1,"z":0}],"velocities":[...],
//     "orientations":[],"angularVelocities":[]},"_rodIndex":0,"_pluggerIndex":2}],"_numberOfRope":1}
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/reflect/reflect.h"
#include "engine/rope/solver.h"
#include "persist/singleton.h"

namespace quorl {

// The state of one simulated actor, one entry per particle in the actor's own order.
// orientations and angularVelocities are filled only for oriented particles (rods).
struct ActorState {
  QUORL_RECORD(ActorState)
 public:
  std::vector<engine::Vec3> positions;
  std::vector<engine::Vec3> velocities;
  std::vector<engine::Quat> orientations;
  std::vector<engine::Vec3> angularVelocities;

  // The one conversion between the solver's particles (four floats) and a level text's: the
  // fourth component is dropped when saving and written as 0 when loading; a body without
  // oriented particles takes no orientations.
  static ActorState FromParticles(const engine::RopeParticleState& particles);
  engine::RopeParticleState ToParticles(bool oriented) const;
};

// One rope of a level.
struct LevelRod {
  QUORL_RECORD(LevelRod)
 public:
  LevelRod() = default;
  LevelRod(ActorState actorState, int rodIndex, int pluggerIndex)
      : _actorState(std::move(actorState)), _rodIndex(rodIndex), _pluggerIndex(pluggerIndex) {}

  ActorState _actorState;
  int _rodIndex = 0;      // roster position when saved; written, never read by the loader
  int _pluggerIndex = 0;  // socket number of the socket holding the rope's plug
};

// One level's starting arrangement.
struct Level {
  QUORL_RECORD(Level)
 public:
  std::vector<LevelRod> _levelRod;  // in roster order
  int _numberOfRope = 0;
};

// Per-level settings authored in the levels database.
class LevelModel {
  QUORL_RECORD(LevelModel)
 public:
  LevelModel() = default;
  explicit LevelModel(int rewardCoin) : _rewardCoin(rewardCoin) {}

  int rewardCoin() const { return _rewardCoin; }
  int rewardX3Coin() const { return 3 * _rewardCoin; }

 private:
  int _rewardCoin = 0;
};

// The settings asset "LevelsDatabase": entry i belongs to level i; the list may be shorter
// than the number of levels (or empty: the loader decides what then).
class LevelsDatabase : public AssetSingleton<LevelsDatabase> {
  QUORL_RECORD(LevelsDatabase)
 public:
  const std::vector<LevelModel>& levelModels() const { return _levelModels; }

 private:
  std::vector<LevelModel> _levelModels;
};

}  // namespace quorl
