// The browser's window: WebGL 2 (OpenGL ES 3.0), GL errors checked every 600 frames (each
// check waits for the browser's GPU process), events held until the next frame's poll, the
// canvas kept at the page's size, every frame on an animation frame and a lost context
// made again when the browser gives it back. The page has its own icon and fullscreen, and
// the window always opens at the page's size.
#include <emscripten/html5.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "engine/app/web/page.h"
#include "engine/app/window_glfw.h"
#include "engine/app/window_platform.h"
#include "engine/log/log.h"
#include "engine/render/gl/renderer_gl.h"

namespace engine {
namespace {

WindowEvents g_events{};
bool g_contextRestored = false;

// A lost context is kept only if the loss is answered (preventDefault, by returning true);
// until it comes back the GL calls do nothing and the game goes on undrawn.
EM_BOOL OnContextLost(int, const void*, void*) {
  Log::Warning("the GL context was lost: drawing stops until the browser gives it back");
  return EM_TRUE;
}
EM_BOOL OnContextRestored(int, const void*, void*) {
  g_contextRestored = true;
  return EM_TRUE;
}

// The browser calls these between frames; they reach Input when the next frame polls.
void OnFramebufferSize(GLFWwindow* w, int width, int height) {
  web::QueueInput(web::InputEdge::None, [=] { g_events.framebufferSize(w, width, height); });
}
void OnCursor(GLFWwindow* w, double x, double y) {
  web::QueueInput(web::InputEdge::None, [=] { g_events.cursor(w, x, y); });
}
void OnMouseButton(GLFWwindow* w, int button, int action, int mods) {
  const web::InputEdge edge = action == GLFW_PRESS ? web::InputEdge::Press : web::InputEdge::Release;
  web::QueueInput(edge, [=] { g_events.mouseButton(w, button, action, mods); });
}
void OnKey(GLFWwindow* w, int key, int scancode, int action, int mods) {
  web::QueueInput(web::InputEdge::None, [=] { g_events.key(w, key, scancode, action, mods); });
}
void OnChar(GLFWwindow* w, unsigned int codepoint) {
  web::QueueInput(web::InputEdge::None, [=] { g_events.character(w, codepoint); });
}
void OnFocus(GLFWwindow* w, int focused) {
  web::QueueInput(web::InputEdge::None, [=] { g_events.focus(w, focused); });
}

}  // namespace

void WindowPlatform::AdaptOptions(WindowOptions* window) { window->openGlEs = true; }

// A canvas not drawn to in an animation frame keeps showing its last image.
void WindowPlatform::AdaptRenderer(GlRendererOptions* renderer) {
  renderer->errorCheckInterval = 600;
  renderer->screenKeepsImage = true;
}

void WindowPlatform::Connect(GLFWwindow* window, const WindowEvents& events) {
  g_events = events;
  glfwSetFramebufferSizeCallback(window, OnFramebufferSize);
  glfwSetCursorPosCallback(window, OnCursor);
  glfwSetMouseButtonCallback(window, OnMouseButton);
  glfwSetKeyCallback(window, OnKey);
  glfwSetCharCallback(window, OnChar);
  glfwSetWindowFocusCallback(window, OnFocus);
  web::AttachToPage(window);
  emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_TRUE, OnContextLost);
  emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_TRUE, OnContextRestored);
}

void WindowPlatform::AfterPoll(GLFWwindow* window) {
  web::FollowPageSize(window);
  web::DeliverQueuedInput();
}

// The page gives the canvas its backing store (CSS size x devicePixelRatio) before it makes the
// context: the window opens at that size, so the drawing buffer is not made again at start.
WindowPlacement WindowPlatform::Placement(const WindowOptions& options) {
  WindowPlacement placement;
  int width = 0, height = 0;
  if (emscripten_get_canvas_element_size("#canvas", &width, &height) != EMSCRIPTEN_RESULT_SUCCESS || width < 1 ||
      height < 1) {
    width = options.width;
    height = options.height;
  }
  placement.rect = {0, 0, width, height};
  return placement;
}

void WindowPlatform::Settle(GLFWwindow*, const WindowOptions&, const WindowPlacement&) {}

void WindowPlatform::SetFullscreen(GLFWwindow*, bool) {}

bool WindowPlatform::IsFullscreen(GLFWwindow*) { return false; }

void WindowPlatform::Leave(GLFWwindow*, const WindowOptions&) {}

// One frame per animation frame whatever the target: the game's clock follows the real
// frame times, and a phone's display rate is the only pace that spares its battery.
int WindowPlatform::SwapInterval(int) { return 1; }

bool WindowPlatform::TakeContextRestored() {
  const bool restored = g_contextRestored;
  g_contextRestored = false;
  return restored;
}

}  // namespace engine
