#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <deque>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "engine/app/web/page.h"
#include "engine/input/input.h"
#include "engine/time/time.h"

namespace engine::web {
namespace {

constexpr const char* kCanvas = "#canvas";

// The JavaScript inside EM_JS is not C++: left as written (the C++ layout splits !== and ===).
// clang-format off
// GLFW listens to touch as if it were the mouse; the html5 callbacks below replace it.
EM_JS(void, DetachGlfwTouch, (), {
  var canvas = Module['canvas'];
  canvas.removeEventListener('touchstart', GLFW.onMouseButtonDown, true);
  canvas.removeEventListener('touchend', GLFW.onMouseButtonUp, true);
  canvas.removeEventListener('touchcancel', GLFW.onMouseButtonUp, true);
  canvas.removeEventListener('touchmove', GLFW.onMousemove, true);
});

// Sets the backing store through the browser library, so GLFW's window and framebuffer
// sizes (and their callbacks) follow.
EM_JS(void, SetBackingSize, (int width, int height), { Browser.setCanvasSize(width, height); });

EM_JS(double, DevicePixelRatio, (), { return window.devicePixelRatio || 1; });

// The page's safe-area insets in CSS pixels (left, right, top, bottom), as its #safe probe
// computes them from the --quorl-safe-* variables (the browser's env(safe-area-inset-*)).
EM_JS(void, SafeInsetsCss, (float* out), {
  var probe = document.getElementById('safe');
  var style = probe ? getComputedStyle(probe) : null;
  var sides = ['paddingLeft', 'paddingRight', 'paddingTop', 'paddingBottom'];
  for (var i = 0; i < 4; i++) HEAPF32[(out >> 2) + i] = style ? (parseFloat(style[sides[i]]) || 0) : 0;
});
// clang-format on

struct QueuedInput {
  InputEdge edge;
  std::function<void()> deliver;
};
std::deque<QueuedInput> g_queue;

// The touch that went down first is the pointer; other fingers are ignored until it lifts.
struct TouchState {
  bool down = false;
  long id = 0;
};
TouchState g_touch;

// CSS pixels on the canvas to pointer pixels (backing store, origin bottom-left).
Vec2 ToPixels(const EmscriptenTouchPoint& t) {
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
  int width = 0, height = 0;
  emscripten_get_canvas_element_size(kCanvas, &width, &height);
  const double sx = cssWidth > 0 ? width / cssWidth : 1.0;
  const double sy = cssHeight > 0 ? height / cssHeight : 1.0;
  return {static_cast<float>(t.targetX * sx), static_cast<float>(height - t.targetY * sy)};
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void*) {
  for (int i = 0; i < event->numTouches; ++i) {
    const EmscriptenTouchPoint& t = event->touches[i];
    if (!t.isChanged) continue;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (g_touch.down) continue;
      g_touch = {true, t.identifier};
      QueueInput(InputEdge::Press, [at = ToPixels(t)] { Input::PointerPress(at); });
    } else if (!g_touch.down || t.identifier != g_touch.id) {
      continue;
    } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
      QueueInput(InputEdge::None, [at = ToPixels(t)] { Input::PointerMove(at); });
    } else {  // end or cancel
      g_touch.down = false;
      QueueInput(InputEdge::Release, [at = ToPixels(t)] { Input::PointerRelease(at); });
    }
  }
  return EM_TRUE;  // no synthetic mouse events after a touch, no scrolling or zooming
}

}  // namespace

void QueueInput(InputEdge edge, std::function<void()> deliver) { g_queue.push_back({edge, std::move(deliver)}); }

void DeliverQueuedInput() {
  bool pressed = false, released = false;
  while (!g_queue.empty()) {
    QueuedInput& next = g_queue.front();
    if ((next.edge == InputEdge::Release && pressed) || (next.edge == InputEdge::Press && released)) break;
    pressed = pressed || next.edge == InputEdge::Press;
    released = released || next.edge == InputEdge::Release;
    std::function<void()> deliver = std::move(next.deliver);
    g_queue.pop_front();
    deliver();
  }
}

void AttachToPage(GLFWwindow* window) {
  DetachGlfwTouch();
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  FollowPageSize(window);
}

void FollowPageSize(GLFWwindow* window) {
  double cssWidth = 0, cssHeight = 0;
  if (emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight) != EMSCRIPTEN_RESULT_SUCCESS) return;
  const double ratio = DevicePixelRatio();
  const int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
  const int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
  int current = 0, currentHeight = 0;
  glfwGetFramebufferSize(window, &current, &currentHeight);
  if (current != width || currentHeight != height) SetBackingSize(width, height);
  float css[4] = {};
  SafeInsetsCss(css);
  const auto pixels = [&](float v) { return static_cast<float>(v * width / cssWidth); };
  const Screen::Insets insets{pixels(css[0]), pixels(css[1]), pixels(css[2]), pixels(css[3])};
  if (!(insets == Screen::safeInsets())) Screen::SetSafeInsets(insets);
  Screen::SetPointScale(static_cast<float>(width / cssWidth));
}

}  // namespace engine::web
