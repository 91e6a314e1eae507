#include "engine/ui/canvas.h"

#include <algorithm>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/describe.h"
#include "engine/time/time.h"

namespace engine {

QUORL_DESCRIBE(Canvas) {
  t.Field("referenceResolution", &Canvas::referenceResolution);
  t.Field("scaleMode", &Canvas::scaleMode);
  t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  t.Field("sortingOrder", &Canvas::sortingOrder);
}

QUORL_DESCRIBE(RectTransform) {
  t.Field("anchorMin", &RectTransform::anchorMin);
  t.Field("anchorMax", &RectTransform::anchorMax);
  t.Field("pivot", &RectTransform::pivot);
  t.Field("sizeDelta", &RectTransform::sizeDelta);
  t.Field("anchoredPosition", &RectTransform::anchoredPosition);
  t.Field("safeArea", &RectTransform::safeArea);
}

namespace {

Vec2 ScreenSize() { return Vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())); }

// The outermost canvas on the way up, with the chain of objects from it down to
// `object` (both ends included). Null when there is none.
Canvas* ChainFromCanvas(const GameObject* object, std::vector<const GameObject*>* chain) {
  chain->clear();
  Canvas* canvas = nullptr;
  size_t canvasAt = 0;
  for (const GameObject* o = object; o;
       o = o->transform()->parent() ? o->transform()->parent()->gameObject() : nullptr) {
    chain->push_back(o);
    if (Canvas* c = o->GetComponent<Canvas>()) {
      canvas = c;
      canvasAt = chain->size();
    }
  }
  if (!canvas) return nullptr;
  chain->resize(canvasAt);  // drop what lies above the canvas
  return canvas;
}

}  // namespace

CanvasScaler Canvas::ScalerFor(Vec2 screen) const {
  CanvasScaler s;
  s.referenceResolution = referenceResolution;
  if (scaleMode == CanvasScaleMode::MatchWidthOrHeight) {
    s.matchWidthOrHeight = matchWidthOrHeight;
  } else {
    // Fitting means following the tighter side: a window wider than the reference
    // shape is limited by its height, a narrower one by its width.
    const bool wider = referenceResolution.y > 0 && screen.y > 0 &&
                       screen.x / screen.y > referenceResolution.x / referenceResolution.y;
    s.matchWidthOrHeight = wider ? 1.0f : 0.0f;
  }
  return s;
}

float Canvas::scaleFactor() const {
  const Vec2 screen = ScreenSize();
  ScaleMemo& m = scaleMemo_;
  if (!(m.screen == screen && m.referenceResolution == referenceResolution && m.scaleMode == scaleMode &&
        m.matchWidthOrHeight == matchWidthOrHeight))
    m = {screen, referenceResolution, scaleMode, matchWidthOrHeight, ScalerFor(screen).ScaleFactor(screen)};
  return m.scale;
}
// As CanvasScaler's CanvasSize, ReferenceToScreen and ScreenToReference, with the kept factor.
Vec2 Canvas::size() const { return ScreenSize() / scaleFactor(); }
Vec2 Canvas::CanvasToScreen(Vec2 p) const { return p * scaleFactor(); }
Vec2 Canvas::ScreenToCanvas(Vec2 p) const { return p / scaleFactor(); }
Rect Canvas::safeRect() const {
  const Screen::Insets in = Screen::safeInsets();
  const float s = scaleFactor();
  const Vec2 whole = size();
  if (!(s > 0)) return rect();
  const float left = in.left / s, right = in.right / s, top = in.top / s, bottom = in.bottom / s;
  return Rect(left, bottom, std::max(0.0f, whole.x - left - right), std::max(0.0f, whole.y - top - bottom));
}

Rect Canvas::CanvasToScreen(const Rect& r) const {
  const float s = scaleFactor();
  return Rect(r.x * s, r.y * s, r.width * s, r.height * s);
}

bool UI::CanvasRectOf(const GameObject* object, Rect* rect, Canvas** canvasOut) {
  static std::vector<const GameObject*> chain;  // reused: widgets placed every frame allocate nothing
  Canvas* canvas = object ? ChainFromCanvas(object, &chain) : nullptr;
  if (canvasOut) *canvasOut = canvas;
  if (!canvas) {
    // Not on a canvas: lay out in the window itself, so the numbers still mean something.
    Rect r(0, 0, ScreenSize().x, ScreenSize().y);
    if (object)
      if (const RectTransform* rt = object->GetComponent<RectTransform>())
        r = LayoutRect(r, rt->anchorMin, rt->anchorMax, rt->pivot, rt->anchoredPosition, rt->sizeDelta);
    if (rect) *rect = r;
    return false;
  }
  Rect r = canvas->rect();
  // chain runs from object up to the canvas; lay out from the canvas down.
  for (size_t i = chain.size() - 1; i-- > 0;) {
    if (const RectTransform* rt = chain[i]->GetComponent<RectTransform>())
      r = LayoutRect(rt->safeArea ? canvas->safeRect() : r, rt->anchorMin, rt->anchorMax, rt->pivot,
                     rt->anchoredPosition, rt->sizeDelta);
  }
  if (rect) *rect = r;
  return true;
}

Rect RectTransform::rect() const {
  Rect r;
  UI::CanvasRectOf(gameObject(), &r, nullptr);
  return r;
}

Canvas* RectTransform::canvas() const {
  static std::vector<const GameObject*> chain;  // reused, as above
  return ChainFromCanvas(gameObject(), &chain);
}

Rect RectTransform::screenRect() const {
  Rect r;
  Canvas* c = nullptr;
  UI::CanvasRectOf(gameObject(), &r, &c);
  return c ? c->CanvasToScreen(r) : r;
}

Vec2 RectTransform::screenPosition() const {
  const Rect r = screenRect();
  return Vec2(r.x + r.width * pivot.x, r.y + r.height * pivot.y);
}

void RectTransform::SetScreenPosition(Vec2 screenPoint) {
  Canvas* c = canvas();
  const float scale = c ? c->scaleFactor() : 1.0f;
  const Vec2 now = screenPosition();
  // The pivot moves one for one with anchoredPosition, in canvas units.
  anchoredPosition += (screenPoint - now) / (scale > 0 ? scale : 1.0f);
}

}  // namespace engine
