// Pointer and keyboard state for one frame. Fed by the window back end, by
// touch in the web build, or by scripted input; read by game code through Input.
#pragma once

#include <string>

#include "engine/core/math.h"

namespace engine {

enum class Key { W, S, A, D, Space, Escape, Enter, Backspace, Left, Right, Count };

// What the feeders write. Positions are window pixels, origin bottom-left
// (y grows upwards), as the cameras' screen points are.
struct InputState {
  bool pointerHeld = false;
  bool pointerDown = false;  // went down this frame
  bool pointerUp = false;    // went up this frame
  Vec2 pointerPosition{};
  bool keys[static_cast<int>(Key::Count)] = {};
  std::string typedText;  // text typed this frame (UTF-8)
  int backspaces = 0;     // backspace presses this frame
  // A press after this frame's tap is over waits for the next frame, with its release,
  // so a quick double tap on a slow frame is two taps, not one.
  bool pressWaiting = false;
  bool releaseWaiting = false;
  Vec2 pressWaitingAt{};
  Vec2 releaseWaitingAt{};
};

namespace Input {
// One pointer is all a touch game reads: a finger, the left mouse button or a script's tap
// moves it.
bool PointerWentDown();  // pressed this frame
bool PointerWentUp();    // released this frame
bool PointerHeld();
Vec2 pointerPosition();
bool KeyHeld(Key key);
const std::string& typedText();
int backspaces();

// Feeders. BeginFrame clears the per-frame edges; the feeder then reports events.
InputState& State();
void BeginFrame();
void PointerPress(Vec2 position);
void PointerRelease(Vec2 position);
void PointerMove(Vec2 position);
void SetKey(Key key, bool held);
void TypeText(const std::string& text);
void PressBackspace();
void Reset();
bool ParseKey(const std::string& name, Key* key);  // "W", "S", "Space", ...
}  // namespace Input

}  // namespace engine
