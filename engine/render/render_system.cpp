/*
 * Collects what is to be drawn in a frame and passes it to the renderer. RenderFrame gathers mesh
 * renderers and immediate draws into one list, draws that list once for each camera, then runs the
 * overlays in order and empties the per-frame lists. Installation, overlays and reused buffers
 * share one state object.
 */
#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/time/time.h"

namespace engine {
namespace {

struct Overlay {
  int id;
  int order;
  RenderSystem::OverlayDrawer draw;
};

struct State {
  bool installed = false;
  std::vector<std::shared_ptr<const Overlay>> overlays;
  int nextOverlay = 1;
  std::vector<DrawItem> items;                                  // reused every frame
  std::vector<std::shared_ptr<const Overlay>> runningOverlays;  // kept alive while they draw
};
State& S() {
  static auto* state = new State();  // outlives the scene's teardown
  return *state;
}

// Only the first camera clears the colour, so later ones draw over its picture, while each starts
// with fresh depth.
RenderView ViewOf(const Camera& camera, int width, int height, bool first) {
  RenderView v;
  v.view = camera.worldToCameraMatrix();
  v.projection = camera.projectionMatrix();
  v.cullingMask = camera.cullingMask;
  v.background = camera.backgroundColor;
  v.clearColor = first;
  v.clearDepth = true;
  const PixelRect r = camera.pixelRect();
  // The viewport is a share of the screen: 960 pixels of 1920 become 0.5. A screen of no size
  // keeps the view's default viewport.
  if (width > 0 && height > 0)
    v.viewport = {r.x / static_cast<float>(width), r.y / static_cast<float>(height),
                  r.width / static_cast<float>(width), r.height / static_cast<float>(height)};
  return v;
}

}  // namespace

void RenderSystem::Install() {
  State& s = S();
  // Without this check a second call would add the system again and draw each frame twice.
  if (s.installed) return;
  s.installed = true;
  AddSystem(FramePhase::Render, [] { RenderFrame(); });
}

bool RenderSystem::installed() { return S().installed; }

void RenderSystem::RenderFrame() {
  State& s = S();
  s.items.clear();
  for (MeshRenderer* r : MeshRenderer::all()) {
    if (!r->mesh || !r->isActiveAndEnabled()) continue;
    const Mat4 matrix = r->transform()->localToWorldMatrix();
    // Each material that is set gives its own item, so a mesh with two materials is drawn twice.
    for (const auto& m : r->materials)
      if (m) s.items.push_back(DrawItem{r->mesh, matrix, m, r->gameObject()->layer, r->sortingOrder});
  }
  // Copied before drawing starts: a mesh submitted by an overlay would miss this frame and be
  // cleared at its end.
  for (const DrawItem& d : Graphics::immediateDraws()) s.items.push_back(d);

  Renderer& renderer = Graphics::renderer();
  const int width = Screen::width(), height = Screen::height();
  renderer.BeginFrame(width, height);
  const std::vector<Camera*>& cameras = Camera::allCameras();
  if (cameras.empty()) {
    RenderView black;
    black.background = Color::Black();
    renderer.DrawView(black, {});
  }
  bool first = true;
  for (Camera* camera : cameras) {
    renderer.DrawView(ViewOf(*camera, width, height, first), s.items);
    first = false;
  }
  // A drawer may add or remove overlays, itself included: the frame draws those it began with.
  s.runningOverlays.assign(s.overlays.begin(), s.overlays.end());
  for (const auto& o : s.runningOverlays) o->draw(renderer, width, height);
  // Frees the drawers that were removed while the overlays ran.
  s.runningOverlays.clear();
  renderer.EndFrame();
  Graphics::ClearImmediateDraws();
  s.items.clear();  // drop the frame's references to meshes and materials
}

int RenderSystem::AddOverlay(OverlayDrawer drawer, int order) {
  State& s = S();
  // Ids start at 1 and are not reused, so an old id cannot remove a newer overlay.
  const int id = s.nextOverlay++;
  s.overlays.push_back(std::make_shared<const Overlay>(Overlay{id, order, std::move(drawer)}));
  // Stable, so overlays of equal order draw in the order they were added.
  std::stable_sort(s.overlays.begin(), s.overlays.end(),
                   [](const auto& a, const auto& b) { return a->order < b->order; });
  return id;
}

// An id that is not in the list removes nothing.
void RenderSystem::RemoveOverlay(int id) {
  std::erase_if(S().overlays, [id](const auto& o) { return o->id == id; });
}

}  // namespace engine
