// What changed on screen since the last frame, found from the frame's draws themselves: a
// draw is the same when its mesh (and version), material (and version, and its textures'),
// matrix and screen box are, and it is drawn in the same order relative to the draws it was
// drawn with. The GPU back end redraws only the box this gives and keeps the rest of its frame:
// a still board shades nothing, a bobbing hand shades the hand.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

// Whole pixels [x0, x1) x [y0, y1), origin bottom-left as GL counts them.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  PixelBox Union(const PixelBox& o) const;  // the smallest box holding both; an empty one adds nothing
  PixelBox Intersect(const PixelBox& o) const;
  bool Touches(const PixelBox& o) const { return !Intersect(o).empty(); }
  bool operator==(const PixelBox&) const = default;
};

// The pixels a view's viewport covers in a frame of this size.
PixelBox ViewportBox(const ViewportRect& viewport, int width, int height);

// The pixels a draw can touch: its mesh's bounds through the matrix, the view and the projection,
// out to whole pixels and one more for rounding, within the viewport. The whole viewport when the
// bounds reach behind the camera, are not finite, or the shader moves vertices past the mesh.
PixelBox ScreenBox(const DrawItem& item, const RenderView& view, const PixelBox& viewport);
// The same for bounds placed by a matrix (a part of a mesh), whatever the shader.
PixelBox ScreenBox(const Bounds& bounds, const Mat4& matrix, const RenderView& view, const PixelBox& viewport);

class FrameDamage {
 public:
  void BeginFrame(int width, int height);
  // In drawing order: a view, then the draws it issues, then the next view.
  void AddView(const RenderView& view);
  // Returns the draw's screen box, for the back end to skip it where nothing changed.
  PixelBox AddDraw(const DrawItem& item);
  // The next EndFrame gives the whole frame (the frame the back end kept was lost or remade).
  void RedrawAll() { redrawAll_ = true; }
  // Boxes that hold every pixel whose draws differ from the last frame's, in what they draw or
  // in their order: the whole frame on the first frame, at a new size or when a view changed; none
  // when nothing did. Changes close together share a box; far apart (a hand bobbing at one end,
  // a mark at the other) they keep their own, at most kMaxBoxes. This frame is then the one the
  // next compares with. The list lives until the next call.
  std::span<const PixelBox> EndFrame();

  // Each box costs a pass over the draws that touch it: more would redraw the background more
  // often than they save.
  static constexpr size_t kMaxBoxes = 4;

 private:
  struct ViewKey {
    Mat4 view, projection;
    PixelBox viewport;
    bool clearColor, clearDepth;
    Color background;
    bool operator==(const ViewKey& o) const;
  };
  struct DrawKey {
    uint64_t mesh;
    const Material* material;
    uint64_t look;  // the material's version and its textures'
    Mat4 matrix;
    PixelBox box;
    int view;
    uint64_t hash;
    bool operator==(const DrawKey& o) const;
  };

  void SortByHash();  // of last_, into lastByHash_

  int width_ = 0, height_ = 0, lastWidth_ = -1, lastHeight_ = -1;
  bool redrawAll_ = true;
  std::vector<ViewKey> views_, lastViews_;
  std::vector<DrawKey> draws_, last_;
  std::vector<uint32_t> lastByHash_;  // indices into last_, by hash (sorted when first needed)
  std::vector<uint8_t> matched_;      // per entry of last_, this frame
  std::vector<PixelBox> boxes_;
};

}  // namespace engine
