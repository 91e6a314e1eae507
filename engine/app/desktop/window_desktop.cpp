// The desktop's window: GLFW's events reach Input as they come, during the poll. The window
// has the game's icon, F11 switches it to the whole screen and back, and with
// rememberPlacement it opens at the size and place the player left it at.
#include "engine/app/window_platform.h"

#if QUORL_HAS_GLFW

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/log/log.h"
#include "engine/render/texture.h"
#include "engine/time/time.h"

namespace engine {
namespace {

constexpr const char* kWidthKey = "window.width";
constexpr const char* kHeightKey = "window.height";
constexpr const char* kXKey = "window.x";
constexpr const char* kYKey = "window.y";
constexpr const char* kFullscreenKey = "window.fullscreen";
constexpr int kLargestSide = 16384;  // as --window allows

// One window at a time (GlfwWindow::Open): the one to go back to from fullscreen, and whether
// the preference store keeps it.
WindowRect g_windowed;
bool g_remember = false;

WindowRect RectOf(GLFWwindow* window) {
  WindowRect r;
  glfwGetWindowPos(window, &r.x, &r.y);
  glfwGetWindowSize(window, &r.width, &r.height);
  return r;
}

std::vector<WindowRect> WorkAreas() {
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  std::vector<WindowRect> areas;
  for (int i = 0; monitors && i < count; ++i) {
    WindowRect area;
    glfwGetMonitorWorkarea(monitors[i], &area.x, &area.y, &area.width, &area.height);
    if (area.width > 0 && area.height > 0) areas.push_back(area);
  }
  return areas;
}

// The monitor the rectangle overlaps most, else the primary one (null without monitors).
GLFWmonitor* MonitorOf(const WindowRect& rect) {
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  if (!monitors || count == 0) return nullptr;
  GLFWmonitor* best = monitors[0];
  int64_t bestOverlap = 0;
  for (int i = 0; i < count; ++i) {
    const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
    if (!mode) continue;
    int mx = 0, my = 0;
    glfwGetMonitorPos(monitors[i], &mx, &my);
    const int w = std::min(rect.x + rect.width, mx + mode->width) - std::max(rect.x, mx);
    const int h = std::min(rect.y + rect.height, my + mode->height) - std::max(rect.y, my);
    if (w > 0 && h > 0 && static_cast<int64_t>(w) * h > bestOverlap) {
      best = monitors[i];
      bestOverlap = static_cast<int64_t>(w) * h;
    }
  }
  return best;
}

// The sizes a window manager or task bar picks from; those the build has not made are left out.
void SetIcon(GLFWwindow* window, const std::string& icon) {
  std::vector<std::vector<unsigned char>> pixels;
  std::vector<GLFWimage> images;
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const std::string path = Folders::BuiltAsset(icon + "-" + std::to_string(size) + ".png");
    if (path.empty()) continue;
    Result<std::shared_ptr<Texture>> loaded = Texture::LoadPng(path);
    if (!loaded) {
      Log::Warning("The window's icon: " + loaded.message());
      continue;
    }
    const std::shared_ptr<Texture>& texture = *loaded;
    const std::vector<uint8_t>& data = texture->data();
    const size_t row = static_cast<size_t>(texture->width()) * 4;
    std::vector<unsigned char>& top = pixels.emplace_back(data.size());
    for (int y = 0; y < texture->height(); ++y)  // ours run bottom first, GLFW's top first
      std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                  top.begin() + static_cast<std::ptrdiff_t>((texture->height() - 1 - y) * row));
    images.push_back({texture->width(), texture->height(), top.data()});
  }
  if (images.empty()) {
    Log::Info("The window has no icon: no " + icon + "-<size>.png in the assets");
    return;
  }
  glfwSetWindowIcon(window, static_cast<int>(images.size()), images.data());
}

// Without a window manager (Xvfb) size events may come late: Screen reads the size now.
void FollowFramebuffer(GLFWwindow* window) {
  int fw = 0, fh = 0;
  glfwGetFramebufferSize(window, &fw, &fh);
  if (fw > 0 && fh > 0) Screen::SetSize(fw, fh);
}

}  // namespace

void WindowPlatform::AdaptOptions(WindowOptions*) {}

void WindowPlatform::AdaptRenderer(GlRendererOptions*) {}

void WindowPlatform::Connect(GLFWwindow* window, const WindowEvents& events) {
  glfwSetFramebufferSizeCallback(window, events.framebufferSize);
  glfwSetCursorPosCallback(window, events.cursor);
  glfwSetMouseButtonCallback(window, events.mouseButton);
  glfwSetKeyCallback(window, events.key);
  glfwSetCharCallback(window, events.character);
  glfwSetWindowFocusCallback(window, events.focus);
}

void WindowPlatform::AfterPoll(GLFWwindow*) {}

WindowPlacement WindowPlatform::Placement(const WindowOptions& options) {
  WindowPlacement placement;
  placement.rect = {0, 0, options.width, options.height};
  if (!options.rememberPlacement) return placement;
  auto side = [](const char* key, int fallback) {
    const int v = Prefs::GetInt(key, fallback);
    return v >= 1 && v <= kLargestSide ? v : fallback;
  };
  const WindowRect wanted{Prefs::GetInt(kXKey, 0), Prefs::GetInt(kYKey, 0), side(kWidthKey, options.width),
                          side(kHeightKey, options.height)};
  placement.rect = PlaceOnMonitors(wanted, WorkAreas());
  placement.hasPosition = Prefs::HasKey(kXKey) && Prefs::HasKey(kYKey);
  placement.fullscreen = Prefs::GetInt(kFullscreenKey, 0) == 1;
  return placement;
}

void WindowPlatform::Settle(GLFWwindow* window, const WindowOptions& options, const WindowPlacement& placement) {
  g_remember = options.rememberPlacement;
  if (!options.icon.empty()) SetIcon(window, options.icon);
  if (placement.hasPosition) {
    glfwSetWindowPos(window, placement.rect.x, placement.rect.y);
    if (options.visible) glfwShowWindow(window);
  }
  g_windowed = RectOf(window);
  if (placement.fullscreen) SetFullscreen(window, true);
}

void WindowPlatform::SetFullscreen(GLFWwindow* window, bool fullscreen) {
  if (fullscreen != IsFullscreen(window)) {
    if (fullscreen) {
      g_windowed = RectOf(window);
      GLFWmonitor* monitor = MonitorOf(g_windowed);
      const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
      if (!mode) return;
      glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    } else {
      glfwSetWindowMonitor(window, nullptr, g_windowed.x, g_windowed.y, g_windowed.width, g_windowed.height, 0);
    }
    FollowFramebuffer(window);
  }
  if (g_remember) Prefs::SetInt(kFullscreenKey, fullscreen ? 1 : 0);
}

bool WindowPlatform::IsFullscreen(GLFWwindow* window) { return glfwGetWindowMonitor(window) != nullptr; }

void WindowPlatform::Leave(GLFWwindow* window, const WindowOptions& options) {
  if (!options.rememberPlacement) return;
  const WindowRect r = IsFullscreen(window) ? g_windowed : RectOf(window);
  if (r.width < 1 || r.height < 1) return;  // a minimised window tells no size
  Prefs::Batch batch;
  Prefs::SetInt(kWidthKey, r.width);
  Prefs::SetInt(kHeightKey, r.height);
  Prefs::SetInt(kXKey, r.x);
  Prefs::SetInt(kYKey, r.y);
}

int WindowPlatform::SwapInterval(int targetFrameRate) { return targetFrameRate > 0 ? 0 : 1; }

bool WindowPlatform::TakeContextRestored() { return false; }

}  // namespace engine

#endif
