// Draws of one material merged into one draw where the order allows, so a board of sockets
// and a UI of many widgets cost a few GPU draws. Only meshes drawn unchanged (same version, same
// matrix) for kSteadyFrames frames are merged: a part that changes often keeps its own small
// draw and upload instead of making its whole merged mesh rebuild. A merged mesh is found again
// by its parts, not by its place in the frame, and rebuilt only when a part changed: a still board
// uploads nothing.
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
  // A merged mesh's parts in its order (until the next Batch), and where each one's triangles
  // start in its indices (the next one's start ends it, the mesh's end the last): a back end
  // that draws only a part of the screen draws only the parts there. Empty for one item.
  std::span<const DrawItem* const> partItems;
  std::span<const uint32_t> partFirstIndex;  // while the merged mesh lives
};

class DrawBatcher {
 public:
  // Frames a part must have been drawn unchanged before it merges; a merged mesh not drawn for
  // as long is let go.
  static constexpr int kSteadyFrames = 8;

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
    int steady = 0;  // frames in a row this part was drawn so, this one included
  };
  struct Merged {
    std::vector<Key> parts;
    Mat4 matrix;
    std::shared_ptr<Mesh> mesh;
    std::vector<uint32_t> firstIndex;  // of each part
    uint64_t drawnFrame = 0;
  };
  struct Part {
    const DrawItem* item;
    bool mergeable;  // steady for kSteadyFrames and not rebuilt every frame
    int layout;
    Vec4 rect{};  // x0, y0, x1, y1 in view space (views that keep their submission order)
    int level = 0, rank = 0, submitted = 0;
  };
  int SteadyFrames(const DrawItem& item) const;  // how long it was drawn so before this frame
  Merged& Merge(std::span<const DrawItem* const> run);
  Merged& SlotFor(std::span<const DrawItem* const> run);

  std::vector<Key> drawnLast_, drawnNow_;  // drawnLast_ sorted by version
  std::vector<Merged> merged_;
  uint64_t frame_ = 1;
  std::vector<Part> parts_;
  std::vector<const DrawItem*> run_, partItems_;
  std::vector<BatchedDraw> out_;
};

}  // namespace engine
