/*
 * Holds the pointer and keyboard state in one struct that feeders write and game code reads.
 * BeginFrame must run before the frame's events arrive: it clears the edges, typed text and
 * backspaces, then replays a press held over from the frame before. Held keys and the pointer's
 * position stay until an event changes them.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cctype>

namespace engine {
namespace {
InputState g_state;
}

InputState& Input::State() { return g_state; }
bool Input::PointerWentDown() { return g_state.pointerDown; }
bool Input::PointerWentUp() { return g_state.pointerUp; }
bool Input::PointerHeld() { return g_state.pointerHeld; }
Vec2 Input::pointerPosition() { return g_state.pointerPosition; }
bool Input::KeyHeld(Key key) { return g_state.keys[static_cast<int>(key)]; }
const std::string& Input::typedText() { return g_state.typedText; }
int Input::backspaces() { return g_state.backspaces; }

void Input::BeginFrame() {
  g_state.pointerDown = false;
  g_state.pointerUp = false;
  g_state.typedText.clear();
  g_state.backspaces = 0;
  if (g_state.pressWaiting) {
    // Lowered before the replay, because PointerRelease would otherwise put the release off again.
    g_state.pressWaiting = false;
    PointerPress(g_state.pressWaitingAt);
    if (g_state.releaseWaiting) {
      g_state.releaseWaiting = false;
      PointerRelease(g_state.releaseWaitingAt);
    }
  }
}

void Input::PointerPress(Vec2 position) {
  // Down without held means a whole tap already happened this frame. For press, release, press,
  // release in one frame, the second pair waits and the next frame reports both its edges. If the
  // first press began in an earlier frame, pointerDown is false and the new press counts at once.
  if (g_state.pointerDown && !g_state.pointerHeld) {
    g_state.pressWaiting = true;
    g_state.pressWaitingAt = position;
    g_state.releaseWaiting = false;
    return;
  }
  g_state.pointerPosition = position;
  // A press while already held moves the pointer but gives no second down edge.
  if (!g_state.pointerHeld) g_state.pointerDown = true;
  g_state.pointerHeld = true;
}

void Input::PointerRelease(Vec2 position) {
  if (g_state.pressWaiting) {
    g_state.releaseWaiting = true;
    g_state.releaseWaitingAt = position;
    return;
  }
  g_state.pointerPosition = position;
  // A release with nothing held gives no up edge.
  if (g_state.pointerHeld) g_state.pointerUp = true;
  g_state.pointerHeld = false;
}

void Input::PointerMove(Vec2 position) { g_state.pointerPosition = position; }
void Input::SetKey(Key key, bool held) { g_state.keys[static_cast<int>(key)] = held; }
void Input::TypeText(const std::string& text) { g_state.typedText += text; }
void Input::PressBackspace() { ++g_state.backspaces; }
void Input::Reset() { g_state = InputState{}; }

// Matches without regard to case; an unknown name returns false and leaves *key unchanged.
bool Input::ParseKey(const std::string& name, Key* key) {
  static const struct {
    const char* name;
    Key key;
  } kNames[] = {{"w", Key::W},         {"s", Key::S},           {"a", Key::A},         {"d", Key::D},
                {"space", Key::Space}, {"escape", Key::Escape}, {"enter", Key::Enter}, {"backspace", Key::Backspace},
                {"left", Key::Left},   {"right", Key::Right}};
  std::string lower = name;
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& n : kNames)
    if (lower == n.name) {
      *key = n.key;
      return true;
    }
  return false;
}

}  // namespace engine
