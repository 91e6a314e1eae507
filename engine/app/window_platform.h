// What the GLFW window does differently where it runs. On the desktop
// (desktop/window_desktop.cpp) GLFW's events go straight to Input and the context asked for
// is the one opened; the window has the game's icon, goes fullscreen (F11) and opens where
// the player left it. In the browser (web/window_web.cpp) the context is WebGL 2, GL errors
// are checked seldom, events wait for the next frame's poll, the canvas follows the page,
// whose own icon, size and fullscreen the window leaves alone, and the display paces every
// frame.
#pragma once

#include "engine/app/window_glfw.h"

struct GLFWwindow;

namespace engine {

struct GlRendererOptions;

// Where a window opens, in screen coordinates.
struct WindowPlacement {
  WindowRect rect;
  bool hasPosition = false;  // else where the window system puts it
  bool fullscreen = false;
};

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

// Before the window opens: the size asked for, or (WindowOptions::rememberPlacement) the one
// the player left, on today's monitors.
WindowPlacement Placement(const WindowOptions& options);
// Once the window is open (hidden where it has a position to go to): its icon, place and
// fullscreen, then shown.
void Settle(GLFWwindow* window, const WindowOptions& options, const WindowPlacement& placement);
// The whole screen of the monitor the window is on, or back to the window it was.
void SetFullscreen(GLFWwindow* window, bool fullscreen);
bool IsFullscreen(GLFWwindow* window);
// As the window closes: what to remember of it.
void Leave(GLFWwindow* window, const WindowOptions& options);

// The swap interval for a frame-rate target (Time::targetFrameRate, -1 for none). The
// desktop's loop sleeps to hold a target, so vsync is on only without one; the browser's
// loop is its animation frames, which a swap interval of 0 would trade for setTimeout(0).
int SwapInterval(int targetFrameRate);
// True once after the platform gave back a GL context it had lost (a phone's browser does
// after sleep): the window then makes its renderer again. Never on the desktop.
bool TakeContextRestored();
}  // namespace WindowPlatform

}  // namespace engine
