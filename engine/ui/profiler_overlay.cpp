/*
 * Shows the samples of the profiler's last closed frame as text on a canvas that is built by code
 * when first needed. SetVisible sets the flag, registers Refresh on the first showing, and
 * switches the canvas's root object on or off. Refresh rewrites the text in the render phase while
 * the flag is set.
 */
#include "engine/ui/profiler_overlay.h"

#include <cstdio>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/log/profiler.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

struct OverlayState {
  bool visible = false;
  // Set once and never cleared: Refresh stays registered while hidden and returns early, and
  // showing again must not register it twice.
  bool refreshing = false;
  Ref<Text> text;
};

OverlayState& O() {
  static OverlayState s;
  return s;
}

// The overlay is a canvas made by code, hidden and never saved with the scene.
Text* OverlayText() {
  auto& s = O();
  if (Text* t = s.text.get()) return t;
  GameObject* root = CreateGameObject("Profiler Overlay");
  root->hideFlags = kHideAndDontSave;
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = 1000;
  root->AddComponent<RectTransform>();
  GameObject* label = CreateGameObject("Samples", root->transform());
  label->hideFlags = kHideAndDontSave;
  auto* rect = label->AddComponent<RectTransform>();
  // Anchors and pivot at (0, 1) tie the label's top left corner to the canvas's; y points up, so
  // -20 moves it down.
  rect->anchorMin = {0, 1};
  rect->anchorMax = {0, 1};
  rect->pivot = {0, 1};
  rect->sizeDelta = {700, 600};
  rect->anchoredPosition = {20, -20};
  auto* text = label->AddComponent<Text>();
  text->fontSize = 30;
  text->color = Color(1, 1, 0.4f, 1);
  text->raycastTarget = false;
  KeepAcrossSceneLoads(root);
  s.text = text;
  return text;
}

// Before the frame is drawn: the samples of the frame the profiler closed last.
void Refresh() {
  if (!O().visible) return;
  std::string lines;
  char buf[160];
  for (const ProfilerSample& sample : Profiler::LastFrame()) {
    std::snprintf(buf, sizeof buf, "%s  %.3f ms  x%d\n", sample.name.c_str(), sample.milliseconds, sample.calls);
    lines += buf;
  }
  OverlayText()->text = lines;
}

}  // namespace

void ProfilerOverlay::SetVisible(bool visible) {
  auto& s = O();
  s.visible = visible;
  if (visible && !s.refreshing) {
    s.refreshing = true;
    AddSystem(FramePhase::Render, Refresh, -1000);
  }
  // Showing builds the overlay if there is none, while hiding only looks for an existing one and
  // so never creates it.
  if (visible) OverlayText()->gameObject()->transform()->root()->gameObject()->SetActive(true);
  else if (Text* t = s.text.get()) t->gameObject()->transform()->root()->gameObject()->SetActive(false);
}

bool ProfilerOverlay::visible() { return O().visible; }

}  // namespace engine
