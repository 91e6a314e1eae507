/*
 * Scales a UI canvas to the window and places child rectangles in their parents. ScaleFactor is
 * the one source of scale: the conversions and the projection go through it, so they agree.
 */
#include "engine/render/canvas_math.h"

#include <cmath>

namespace engine {

float CanvasScaler::ScaleFactor(Vec2 screen) const {
  if (!(screen.x > 0 && screen.y > 0 && referenceResolution.x > 0 && referenceResolution.y > 0)) return 1.0f;
  const float logWidth = std::log2(screen.x / referenceResolution.x);
  const float logHeight = std::log2(screen.y / referenceResolution.y);
  // Averaging logarithms makes opposite ratios cancel: a window twice as wide and half as tall
  // gives 1 and -1, so at 0.5 the factor is exp2(0) = 1, where a plain average would give 1.25.
  return std::exp2(Lerp(logWidth, logHeight, Clamp01(matchWidthOrHeight)));
}

Vec2 CanvasScaler::CanvasSize(Vec2 screen) const { return screen / ScaleFactor(screen); }

Vec2 CanvasScaler::ReferenceToScreen(Vec2 canvasPoint, Vec2 screen) const { return canvasPoint * ScaleFactor(screen); }

Vec2 CanvasScaler::ScreenToReference(Vec2 screenPoint, Vec2 screen) const { return screenPoint / ScaleFactor(screen); }

Mat4 CanvasScaler::Projection(Vec2 screen) const {
  const Vec2 size = CanvasSize(screen);
  return Mat4::Ortho(0, size.x, 0, size.y, -1000.0f, 1000.0f);
}

Rect LayoutRect(const Rect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition, Vec2 sizeDelta) {
  const Vec2 lo{parent.x + parent.width * anchorMin.x, parent.y + parent.height * anchorMin.y};
  const Vec2 hi{parent.x + parent.width * anchorMax.x, parent.y + parent.height * anchorMax.y};
  const Vec2 size = (hi - lo) + sizeDelta;
  const Vec2 anchorPivot{Lerp(lo.x, hi.x, pivot.x), Lerp(lo.y, hi.y, pivot.y)};
  const Vec2 pivotAt = anchorPivot + anchoredPosition;
  return Rect(pivotAt.x - size.x * pivot.x, pivotAt.y - size.y * pivot.y, size.x, size.y);
}

}  // namespace engine
