// The browser back ends of the engine (the web build only). The page is web/quorl.html;
// it has loaded the crypto modules and the assets before main runs.
//   storage: the per-user data folder lives on IndexedDB; it is read in before the
//            first frame and written back after every change of a file in it
//   window:  the canvas, its backing store at CSS size x devicePixelRatio, touch
//   loop:    one frame per requestAnimationFrame
//   vibrate: navigator.vibrate where the browser has it, nothing elsewhere
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.h"

struct GLFWwindow;

namespace engine::web {

// Mounts the per-user data folder on IndexedDB and starts reading it in.
void MountUserData(const std::string& folder);
bool UserDataReady();
// Writes the folder back to IndexedDB (after every file write; writes that come while
// one is under way are gathered into one more).
void FlushUserData();

// Browser events arrive between frames, while the frame's input is read at its start:
// they wait here and reach Input when the next frame polls (a press and its release
// land in different frames, as a script's tap does).
enum class InputEdge { None, Press, Release };
void QueueInput(InputEdge edge, std::function<void()> deliver);
void DeliverQueuedInput();

// After glfwCreateWindow: takes touch away from GLFW (which would report each tap twice,
// the first at a stale place) and sizes the backing store to the page.
void AttachToPage(GLFWwindow* window);
// Keeps the backing store at the canvas's CSS size x devicePixelRatio (once a frame).
void FollowPageSize(GLFWwindow* window);

// Runs the game one frame per animation frame, from the first frame after the saved
// files are in. Does not return to the caller (the browser owns the loop).
int RunBrowserLoop(std::unique_ptr<WindowBackend> window, std::unique_ptr<ScriptPlayer> script);

// Vibrates for this long (0 stops); false where the browser cannot vibrate.
bool Vibrate(int64_t milliseconds);
// An Android pattern (wait, buzz, wait, buzz, ... in ms), played once: the browser repeats none.
bool VibratePattern(const std::vector<int64_t>& pattern);
bool CanVibrate();

}  // namespace engine::web
