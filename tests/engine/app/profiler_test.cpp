/*
 * Checks that the scopes of a marker add up to one sample for the frame that follows them, and
 * that the overlay exists as a game object only while it is shown. Both tests start from
 * ResetEngine, open their scopes between frames, and look at the result once RunOneFrame has
 * closed the frame.
 */
#include "engine/app/profiler.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/app/app.h"
#include "engine/core/scene.h"

namespace {
// The pointer refers into the samples LastFrame gives, so it is read before another frame runs.
const engine::ProfilerSample* Find(const std::string& name) {
  for (const auto& s : engine::Profiler::LastFrame())
    if (s.name == name) return &s;
  return nullptr;
}
}  // namespace

TEST(Profiler, MarkersAreSummedPerFrameAndClosedByErrors) {
  engine::ResetEngine();
  static engine::ProfilerMarker marker("ProfilerTestMarker");
  { auto scope = marker.Auto(); }
  try {
    auto scope = marker.Auto();
    // Unwinding destroys scope, which ends the marker, so this is the second call counted.
    throw std::runtime_error("leaves the scope");
  } catch (const std::exception&) {
  }
  marker.End();  // an End without a Begin is ignored
  engine::RunOneFrame(1.0 / 60.0);
  const engine::ProfilerSample* s = Find("ProfilerTestMarker");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->calls, 2);
  EXPECT_GE(s->milliseconds, 0.0);
  engine::RunOneFrame(1.0 / 60.0);
  EXPECT_EQ(Find("ProfilerTestMarker"), nullptr);  // nothing ran in that frame
}

TEST(Profiler, OverlayIsTextOnAHiddenCanvas) {
  engine::ResetEngine();
  static engine::ProfilerMarker marker("OverlayMarker");
  engine::Profiler::SetOverlayVisible(true);
  { auto scope = marker.Auto(); }
  engine::RunOneFrame(1.0 / 60.0);
  engine::GameObject* overlay = engine::GameObject::Find("Profiler Overlay");
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->hideFlags, engine::kHideAndDontSave);
  engine::Profiler::SetOverlayVisible(false);
  EXPECT_EQ(engine::GameObject::Find("Profiler Overlay"), nullptr);
  engine::ResetEngine();
}
