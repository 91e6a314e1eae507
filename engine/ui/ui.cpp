#include "engine/ui/ui.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/script.h"
#include "engine/log/log.h"
#include "engine/render/render_system.h"
#include "engine/time/time.h"

namespace engine {
namespace {

// The widgets that take taps (a Button or an InputField on the widget's object) and their
// rectangles in window pixels, in drawing order.
struct TapTakers {
  int64_t frame = -2;  // the frame they were seen at
  std::vector<const Graphic*> widgets;
  std::vector<Rect> rects;
};

struct UiState {
  Ref<Button> held;
  Ref<InputField> focused;
  bool initialised = false;
  TapTakers seen, scratch;  // at the last input step, and at this one
  bool settled = true;
  std::shared_ptr<Mesh> caretMesh;
};

UiState& S() {
  static UiState s;
  return s;
}

// One widget in drawing order, with its rectangle in its canvas's units.
struct Element {
  Graphic* graphic;
  Canvas* canvas;
  Rect rect;
  const Button* button;  // the first Button on the widget's object, which tints it
};

Transform* ParentOf(const GameObject* go) { return go->transform()->parent(); }

// Gathers only outermost canvases. A nested canvas is not listed; its widgets are laid out and
// drawn as part of the canvas around it.
void CollectCanvases(GameObject* go, bool underCanvas, std::vector<Canvas*>& out) {
  if (!go->activeInHierarchy()) return;
  Canvas* canvas = go->GetComponent<Canvas>();
  if (canvas && !underCanvas && canvas->enabled()) out.push_back(canvas);
  // A disabled canvas hides everything under it, nested canvases included.
  const bool below = underCanvas || canvas != nullptr;
  Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) CollectCanvases(t->GetChild(i)->gameObject(), below, out);
}

// The live widgets in drawing order, found by walking the scene only when its shape changed
// (objects, components, live and enabled flags: GameObject::structureChanges) or a canvas's
// sorting order moved. Rectangles are laid out again every frame from the cached objects,
// since animations move them without changing the scene's shape.
struct WidgetList {
  struct Node {
    const RectTransform* layout;  // null: the parent's rectangle as it is
    int parent;                   // -1: the canvas's own rectangle
    Canvas* canvas;
  };
  struct Widget {
    Graphic* graphic;
    int node;
    const Button* button;
    bool takesTaps;
  };
  uint64_t structure = ~uint64_t{0};
  std::vector<Canvas*> canvases;
  std::vector<int> sortingOrders;
  std::vector<Node> nodes;
  std::vector<Widget> widgets;
  std::vector<Rect> rects;
  std::vector<int> tapNodes;  // the nodes of the widgets that take taps and their parents, in order
  std::vector<char> onChain;  // scratch of Refresh, kept for its storage

  void Walk(GameObject* go, Canvas* canvas, int parent) {
    if (!go->activeInHierarchy()) return;
    const RectTransform* layout = go != canvas->gameObject() ? go->GetComponent<RectTransform>() : nullptr;
    const int node = static_cast<int>(nodes.size());
    nodes.push_back({layout, parent, canvas});
    const Button* button = go->GetComponent<Button>();
    const bool takesTaps = button || go->GetComponent<InputField>();
    for (const auto& c : go->components())
      if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) widgets.push_back({g, node, button, takesTaps});
    Transform* t = go->transform();
    for (int i = 0; i < t->childCount(); ++i) Walk(t->GetChild(i)->gameObject(), canvas, node);
  }

  bool Current() const {
    if (structure != GameObject::structureChanges()) return false;
    for (size_t i = 0; i < canvases.size(); ++i)
      if (canvases[i]->sortingOrder != sortingOrders[i]) return false;
    return true;
  }

  void Refresh() {
    if (Current()) return;
    structure = GameObject::structureChanges();
    canvases.clear();
    for (GameObject* root : RootObjects()) CollectCanvases(root, false, canvases);
    // Insertion sort: stable, and without the scratch buffer of a stable sort (few canvases).
    for (size_t i = 1; i < canvases.size(); ++i)
      for (size_t j = i; j > 0 && canvases[j]->sortingOrder < canvases[j - 1]->sortingOrder; --j)
        std::swap(canvases[j], canvases[j - 1]);
    sortingOrders.clear();
    nodes.clear();
    widgets.clear();
    for (Canvas* c : canvases) {
      sortingOrders.push_back(c->sortingOrder);
      Walk(c->gameObject(), c, -1);
    }
    // A node comes after its parent, so in node order each one's parent is laid out before it.
    onChain.assign(nodes.size(), 0);
    for (const Widget& w : widgets)
      if (w.takesTaps)
        for (int n = w.node; n >= 0 && !onChain[static_cast<size_t>(n)]; n = nodes[static_cast<size_t>(n)].parent)
          onChain[static_cast<size_t>(n)] = 1;
    tapNodes.clear();
    for (size_t i = 0; i < nodes.size(); ++i)
      if (onChain[i]) tapNodes.push_back(static_cast<int>(i));
  }

  void LayOut(size_t i) {
    const Node& n = nodes[i];
    const Rect parent = n.parent < 0 ? n.canvas->rect() : rects[static_cast<size_t>(n.parent)];
    const RectTransform* rt = n.layout;
    rects[i] = rt ? LayoutRect(rt->safeArea ? n.canvas->safeRect() : parent, rt->anchorMin, rt->anchorMax, rt->pivot,
                               rt->anchoredPosition, rt->sizeDelta)
                  : parent;
  }
};

WidgetList& Widgets() {
  static WidgetList list;
  return list;
}

// The live widgets with their rectangles laid out as the scene is now: all of them, or only those
// of the widgets that take taps (the others keep the rectangles of an earlier layout).
const WidgetList& LaidOut(bool onlyTapTakers = false) {
  WidgetList& list = Widgets();
  list.Refresh();
  list.rects.resize(list.nodes.size());
  if (onlyTapTakers) {
    for (int i : list.tapNodes) list.LayOut(static_cast<size_t>(i));
  } else {
    for (size_t i = 0; i < list.nodes.size(); ++i) list.LayOut(i);
  }
  return list;
}

// Every live widget of every live canvas, in drawing order (bottom first), into `out`, whose
// storage is reused from frame to frame.
void CollectElements(std::vector<Element>& out) {
  const WidgetList& list = LaidOut();
  out.clear();
  for (const WidgetList::Widget& w : list.widgets) {
    const WidgetList::Node& n = list.nodes[static_cast<size_t>(w.node)];
    out.push_back({w.graphic, n.canvas, list.rects[static_cast<size_t>(w.node)], w.button});
  }
}

// Whether every widget that takes taps is where it was at the last frame's input step (one that
// was not live then counts as still, and so does everything after a reset of the engine); then
// notes where they are now. Window pixels, so a resize counts as a move too.
bool TapTakersStill() {
  const WidgetList& list = LaidOut(true);
  UiState& s = S();
  TapTakers& now = s.scratch;
  now.frame = Time::frameCount();
  now.widgets.clear();
  now.rects.clear();
  for (const WidgetList::Widget& w : list.widgets) {
    if (!w.takesTaps) continue;
    now.widgets.push_back(w.graphic);
    const WidgetList::Node& n = list.nodes[static_cast<size_t>(w.node)];
    now.rects.push_back(n.canvas->CanvasToScreen(list.rects[static_cast<size_t>(w.node)]));
  }
  const TapTakers& before = s.seen;
  const bool sameList = now.widgets == before.widgets;
  bool still = true;
  for (size_t i = 0; i < now.widgets.size() && still && before.frame == now.frame - 1; ++i) {
    if (sameList) {
      still = now.rects[i] == before.rects[i];
      continue;
    }
    // The scene changed shape: each widget is matched by who it is (only compared, never
    // followed: one gone since may have left its address to another).
    for (size_t k = 0; k < before.widgets.size(); ++k)
      if (before.widgets[k] == now.widgets[i]) still = now.rects[i] == before.rects[k];
  }
  std::swap(s.seen, s.scratch);
  return still;
}

struct Handler {
  Button* button = nullptr;
  InputField* field = nullptr;
};

// The nearest Button or InputField on the hit object or above it, up to its canvas.
Handler HandlerFor(const Graphic* hit) {
  Handler h;
  if (!hit) return h;
  for (const GameObject* go = hit->gameObject(); go;) {
    // Only interactable is left unchecked here: a button that is not interactable still ends the
    // search, so a tap on it does not reach a button further up. A disabled component is passed
    // over.
    if (Button* b = go->GetComponent<Button>(); b && b->isActiveAndEnabled()) {
      h.button = b;
      return h;
    }
    if (InputField* f = go->GetComponent<InputField>(); f && f->isActiveAndEnabled()) {
      h.field = f;
      return h;
    }
    // Tested after the widgets, so a Button on the canvas object itself still counts.
    if (go->GetComponent<Canvas>()) break;
    Transform* parent = ParentOf(go);
    go = parent ? parent->gameObject() : nullptr;
  }
  return h;
}

Color TintFor(const Button* b) {
  if (!b || !b->isActiveAndEnabled()) return Color::White();
  if (!b->interactable) return b->disabledTint;
  if (b->isHeld()) return b->pressedTint;
  return Color::White();
}

void OnPress(Vec2 point) {
  UiState& s = S();
  const Handler h = HandlerFor(UI::RaycastTop(point));
  InputField* field = h.field && h.field->interactable ? h.field : nullptr;
  // Pressing the field that is already focused leaves the focus alone; pressing anything else, or
  // nothing, clears it before the new field is activated.
  if (s.focused.get() != field) s.focused = nullptr;  // a press elsewhere ends the editing
  if (field) field->ActivateInputField();
  s.held = h.button && h.button->interactable ? h.button : nullptr;
}

void OnRelease(Vec2 point) {
  UiState& s = S();
  Button* pressed = s.held.get();
  // Cleared before Click runs, so the bound operations already see the button as released, and a
  // release elsewhere leaves nothing held.
  s.held = nullptr;
  if (!pressed || !pressed->isActiveAndEnabled() || !pressed->interactable) return;
  // Only a release over the same button completes the tap.
  if (HandlerFor(UI::RaycastTop(point)).button == pressed) pressed->Click();
}

void Typing() {
  UiState& s = S();
  InputField* field = s.focused.get();
  if (!field) return;
  // A field that was disabled or made non-interactable while focused loses the focus here, and the
  // frame's typing is dropped.
  if (!field->isActiveAndEnabled() || !field->interactable) {
    s.focused = nullptr;
    return;
  }
  // The frame's events carry no order between text and backspaces: backspaces first,
  // so that a correction and the new text of one frame both survive.
  Ref<InputField> keep(field);
  // Deleting text can run change handlers, and one of them may destroy the field, so keep is
  // tested again before typing.
  if (Input::backspaces() > 0) field->Backspace(Input::backspaces());
  if (keep && !Input::typedText().empty()) field->Type(Input::typedText());
}

}  // namespace

Button* UI::heldButton() { return S().held.get(); }
bool UI::settled() { return S().settled; }
InputField* UI::focusedField() { return S().focused.get(); }
void UI::SetFocus(InputField* field) { S().focused = field; }

// Turns an exception from a bound operation into a warning, so that one failing handler does not
// unwind through the UI code that called it.
void UI::InvokeSafely(const MethodBinding& binding, const std::string& text) {
  try {
    binding.Invoke(text);
  } catch (const std::exception& e) {
    Log::Warning("bound call " + binding.method + " failed: " + e.what());
  } catch (...) {
    Log::Warning("bound call " + binding.method + " failed");
  }
}

Graphic* UI::RaycastTop(Vec2 screenPoint) {
  static std::vector<Element> elements;  // its own, apart from the drawing's
  CollectElements(elements);
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    // A graphic that is not a target is transparent to presses: the search goes on to what lies
    // below it.
    if (!it->graphic->raycastTarget) continue;
    // Each canvas has its own scale, so the point is converted for the canvas of the element being
    // tested.
    if (it->rect.Contains(it->canvas->ScreenToCanvas(screenPoint))) return it->graphic;
  }
  return nullptr;
}

void UI::ProcessInput() {
  try {
    // A tap while a panel slides would land on whatever is passing under the finger, not on
    // what the player aimed at: it is taken by nothing, and a press held then is let go.
    UiState& s = S();
    s.settled = TapTakersStill();
    if (!s.settled) {
      s.held = nullptr;
    } else {
      if (Input::PointerWentDown()) OnPress(Input::pointerPosition());
      if (Input::PointerWentUp()) OnRelease(Input::pointerPosition());
    }
    Typing();
  } catch (const std::exception& e) {
    Log::Warning(std::string("UI input failed: ") + e.what());
  }
}

void UI::CollectDrawItems(std::vector<DrawItem>& items, RenderView& view) {
  const float width = static_cast<float>(std::max(Screen::width(), 1));
  const float height = static_cast<float>(std::max(Screen::height(), 1));
  view = RenderView{};
  view.view = Mat4::Identity();
  view.projection = Mat4::Ortho(0, width, 0, height, -1, 1);
  view.cullingMask = 1u << kLayer;
  view.clearColor = false;
  view.clearDepth = true;
  view.keepSubmissionOrder = true;

  InputField* focused = focusedField();
  const Text* caretText = focused && focused->caretVisible() ? focused->textComponent.get() : nullptr;
  static std::vector<Element> elements;
  CollectElements(elements);
  int order = 0;
  for (const Element& e : elements) {
    const Color tint = TintFor(e.button);
    const float scale = e.canvas->scaleFactor();
    const Mat4 placed = Mat4::TRS({e.rect.x * scale, e.rect.y * scale, 0}, Quat::Identity(), {scale, scale, 1});
    GraphicDraw draw;
    if (e.graphic->color.a * tint.a > 0 && e.graphic->Populate(e.rect, tint, &draw))
      items.push_back(DrawItem{std::move(draw.mesh), placed, std::move(draw.material), kLayer, order++});
    if (e.graphic != caretText) continue;
    Rect caret;
    if (!caretText->CaretRect(e.rect, focused->caretWidth, &caret)) continue;
    UiState& s = S();
    if (!s.caretMesh) {
      s.caretMesh = std::make_shared<Mesh>();
      s.caretMesh->name = "UI caret";
    }
    s.caretMesh->Clear();
    AppendRoundedRect(caret, 0, focused->caretColor, Rect(0, 0, 1, 1), s.caretMesh.get());
    const Mat4 matrix = Mat4::TRS({0, 0, 0}, Quat::Identity(), {scale, scale, 1});
    items.push_back(DrawItem{s.caretMesh, matrix, ImageMaterial(nullptr), kLayer, order++});
  }
}

void UI::DrawOverlay(Renderer& renderer) {
  static std::vector<DrawItem> items;  // reused every frame
  items.clear();
  RenderView view;
  CollectDrawItems(items, view);
  if (!items.empty()) renderer.DrawView(view, items);
  items.clear();  // drop the frame's references to meshes and materials
}

Result<Rect> UI::FindScreenRect(const std::string& name) {
  auto fail = [](const std::string& m) { return Status::Fail(m); };
  GameObject* go = GameObject::Find(name);
  const size_t slash = name.find('/');
  if (!go && slash != std::string::npos) {
    if (GameObject* top = GameObject::Find(name.substr(0, slash)))
      if (Transform* t = top->transform()->Find(name.substr(slash + 1))) go = t->gameObject();
  }
  if (!go || !go->activeInHierarchy()) return fail("no live UI object named '" + name + "'");
  Rect rect;
  Canvas* canvas = nullptr;
  if (!CanvasRectOf(go, &rect, &canvas)) return fail("'" + name + "' is not on a canvas");
  if (!canvas->enabled()) return fail("'" + name + "' is on a hidden canvas");
  return canvas->CanvasToScreen(rect);
}

void UI::RegisterScriptTargets() {
  SetScriptAim("tap-ui", [](const ScriptCommand& c) -> Result<Vec2> {
    Result<Rect> rect = FindScreenRect(c.text);
    if (!rect) return rect.status();
    return rect->center();
  });
}

void UI::Init() {
  UiState& s = S();
  if (s.initialised) return;
  s.initialised = true;
  // The UI sees each press right after input is read, before any hook of the frame.
  AddSystem(
      FramePhase::Input, [] { ProcessInput(); }, -1000);
  RenderSystem::Install();
  RenderSystem::AddOverlay([](Renderer& renderer, int, int) { DrawOverlay(renderer); });
  RegisterScriptTargets();
}

}  // namespace engine
