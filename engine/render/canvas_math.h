// The UI's geometry without the scene: a canvas authored at a reference resolution
// (1080 x 1920 portrait) scaled to the window, and rect-transform layout (anchors,
// pivot, size, anchored position). Canvas units are reference pixels, origin
// bottom-left, y up, like window pixels.
#pragma once

#include "engine/core/math.h"

namespace engine {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vec2 size() const { return {width, height}; }
  // Edges included, so a tap on a widget's border counts.
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  bool operator==(const Rect&) const = default;
};

// Scale with screen size: the factor blends the width ratio and the height ratio
// in log space (0 = match width, 1 = match height), so a window of another shape
// still shows the whole reference layout along the matched side.
struct CanvasScaler {
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0.5f;

  float ScaleFactor(Vec2 screen) const;  // window pixels per canvas unit
  Vec2 CanvasSize(Vec2 screen) const;    // the window in canvas units
  Vec2 ReferenceToScreen(Vec2 canvasPoint, Vec2 screen) const;
  Vec2 ScreenToReference(Vec2 screenPoint, Vec2 screen) const;
  // Canvas units to clip space, for the UI overlay view.
  Mat4 Projection(Vec2 screen) const;
};

// The rectangle of a child in its parent's rectangle: the anchors pick a region of
// the parent (fractions), sizeDelta is added to that region's size, and the pivot
// (a fraction of the child) sits at anchoredPosition from the anchors' pivot point.
Rect LayoutRect(const Rect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition, Vec2 sizeDelta);

}  // namespace engine
