// Frames with hand-fed input, and small builders of UI objects, for the UI tests.
#pragma once

#include <functional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/frame/frame.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "engine/ui/ui.h"
#include "tests/support/engine_test.h"

namespace uitest {

// The clean engine (tests/support/engine_test.h) under every UI test; each test then
// installs the UI at the window size it wants with Fresh.
using UiTest = engine::test::CleanEngineTest;
template <class Param>
class UiTestWithParam : public engine::test::CleanEngineTest, public ::testing::WithParamInterface<Param> {};

// A window that feeds the given events once, in the input step of the frame.
class FeedWindow final : public engine::WindowBackend {
 public:
  std::function<void()> events;
  bool PollEvents() override {
    if (events) events();
    events = nullptr;
    return true;
  }
  void Present() override {}
  engine::Status Screenshot(const std::string&) override { return engine::Status::Fail("no pixels"); }
};

inline void Step(std::function<void()> events = {}) {
  FeedWindow window;
  window.events = std::move(events);
  engine::FrameIo io;
  io.window = &window;
  engine::RunOneFrame(1.0 / 60.0, &io);
}

inline void Steps(int n) {
  for (int i = 0; i < n; ++i) Step();
}

inline void Press(engine::Vec2 p) {
  Step([p] { engine::Input::PointerPress(p); });
}
inline void Release(engine::Vec2 p) {
  Step([p] { engine::Input::PointerRelease(p); });
}
inline void Tap(engine::Vec2 p) {
  Press(p);
  Release(p);
}
inline void Type(const std::string& text) {
  Step([text] { engine::Input::TypeText(text); });
}
inline void Backspace(int n = 1) {
  Step([n] {
    for (int i = 0; i < n; ++i) engine::Input::PressBackspace();
  });
}

// A clean engine with the UI installed and a window of the given size.
inline void Fresh(int width = 1080, int height = 1920) {
  engine::ResetEngine();
  engine::UI::Init();
  engine::Screen::SetSize(width, height);
}

inline engine::GameObject* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
  engine::GameObject* go = engine::CreateGameObject(name);
  go->AddComponent<engine::Canvas>()->sortingOrder = sortingOrder;
  return go;
}

// A widget with a RectTransform of the given size, centred at `centre` (canvas units
// from the parent's bottom-left corner).
inline engine::GameObject* MakeWidget(const std::string& name, engine::GameObject* parent, engine::Vec2 centre,
                                      engine::Vec2 size) {
  engine::GameObject* go = engine::CreateGameObject(name, parent->transform());
  auto* rt = go->AddComponent<engine::RectTransform>();
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->anchoredPosition = centre;
  rt->sizeDelta = size;
  return go;
}

inline engine::Vec2 ScreenCentre(const engine::GameObject* go) {
  return go->GetComponent<engine::RectTransform>()->screenRect().center();
}

}  // namespace uitest
