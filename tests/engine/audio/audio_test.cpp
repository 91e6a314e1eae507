// Sound effects without a device: clips load and plays are counted, nothing is heard and
// nothing fails; the synthesiser makes clips of the asked length within [-1, 1].
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/synth.h"

namespace {

using namespace engine;

TEST(Audio, WithoutADevicePlaysAreCountedAndSilent) {
  // The audio state is static, so clips and counts from an earlier test would otherwise show up
  // here.
  Audio::Reset();
  ASSERT_FALSE(Audio::deviceReady());
  const SoundId tone = Audio::LoadSound(SynthTone({}), kSynthRate);
  ASSERT_TRUE(tone.valid());
  Audio::PlaySound(tone);
  Audio::PlaySound(tone, 3.0f);  // a gain above 1 is held at 1
  EXPECT_EQ(Audio::playCount(), 2);
  Audio::PlaySound(SoundId{});    // no sound
  Audio::PlaySound(SoundId{99});  // not loaded
  EXPECT_EQ(Audio::playCount(), 2);
  Audio::Reset();
  EXPECT_EQ(Audio::playCount(), 0);
  Audio::PlaySound(tone);  // forgotten with the reset
  EXPECT_EQ(Audio::playCount(), 0);
}

TEST(Audio, AClipMadeOnDemandIsNeverSynthesisedWithoutADevice) {
  Audio::Reset();
  ASSERT_FALSE(Audio::deviceReady());
  int made = 0;
  // This overload takes a function that makes the samples, to be called when they are first
  // needed. Without a device nobody needs them, so the play is counted but the function is not
  // run.
  const SoundId tone = Audio::LoadSound(
      [&made] {
        ++made;
        return SynthTone({});
      },
      kSynthRate);
  ASSERT_TRUE(tone.valid());
  Audio::PlaySound(tone);
  EXPECT_EQ(Audio::playCount(), 1) << "played as far as the game can tell";
  EXPECT_EQ(made, 0);
  EXPECT_FALSE(Audio::clipMade(tone));
  // A clip handed over as finished samples counts as made at once, device or not.
  EXPECT_TRUE(Audio::clipMade(Audio::LoadSound(SynthTone({}), kSynthRate)));
  // The stored function refers to the local `made`, so the clip must be dropped before this test
  // returns.
  Audio::Reset();
}

TEST(Synth, TonesHaveTheirLengthDelayAndStayInRange) {
  struct Case {
    Tone tone;
    size_t samples;
  };
  // Delay and tone are cut to whole samples separately and then added, so the expected size must
  // do the same; cutting their sum could differ by one. A tone of zero seconds still gives one
  // sample, not an empty clip.
  const Case cases[] = {
      {{.startHz = 440, .endHz = 440, .seconds = 0.1f}, static_cast<size_t>(0.1f * kSynthRate)},
      {{.startHz = 200, .endHz = 2000, .seconds = 0.3f, .gain = 1.0f, .overtone = 1, .noise = 1},
       static_cast<size_t>(0.3f * kSynthRate)},
      {{.seconds = 0.05f, .delay = 0.1f},
       static_cast<size_t>(0.05f * kSynthRate) + static_cast<size_t>(0.1f * kSynthRate)},
      {{.seconds = 0.0f}, 1},
  };
  for (const Case& c : cases) {
    const std::vector<float> s = SynthTone(c.tone);
    EXPECT_EQ(s.size(), c.samples);
    for (float v : s) ASSERT_LE(std::abs(v), 1.0f);
  }
  const std::vector<float> delayed = SynthTone({.seconds = 0.05f, .delay = 0.1f});
  // The delay is a tenth of a second, and only its first half (kSynthRate / 20 samples) is
  // checked, which stays clear of rounding at the point where the tone begins.
  EXPECT_TRUE(std::all_of(delayed.begin(), delayed.begin() + kSynthRate / 20, [](float v) { return v == 0.0f; }));
  // Loud tones mixed stay within range.
  const std::vector<float> mix = SynthMix({{.gain = 1.0f}, {.gain = 1.0f}, {.gain = 1.0f, .delay = 0.01f}});
  // Three tones at full gain could add up to nearly 3 where they overlap, so the mix has to bring
  // the sum back into range.
  for (float v : mix) ASSERT_LE(std::abs(v), 1.0f);
  EXPECT_EQ(SynthTone({}), SynthTone({})) << "the same effect every run";
}

}  // namespace
