/*
 * Times named stretches of code and, at the end of each frame, turns the sums into samples and an
 * optional on-screen list. A ProfilerMarker registers one MarkerState when constructed; Begin and
 * End add to its sums, and EndFrame copies those with calls into the sample list, then zeroes
 * them. All of it shares one static state without locking.
 */
#include "engine/app/profiler.h"

#include <chrono>
#include <cstdio>

#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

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
  bool overlay = false;
  Ref<Text> overlayText;
};

// Created on first use, so markers that are global objects in other files can register during
// static initialization.
ProfilerState& P() {
  static ProfilerState s;
  return s;
}

// The overlay is a canvas made by code, hidden and never saved with the scene.
Text* OverlayText() {
  auto& s = P();
  if (Text* t = s.overlayText.get()) return t;
  GameObject* root = CreateGameObject("Profiler Overlay");
  root->hideFlags = kHideAndDontSave;
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = 1000;
  root->AddComponent<RectTransform>();
  GameObject* label = CreateGameObject("Samples", root->transform());
  label->hideFlags = kHideAndDontSave;
  auto* rect = label->AddComponent<RectTransform>();
  rect->anchorMin = {0, 1};
  rect->anchorMax = {0, 1};
  rect->pivot = {0, 1};
  rect->sizeDelta = {700, 600};
  rect->anchoredPosition = {20, -20};
  auto* text = label->AddComponent<Text>();
  text->fontSize = 30;
  text->color = Color(1, 1, 0.4f, 1);
  // Keeps the label from catching taps meant for the UI beneath.
  text->raycastTarget = false;
  DontDestroyOnLoad(root);
  s.overlayText = text;
  return text;
}
}  // namespace

ProfilerMarker::ProfilerMarker(std::string name) : name_(std::move(name)) {
  auto& s = P();
  // An index and not a pointer, because a later registration can move the vector's elements.
  index_ = static_cast<int>(s.markers.size());
  s.markers.push_back({name_, 0, 0, {}});
  s.markers.back().open.reserve(4);
}

void ProfilerMarker::Begin() { P().markers[static_cast<size_t>(index_)].open.push_back(Clock::now()); }

void ProfilerMarker::End() {
  MarkerState& m = P().markers[static_cast<size_t>(index_)];
  if (m.open.empty()) return;
  // Nested runs each count in full: an outer 5 ms holding an inner 2 ms gives 7 ms and two calls.
  m.total += std::chrono::duration<double, std::milli>(Clock::now() - m.open.back()).count();
  m.open.pop_back();
  ++m.calls;
}

std::span<const ProfilerSample> Profiler::LastFrame() { return {P().last.data(), P().lastCount}; }

void Profiler::EndFrame() {
  auto& s = P();
  s.lastCount = 0;
  for (MarkerState& m : s.markers) {
    if (m.calls > 0) {
      // Old slots are reused and the list only grows; lastCount tells how many belong to this
      // frame.
      if (s.lastCount == s.last.size()) s.last.emplace_back();
      ProfilerSample& sample = s.last[s.lastCount++];
      sample.name.assign(m.name);
      sample.milliseconds = m.total;
      sample.calls = m.calls;
    }
    m.total = 0;
    m.calls = 0;
  }
  if (!s.overlay) return;
  std::string lines;
  char buf[160];
  for (const ProfilerSample& sample : LastFrame()) {
    std::snprintf(buf, sizeof buf, "%s  %.3f ms  x%d\n", sample.name.c_str(), sample.milliseconds, sample.calls);
    lines += buf;
  }
  OverlayText()->text = lines;
}

void Profiler::SetOverlayVisible(bool visible) {
  auto& s = P();
  s.overlay = visible;
  // Showing builds the overlay if needed, while hiding never does; the text is filled in at the
  // next EndFrame.
  if (visible) OverlayText()->gameObject()->transform()->root()->gameObject()->SetActive(true);
  else if (Text* t = s.overlayText.get()) t->gameObject()->transform()->root()->gameObject()->SetActive(false);
}

bool Profiler::overlayVisible() { return P().overlay; }

}  // namespace engine
