// The game's sound effects, synthesised when the scene wakes: lift, seat, an ignored tap,
// a rope coming free, the level's completion and the coins. They sound only while the
// settings menu's sound switch is on.
#pragma once

#include <array>

#include "engine/audio/audio.h"
#include "persist/singleton.h"

namespace quorl {

enum class GameSound { Lift, Seat, Ignored, Free, Complete, Coins };

class GameSounds : public TaviSingleton<GameSounds> {
  QUORL_COMPONENT(GameSounds, TaviSingleton<GameSounds>)
 public:
  void Awake() override;
  void OnDestroy() override;

  // Plays the effect when there is a scene with sounds and the sound switch is on.
  static void Play(GameSound sound);
  void OnChangeCoin(int coin);

 private:
  std::array<engine::SoundId, 6> _clips{};
  int _lastCoin = 0;
  bool _subscribed = false;
};

}  // namespace quorl
