// GLFW is opened when the game first opens a window, not when the program starts: a
// headless run or a test never maps the window libraries (GLFW and the X11 ones under
// it), whose loading was a good part of a headless start. Each function the game calls
// goes to the library's own, found on first use; without the library glfwInit fails with
// the loader's reason, which reaches the error callback as GLFW's own errors do.
#if QUORL_HAS_GLFW

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "engine/os/shared_library.h"

namespace {

// Shared by glfwSetErrorCallback, which stores the callback here, and glfwInit, which calls it. It
// is used only when the library's own function was not found; otherwise GLFW holds the callback
// itself and this stays null.
GLFWerrorfun g_errorCallback = nullptr;  // kept while there is no library to hand it to

// A static inside a function is constructed on the first call, once even when threads race for it.
// At namespace scope it would be constructed at program start, and headless runs would pay for the
// loading again.
const engine::SharedLibrary& Library() {
  static const engine::SharedLibrary library("libglfw.so.3");
  return library;
}

}  // namespace

// Binds the forwarding macro to this library, so that each body below gives just the function's
// name, the result to use in its absence, and the arguments. Functions returning nothing pass
// void(), an expression of type void.
#define QUORL_FORWARD(name, failed, ...) QUORL_FORWARD_TO(Library(), name, failed, __VA_ARGS__)

extern "C" {

// Written out rather than forwarded, because a failure here has to be reported as well as
// returned. The pointer is static, so the lookup runs once and a null result is kept too: a later
// call fails the same way without searching again.
int glfwInit(void) {
  static auto* const real = Library().Find<decltype(glfwInit)>("glfwInit");
  if (real) return real();
  // An empty loader error means the library itself gave no reason and only the symbol is missing,
  // hence the fixed text. With no callback set, GLFW_FALSE is the only sign of failure.
  if (g_errorCallback)
    g_errorCallback(GLFW_PLATFORM_ERROR, Library().error().empty() ? "no glfwInit" : Library().error().c_str());
  return GLFW_FALSE;
}

// Has to be called before glfwInit for a failed start to be heard, which GLFW allows. Without the
// library it keeps GLFW's contract of returning the callback it replaces: setting A gives null,
// then setting B gives A, and setting null silences the report.
GLFWerrorfun glfwSetErrorCallback(GLFWerrorfun callback) {
  static auto* const real = Library().Find<decltype(glfwSetErrorCallback)>("glfwSetErrorCallback");
  if (real) return real(callback);
  GLFWerrorfun previous = g_errorCallback;
  g_errorCallback = callback;
  return previous;
}

void glfwTerminate(void) { QUORL_FORWARD(glfwTerminate, void()); }
void glfwDefaultWindowHints(void) { QUORL_FORWARD(glfwDefaultWindowHints, void()); }
void glfwWindowHint(int hint, int value) { QUORL_FORWARD(glfwWindowHint, void(), hint, value); }
GLFWwindow* glfwCreateWindow(int width, int height, const char* title, GLFWmonitor* monitor, GLFWwindow* share) {
  QUORL_FORWARD(glfwCreateWindow, nullptr, width, height, title, monitor, share);
}
void glfwDestroyWindow(GLFWwindow* window) { QUORL_FORWARD(glfwDestroyWindow, void(), window); }
// The fallback is GLFW_TRUE, not zero, so a loop that runs until the window closes ends instead of
// spinning without a window.
int glfwWindowShouldClose(GLFWwindow* window) { QUORL_FORWARD(glfwWindowShouldClose, GLFW_TRUE, window); }
void glfwSetWindowShouldClose(GLFWwindow* window, int value) {
  QUORL_FORWARD(glfwSetWindowShouldClose, void(), window, value);
}
void glfwGetWindowSize(GLFWwindow* window, int* width, int* height) {
  QUORL_FORWARD(glfwGetWindowSize, void(), window, width, height);
}
void glfwSetWindowSize(GLFWwindow* window, int width, int height) {
  QUORL_FORWARD(glfwSetWindowSize, void(), window, width, height);
}
void glfwGetWindowPos(GLFWwindow* window, int* xpos, int* ypos) {
  QUORL_FORWARD(glfwGetWindowPos, void(), window, xpos, ypos);
}
void glfwSetWindowPos(GLFWwindow* window, int xpos, int ypos) {
  QUORL_FORWARD(glfwSetWindowPos, void(), window, xpos, ypos);
}
void glfwShowWindow(GLFWwindow* window) { QUORL_FORWARD(glfwShowWindow, void(), window); }
void glfwSetWindowIcon(GLFWwindow* window, int count, const GLFWimage* images) {
  QUORL_FORWARD(glfwSetWindowIcon, void(), window, count, images);
}
// Null is also GLFW's answer for a window that is not fullscreen, so WindowPlatform::IsFullscreen
// reads the fallback as windowed.
GLFWmonitor* glfwGetWindowMonitor(GLFWwindow* window) { QUORL_FORWARD(glfwGetWindowMonitor, nullptr, window); }
void glfwSetWindowMonitor(GLFWwindow* window, GLFWmonitor* monitor, int xpos, int ypos, int width, int height,
                          int refreshRate) {
  QUORL_FORWARD(glfwSetWindowMonitor, void(), window, monitor, xpos, ypos, width, height, refreshRate);
}
// The fallback is a null list, and nothing here sets the count, so callers start it at 0 and test
// the pointer, as WorkAreas and MonitorOf do.
GLFWmonitor** glfwGetMonitors(int* count) { QUORL_FORWARD(glfwGetMonitors, nullptr, count); }
void glfwGetMonitorPos(GLFWmonitor* monitor, int* xpos, int* ypos) {
  QUORL_FORWARD(glfwGetMonitorPos, void(), monitor, xpos, ypos);
}
void glfwGetMonitorWorkarea(GLFWmonitor* monitor, int* xpos, int* ypos, int* width, int* height) {
  QUORL_FORWARD(glfwGetMonitorWorkarea, void(), monitor, xpos, ypos, width, height);
}
const GLFWvidmode* glfwGetVideoMode(GLFWmonitor* monitor) { QUORL_FORWARD(glfwGetVideoMode, nullptr, monitor); }
void glfwGetFramebufferSize(GLFWwindow* window, int* width, int* height) {
  QUORL_FORWARD(glfwGetFramebufferSize, void(), window, width, height);
}
void glfwSetWindowUserPointer(GLFWwindow* window, void* pointer) {
  QUORL_FORWARD(glfwSetWindowUserPointer, void(), window, pointer);
}
void* glfwGetWindowUserPointer(GLFWwindow* window) { QUORL_FORWARD(glfwGetWindowUserPointer, nullptr, window); }
// GLFW's callback setters return the callback they replace, or null if there was none, so the null
// fallback reads as a first registration.
GLFWwindowfocusfun glfwSetWindowFocusCallback(GLFWwindow* window, GLFWwindowfocusfun callback) {
  QUORL_FORWARD(glfwSetWindowFocusCallback, nullptr, window, callback);
}
GLFWframebuffersizefun glfwSetFramebufferSizeCallback(GLFWwindow* window, GLFWframebuffersizefun callback) {
  QUORL_FORWARD(glfwSetFramebufferSizeCallback, nullptr, window, callback);
}
void glfwPollEvents(void) { QUORL_FORWARD(glfwPollEvents, void()); }
void glfwGetCursorPos(GLFWwindow* window, double* xpos, double* ypos) {
  QUORL_FORWARD(glfwGetCursorPos, void(), window, xpos, ypos);
}
GLFWkeyfun glfwSetKeyCallback(GLFWwindow* window, GLFWkeyfun callback) {
  QUORL_FORWARD(glfwSetKeyCallback, nullptr, window, callback);
}
GLFWcharfun glfwSetCharCallback(GLFWwindow* window, GLFWcharfun callback) {
  QUORL_FORWARD(glfwSetCharCallback, nullptr, window, callback);
}
GLFWmousebuttonfun glfwSetMouseButtonCallback(GLFWwindow* window, GLFWmousebuttonfun callback) {
  QUORL_FORWARD(glfwSetMouseButtonCallback, nullptr, window, callback);
}
GLFWcursorposfun glfwSetCursorPosCallback(GLFWwindow* window, GLFWcursorposfun callback) {
  QUORL_FORWARD(glfwSetCursorPosCallback, nullptr, window, callback);
}
void glfwMakeContextCurrent(GLFWwindow* window) { QUORL_FORWARD(glfwMakeContextCurrent, void(), window); }
void glfwSwapBuffers(GLFWwindow* window) { QUORL_FORWARD(glfwSwapBuffers, void(), window); }
void glfwSwapInterval(int interval) { QUORL_FORWARD(glfwSwapInterval, void(), interval); }
GLFWglproc glfwGetProcAddress(const char* procname) { QUORL_FORWARD(glfwGetProcAddress, nullptr, procname); }

}  // extern "C"

#endif
