// The UI toolkit: canvases, rect transforms, images, texts, buttons, input fields and
// the animator, and the UI's share of each frame.
//
// Input: once per frame, in the frame's Input phase (right after input is read,
// before any hook), the UI looks at the pointer. A press lands on the topmost raycast target under the pointer
// (canvases by sortingOrder, then scene order; later siblings above earlier ones)
// and goes to the nearest Button or InputField on it or above it. The UI never
// swallows the press: the game's own ray cast still sees it. While any widget that takes
// taps is on the move (a panel sliding in or out, the window resized: its rectangle is not
// where it was at the last input step), the UI takes no press or release at all; its buttons
// work again from the first input step at which nothing moved.
// Drawing: an overlay of the render system, after the camera views: one view in
// window pixels that keeps the submission order (parents before children).
#pragma once

#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {

namespace UI {
constexpr int kLayer = 5;  // the layer of UI draw items; the overlay view sees only it

// Installs the UI's input step, its overlay in the render system and the
// `tap-ui NAME` script target. Safe to call more than once.
void Init();
// Only the aim of the `tap-ui NAME` script verb (Init calls it).
void RegisterScriptTargets();

// The UI's input for this frame: press, release, typed text (the Input phase runs it).
void ProcessInput();
// Whether this frame's input step found every widget that takes taps where it was at the last
// one: false while a panel slides, so the game's own taps can hold off too.
bool settled();

// The overlay's draw items in drawing order and its view (window pixels).
void CollectDrawItems(std::vector<DrawItem>& items, RenderView& view);
// Collects and submits the overlay to the renderer (between the cameras and EndFrame).
void DrawOverlay(Renderer& renderer);

// The topmost live raycast target under a window point, or null.
Graphic* RaycastTop(Vec2 screenPoint);
// A live UI object by name (or a path of names "Menu/Play") and its rectangle in window
// pixels; fails with a reason when there is none or it is not on a canvas.
Result<Rect> FindScreenRect(const std::string& name);

// The widget being held and the field with the focus, or null.
Button* heldButton();
InputField* focusedField();
void SetFocus(InputField* field);

// Calls a binding; a failing handler warns instead of ending the frame.
void InvokeSafely(const MethodBinding& binding, const std::string& text = {});
}  // namespace UI

}  // namespace engine
