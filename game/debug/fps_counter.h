// Debug aids: a label with the frame rate and a component that logs the frame count.
#pragma once

#include "engine/core/component.h"

// Shows "FPS : " and the rounded rate of the last frame on the Text beside it, or a
// pause notice while the time scale is not 1.
class FPSCounter : public engine::Component {
  QUORL_COMPONENT(FPSCounter, engine::Component)
 public:
  std::string pauseNotice = "PAUSE";
  void Update() override;
};

// Logs "frame " and the frame count once per frame.
class FrameCounterLogger : public engine::Component {
  QUORL_COMPONENT(FrameCounterLogger, engine::Component)
 public:
  void Update() override;
};

// Shows the debugging aids when debugging is on (the settings asset's _isDebug or
// --debug): the FPS label and the profiler overlay. Hidden in a player's run.
class DebugAids : public engine::Component {
  QUORL_COMPONENT(DebugAids, engine::Component)
 public:
  engine::Ref<engine::GameObject> _fpsLabel;
  void Start() override;
};
