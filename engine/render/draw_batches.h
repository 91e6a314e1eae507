// Draws of one material merged into one draw where the order allows, so a board of sockets
// and a UI of many widgets cost a few GPU draws. Only meshes that did not change since the last
// frame are merged (a mesh that changes every frame keeps its own small upload), and a merged
// mesh is rebuilt only when one of its parts changed: a still board uploads nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

struct BatchedDraw {
  DrawItem item;  // a merged mesh drawn at its matrix, or the one item as it came
  int parts = 1;  // how many of the view's items it draws
};

class DrawBatcher {
 public:
  // The draws to issue for a view's items in SelectDraws' order. Runs of one material merge;
  // in a view that keeps its submission order (the UI), an item moves next to others of its
  // material past items it does not overlap on screen, never past one it overlaps. The list
  // lives until the next call.
  std::span<const BatchedDraw> Batch(const RenderView& view, std::span<const DrawItem* const> draws);
  // What this frame drew is what the next frame compares with.
  void EndFrame();

 private:
  struct Key {
    uint64_t version;
    Mat4 matrix;
  };
  struct Merged {
    std::vector<Key> parts;
    Mat4 matrix;
    std::shared_ptr<Mesh> mesh;
  };
  struct Part {
    const DrawItem* item;
    bool mergeable;  // unchanged since the last frame and not rebuilt every frame
    int layout;
    Vec4 rect{};  // x0, y0, x1, y1 in view space (views that keep their submission order)
    int level = 0, rank = 0, submitted = 0;
  };
  bool Unchanged(const DrawItem& item) const;
  DrawItem Merge(std::span<const DrawItem* const> run);

  std::vector<Key> drawnLast_, drawnNow_;  // drawnLast_ sorted by version
  std::vector<Merged> merged_;
  size_t mergedUsed_ = 0;
  std::vector<Part> parts_;
  std::vector<const DrawItem*> run_;
  std::vector<BatchedDraw> out_;
};

}  // namespace engine
