// The engine clock. Game time is scaled by the time scale; real time is not.
// Headless runs use a fixed clock of 1/60 s per frame.
#pragma once

#include <cstdint>

namespace engine {

namespace Time {
float deltaTime();          // scaled duration of the last frame
float unscaledDeltaTime();  // real duration of the last frame
float fixedDeltaTime();     // the fixed step (1/60 s)
float timeScale();
void setTimeScale(float scale);
double time();          // game time since start (scaled)
double unscaledTime();  // frame-clock time since start, unscaled
double realtimeSinceStartup();
int64_t frameCount();
// How far the frame is between the last fixed step and the next one (0..1): the
// game time not yet stepped over the fixed step. Drawing interpolates by it.
float fixedStepFraction();
void SetFixedStepFraction(float fraction);  // the frame loop, after its fixed steps
int targetFrameRate();                      // -1: as fast as the platform allows
void setTargetFrameRate(int fps);

// Driven by the main loop: advance by the real duration of the frame just begun.
void BeginFrame(double unscaledDelta);
// Real time for delayed calls: the wall clock in windowed runs, the frame clock headless.
void UseFixedClock(bool fixed);
bool usesFixedClock();
void Reset();
}  // namespace Time

namespace Screen {
// Seconds before the screen may sleep; -1 never (the platform's "never sleep"), -2 as the
// device's own setting. The browser holds a screen wake lock while it is -1.
inline constexpr int kNeverSleep = -1;
inline constexpr int kSystemSetting = -2;
int sleepTimeout();
void setSleepTimeout(int seconds);
int width();
int height();
void SetSize(int width, int height);
// Window pixels at each edge that a notch, a rounded corner or a home bar may cover: what
// must be seen or tapped stays out of them (RectTransform::safeArea). None unless the
// platform says so (the browser reads the page's safe-area insets).
struct Insets {
  float left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const Insets&) const = default;
};
Insets safeInsets();
void SetSafeInsets(Insets insets);
// Window pixels per point, the unit a finger's size is given in (a CSS pixel in the
// browser: its devicePixelRatio); 1 unless the platform says otherwise.
float pointScale();
void SetPointScale(float pixelsPerPoint);
}  // namespace Screen

}  // namespace engine
