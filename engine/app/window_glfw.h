// The desktop window back end: GLFW 3 with an OpenGL 3.3 core context (or an
// OpenGL ES 3.0 one, to try the web build's shader dialect). It feeds Input (the
// left mouse button is the primary pointer, y from the bottom of the window),
// reports the framebuffer size to Screen, and installs the GL renderer.
//
// Frame rate: the main loop sleeps to hold Time::targetFrameRate; the window
// turns vsync on only when the target is -1 (as fast as the platform allows), so
// vsync never fights the sleep. Screen::sleepTimeout cannot be honoured here:
// GLFW has no way to keep a desktop's screen saver away (it matters on phones).
#pragma once

#include <memory>
#include <string>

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
};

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
