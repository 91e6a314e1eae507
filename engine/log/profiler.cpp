/*
 * Sums timed spans per marker and publishes the totals once a frame. Begin and End work on the
 * marker's slot in one shared state; EndFrame copies the slots that ran into a sample list and
 * zeroes them. LastFrame views that list, empty until the first EndFrame.
 */
#include "engine/log/profiler.h"

#include <chrono>

namespace engine {
namespace {
using Clock = std::chrono::steady_clock;

struct MarkerState {
  std::string name;
  double total = 0;
  int calls = 0;
  std::vector<Clock::time_point> open;  // nested begins
};

struct ProfilerState {
  std::vector<MarkerState> markers;
  std::vector<ProfilerSample> last;  // never shrinks, so its names keep their storage
  size_t lastCount = 0;
};

// Built on first use, so markers that are static objects in other files can register during
// start-up.
ProfilerState& P() {
  static ProfilerState s;
  return s;
}

}  // namespace

ProfilerMarker::ProfilerMarker(std::string name) : name_(std::move(name)) {
  auto& s = P();
  index_ = static_cast<int>(s.markers.size());
  s.markers.push_back({name_, 0, 0, {}});
  s.markers.back().open.reserve(4);
}

void ProfilerMarker::Begin() { P().markers[static_cast<size_t>(index_)].open.push_back(Clock::now()); }

void ProfilerMarker::End() {
  MarkerState& m = P().markers[static_cast<size_t>(index_)];
  if (m.open.empty()) return;
  // Nested spans both count: an outer 5 ms around an inner 2 ms adds 7 ms and two calls.
  m.total += std::chrono::duration<double, std::milli>(Clock::now() - m.open.back()).count();
  m.open.pop_back();
  ++m.calls;
}

// The view lasts until the next EndFrame, which overwrites the samples and may reallocate them.
std::span<const ProfilerSample> Profiler::LastFrame() { return {P().last.data(), P().lastCount}; }

void Profiler::EndFrame() {
  auto& s = P();
  s.lastCount = 0;
  for (MarkerState& m : s.markers) {
    if (m.calls > 0) {
      if (s.lastCount == s.last.size()) s.last.emplace_back();
      ProfilerSample& sample = s.last[s.lastCount++];
      sample.name.assign(m.name);
      sample.milliseconds = m.total;
      sample.calls = m.calls;
    }
    // Open begins stay, so a span crossing the frame's end counts wholly in the frame where it
    // ends.
    m.total = 0;
    m.calls = 0;
  }
}

}  // namespace engine
