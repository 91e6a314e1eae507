/*
 * Opens one window with a GL context, installs a renderer on it, and turns GLFW's callbacks into
 * Input and Screen calls. The callbacks are static and find their state through the window's user
 * pointer, so that pointer is set before events are connected. After Open, a frame is PollEvents,
 * which may also rebuild the renderer, then drawing and Present; the destructor drops the renderer
 * while its context still exists. The coordinate and placement functions at the top need no GLFW
 * and exist in both builds. Without GLFW, Open fails with a reason and the other methods are
 * stubs.
 */
#include "engine/app/window_glfw.h"

#include <algorithm>
#include <cstdlib>

#include "engine/app/window_platform.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/render/font.h"
#include "engine/render/gl/renderer_gl.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/time/time.h"

#if QUORL_HAS_GLFW
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#endif

namespace engine {

// Scales first, then flips y. A 540x960 window with a 1080x1920 framebuffer has scale 2, so (100,
// 200) becomes (200, 1920 - 400) = (200, 1520). A window size of 0 gives scale 1 instead of a
// division by zero.
Vec2 WindowToPixels(double x, double y, int windowWidth, int windowHeight, int framebufferWidth,
                    int framebufferHeight) {
  const double sx = windowWidth > 0 ? static_cast<double>(framebufferWidth) / windowWidth : 1.0;
  const double sy = windowHeight > 0 ? static_cast<double>(framebufferHeight) / windowHeight : 1.0;
  return {static_cast<float>(x * sx), static_cast<float>(framebufferHeight - y * sy)};
}

WindowRect PlaceOnMonitors(const WindowRect& wanted, const std::vector<WindowRect>& workAreas) {
  if (workAreas.empty()) return wanted;
  // Enough of the window to take hold of it and drag it (all of a smaller window).
  constexpr int kGrab = 64;
  const WindowRect* best = nullptr;
  int64_t bestOverlap = 0;
  for (const WindowRect& area : workAreas) {
    // The shared span on each axis, negative when the two lie apart.
    const int w = std::min(wanted.x + wanted.width, area.x + area.width) - std::max(wanted.x, area.x);
    const int h = std::min(wanted.y + wanted.height, area.y + area.height) - std::max(wanted.y, area.y);
    // With an area 1920 wide at x 0, a 540 wide window at x 1900 shares only 20, less than 64, so
    // that area is passed over. The tests against 0 also reject a wanted size of 0 or less.
    if (w < std::min(wanted.width, kGrab) || h < std::min(wanted.height, kGrab) || w <= 0 || h <= 0) continue;
    const int64_t overlap = static_cast<int64_t>(w) * h;
    // Strictly greater: of two equal overlaps the earlier area wins.
    if (overlap > bestOverlap) best = &area, bestOverlap = overlap;
  }
  const WindowRect& area = best ? *best : workAreas.front();
  WindowRect placed = wanted;
  // The inner max keeps the upper bound at 1 or more, as std::clamp is undefined when its bounds
  // cross.
  placed.width = std::clamp(wanted.width, 1, std::max(area.width, 1));
  placed.height = std::clamp(wanted.height, 1, std::max(area.height, 1));
  if (!best) {
    placed.x = area.x + (area.width - placed.width) / 2;
    placed.y = area.y + (area.height - placed.height) / 2;
  }
  // On a 1920x1040 area at (0, 0), a 540x960 window wanted at (1700, 200) ends at (1380, 80), the
  // last place where it fits whole.
  placed.x = std::clamp(placed.x, area.x, area.x + std::max(area.width - placed.width, 0));
  placed.y = std::clamp(placed.y, area.y, area.y + std::max(area.height - placed.height, 0));
  return placed;
}

#if QUORL_HAS_GLFW

namespace {

std::string g_lastGlfwError;
bool g_windowOpen = false;

// GLFW's text does not outlive the callback, so it is copied for Open's failure messages.
void OnGlfwError(int, const char* description) { g_lastGlfwError = description ? description : "unknown error"; }

// Leaves *key unwritten when it returns false, so callers must test the result first.
bool MapKey(int glfwKey, Key* key) {
  switch (glfwKey) {
    case GLFW_KEY_W: *key = Key::W; return true;
    case GLFW_KEY_S: *key = Key::S; return true;
    case GLFW_KEY_A: *key = Key::A; return true;
    case GLFW_KEY_D: *key = Key::D; return true;
    case GLFW_KEY_SPACE: *key = Key::Space; return true;
    case GLFW_KEY_ESCAPE: *key = Key::Escape; return true;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER: *key = Key::Enter; return true;
    case GLFW_KEY_BACKSPACE: *key = Key::Backspace; return true;
    case GLFW_KEY_LEFT: *key = Key::Left; return true;
    case GLFW_KEY_RIGHT: *key = Key::Right; return true;
    default: return false;
  }
}

}  // namespace

struct GlfwWindow::Impl {
  GLFWwindow* window = nullptr;
  int swapInterval = -2;  // not set yet
  WindowOptions options;
  GlRendererOptions rendererOptions;  // kept to make the renderer again on a new context

  // Window coordinates (origin top-left) to framebuffer pixels (origin bottom-left).
  Vec2 ToPixels(double x, double y) const {
    // Both sizes are read at each call, so the scale stays right after a resize or a move to a
    // denser monitor.
    int ww = 0, wh = 0, fw = 0, fh = 0;
    glfwGetWindowSize(window, &ww, &wh);
    glfwGetFramebufferSize(window, &fw, &fh);
    return WindowToPixels(x, y, ww, wh, fw, fh);
  }
  // GLFW's button and focus events carry no position, so their handlers ask for it here.
  Vec2 CursorPixels() const {
    double x = 0, y = 0;
    glfwGetCursorPos(window, &x, &y);
    return ToPixels(x, y);
  }

  static Impl* From(GLFWwindow* w) { return static_cast<Impl*>(glfwGetWindowUserPointer(w)); }

  static void OnFramebufferSize(GLFWwindow*, int width, int height) { Screen::SetSize(width, height); }
  static void OnCursor(GLFWwindow* w, double x, double y) { Input::PointerMove(From(w)->ToPixels(x, y)); }
  static void OnMouseButton(GLFWwindow* w, int button, int action, int) {
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    const Vec2 at = From(w)->CursorPixels();
    if (action == GLFW_PRESS) Input::PointerPress(at);
    else if (action == GLFW_RELEASE) Input::PointerRelease(at);
  }
  static void OnKey(GLFWwindow* w, int glfwKey, int, int action, int) {
    // Only the press switches: F11's repeats and release fall through to MapKey, which does not
    // know the key, so holding it down switches once.
    if (glfwKey == GLFW_KEY_F11 && action == GLFW_PRESS) {
      WindowPlatform::SetFullscreen(w, !WindowPlatform::IsFullscreen(w));
      return;
    }
    Key key;
    if (!MapKey(glfwKey, &key)) return;
    if (action == GLFW_PRESS || action == GLFW_REPEAT) {
      Input::SetKey(key, true);
      if (key == Key::Backspace) Input::PressBackspace();  // repeats erase one more each
    } else if (action == GLFW_RELEASE) {
      Input::SetKey(key, false);
    }
  }
  static void OnChar(GLFWwindow*, unsigned int codepoint) {
    Input::TypeText(EncodeUtf8(static_cast<char32_t>(codepoint)));
  }
  // Keys released while another window had the focus never reach us: let go of all.
  static void OnFocus(GLFWwindow* w, int focused) {
    if (focused) return;
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) Input::SetKey(static_cast<Key>(k), false);
    // A press still held is ended where the cursor is now, as its release may go to another
    // window.
    if (Input::PointerHeld()) Input::PointerRelease(From(w)->CursorPixels());
  }
};

GlfwWindow::GlfwWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Each early return undoes just what came before it: nothing until glfwInit succeeds, then
// glfwTerminate, and after a failed renderer the window too. g_windowOpen is set last, so a failed
// Open can be tried again.
Result<std::unique_ptr<GlfwWindow>> GlfwWindow::Open(const WindowOptions& requested) {
  WindowOptions options = requested;
  WindowPlatform::AdaptOptions(&options);
  auto fail = [](const std::string& why) { return Status::Fail(why); };
  if (g_windowOpen) return fail("a window is already open");
  g_lastGlfwError.clear();
  // GLFW allows this before glfwInit, and it must come first for the reason of a failed start to
  // be caught.
  glfwSetErrorCallback(OnGlfwError);
  if (!glfwInit()) {
    std::string why = "GLFW cannot start (" + g_lastGlfwError + ")";
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
      why += "; no display is set: run headless, or under xvfb-run -a";
    return fail(why);
  }
  // Comes after glfwInit, which GLFW needs before it can answer about monitors, and before the
  // window, whose size it gives.
  const WindowPlacement placement = WindowPlatform::Placement(options);
  // Hints stay set from one window to the next, so start from the defaults.
  glfwDefaultWindowHints();
  // A window with a place to go to is moved there before it is first seen.
  glfwWindowHint(GLFW_VISIBLE, options.visible && !placement.hasPosition ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_RESIZABLE, options.resizable ? GLFW_TRUE : GLFW_FALSE);
  // The renderer draws into its own multisampled frame; the window's needs none.
  glfwWindowHint(GLFW_SAMPLES, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  if (options.openGlEs) {
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  } else {
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // macOS gives core contexts of this version only when they are forward compatible.
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  }
  // GLFW refuses a width or height below 1.
  GLFWwindow* window = glfwCreateWindow(std::max(placement.rect.width, 1), std::max(placement.rect.height, 1),
                                        options.title.c_str(), nullptr, nullptr);
  if (!window) {
    std::string why = "cannot create a window with an " +
                      std::string(options.openGlEs ? "OpenGL ES 3.0" : "OpenGL 3.3") + " context (" + g_lastGlfwError +
                      ")";
    glfwTerminate();
    return fail(why);
  }
  // Loading GL functions through glfwGetProcAddress needs a current context, so this precedes the
  // renderer.
  glfwMakeContextCurrent(window);
  auto impl = std::make_unique<Impl>();
  impl->window = window;
  impl->options = options;

  GlRendererOptions ro;
  ro.dialect = options.openGlEs ? GlslDialect::Es300 : GlslDialect::Core330;
  ro.msaaSamples = options.msaaSamples;
  // Runs after the general settings, so the platform's values win.
  WindowPlatform::AdaptRenderer(&ro);
  impl->rendererOptions = ro;
  auto renderer = CreateGlRenderer(glfwGetProcAddress, ro);
  if (!renderer) {
    glfwDestroyWindow(window);
    glfwTerminate();
    return renderer.status();
  }
  Graphics::SetRenderer(*std::move(renderer));
  RenderSystem::Install();  // a window shows frames even when no component asked for drawing

  glfwSetWindowUserPointer(window, impl.get());
  WindowPlatform::Connect(
      window, {Impl::OnFramebufferSize, Impl::OnCursor, Impl::OnMouseButton, Impl::OnKey, Impl::OnChar, Impl::OnFocus});
  int fw = 0, fh = 0;
  // Creating the window sends no size event, so Screen gets its first size here.
  glfwGetFramebufferSize(window, &fw, &fh);
  Screen::SetSize(fw, fh);
  WindowPlatform::Settle(window, options, placement);
  g_windowOpen = true;
  return std::unique_ptr<GlfwWindow>(new GlfwWindow(std::move(impl)));
}

// Leave comes first, while the window can still be asked about its state. The context is made
// current because deleting GL objects acts on the current one.
GlfwWindow::~GlfwWindow() {
  WindowPlatform::Leave(impl_->window, impl_->options);
  glfwMakeContextCurrent(impl_->window);
  Graphics::SetRenderer(nullptr);  // deletes the GL objects while the context lives
  glfwDestroyWindow(impl_->window);
  glfwTerminate();
  g_windowOpen = false;
}

bool GlfwWindow::PollEvents() {
  glfwPollEvents();
  WindowPlatform::AfterPoll(impl_->window);
  // Asking clears the flag, so each restored context gets one attempt at a new renderer.
  if (WindowPlatform::TakeContextRestored()) {
    // Every GL object died with the old context: a new renderer has none, so each mesh,
    // texture and shader is uploaded again as it is next drawn.
    auto renderer = CreateGlRenderer(glfwGetProcAddress, impl_->rendererOptions);
    if (renderer) {
      Graphics::SetRenderer(*std::move(renderer));
      Log::Info("the GL context is back: drawing again");
    } else {
      Log::Error("the GL context came back, but no renderer could be made on it: " + renderer.message());
    }
  }
  return !glfwWindowShouldClose(impl_->window);
}

void GlfwWindow::Present() {
  const int interval = WindowPlatform::SwapInterval(Time::targetFrameRate());
  // The interval is sent to GLFW only when it changes, so a new target frame rate takes effect at
  // the next Present.
  if (interval != impl_->swapInterval) {
    glfwSwapInterval(interval);
    impl_->swapInterval = interval;
  }
  glfwSwapBuffers(impl_->window);
}

Status GlfwWindow::Screenshot(const std::string& path) { return Graphics::SaveScreenshot(path); }

int GlfwWindow::framebufferWidth() const {
  int w = 0, h = 0;
  glfwGetFramebufferSize(impl_->window, &w, &h);
  return w;
}

void GlfwWindow::Resize(int width, int height) {
  glfwSetWindowSize(impl_->window, width, height);
  // Without a window manager (Xvfb) the size event may come late: read it back now.
  int fw = 0, fh = 0;
  glfwGetFramebufferSize(impl_->window, &fw, &fh);
  // A framebuffer of size 0, as a minimised window can have, is not passed on.
  if (fw > 0 && fh > 0) Screen::SetSize(fw, fh);
}

int GlfwWindow::framebufferHeight() const {
  int w = 0, h = 0;
  glfwGetFramebufferSize(impl_->window, &w, &h);
  return h;
}

// Only sets a flag: the next PollEvents returns false, and the window stays until it is destroyed.
void GlfwWindow::RequestClose() { glfwSetWindowShouldClose(impl_->window, GLFW_TRUE); }

void GlfwWindow::SetFullscreen(bool fullscreen) { WindowPlatform::SetFullscreen(impl_->window, fullscreen); }
bool GlfwWindow::fullscreen() const { return WindowPlatform::IsFullscreen(impl_->window); }

#else  // no GLFW in this build

// Even empty, Impl must be a complete type for unique_ptr to delete it.
struct GlfwWindow::Impl {};
GlfwWindow::GlfwWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlfwWindow::~GlfwWindow() = default;
Result<std::unique_ptr<GlfwWindow>> GlfwWindow::Open(const WindowOptions&) {
  return Status::Fail("this build has no window back end (GLFW or OpenGL was not found)");
}
bool GlfwWindow::PollEvents() { return false; }
void GlfwWindow::Present() {}
Status GlfwWindow::Screenshot(const std::string&) { return Status::Fail("no window"); }
void GlfwWindow::Resize(int, int) {}
int GlfwWindow::framebufferWidth() const { return 0; }
int GlfwWindow::framebufferHeight() const { return 0; }
void GlfwWindow::RequestClose() {}
void GlfwWindow::SetFullscreen(bool) {}
bool GlfwWindow::fullscreen() const { return false; }

#endif

WindowFactory GlfwWindowFactory(const WindowOptions& options) {
  // The options are captured by copy, so the factory may outlive the caller's. Nothing opens until
  // it is called, and a failure's status passes through unchanged.
  return [options]() -> Result<std::unique_ptr<WindowBackend>> {
    auto window = GlfwWindow::Open(options);
    if (!window) return window.status();
    return std::unique_ptr<WindowBackend>(*std::move(window));
  };
}

}  // namespace engine
