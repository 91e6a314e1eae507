// What the GLFW window does differently where it runs. On the desktop
// (desktop/window_desktop.cpp) GLFW's events go straight to Input and the context asked for
// is the one opened. In the browser (web/window_web.cpp) the context is WebGL 2, GL errors
// are checked seldom, events wait for the next frame's poll and the canvas follows the page.
#pragma once

struct GLFWwindow;

namespace engine {

struct WindowOptions;
struct GlRendererOptions;

// The window's handlers of GLFW's events (GlfwWindow::Impl's).
struct WindowEvents {
  void (*framebufferSize)(GLFWwindow*, int, int);
  void (*cursor)(GLFWwindow*, double, double);
  void (*mouseButton)(GLFWwindow*, int, int, int);
  void (*key)(GLFWwindow*, int, int, int, int);
  void (*character)(GLFWwindow*, unsigned int);
  void (*focus)(GLFWwindow*, int);
};

namespace WindowPlatform {
// Before the window opens: what this platform can open instead of what was asked for.
void AdaptOptions(WindowOptions* window);
// Before the GL renderer is made.
void AdaptRenderer(GlRendererOptions* renderer);
// Once the window is open: its event handlers, and whatever the platform adds around them.
void Connect(GLFWwindow* window, const WindowEvents& events);
// After each glfwPollEvents.
void AfterPoll(GLFWwindow* window);
}  // namespace WindowPlatform

}  // namespace engine
