// What the UI draws: sprites, images (a colour, a sprite or a rounded rectangle) and
// texts from the DejaVu Sans atlas. A graphic is drawn and hit only while its object
// is live and the component is enabled.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/reflect/reflect.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"

namespace engine {

// A picture: a rectangle of a texture (the whole texture for a loaded PNG).
struct Sprite {
  std::string name;
  std::shared_ptr<Texture> texture;
  Rect rect;         // the sprite's own size, pixels
  Rect textureRect;  // where its pixels lie in the texture, pixels from the bottom-left

  static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, std::string name = {});
  // A PNG of the resource store ("Sprites/Coin" for .../Resources/Sprites/Coin.png),
  // loaded once and shared. Fails with a reason when it is missing or damaged.
  static Result<std::shared_ptr<Sprite>> Load(const std::string& resourceName);
};

// Scene data names a sprite by its resource name; a missing one warns and stays empty.
template <>
struct Codec<std::shared_ptr<Sprite>> {
  static constexpr bool kHasRefs = false;
  static void Write(const std::shared_ptr<Sprite>& v, Json& out);
  static Status Read(std::shared_ptr<Sprite>& v, const Json& in, ReadContext& ctx);
};

// What the overlay draws for one graphic: a mesh in canvas units, its origin at the rectangle's
// lower left corner, and its material.
struct GraphicDraw {
  std::shared_ptr<const Mesh> mesh;
  std::shared_ptr<const Material> material;
};

class Graphic : public Component {
  QUORL_COMPONENT(Graphic, Component)
 public:
  Color color = Color::White();
  bool raycastTarget = true;  // whether a press over it lands on this widget

  RectTransform* rectTransform() const;
  // The draw for this frame in `rect` (canvas units, built at the rectangle's own origin: the
  // caller places it), coloured color * tint; false
  // when there is nothing to draw. Meshes are rebuilt only when something changed.
  virtual bool Populate(const Rect& rect, Color tint, GraphicDraw* out) = 0;

 protected:
  // The shared material of `texture` (ImageMaterial or TextMaterial, as `find` gives), kept
  // while the texture is the same: those registries never forget one.
  const std::shared_ptr<const Material>& MaterialOf(
      const std::shared_ptr<Texture>& texture,
      std::shared_ptr<const Material> (*find)(const std::shared_ptr<Texture>&));

 private:
  std::shared_ptr<const Material> material_;
  const Texture* materialTexture_ = nullptr;
};

class Image final : public Graphic {
  QUORL_COMPONENT(Image, Graphic)
 public:
  std::shared_ptr<Sprite> sprite;  // empty: a plain colour
  float cornerRadius = 0;          // canvas units; rounds the corners (sprite or not)

  bool Populate(const Rect& rect, Color tint, GraphicDraw* out) override;

 private:
  std::shared_ptr<Mesh> mesh_;
  Rect builtRect_{};
  Color builtColor_{};
  const Sprite* builtSprite_ = nullptr;
  float builtRadius_ = -1;
};

class Text final : public Graphic {
  QUORL_COMPONENT(Text, Graphic)
 public:
  Text() { color = Color(0.196f, 0.196f, 0.196f, 1); }

  std::string text;     // UTF-8
  float fontSize = 40;  // canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;  // break at spaces to stay inside the rectangle's width
  float lineSpacing = 1.0f;

  bool Populate(const Rect& rect, Color tint, GraphicDraw* out) override;
  // Where a caret after the last character sits, in canvas units, for a caret of the
  // given width. False without a font.
  bool CaretRect(const Rect& rect, float width, Rect* caret) const;

 private:
  TextSettings Settings(const Rect& rect) const;
  std::shared_ptr<Mesh> mesh_;
  Rect builtRect_{};
  Color builtColor_{};
  std::string builtText_;
  float builtSize_ = -1, builtSpacing_ = -1;
  TextAnchor builtAlignment_ = TextAnchor::UpperLeft;
  bool builtWrap_ = false;
};

namespace UI {
// The shared overlay materials: a texture drawn with the UI shader (white when
// empty), and the text material of the font atlas.
std::shared_ptr<const Material> ImageMaterial(const std::shared_ptr<Texture>& texture);
std::shared_ptr<const Material> TextMaterial(const std::shared_ptr<Texture>& atlas);
// Appends a rectangle (rounded when radius > 0) with uvs spanning uvRect.
void AppendRoundedRect(const Rect& rect, float radius, Color color, const Rect& uvRect, Mesh* mesh);
}  // namespace UI

}  // namespace engine
