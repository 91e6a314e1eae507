/*
 * Checks what UI::CollectDrawItems hands to the renderer: which widgets appear, in what order,
 * where on screen and with which mesh, all without a GPU. The DrawTest fixture builds a canvas
 * holding one rounded button with a text child; each test changes that scene, collects again and
 * compares the items. The window is 540 x 960, where one canvas unit is half a window pixel, so
 * expected pixel values are half the canvas values. The sprite test skips the fixture's scene and
 * loads its own from JSON, with its picture in a temporary resource folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/io/resources.h"
#include "engine/reflect/scene_data.h"
#include "engine/render/renderer_null.h"
#include "tests/engine/ui/ui_test_util.h"
#include "tests/support/engine_test.h"
#include "tests/support/status.h"
#include "tests/support/temp_folder.h"

using namespace engine;

namespace {

using SpriteTest = uitest::UiTest;

// The window-pixel box of a draw item's mesh.
Rect ScreenBounds(const DrawItem& item) {
  // Mapping only the two extreme corners is enough while the matrix moves and scales by positive
  // factors; with a rotation or a mirroring, lo and hi would no longer be the box's corners.
  const Bounds b = item.mesh->bounds();
  const Vec3 lo = item.matrix.MultiplyPoint(b.min), hi = item.matrix.MultiplyPoint(b.max);
  return Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

// The slack widens the outer box on all four sides, so float rounding at a shared edge doesn't
// count as sticking out.
bool Inside(const Rect& inner, const Rect& outer, float slack = 0.01f) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
         inner.x + inner.width <= outer.x + outer.width + slack &&
         inner.y + inner.height <= outer.y + outer.height + slack;
}

class DrawTest : public test::CleanEngineTest {
 protected:
  void SetUp() override {
    CleanEngineTest::SetUp();
    // Fresh resets the engine, so it has to run before any object of the scene is created.
    uitest::Fresh(540, 960);
    canvas = uitest::MakeCanvas();
    button = uitest::MakeWidget("Play", canvas, {540, 400}, {400, 160});
    auto* image = button->AddComponent<Image>();
    image->color = Color(0.2f, 0.6f, 1.0f, 1.0f);
    image->cornerRadius = 40;
    button->AddComponent<Button>();
    GameObject* label = CreateGameObject("Label", button->transform());  // stretches over the button
    text = label->AddComponent<Text>();
    text->text = "Play";
    text->alignment = TextAnchor::MiddleCenter;
  }
  std::vector<DrawItem> Collect(RenderView* viewOut = nullptr) {
    std::vector<DrawItem> items;
    RenderView view;
    // The view is always collected into a local, so callers that only want the items can leave
    // viewOut null.
    UI::CollectDrawItems(items, view);
    if (viewOut) *viewOut = view;
    return items;
  }
  GameObject* canvas = nullptr;
  GameObject* button = nullptr;
  Text* text = nullptr;
};

TEST_F(DrawTest, LiveWidgetsDrawInHierarchyOrderInsideTheirRectangles) {
  // Both extra widgets carry an Image, so only the inactive object and the fully transparent
  // colour can keep them out of the list.
  GameObject* hidden = uitest::MakeWidget("Hidden", canvas, {100, 100}, {50, 50});
  hidden->AddComponent<Image>();
  hidden->SetActive(false);
  GameObject* clear = uitest::MakeWidget("Clear", canvas, {100, 100}, {50, 50});
  clear->AddComponent<Image>()->color = Color::Clear();

  RenderView view;
  const std::vector<DrawItem> items = Collect(&view);
  ASSERT_EQ(items.size(), 2u);  // the button's image, then its label; nothing hidden or invisible
  EXPECT_EQ(items[0].material->shader()->name(), "Quorl/UI");
  EXPECT_EQ(items[1].material->shader()->name(), "Quorl/Text");
  EXPECT_LT(items[0].sortingOrder, items[1].sortingOrder);
  for (const DrawItem& item : items) EXPECT_EQ(item.layer, UI::kLayer);

  const Rect screen = button->GetComponent<RectTransform>()->screenRect();
  // Centre (540, 400) and size (400, 160) in canvas units become centre (270, 200) and size (200,
  // 80) in pixels, which puts the lower left corner at (170, 160).
  EXPECT_EQ(screen, Rect(170, 160, 200, 80));
  const Rect imageBox = ScreenBounds(items[0]);
  EXPECT_TRUE(Inside(imageBox, screen));
  EXPECT_NEAR(imageBox.width, screen.width, 0.01f);
  const Rect textBox = ScreenBounds(items[1]);
  EXPECT_TRUE(Inside(textBox, screen));
  EXPECT_NEAR(textBox.center().x, screen.center().x, 3.0f);  // centred
  // Each glyph is a quad with four vertices of its own: 4 x 4 = 16.
  EXPECT_EQ(items[1].mesh->vertexCount(), 16);               // four glyphs

  // The overlay view: window pixels, drawn in the order given, over the 3D views.
  EXPECT_TRUE(view.keepSubmissionOrder);
  EXPECT_FALSE(view.clearColor);
  EXPECT_TRUE((view.cullingMask >> UI::kLayer) & 1u);
  // The window's top right pixel corner must land on (1, 1) in clip space, so item matrices can
  // work in window pixels with y going up.
  const Vec4 corner = view.projection * Vec4(540, 960, 0, 1);
  EXPECT_NEAR(corner.x, 1, 1e-5f);
  EXPECT_NEAR(corner.y, 1, 1e-5f);

  // The label is a child of the button and goes with it. Disabling the Canvas component below
  // empties the list too, though the widgets themselves stay active.
  button->SetActive(false);
  EXPECT_TRUE(Collect().empty());
  button->SetActive(true);
  canvas->GetComponent<Canvas>()->setEnabled(false);
  EXPECT_TRUE(Collect().empty());
}

TEST_F(DrawTest, RoundedCornersLeaveTheCornersOpen) {
  const std::vector<DrawItem> items = Collect();
  ASSERT_FALSE(items.empty());
  const Mesh& mesh = *items[0].mesh;
  // A plain rectangle needs only four vertices; the arcs at the corners bring the rest.
  EXPECT_GT(mesh.vertexCount(), 8);
  const Rect r = button->GetComponent<RectTransform>()->rect();
  for (const Vec3& p : mesh.positions()) {
    // No vertex nearer the corner than the radius allows (the mesh sits at the rectangle's origin).
    const float dx = std::min(p.x, r.width - p.x), dy = std::min(p.y, r.height - p.y);
    // Only vertices in the 40 x 40 square at a corner are tested. The arc's centre lies 40 in from
    // both sides, so a vertex may be at most 40 away from it. A sharp corner, dx = dy = 0, would
    // give about 56.6 and fail.
    if (dx < 40 && dy < 40) {
      EXPECT_LE(std::hypot(40 - dx, 40 - dy), 40.01f);
    }
  }
}

TEST_F(DrawTest, MeshesAreRebuiltOnlyWhenTheWidgetChanges) {
  // Item 1 is the label. The version is copied out as a number, so later collections can be
  // compared with it.
  const uint64_t before = Collect()[1].mesh->version();
  EXPECT_EQ(Collect()[1].mesh->version(), before);
  const Rect shown = ScreenBounds(Collect()[1]);
  button->GetComponent<RectTransform>()->anchoredPosition += Vec2(0, 60);  // the label goes along
  EXPECT_EQ(Collect()[1].mesh->version(), before) << "a label that only moved";
  // 60 canvas units up are 30 window pixels.
  EXPECT_NEAR(ScreenBounds(Collect()[1]).y, shown.y + 30, 0.01f);
  // Writing the field is all it takes; the next collection has to notice the new text by itself.
  text->text = "Stop";
  EXPECT_NE(Collect()[1].mesh->version(), before);
}

// The widget list is kept between frames: every change of the scene's shape, a canvas's
// order or a widget's place shows in the very next collection.
TEST_F(DrawTest, TheKeptWidgetListFollowsEveryChangeOfTheScene) {
  // Runs a fresh collection on each call and joins the mesh names in draw order, so one string
  // comparison checks both which widgets are drawn and their order.
  auto names = [&] {
    std::string out;
    for (const DrawItem& item : Collect()) out += (out.empty() ? "" : " ") + item.mesh->name;
    return out;
  };
  // Sorting order 1 places this canvas after the fixture's, which has 0.
  GameObject* other = uitest::MakeCanvas("Other", 1);
  GameObject* badge = uitest::MakeWidget("Badge", other, {100, 100}, {50, 50});
  Image* badgeImage = badge->AddComponent<Image>();
  EXPECT_EQ(names(), "UI image Play UI text Label UI image Badge");

  other->GetComponent<Canvas>()->sortingOrder = -1;  // a field, not a change of shape
  EXPECT_EQ(names(), "UI image Badge UI image Play UI text Label");
  // Put back, since the expectations below count on Badge's canvas being drawn last.
  other->GetComponent<Canvas>()->sortingOrder = 1;

  // A widget can leave the list through its component or through its object; both ways are tried,
  // and each is undone before the next step.
  badgeImage->setEnabled(false);
  EXPECT_EQ(names(), "UI image Play UI text Label");
  badgeImage->setEnabled(true);
  badge->SetActive(false);
  EXPECT_EQ(names(), "UI image Play UI text Label");
  badge->SetActive(true);

  // Extra becomes the canvas's last child. The order is depth first, so it follows the button and
  // also the button's label.
  GameObject* extra = uitest::MakeWidget("Extra", canvas, {300, 300}, {50, 50});
  extra->AddComponent<Image>();
  EXPECT_EQ(names(), "UI image Play UI text Label UI image Extra UI image Badge");
  extra->transform()->SetSiblingIndex(0);
  EXPECT_EQ(names(), "UI image Extra UI image Play UI text Label UI image Badge");
  // The label becomes the last child of the other canvas and is now drawn after Badge.
  text->gameObject()->transform()->SetParent(other->transform());
  EXPECT_EQ(names(), "UI image Extra UI image Play UI image Badge UI text Label");
  // The first call destroys a whole object, the second only a component: the badge object stays,
  // without anything to draw. No frame runs before the next collection, so the removal has to be
  // immediate.
  DestroyImmediate(extra);
  DestroyImmediate(badgeImage);
  EXPECT_EQ(names(), "UI image Play UI text Label");

  // Moving a widget changes no shape, yet it draws where it now is; its meshes stay as they were
  // (only the draw's matrix moves), so a moving widget uploads nothing.
  RectTransform* rt = button->GetComponent<RectTransform>();
  const std::vector<DrawItem> still = Collect();
  const Rect before = ScreenBounds(still[0]);
  rt->anchoredPosition += Vec2(100, 0);
  const std::vector<DrawItem> moved = Collect();
  EXPECT_NEAR(ScreenBounds(moved[0]).x, before.x + 50, 0.01f);  // half a window pixel per canvas unit
  EXPECT_EQ(moved[0].mesh->version(), still[0].mesh->version());
}

TEST_F(DrawTest, AHeldButtonIsTintedAndTheNullRendererCountsTheOverlay) {
  const Vec2 at = uitest::ScreenCentre(button);
  uitest::Press(at);
  // The tint is baked into the vertex colours, so any vertex shows it. Blue starts at 1.0 and
  // reads 0.78 while the button is held.
  const Color held = Collect()[0].mesh->colors().front();
  EXPECT_NEAR(held.b, 1.0f * 0.78f, 1e-5f);
  uitest::Release(at);
  EXPECT_NEAR(Collect()[0].mesh->colors().front().b, 1.0f, 1e-5f);

  // Headless frames go through the null renderer: the overlay's two draws are counted.
  ASSERT_FALSE(Graphics::renderer().usesGpu());
  // Runs a whole frame, so the count covers the button's image and its label as the frame itself
  // submitted them.
  uitest::Step();
  EXPECT_EQ(Graphics::renderer().stats().drawCalls, 2);
}

TEST_F(DrawTest, TheFocusedFieldDrawsItsCaret) {
  auto* field = button->AddComponent<InputField>();
  field->textComponent = text;
  field->SetTextWithoutNotify("Play");
  // The button shares its object with the field; disabling it leaves the field alone to take the
  // tap.
  button->GetComponent<Button>()->setEnabled(false);
  // Counted before the field has the focus, so the caret is the only item that can be added
  // afterwards.
  const size_t plain = Collect().size();
  uitest::Tap(uitest::ScreenCentre(button));
  ASSERT_TRUE(field->caretVisible());
  const std::vector<DrawItem> items = Collect();
  ASSERT_EQ(items.size(), plain + 1);
  // The caret comes last in the list and is therefore drawn over the text.
  EXPECT_TRUE(Inside(ScreenBounds(items.back()), button->GetComponent<RectTransform>()->screenRect()));
}

TEST_F(SpriteTest, ImagesTakeTheirPictureFromTheResourceStore) {
  test::TempFolder assets;
  // Scenes name a picture by its path below the Resources folder and without the extension: this
  // file is "Sprites/Coin".
  std::filesystem::create_directories(assets / "UI/Resources/Sprites");
  const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  std::string error;
  ASSERT_TRUE(engine::test::Ok(WritePng(assets / "UI/Resources/Sprites/Coin.png", 2, 2, pixels)));
  Resources::Init(assets.path());

  uitest::Fresh(540, 960);
  const std::string scene = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Coin", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"sprite": "Sprites/Coin"}}]},
      {"name": "Lost", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"sprite": "Sprites/Gone"}}]}]}]})";
  // Has to exist before the scene loads, because the missing picture is reported during loading.
  LogCapture log;
  // A sprite that can't be found doesn't fail the load; the Image is left without one and the log
  // names the path.
  ASSERT_TRUE(engine::test::Ok(SceneData::LoadText(scene, "coin.scene.json")));
  auto* coin = GameObject::Find("Coin")->GetComponent<Image>();
  ASSERT_TRUE(coin->sprite);
  EXPECT_EQ(coin->sprite->rect, Rect(0, 0, 2, 2));
  EXPECT_EQ(coin->sprite->texture->GetPixel(0, 1).b, 1.0f);
  EXPECT_FALSE(GameObject::Find("Lost")->GetComponent<Image>()->sprite);
  EXPECT_TRUE(log.ContainsSubstring("Sprites/Gone"));

  std::vector<DrawItem> items;
  RenderView view;
  UI::CollectDrawItems(items, view);
  // The image without a sprite is still drawn, only with another texture than the coin's.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].material->mainTexture(), coin->sprite->texture);
  EXPECT_NE(items[1].material->mainTexture(), coin->sprite->texture);
  Resources::Init("");
}

}  // namespace
