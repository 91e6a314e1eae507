/*
 * Checks that the profiler overlay shows a marker's name as text and that its object exists only
 * while it is switched on.
 */
#include "engine/ui/profiler_overlay.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/frame/frame.h"
#include "engine/log/profiler.h"
#include "engine/ui/graphic.h"
#include "tests/support/engine_test.h"

using ProfilerOverlay = engine::test::CleanEngineTest;

TEST_F(ProfilerOverlay, ShowsTheLastFrameAsTextOnAHiddenCanvas) {
  static engine::ProfilerMarker marker("OverlayMarker");
  // The app registers the profiler's frame close (engine/app InitServices); so does this test.
  struct FrameClose {
    // Tied to a local object, so the system is removed again even when an ASSERT leaves the test
    // early.
    engine::SystemId id = engine::AddSystem(engine::FramePhase::EndOfFrame, engine::Profiler::EndFrame);
    ~FrameClose() { engine::RemoveSystem(id); }
  } close;
  engine::ProfilerOverlay::SetVisible(true);
  { auto scope = marker.Auto(); }
  // The first frame closes the measurement that holds the marker; the second can then write it
  // out.
  engine::RunOneFrame(1.0 / 60.0);
  engine::RunOneFrame(1.0 / 60.0);  // drawn in the frame after the one it measured
  engine::GameObject* overlay = engine::GameObject::Find("Profiler Overlay");
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->hideFlags, engine::kHideAndDontSave);
  engine::Text* text = overlay->GetComponentInChildren<engine::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_NE(text->text.find("OverlayMarker"), std::string::npos) << text->text;
  // The object must be gone at once, without another frame in between.
  engine::ProfilerOverlay::SetVisible(false);
  EXPECT_EQ(engine::GameObject::Find("Profiler Overlay"), nullptr);
}
