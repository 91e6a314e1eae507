// The renderer interface and the frame's draw list. A frame is BeginFrame, one
// DrawView per camera (then the UI overlay), EndFrame. Both back ends cull and sort
// the same way (SelectDraws), so headless runs count the same draws as windowed ones.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace engine {

struct DrawItem {
  std::shared_ptr<const Mesh> mesh;
  Mat4 matrix;
  std::shared_ptr<const Material> material;
  int layer = 0;         // 0..31; a view draws it when its culling mask has this bit
  int sortingOrder = 0;  // within a queue, lower first
};

struct ViewportRect {
  float x = 0, y = 0, width = 1, height = 1;  // fractions of the frame, origin bottom-left
};

// What one camera sees.
struct RenderView {
  Mat4 view;        // world to camera
  Mat4 projection;  // camera to clip
  uint32_t cullingMask = 0xFFFFFFFFu;
  bool clearColor = true;
  bool clearDepth = true;
  Color background{0.1f, 0.1f, 0.12f, 1.0f};
  ViewportRect viewport;
  // UI overlays draw in the order given, after nothing but their queue.
  bool keepSubmissionOrder = false;
};

struct DirectionalLight {
  Vec3 direction{-0.3f, -1.0f, -0.6f};  // the way the light travels
  Color color = Color::White();
  float intensity = 1.0f;
  Color ambient{0.35f, 0.35f, 0.38f, 1.0f};
};

struct FrameStats {
  int views = 0;
  int drawCalls = 0;  // items drawn
  int batches = 0;    // GPU draws they took once merged (DrawBatcher; none without a GPU)
  int redrawn = 0;    // of those, drawn again this frame (the GPU back end keeps what did not change)
  int triangles = 0;
  int culledByLayer = 0;
  int skipped = 0;  // invalid meshes, missing materials, unsupported shaders
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual const char* name() const = 0;
  virtual bool usesGpu() const = 0;

  // Frame size in pixels.
  virtual void BeginFrame(int width, int height) = 0;
  virtual void DrawView(const RenderView& view, std::span<const DrawItem> items) = 0;
  virtual void EndFrame() = 0;
  // The last finished frame as an RGBA32 texture; false (with a reason) without one.
  virtual Status ReadFrame(Texture* out) = 0;
  virtual bool IsShaderSupported(const Shader& shader) = 0;

  void SetLight(const DirectionalLight& light) { light_ = light; }
  const DirectionalLight& light() const { return light_; }
  const FrameStats& stats() const { return lastStats_; }  // of the last finished frame
  int frameWidth() const { return width_; }
  int frameHeight() const { return height_; }

 protected:
  DirectionalLight light_;
  FrameStats stats_, lastStats_;
  int width_ = 0, height_ = 0;
};

// The items a view draws, in drawing order: layer culling, then the material's
// queue, sorting order, and depth (front to back for opaque queues, back to front
// from the transparent queue on). Items that cannot be drawn are skipped, with one
// warning per mesh version or material. Counts go into *stats. The list lives in a buffer
// reused by the next call (a frame's selection allocates nothing once it has grown).
std::span<const DrawItem* const> SelectDraws(const RenderView& view, std::span<const DrawItem> items,
                                             FrameStats* stats);

// Right-handed look-at view (the camera looks down its -z).
Mat4 LookAt(Vec3 eye, Vec3 target, Vec3 up);

namespace Graphics {
// The current renderer; the null back end until a window installs another.
Renderer& renderer();
void SetRenderer(std::unique_ptr<Renderer> renderer);  // null restores the null back end

// Immediate drawing: the mesh is drawn in this frame only, by every camera whose
// mask includes the layer. The frame loop reads and clears the list.
void DrawMesh(std::shared_ptr<const Mesh> mesh, const Mat4& matrix, std::shared_ptr<const Material> material,
              int layer = 0);
std::span<const DrawItem> immediateDraws();
void ClearImmediateDraws();

// Writes the last finished frame as PNG; false with a reason when there is no frame
// (the null back end draws nothing) or the file cannot be written.
Status SaveScreenshot(const std::string& path);
}  // namespace Graphics

}  // namespace engine
