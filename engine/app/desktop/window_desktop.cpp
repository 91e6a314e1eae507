// The desktop's window: GLFW's events reach Input as they come, during the poll.
#include "engine/app/window_platform.h"

#if QUORL_HAS_GLFW

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace engine {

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

}  // namespace engine

#endif
