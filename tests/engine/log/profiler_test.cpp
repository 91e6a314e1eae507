/*
 * Runs one profiler marker through several frames to check that its calls are summed per frame and
 * dropped with the next.
 */
#include "engine/log/profiler.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
const engine::ProfilerSample* Find(const std::string& name) {
  for (const auto& s : engine::Profiler::LastFrame())
    if (s.name == name) return &s;
  return nullptr;
}
}  // namespace

TEST(Profiler, MarkersAreSummedPerFrameAndClosedByErrors) {
  // Closes the frame already under way, so that earlier samples cannot mix with the ones below.
  engine::Profiler::EndFrame();
  static engine::ProfilerMarker marker("ProfilerTestMarker");
  { auto scope = marker.Auto(); }
  try {
    auto scope = marker.Auto();
    throw std::runtime_error("leaves the scope");
  } catch (const std::exception&) {
  }
  marker.End();  // an End without a Begin is ignored
  engine::Profiler::EndFrame();
  const engine::ProfilerSample* s = Find("ProfilerTestMarker");
  ASSERT_NE(s, nullptr);
  // One call from the plain scope and one from the scope left by the throw.
  EXPECT_EQ(s->calls, 2);
  EXPECT_GE(s->milliseconds, 0.0);
  engine::Profiler::EndFrame();
  EXPECT_EQ(Find("ProfilerTestMarker"), nullptr);  // nothing ran in that frame
}
