/*
 * Keeps the clock and screen values in one shared g_clock, which the accessors read and write
 * directly. BeginFrame must run once per frame, before anything reads that frame's deltas or
 * totals; between its calls they stand still. A new time scale therefore shapes game time only
 * from the next BeginFrame on.
 */
#include "engine/time/time.h"

#include <chrono>

namespace engine {
namespace {
struct Clock {
  float delta = 0, unscaledDelta = 0, fixedDelta = 1.0f / 60.0f, scale = 1;
  double time = 0, unscaledTime = 0;
  int64_t frames = 0;
  float fixedFraction = 0;
  int targetFps = -1;
  bool fixedClock = true;
  // Taken whenever a Clock is built, so Reset also restarts the wall-clock count.
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  int sleepTimeout = -2;  // the platform's "system setting"
  int width = 540, height = 960;
  Screen::Insets safeInsets;
  float pointScale = 1;
};
Clock g_clock;
}  // namespace

float Time::deltaTime() { return g_clock.delta; }
float Time::unscaledDeltaTime() { return g_clock.unscaledDelta; }
float Time::fixedDeltaTime() { return g_clock.fixedDelta; }
float Time::timeScale() { return g_clock.scale; }
void Time::setTimeScale(float scale) { g_clock.scale = scale < 0 ? 0 : scale; }
double Time::time() { return g_clock.time; }
double Time::unscaledTime() { return g_clock.unscaledTime; }
double Time::realtimeSinceStartup() {
  // On the fixed clock this moves only when BeginFrame runs, so two calls within a frame agree; on
  // the wall clock they may differ.
  if (g_clock.fixedClock) return g_clock.unscaledTime;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_clock.start).count();
}
int64_t Time::frameCount() { return g_clock.frames; }
float Time::fixedStepFraction() { return g_clock.fixedFraction; }
void Time::SetFixedStepFraction(float fraction) { g_clock.fixedFraction = fraction; }
int Time::targetFrameRate() { return g_clock.targetFps; }
void Time::setTargetFrameRate(int fps) { g_clock.targetFps = fps; }

void Time::BeginFrame(double unscaledDelta) {
  g_clock.unscaledDelta = static_cast<float>(unscaledDelta);
  // At a scale of 0.5, a frame of 0.02 s gives a delta of 0.01 s; at 0, game time stands still
  // while unscaledTime runs on.
  g_clock.delta = static_cast<float>(unscaledDelta * g_clock.scale);
  g_clock.unscaledTime += unscaledDelta;
  g_clock.time += unscaledDelta * g_clock.scale;
  ++g_clock.frames;
}

void Time::UseFixedClock(bool fixed) { g_clock.fixedClock = fixed; }
bool Time::usesFixedClock() { return g_clock.fixedClock; }

// The clock mode and the window size outlive a reset; the scale, target rate, insets and point
// scale return to their defaults.
void Time::Reset() {
  bool fixed = g_clock.fixedClock;
  int w = g_clock.width, h = g_clock.height;
  g_clock = Clock{};
  g_clock.fixedClock = fixed;
  g_clock.width = w;
  g_clock.height = h;
}

int Screen::sleepTimeout() { return g_clock.sleepTimeout; }
void Screen::setSleepTimeout(int seconds) { g_clock.sleepTimeout = seconds; }
int Screen::width() { return g_clock.width; }
int Screen::height() { return g_clock.height; }
Screen::Insets Screen::safeInsets() { return g_clock.safeInsets; }
void Screen::SetSafeInsets(Insets insets) { g_clock.safeInsets = insets; }
float Screen::pointScale() { return g_clock.pointScale; }
void Screen::SetPointScale(float pixelsPerPoint) { g_clock.pointScale = pixelsPerPoint > 0 ? pixelsPerPoint : 1; }
void Screen::SetSize(int width, int height) {
  g_clock.width = width;
  g_clock.height = height;
}

}  // namespace engine
