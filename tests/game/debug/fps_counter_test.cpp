/*
 * Drives the rate label and the frame logger with frames of hand-picked length and reads back the
 * text or log line they leave; the label test also changes the engine-wide time scale and puts it
 * back to 1.
 */
#include "game/debug/fps_counter.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/frame/frame.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "tests/support/engine_test.h"

using DebugAidsTest = engine::test::CleanEngineTest;

TEST_F(DebugAidsTest, LabelShowsTheRoundedRateOrAPauseNotice) {
  engine::GameObject* go = engine::CreateGameObject("FPS");
  auto* text = go->AddComponent<engine::Text>();
  go->AddComponent<FPSCounter>();
  engine::RunOneFrame(1.0 / 60.0);  // Start
  // A rate of 59.6 has to read as 60; cutting off the fraction would show 59.
  engine::RunOneFrame(1.0 / 59.6);
  EXPECT_EQ(text->text, "FPS : 60");
  engine::RunOneFrame(1.0 / 30.0);
  EXPECT_EQ(text->text, "FPS : 30");
  engine::Time::setTimeScale(0.5f);
  engine::RunOneFrame(1.0 / 60.0);
  EXPECT_EQ(text->text, "PAUSE");
  engine::Time::setTimeScale(1.0f);
}

TEST_F(DebugAidsTest, FrameLoggerWritesOneLinePerFrame) {
  engine::LogCapture log;
  engine::CreateGameObject("Log")->AddComponent<FrameCounterLogger>();
  engine::RunOneFrame(1.0 / 60.0);
  engine::RunOneFrame(1.0 / 60.0);
  EXPECT_TRUE(log.Contains("frame 1"));
  EXPECT_TRUE(log.Contains("frame 2"));
}
