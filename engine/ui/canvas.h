// The UI's layout: a Canvas scales a portrait reference layout (1080 x 1920) to the
// window, and RectTransforms place rectangles inside their parent's rectangle.
// Canvas units are reference pixels, origin bottom-left, y up, like window pixels.
// The UI reads only this layout; the objects' Transform positions and scales do not
// move widgets.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/canvas_math.h"

namespace engine {

class Canvas;

// How the reference layout meets the window.
enum class CanvasScaleMode {
  FitReference = 0,        // the whole reference area fits: match whichever side is tighter
  MatchWidthOrHeight = 1,  // blend by matchWidthOrHeight (0 width, 1 height)
};

class Canvas final : public Component {
  QUORL_COMPONENT(Canvas, Component)
 public:
  Vec2 referenceResolution{1080, 1920};
  CanvasScaleMode scaleMode = CanvasScaleMode::FitReference;
  float matchWidthOrHeight = 0.5f;
  int sortingOrder = 0;  // higher canvases draw later, on top, and are hit first

  float scaleFactor() const;  // window pixels per canvas unit
  Vec2 size() const;          // the window in canvas units
  Rect rect() const { return Rect(0, 0, size().x, size().y); }
  Rect safeRect() const;  // rect() without the screen's safe-area insets (Screen::safeInsets)
  Vec2 CanvasToScreen(Vec2 canvasPoint) const;
  Vec2 ScreenToCanvas(Vec2 screenPoint) const;
  Rect CanvasToScreen(const Rect& canvasRect) const;

  // The same, for an explicit window size (tests, tools).
  CanvasScaler ScalerFor(Vec2 screen) const;

 private:
  // The scale factor and what it was computed from: every widget's layout and draw asks for it
  // each frame, and it changes only with the window or these fields.
  struct ScaleMemo {
    Vec2 screen{-1, -1}, referenceResolution;
    CanvasScaleMode scaleMode = CanvasScaleMode::FitReference;
    float matchWidthOrHeight = 0;
    float scale = 1;
  };
  mutable ScaleMemo scaleMemo_;
};

class RectTransform final : public Component {
  QUORL_COMPONENT(RectTransform, Component)
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};
  Vec2 anchoredPosition{0, 0};
  // Laid out in the canvas's safe rectangle instead of its parent's: a bar or a panel that
  // must not sit under a notch, while a backdrop beside it still covers the whole screen.
  bool safeArea = false;

  // In canvas units, laid out in the nearest RectTransform (or Canvas) above; an object
  // with a Canvas covers the whole canvas.
  Rect rect() const;
  Rect screenRect() const;  // in window pixels
  Canvas* canvas() const;   // the outermost canvas above or on this object
  // The pivot in window pixels; setting it moves anchoredPosition.
  Vec2 screenPosition() const;
  void SetScreenPosition(Vec2 screenPoint);
};

namespace UI {
// The rectangle an object covers, in canvas units: its RectTransform's, else its
// parent's (a widget without one stretches over its parent). False when the object
// is not under a canvas.
bool CanvasRectOf(const GameObject* object, Rect* rect, Canvas** canvas);
}  // namespace UI

}  // namespace engine
