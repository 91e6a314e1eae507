// The desktop window back end: GLFW 3 with an OpenGL 3.3 core context (or an
// OpenGL ES 3.0 one, to try the web build's shader dialect). It feeds Input (the
// left mouse button is the primary pointer, y from the bottom of the window),
// reports the framebuffer size to Screen, and installs the GL renderer.
//
// Frame rate: the desktop's main loop sleeps to hold Time::targetFrameRate; the
// window turns vsync on only when the target is -1 (as fast as the platform allows),
// so vsync never fights the sleep. In the browser vsync is always on: one frame per
// animation frame (WindowPlatform::SwapInterval). Screen::sleepTimeout cannot be honoured here:
// GLFW has no way to keep a desktop's screen saver away (it matters on phones).
//
// On the desktop the window shows the game's icon and F11 switches it between a window and
// the whole screen. With `rememberPlacement` it opens where the player left it: its size,
// position and fullscreen setting are kept in the preference store ("window.width",
// "window.height", "window.x", "window.y", "window.fullscreen"), written when the window
// closes (the fullscreen setting at each switch) and brought back onto a monitor that is
// still there at the next start.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/math.h"

namespace engine {

struct WindowOptions {
  int width = 540;  // portrait, in screen coordinates
  int height = 960;
  std::string title = "Quorl";
  bool visible = true;  // false: a hidden window for screenshots and tests
  bool resizable = true;
  bool openGlEs = false;  // an OpenGL ES 3.0 context with GLSL ES 3.00 shaders
  int msaaSamples = 4;
  bool rememberPlacement = false;  // the game's own window; tests and --window leave the store alone
  // The icon's PNGs under the asset root, <icon>-<size>.png (Folders::BuiltAsset finds them).
  std::string icon = "Icon/quorl";
};

// A rectangle in screen coordinates (origin top-left).
struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowRect&) const = default;
};

// Where a window that wants `wanted` goes on monitors with these work areas (the first is the
// primary one): on the area it overlaps most, when it overlaps one by enough to be grabbed,
// else centred on the primary one; shrunk to fit that area and moved wholly inside it.
// `wanted` unchanged when there is no area at all.
WindowRect PlaceOnMonitors(const WindowRect& wanted, const std::vector<WindowRect>& workAreas);

class GlfwWindow final : public WindowBackend {
 public:
  // Opens the window, makes its context current, installs the GL renderer as
  // Graphics::renderer() and the frame's render system. Null with a reason (no
  // display, no GLFW in this build, GL too old), never a crash. One window at a time.
  static Result<std::unique_ptr<GlfwWindow>> Open(const WindowOptions& options);
  // Puts the null renderer back before the context goes away.
  ~GlfwWindow() override;

  bool PollEvents() override;  // false once the window was asked to close
  void Present() override;
  Status Screenshot(const std::string& path) override;
  void Resize(int width, int height) override;

  int framebufferWidth() const;
  int framebufferHeight() const;
  void RequestClose();

  // The whole screen of the monitor the window is on, or back to the window it was (F11).
  void SetFullscreen(bool fullscreen);
  bool fullscreen() const;

  struct Impl;

 private:
  explicit GlfwWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// A cursor position in window coordinates (origin top-left, screen units) as a
// pointer position in framebuffer pixels (origin bottom-left), which is what Input
// and the cameras use; on dense displays the framebuffer has more pixels.
Vec2 WindowToPixels(double x, double y, int windowWidth, int windowHeight, int framebufferWidth, int framebufferHeight);

// For SetWindowFactory.
WindowFactory GlfwWindowFactory(const WindowOptions& options = {});

}  // namespace engine
