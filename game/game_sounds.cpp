#include "game/game_sounds.h"

#include "engine/audio/synth.h"
#include "engine/reflect/describe.h"
#include "game/board_links.h"
#include "persist/kel_game_utilities.h"

namespace quorl {

QUORL_DESCRIBE(GameSounds) {}

namespace {
using engine::Tone;

std::vector<float> Make(GameSound sound) {
  switch (sound) {
    case GameSound::Lift:  // a short rising pop
      return engine::SynthTone({.startHz = 420, .endHz = 760, .seconds = 0.09f, .gain = 0.5f, .overtone = 0.3f});
    case GameSound::Seat:  // a falling click
      return engine::SynthTone({.startHz = 700, .endHz = 330, .seconds = 0.08f, .gain = 0.55f, .noise = 0.15f});
    case GameSound::Ignored:  // a low buzz
      return engine::SynthMix({{.startHz = 150, .endHz = 130, .seconds = 0.16f, .gain = 0.45f, .overtone = 0.6f},
                               {.startHz = 155, .endHz = 135, .seconds = 0.16f, .gain = 0.3f}});
    case GameSound::Free:  // a whoosh up
      return engine::SynthTone(
          {.startHz = 300, .endHz = 1200, .seconds = 0.35f, .attack = 0.03f, .gain = 0.4f, .noise = 0.5f});
    case GameSound::Complete:  // three notes up (C, E, G)
      return engine::SynthMix(
          {{.startHz = 523, .endHz = 523, .seconds = 0.25f, .gain = 0.4f, .overtone = 0.2f},
           {.startHz = 659, .endHz = 659, .seconds = 0.25f, .gain = 0.4f, .overtone = 0.2f, .delay = 0.12f},
           {.startHz = 784, .endHz = 784, .seconds = 0.4f, .gain = 0.4f, .overtone = 0.2f, .delay = 0.24f}});
    case GameSound::Coins:  // a bright double ting
      return engine::SynthMix(
          {{.startHz = 1320, .endHz = 1320, .seconds = 0.12f, .gain = 0.35f, .overtone = 0.4f},
           {.startHz = 1760, .endHz = 1760, .seconds = 0.18f, .gain = 0.35f, .overtone = 0.4f, .delay = 0.07f}});
  }
  return {};
}
}  // namespace

void GameSounds::Awake() {
  TaviSingleton::Awake();
  // Made once per run: a scene reload wakes a new GameSounds with the same clips. Synthesised
  // only when an audio device opens: a headless run never hears them.
  static const std::array<engine::SoundId, 6> clips = [] {
    std::array<engine::SoundId, 6> made{};
    for (size_t i = 0; i < made.size(); ++i)
      made[i] = engine::Audio::LoadSound([i] { return Make(static_cast<GameSound>(i)); }, engine::kSynthRate);
    return made;
  }();
  _clips = clips;
  _lastCoin = KelGameUtilities::CoinGame();
  KelGameUtilities::OnChangeCoin += IntHandler(this, &GameSounds::OnChangeCoin);
  _subscribed = true;
}

void GameSounds::OnDestroy() {
  if (_subscribed) KelGameUtilities::OnChangeCoin -= IntHandler(this, &GameSounds::OnChangeCoin);
  _subscribed = false;
}

void GameSounds::Play(GameSound sound) {
  GameSounds* sounds = instance();
  const auto& isAudio = BoardLinks::Get().isAudio;
  if (!sounds || (isAudio && !isAudio())) return;
  engine::Audio::PlaySound(sounds->_clips[static_cast<size_t>(sound)]);
}

// Coins paid in ring; coins spent stay silent.
void GameSounds::OnChangeCoin(int coin) {
  if (coin > _lastCoin) Play(GameSound::Coins);
  _lastCoin = coin;
}

}  // namespace quorl
