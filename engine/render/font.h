// Text: a TrueType font baked into an alpha atlas once, and glyph layout with
// alignment, size, line breaks and optional word wrap. Input is UTF-8. Layout
// units are the font size's units (window or canvas pixels), y up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/utf8.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace engine {

class ReadOnlyFile;  // engine/io/files.h

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

struct TextSettings {
  float fontSize = 32;  // height from descent to ascent
  Vec2 box{0, 0};       // the layout rectangle, origin bottom-left
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = false;         // break at spaces to stay within box.x (when box.x > 0)
  float lineSpacing = 1.0f;  // multiplies the font's line height
};

struct GlyphQuad {
  Vec2 min, max;      // in the box's coordinates
  Vec2 uvMin, uvMax;  // in the atlas
  char32_t codepoint = 0;
};

struct TextLayout {
  std::vector<GlyphQuad> glyphs;  // printable glyphs only (no spaces)
  Vec2 min{}, max{};              // the extent of the laid-out lines
  int lines = 0;
};

class Font {
 public:
  // Font files are application assets (trusted): stb_truetype does not guard
  // against hostile font data. Null with a message when the file is missing or
  // does not read as a font.
  static Result<std::shared_ptr<Font>> Load(const std::string& path);
  static Result<std::shared_ptr<Font>> LoadFromMemory(std::vector<uint8_t> bytes);
  // DejaVu Sans: the asset root's copy (an installed game's) or the build's, else the system's. Loaded once;
  // null (with one error line) when neither exists.
  static std::shared_ptr<Font> Default();
  static std::string DefaultPath();  // empty when no copy exists

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The glyph atlas. Its pixels are rasterised when first read (by a renderer uploading it):
  // metrics and layout need none, so a run that draws no text never rasterises a glyph.
  const std::shared_ptr<Texture>& atlas() const { return atlas_; }
  bool atlasBaked() const;
  // Once baked: whether the rasterised glyphs lie where the layout put them.
  bool atlasMatchesLayout() const;
  bool HasGlyph(char32_t codepoint) const { return glyphs_.count(codepoint) != 0; }
  float LineHeight(float fontSize) const;
  TextLayout Layout(std::string_view utf8, const TextSettings& settings) const;
  float MeasureWidth(std::string_view utf8, float fontSize) const;

 private:
  Font() = default;
  struct Glyph {
    float x0, y0, x1, y1;                     // atlas pixels, top-left origin
    float xoff, yoff, xoff2, yoff2, advance;  // baked pixels, y down
    bool operator==(const Glyph&) const = default;
  };
  struct Impl;
  // The font of the file, laid out (no pixels yet).
  static Result<std::shared_ptr<Font>> FromFile(std::shared_ptr<const ReadOnlyFile> file);
  const Glyph* GlyphFor(char32_t codepoint) const;
  float Kerning(char32_t a, char32_t b) const;

  struct Packing;  // the atlas packer (font.cpp)

  std::shared_ptr<Impl> impl_;  // shared with the atlas, which may outlive the font
  std::shared_ptr<Texture> atlas_;
  std::unordered_map<char32_t, Glyph> glyphs_;
  float bakedSize_ = 64, ascent_ = 0, descent_ = 0, lineGap_ = 0;  // baked pixels
  float kernScale_ = 0;
};

// Appends two triangles per glyph to mesh at z = 0, shifted by origin.
void AppendTextMesh(const TextLayout& layout, Vec2 origin, Color color, Mesh* mesh);

}  // namespace engine
