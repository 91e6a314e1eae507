/*
 * Small debugging components: one writes the frame rate to the Text on its own object, one logs
 * the frame count, and one switches the aids on or off once, at Start.
 */
#include "game/debug/fps_counter.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/profiler_overlay.h"
#include "persist/game_settings.h"

QUORL_DESCRIBE(FPSCounter) { t.Field("pauseNotice", &FPSCounter::pauseNotice); }
QUORL_DESCRIBE(FrameCounterLogger) {}
QUORL_DESCRIBE(DebugAids) { t.Field("_fpsLabel", &DebugAids::_fpsLabel); }

void FPSCounter::Update() {
  auto* label = GetComponent<engine::Text>();
  if (!label) return;
  if (engine::Time::timeScale() != 1.0f) {
    label->text = pauseNotice;
    return;
  }
  // Unscaled time measures the real frame. A frame of 0.017 s gives 58.8, shown as 59, and a zero
  // step shows 0 instead of dividing by zero.
  const float dt = engine::Time::unscaledDeltaTime();
  const long fps = dt > 0 ? std::lround(1.0f / dt) : 0;
  label->text = "FPS : " + std::to_string(fps);
}

void FrameCounterLogger::Update() { engine::Log::Info("frame " + std::to_string(engine::Time::frameCount())); }

void DebugAids::Start() {
  const bool on = quorl::TaviDebug::isDebug();
  if (engine::GameObject* label = _fpsLabel.get()) label->SetActive(on);
  engine::ProfilerOverlay::SetVisible(on);
}
