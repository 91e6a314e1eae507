/*
 * Turns images and texts into a mesh and a material for the overlay to draw, and loads the sprites
 * that images show. Populate compares the size, the colour and the content with the values its
 * mesh was last built from, rebuilds the mesh only when one differs, and then gets the material
 * through MaterialOf. Sprites loaded by name and materials sit in static maps from which nothing
 * is removed, so widgets share them.
 */
#include "engine/ui/graphic.h"

#include <cmath>
#include <map>

#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/render/render_assets.h"

namespace engine {

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

const std::shared_ptr<const Material>& Graphic::MaterialOf(
    const std::shared_ptr<Texture>& texture, std::shared_ptr<const Material> (*find)(const std::shared_ptr<Texture>&)) {
  // Both tests are needed: a null texture equals the initial materialTexture_, so without the
  // first one an image with no sprite would never ask for its material. It also means that a null
  // result is asked for again on the next call.
  if (!material_ || materialTexture_ != texture.get()) {
    material_ = find(texture);
    materialTexture_ = texture.get();
  }
  return material_;
}

QUORL_DESCRIBE(Graphic) {
  t.Field("color", &Graphic::color);
  t.Field("raycastTarget", &Graphic::raycastTarget);
}

QUORL_DESCRIBE(Image) {
  t.Field("sprite", &Image::sprite);
  t.Field("cornerRadius", &Image::cornerRadius);
}

QUORL_DESCRIBE(Text) {
  t.Field("text", &Text::text);
  t.Field("fontSize", &Text::fontSize);
  t.Field("alignment", &Text::alignment);
  t.Field("wrap", &Text::wrap);
  t.Field("lineSpacing", &Text::lineSpacing);
}

// ---- sprites ----------------------------------------------------------------------

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, std::string name) {
  if (!texture) return nullptr;
  auto s = std::make_shared<Sprite>();
  s->name = name.empty() ? texture->name : std::move(name);
  s->rect = Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
  s->textureRect = s->rect;
  // Moved last, because the name and the size above are still read through `texture`.
  s->texture = std::move(texture);
  return s;
}

Result<std::shared_ptr<Sprite>> Sprite::Load(const std::string& resourceName) {
  // Kept for the whole run: sprites are few, and a scene reload finds them again.
  static auto* cache = new std::map<std::string, std::shared_ptr<Sprite>>();
  auto it = cache->find(resourceName);
  if (it != cache->end()) return it->second;
  auto texture = RenderAssets::LoadTexture(resourceName);
  // A failure is returned before the cache is written, so the next call for this name tries the
  // load again.
  if (!texture) return Status::Fail("sprite: " + texture.message());
  auto sprite = FromTexture(*std::move(texture), resourceName);
  (*cache)[resourceName] = sprite;
  return sprite;
}

void Codec<std::shared_ptr<Sprite>>::Write(const std::shared_ptr<Sprite>& v, Json& out) {
  if (v) out = v->name;
  else out = nullptr;
}

// Null and an empty name both mean no sprite. Only a value that is neither null nor a string fails
// the read.
Status Codec<std::shared_ptr<Sprite>>::Read(std::shared_ptr<Sprite>& v, const Json& in, ReadContext&) {
  if (in.is_null()) {
    v = nullptr;
    return {};
  }
  if (!in.is_string()) return Status::Fail(std::string("expected a sprite name, found ") + in.type_name());
  const std::string name = in.get<std::string>();
  if (name.empty()) {
    v = nullptr;
    return {};
  }
  // A missing picture should not stop the whole scene: the widget shows its colour.
  auto sprite = Sprite::Load(name);
  if (!sprite) {
    v = nullptr;
    Log::Warning(sprite.message() + "; the image shows its colour only");
    return {};
  }
  v = *std::move(sprite);
  return {};
}

// ---- materials and meshes -------------------------------------------------------------

namespace {

Color Multiply(Color a, Color b) { return Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

// One texture for all images without a sprite, so that they share one material as well.
const std::shared_ptr<Texture>& WhiteTexture() {
  static auto* white = new std::shared_ptr<Texture>(Texture::Solid(Color::White(), 4));
  return *white;
}

// Materials live for the run (never destroyed at exit, so no object outlives the
// registry); one per texture, which keeps their number small.
std::shared_ptr<const Material> MaterialFor(const char* shaderName, const std::shared_ptr<Texture>& texture) {
  static auto* cache = new std::map<std::pair<std::string, const Texture*>, std::shared_ptr<Material>>();
  auto key = std::make_pair(std::string(shaderName), texture.get());
  auto it = cache->find(key);
  if (it != cache->end()) return it->second;
  std::shared_ptr<Shader> shader = Shader::Find(shaderName);
  // Nothing is cached when the shader is not found, so a later call looks for it again. Until then
  // Populate returns false and the widget is not drawn.
  if (!shader) return nullptr;
  auto material = std::make_shared<Material>(shader);
  material->name = std::string("UI ") + (texture ? texture->name : "white");
  material->hideFlags = kHideAndDontSave;
  material->SetMainTexture(texture);
  (*cache)[key] = material;
  return material;
}

// Meshes are built at the rectangle's own origin and the draw's matrix places them, so a widget
// that only moves (the first level's bobbing hand) keeps its mesh and uploads nothing.
bool SameSize(const Rect& a, const Rect& b) { return a.width == b.width && a.height == b.height; }
Rect AtOrigin(const Rect& rect) { return Rect(0, 0, rect.width, rect.height); }

}  // namespace

std::shared_ptr<const Material> UI::ImageMaterial(const std::shared_ptr<Texture>& texture) {
  return MaterialFor("Quorl/UI", texture ? texture : WhiteTexture());
}

std::shared_ptr<const Material> UI::TextMaterial(const std::shared_ptr<Texture>& atlas) {
  return MaterialFor("Quorl/Text", atlas);
}

// Adds to whatever the mesh already holds, which is why the indices count from `base`, the number
// of vertices before the call. A zero, negative or NaN size adds nothing, and that also keeps the
// uv divisions away from zero.
void UI::AppendRoundedRect(const Rect& rect, float radius, Color color, const Rect& uvRect, Mesh* mesh) {
  if (!(rect.width > 0 && rect.height > 0)) return;
  auto& pos = mesh->EditPositions();
  auto& uv = mesh->EditUvs();
  auto& col = mesh->EditColors();
  auto& idx = mesh->EditIndices();
  const uint32_t base = static_cast<uint32_t>(pos.size());
  const auto add = [&](float x, float y) {
    pos.push_back({x, y, 0});
    // The vertex's relative place in the rectangle is mapped into uvRect: a point a quarter of the
    // way across, with uvRect.x 0.5 and width 0.5, gets u = 0.625.
    uv.push_back(
        {uvRect.x + (x - rect.x) / rect.width * uvRect.width, uvRect.y + (y - rect.y) / rect.height * uvRect.height});
    col.push_back(color);
  };
  // At most half the shorter side, so that neighbouring corners cannot overlap: a 100 x 40
  // rectangle asked for a radius of 30 gets 20.
  const float r = std::min(std::max(radius, 0.0f), std::min(rect.width, rect.height) * 0.5f);
  if (r <= 0) {
    add(rect.x, rect.y);
    add(rect.x + rect.width, rect.y);
    add(rect.x + rect.width, rect.y + rect.height);
    add(rect.x, rect.y + rect.height);
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    return;
  }
  // A fan around the centre: each corner is a quarter circle, counter-clockwise.
  const Vec2 c = rect.center();
  add(c.x, c.y);
  // About one segment for every 4 units of radius, kept from 3 to 16: a radius of 20 gives 5, and
  // one of 100 would give 25 but stops at 16.
  const int perCorner = std::clamp(static_cast<int>(std::ceil(r / 4.0f)), 3, 16);
  // Lower right, upper right, upper left, lower left. The start angles below follow the same
  // order, a quarter turn apart, so the four arcs join into one loop; change both arrays together.
  const Vec2 centres[4] = {{rect.x + rect.width - r, rect.y + r},
                           {rect.x + rect.width - r, rect.y + rect.height - r},
                           {rect.x + r, rect.y + rect.height - r},
                           {rect.x + r, rect.y + r}};
  const float starts[4] = {-0.5f * kPi, 0.0f, 0.5f * kPi, kPi};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i <= perCorner; ++i) {
      const float a = starts[k] + 0.5f * kPi * static_cast<float>(i) / static_cast<float>(perCorner);
      add(centres[k].x + r * std::cos(a), centres[k].y + r * std::sin(a));
    }
  // Both ends of each arc are added, hence perCorner + 1 points: 5 segments make a ring of 24. The
  // modulo joins the last point to the first, and the triangles between two arcs fill out the
  // straight sides.
  const uint32_t ring = static_cast<uint32_t>(4 * (perCorner + 1));
  for (uint32_t i = 0; i < ring; ++i) idx.insert(idx.end(), {base, base + 1 + i, base + 1 + (i + 1) % ring});
}

bool Image::Populate(const Rect& rect, Color tint, GraphicDraw* out) {
  const Color c = Multiply(color, tint);
  const Sprite* s = sprite.get();
  if (!mesh_ || !SameSize(rect, builtRect_) || c != builtColor_ || s != builtSprite_ || cornerRadius != builtRadius_) {
    if (!mesh_) {
      mesh_ = std::make_shared<Mesh>();
      mesh_->name = "UI image " + gameObject()->name;
    }
    mesh_->Clear();
    // The full range serves an image without a usable texture. Otherwise textureRect goes from
    // pixels to fractions of the texture: a piece 64 wide at x = 128 in a texture 256 wide gets u
    // = 0.5 and width 0.25.
    Rect uvRect(0, 0, 1, 1);
    if (s && s->texture && s->texture->width() > 0 && s->texture->height() > 0) {
      const float w = static_cast<float>(s->texture->width()), h = static_cast<float>(s->texture->height());
      uvRect = Rect(s->textureRect.x / w, s->textureRect.y / h, s->textureRect.width / w, s->textureRect.height / h);
    }
    UI::AppendRoundedRect(AtOrigin(rect), cornerRadius, c, uvRect, mesh_.get());
    builtRect_ = rect;
    builtColor_ = c;
    builtSprite_ = s;
    builtRadius_ = cornerRadius;
  }
  // An empty rectangle leaves the cleared mesh without vertices. The built values were noted all
  // the same, so it is not rebuilt every frame.
  if (mesh_->vertexCount() == 0) return false;
  out->mesh = mesh_;
  out->material = MaterialOf(s ? s->texture : nullptr, UI::ImageMaterial);
  return out->material != nullptr;
}

// Used by both Populate and CaretRect, so the caret is laid out under the same rules as the drawn
// text. Only the rectangle's size goes in; its position is added by the callers' side.
TextSettings Text::Settings(const Rect& rect) const {
  TextSettings s;
  s.fontSize = fontSize;
  s.box = rect.size();
  s.alignment = alignment;
  s.wrap = wrap;
  s.lineSpacing = lineSpacing;
  return s;
}

bool Text::Populate(const Rect& rect, Color tint, GraphicDraw* out) {
  std::shared_ptr<Font> font = Font::Default();
  if (!font) return false;
  const Color c = Multiply(color, tint);
  // Each field that Settings passes on is compared here. A new one needs its own built value and
  // test, or the old mesh stays on screen after it changes.
  if (!mesh_ || !SameSize(rect, builtRect_) || c != builtColor_ || text != builtText_ || fontSize != builtSize_ ||
      lineSpacing != builtSpacing_ || alignment != builtAlignment_ || wrap != builtWrap_) {
    if (!mesh_) {
      mesh_ = std::make_shared<Mesh>();
      mesh_->name = "UI text " + gameObject()->name;
    }
    mesh_->Clear();
    AppendTextMesh(font->Layout(text, Settings(rect)), Vec2{0, 0}, c, mesh_.get());
    builtRect_ = rect;
    builtColor_ = c;
    builtText_ = text;
    builtSize_ = fontSize;
    builtSpacing_ = lineSpacing;
    builtAlignment_ = alignment;
    builtWrap_ = wrap;
  }
  if (mesh_->vertexCount() == 0) return false;
  out->mesh = mesh_;
  out->material = MaterialOf(font->atlas(), UI::TextMaterial);
  return out->material != nullptr;
}

bool Text::CaretRect(const Rect& rect, float width, Rect* caret) const {
  std::shared_ptr<Font> font = Font::Default();
  if (!font) return false;
  // Lay the text out with a bar after it: the bar's glyph is where the caret goes and
  // follows wrapping and alignment. The bar itself shifts centred and right-aligned
  // lines by its advance, which is put back here.
  const TextLayout layout = font->Layout(text + "|", Settings(rect));
  // An empty text still lays out the bar, so an empty field can have a caret too.
  if (layout.glyphs.empty()) return false;
  const GlyphQuad& bar = layout.glyphs.back();
  // The remainder is read as the column: 1 is centred, 2 is right-aligned and 0 needs no
  // correction. With an advance of 10, the bar moves a centred line left by 5 and a right-aligned
  // one by 10.
  const int column = static_cast<int>(alignment) % 3;
  const float advance = font->MeasureWidth("|", fontSize);
  const float shift = column == 1 ? advance * 0.5f : column == 2 ? advance : 0.0f;
  const float x = rect.x + bar.min.x + shift;
  *caret = Rect(x, rect.y + bar.min.y, width, bar.max.y - bar.min.y);
  return true;
}

}  // namespace engine
