// The frame's drawing, run by the main loop's Render phase. Every enabled camera
// on a live object, in depth order, draws the live mesh renderers and this
// frame's immediate meshes (Graphics::DrawMesh); the first camera clears the
// frame, later ones only depth. Overlays (the UI canvas) draw on top. Then the
// immediate list is emptied. Without a camera the frame is cleared to black.
#pragma once

#include <functional>

#include "engine/render/renderer.h"

namespace engine {

namespace RenderSystem {
// Adds the Render-phase system once; later calls do nothing. Mesh renderers and
// particle systems call it when enabled; the app calls it at start.
void Install();
bool installed();
// One frame's drawing, as the Render phase runs it.
void RenderFrame();

// Called after the cameras, in order, with the renderer between BeginFrame and EndFrame.
using OverlayDrawer = std::function<void(Renderer& renderer, int width, int height)>;
int AddOverlay(OverlayDrawer drawer, int order = 0);
void RemoveOverlay(int id);
}  // namespace RenderSystem

}  // namespace engine
