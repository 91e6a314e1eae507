// The game's page in the browser (the web build only): web/quorl.html has loaded the
// crypto modules and the assets before main runs.
//   the canvas: its backing store at CSS size x devicePixelRatio, following the page,
//               and the safe-area insets of a notched screen
//   touch:      one press, moves and one release per touch, at the right place
//   the loop:   one frame per requestAnimationFrame, from the first frame after the
//               saved files are read in
#pragma once

#include <functional>
#include <memory>

#include "engine/app/app.h"
#include "engine/input/script.h"

struct GLFWwindow;

namespace engine::web {

// Browser events arrive between frames, while a frame's input is read at its start:
// they wait here and reach Input when the next frame polls (a press and its release
// land in different frames, as a script's tap does).
enum class InputEdge { None, Press, Release };
void QueueInput(InputEdge edge, std::function<void()> deliver);
void DeliverQueuedInput();

// After glfwCreateWindow: takes touch away from GLFW (which would report each tap twice,
// the first at a stale place) and sizes the backing store to the page.
void AttachToPage(GLFWwindow* window);
// Keeps the backing store at the canvas's CSS size x devicePixelRatio, and Screen's safe
// insets at the page's (once a frame).
void FollowPageSize(GLFWwindow* window);

}  // namespace engine::web
