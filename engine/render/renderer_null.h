// The null back end: the renderer's calls with nothing drawn. It includes no GL
// header and has no GL function table, so it cannot reach the GPU; headless runs
// and tests use it. It still culls and sorts, so its frame statistics are real.
#pragma once

#include "engine/render/renderer.h"

namespace engine {

class NullRenderer : public Renderer {
 public:
  const char* name() const override { return "null"; }
  bool usesGpu() const override { return false; }
  void BeginFrame(int width, int height) override;
  void DrawView(const RenderView& view, std::span<const DrawItem> items) override;
  void EndFrame() override;
  Status ReadFrame(Texture* out) override;
  bool IsShaderSupported(const Shader& shader) override { return shader.LooksComplete(); }
  int framesFinished() const { return frames_; }

 private:
  int frames_ = 0;
};

}  // namespace engine
