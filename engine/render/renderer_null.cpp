/*
 * Runs frames without drawing: BeginFrame zeroes the working counters, DrawView lets SelectDraws
 * add to them and ignores the returned list, and EndFrame publishes the totals in lastStats_.
 */
#include "engine/render/renderer_null.h"

namespace engine {

void NullRenderer::BeginFrame(int width, int height) {
  width_ = width;
  height_ = height;
  stats_ = FrameStats{};
}

void NullRenderer::DrawView(const RenderView& view, std::span<const DrawItem> items) {
  ++stats_.views;
  SelectDraws(view, items, &stats_);
}

void NullRenderer::EndFrame() {
  lastStats_ = stats_;
  ++frames_;
}

Status NullRenderer::ReadFrame(Texture*) {
  return Status::Fail("the null renderer draws no pixels; screenshots need a window (try xvfb-run)");
}

}  // namespace engine
