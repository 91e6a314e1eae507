/*
 * Turns a TrueType font into a glyph atlas and lays out UTF-8 text as textured quads. Loading
 * packs a fixed character set and keeps only metrics; a callback given to the atlas texture packs
 * the same set again, this time with pixels, and checks that both results agree. Layout works in
 * baked pixels, the size the glyphs were packed at, and scales to the requested font size when it
 * emits quads. AppendTextMesh then adds those quads to a mesh.
 */
#include "engine/render/font.h"

#include <cmath>
#include <filesystem>
#include <mutex>

#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/log/log.h"

// Compiled into this file only, with internal linkage (see texture.cpp).
#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine {

// The atlas callback shares this with the font, so the font's bytes outlive whichever of the two
// goes first.
struct Font::Impl {
  std::shared_ptr<const ReadOnlyFile> file;  // the font file, which info reads in place
  stbtt_fontinfo info;
  std::vector<int> codepoints;  // the glyphs in the atlas
  // Stays false until Rasterise has run and found both packings equal.
  bool atlasMatches = false;
};

struct Font::Packing {
  static bool PackGlyphs(const stbtt_fontinfo& info, const std::vector<int>& codepoints, unsigned char* pixels,
                         stbtt_packedchar* packed);
  static std::unordered_map<char32_t, Glyph> GlyphTable(const std::vector<int>& codepoints,
                                                        const std::vector<stbtt_packedchar>& packed);
  static void Rasterise(Impl& impl, const std::unordered_map<char32_t, Glyph>& laidOut, std::vector<uint8_t>& dst);
};

namespace {

constexpr char32_t kReplacement = kReplacementCharacter;
// Both packing passes, the row flip in Rasterise and the UVs in Layout depend on this side length,
// so they must all use the same one.
constexpr int kAtlasSize = 1024;
constexpr float kBakedSize = 64.0f;

// ASCII, Latin-1, the punctuation a game's texts tend to use, and the stars (filled, hollow).
std::vector<int> BakedCodepoints() {
  std::vector<int> cps;
  for (int c = 32; c < 127; ++c) cps.push_back(c);
  for (int c = 160; c < 256; ++c) cps.push_back(c);
  for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190, 0x2192, 0x2605, 0x2606,
                0x2713, 0xFFFD})
    cps.push_back(c);
  return cps;
}

}  // namespace

Font::~Font() = default;

Result<std::shared_ptr<Font>> Font::Load(const std::string& path) {
  // Mapped rather than read where it can be: laying the glyphs out reads a small part of the
  // file, and copying all of it into fresh memory was a good part of a headless start.
  auto file = ReadOnlyFile::Open(path);
  if (!file) return Status::Fail("cannot open font " + path);
  auto font = FromFile(*std::move(file));
  if (!font) return Status::Fail(path + ": " + font.message());
  return font;
}

Result<std::shared_ptr<Font>> Font::LoadFromMemory(std::vector<uint8_t> bytes) {
  return FromFile(ReadOnlyFile::FromBytes(std::move(bytes)));
}

Result<std::shared_ptr<Font>> Font::FromFile(std::shared_ptr<const ReadOnlyFile> file) {
  const unsigned char* data = file->data();
  // For a collection the font count is read from bytes 8 to 11, so anything shorter than 12 bytes
  // is turned away before stb_truetype looks at it.
  if (file->size() < 12 || stbtt_GetNumberOfFonts(data) < 1) return Status::Fail("not a TrueType font");
  std::shared_ptr<Font> font(new Font());
  font->impl_ = std::make_shared<Impl>();
  // Moving the pointer hands over ownership without moving the bytes, so data stays valid for the
  // calls below and for info, which keeps pointing into it.
  font->impl_->file = std::move(file);
  if (!stbtt_InitFont(&font->impl_->info, data, stbtt_GetFontOffsetForIndex(data, 0)))
    return Status::Fail("not a TrueType font");
  const stbtt_fontinfo& info = font->impl_->info;
  const float scale = stbtt_ScaleForPixelHeight(&info, kBakedSize);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  font->bakedSize_ = kBakedSize;
  font->ascent_ = static_cast<float>(ascent) * scale;
  font->descent_ = static_cast<float>(descent) * scale;
  font->lineGap_ = static_cast<float>(gap) * scale;
  font->kernScale_ = scale;

  std::vector<int> codepoints;
  // Glyph index 0 means the font lacks the character. Leaving it out lets GlyphFor fall back to a
  // replacement instead of finding the font's missing-glyph box.
  for (int cp : BakedCodepoints())
    if (stbtt_FindGlyphIndex(&info, cp) != 0) codepoints.push_back(cp);
  if (codepoints.empty()) return Status::Fail("the font has none of the needed glyphs");
  // Only where each glyph goes: the pixels wait until something draws text (a headless run
  // never does), and the packing is the same when they are rasterised.
  std::vector<stbtt_packedchar> packed(codepoints.size());
  if (!Packing::PackGlyphs(info, codepoints, nullptr, packed.data()))
    return Status::Fail("cannot start the glyph atlas");
  font->glyphs_ = Packing::GlyphTable(codepoints, packed);
  font->impl_->codepoints = std::move(codepoints);
  // The callback holds the Impl and not the Font: the font owns the atlas, so a callback owning
  // the font would close a reference cycle. It also gets its own copy of the glyph table to
  // compare with.
  std::shared_ptr<Impl> impl = font->impl_;
  std::unordered_map<char32_t, Glyph> laidOut = font->glyphs_;
  font->atlas_ = Texture::Deferred(
      kAtlasSize, kAtlasSize, TextureFormat::Alpha8, true,
      [impl, laidOut = std::move(laidOut)](std::vector<uint8_t>& dst) { Packing::Rasterise(*impl, laidOut, dst); });
  font->atlas_->name = "font atlas";
  font->atlas_->wrapMode = WrapMode::Clamp;
  return font;
}

// Packs the glyphs into the atlas; with pixels, rasterises them there too. Without, computes the
// metrics stb_truetype writes while rasterising (one sample per pixel, the padding at the top left).
bool Font::Packing::PackGlyphs(const stbtt_fontinfo& info, const std::vector<int>& codepoints, unsigned char* pixels,
                               stbtt_packedchar* packed) {
  stbtt_pack_context pack;
  // Padding keeps the smaller mip levels from bleeding between glyphs.
  constexpr int kPadding = 4;
  // A stride of 0 means tightly packed rows. With null pixels this only sets up the packer, which
  // is all the metrics pass needs.
  if (!stbtt_PackBegin(&pack, pixels, kAtlasSize, kAtlasSize, 0, kPadding, nullptr)) return false;
  stbtt_pack_range range{};
  range.font_size = kBakedSize;
  range.array_of_unicode_codepoints = const_cast<int*>(codepoints.data());
  range.num_chars = static_cast<int>(codepoints.size());
  range.chardata_for_range = packed;
  bool packedAll = true;
  if (pixels) {
    packedAll = stbtt_PackFontRanges(&pack, info.data, 0, &range, 1) != 0;
  } else {
    std::vector<stbrp_rect> rects(codepoints.size());
    // Each gathered rectangle is the glyph's bitmap box plus the padding, which is taken off again
    // below. A rectangle of 24 x 34 placed at (100, 200) becomes a glyph of 20 x 30 at (104, 204),
    // ending at (124, 234).
    const int n = stbtt_PackFontRangesGatherRects(&pack, &info, &range, 1, rects.data());
    stbtt_PackFontRangesPackRects(&pack, rects.data(), n);
    const float scale = stbtt_ScaleForPixelHeight(&info, kBakedSize);
    for (int j = 0; j < n; ++j) {
      stbtt_packedchar& bc = packed[j];
      // An entry left zeroed is how GlyphTable recognises a glyph that found no room.
      bc = {};
      stbrp_rect r = rects[static_cast<size_t>(j)];
      if (!r.was_packed || r.w == 0 || r.h == 0) {
        packedAll = false;
        continue;
      }
      const int glyph = stbtt_FindGlyphIndex(&info, codepoints[static_cast<size_t>(j)]);
      r.x += kPadding;
      r.y += kPadding;
      r.w -= kPadding;
      r.h -= kPadding;
      int advance = 0, lsb = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      stbtt_GetGlyphHMetrics(&info, glyph, &advance, &lsb);
      stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
      bc.x0 = static_cast<unsigned short>(r.x);
      bc.y0 = static_cast<unsigned short>(r.y);
      bc.x1 = static_cast<unsigned short>(r.x + r.w);
      bc.y1 = static_cast<unsigned short>(r.y + r.h);
      bc.xadvance = scale * static_cast<float>(advance);
      bc.xoff = static_cast<float>(x0);
      bc.yoff = static_cast<float>(y0);
      bc.xoff2 = static_cast<float>(x0 + r.w);
      bc.yoff2 = static_cast<float>(y0 + r.h);
    }
  }
  stbtt_PackEnd(&pack);
  if (!packedAll && !pixels) Log::Warning("Font atlas is full; some glyphs are missing");  // once, at load
  // A full atlas still counts as success, with the glyphs that did fit; false means only that the
  // packer could not start.
  return true;
}

std::unordered_map<char32_t, Font::Glyph> Font::Packing::GlyphTable(const std::vector<int>& codepoints,
                                                                    const std::vector<stbtt_packedchar>& packed) {
  std::unordered_map<char32_t, Glyph> glyphs;
  for (size_t i = 0; i < codepoints.size(); ++i) {
    const stbtt_packedchar& p = packed[i];
    // The advance is tested too, so a blank glyph that has one is kept and still moves the pen.
    if (p.x1 == 0 && p.y1 == 0 && p.xadvance == 0) continue;  // did not fit
    glyphs[static_cast<char32_t>(codepoints[i])] = Glyph{static_cast<float>(p.x0),
                                                         static_cast<float>(p.y0),
                                                         static_cast<float>(p.x1),
                                                         static_cast<float>(p.y1),
                                                         p.xoff,
                                                         p.yoff,
                                                         p.xoff2,
                                                         p.yoff2,
                                                         p.xadvance};
  }
  return glyphs;
}

// Runs as the atlas texture's callback. dst must already hold kAtlasSize * kAtlasSize bytes, since
// the rows are copied into place without resizing; if packing cannot start, it is left as it came.
void Font::Packing::Rasterise(Impl& impl, const std::unordered_map<char32_t, Glyph>& laidOut,
                              std::vector<uint8_t>& dst) {
  std::vector<unsigned char> pixels(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
  // The entries start zeroed, so glyphs that do not fit are dropped by GlyphTable just as in the
  // metrics pass.
  std::vector<stbtt_packedchar> packed(impl.codepoints.size());
  if (!PackGlyphs(impl.info, impl.codepoints, pixels.data(), packed.data())) {
    Log::Error("Cannot start the glyph atlas; texts stay empty");
    return;
  }
  // Text may have been laid out from the load-time table long before this, so the glyphs must land
  // exactly where it says. A difference is logged, and the pixels are copied all the same.
  impl.atlasMatches = GlyphTable(impl.codepoints, packed) == laidOut;
  if (!impl.atlasMatches) Log::Error("Font atlas: the rasterised glyphs differ from the laid-out ones");
  for (int y = 0; y < kAtlasSize; ++y)  // stb packs top row first; textures run bottom first
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * kAtlasSize, kAtlasSize,
                dst.begin() + static_cast<std::ptrdiff_t>(kAtlasSize - 1 - y) * kAtlasSize);
}

bool Font::atlasBaked() const { return atlas_ && !atlas_->pixelsDeferred(); }
bool Font::atlasMatchesLayout() const { return impl_->atlasMatches; }

// Prefers the font among the build's assets, then the system's copy; an empty string means neither
// was found. The error_code overload keeps a failed lookup from throwing.
std::string Font::DefaultPath() {
  std::string built = Folders::BuiltAsset("Fonts/DejaVuSans.ttf");
  if (!built.empty()) return built;
  const std::string system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::error_code ec;
  return std::filesystem::is_regular_file(system, ec) ? system : "";
}

std::shared_ptr<Font> Font::Default() {
  static std::once_flag once;
  static std::shared_ptr<Font> font;
  // The load is tried once per process and its outcome kept: after a failure every later call
  // returns null without trying again. Threads arriving during the load wait for it.
  std::call_once(once, [] {
    const std::string path = DefaultPath();
    if (path.empty()) {
      Log::Error("DejaVuSans.ttf not found in the build's assets nor in /usr/share/fonts; texts stay empty");
      return;
    }
    auto loaded = Load(path);
    if (loaded) font = *std::move(loaded);
    else Log::Error("Cannot load the default font: " + loaded.message());
  });
  return font;
}

// Tries the character, then the replacement character, then a question mark; null only when the
// table has none of them. The pointer leads into glyphs_, so it is good only while the font lives.
const Font::Glyph* Font::GlyphFor(char32_t cp) const {
  auto it = glyphs_.find(cp);
  if (it == glyphs_.end()) it = glyphs_.find(kReplacement);
  if (it == glyphs_.end()) it = glyphs_.find(U'?');
  return it == glyphs_.end() ? nullptr : &it->second;
}

// stb_truetype gives kerning in font units; kernScale_ turns it into baked pixels, the unit of the
// pen positions in Layout.
float Font::Kerning(char32_t a, char32_t b) const {
  return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b))) *
         kernScale_;
}

// Descent is negative below the baseline, so subtracting it adds height: ascent 60, descent -15
// and gap 0 at size 32 of 64 baked give 75 * 32 / 64 = 37.5.
float Font::LineHeight(float fontSize) const { return (ascent_ - descent_ + lineGap_) * fontSize / bakedSize_; }

namespace {
struct PlacedGlyph {
  char32_t cp;
  float x;  // pen position, baked pixels
};
struct Line {
  std::vector<PlacedGlyph> glyphs;
  // The pen position after the last glyph's advance, so trailing spaces count until a wrap trims
  // them.
  float width = 0;  // baked pixels
};
}  // namespace

float Font::MeasureWidth(std::string_view utf8, float fontSize) const {
  // Left-aligned without wrapping, every line starts at 0, so the bounds span the widest line. A
  // font size that Layout rejects leaves lines at 0 and measures 0.
  TextLayout layout = Layout(utf8, TextSettings{fontSize, {0, 0}, TextAnchor::LowerLeft, false, 1.0f});
  return layout.lines ? layout.max.x - layout.min.x : 0.0f;
}

TextLayout Font::Layout(std::string_view utf8, const TextSettings& settings) const {
  TextLayout out;
  // NaN passes the first comparison, so finiteness is tested separately.
  if (settings.fontSize <= 0 || !std::isfinite(settings.fontSize)) return out;
  const float scale = settings.fontSize / bakedSize_;
  // The box width in baked pixels, to compare with unscaled advances: 200 wide at size 32 of 64
  // baked gives 400. Zero turns wrapping off.
  const float maxWidth = settings.wrap && settings.box.x > 0 ? settings.box.x / scale : 0.0f;
  const float spaceAdvance = GlyphFor(U' ') ? GlyphFor(U' ')->advance : bakedSize_ * 0.3f;

  // Break into lines: at newlines, and (when wrapping) at the last space that fits.
  std::vector<Line> lines(1);
  std::u32string text = DecodeUtf8(utf8);
  char32_t previous = 0;
  for (char32_t cp : text) {
    if (cp == U'\r') continue;
    if (cp == U'\n') {
      lines.emplace_back();
      // Forgetting the previous character keeps kerning from reaching across the line break.
      previous = 0;
      continue;
    }
    Line& line = lines.back();
    float advance;
    if (cp == U'\t') {
      advance = spaceAdvance * 4;
      // A tab is stored as a space four advances wide, so a line can break at it and no quad is
      // drawn for it.
      cp = U' ';
    } else if (cp < 32) {
      continue;
    } else {
      const Glyph* g = GlyphFor(cp);
      advance = g ? g->advance : 0.0f;
    }
    float pen = line.width + (previous ? Kerning(previous, cp) : 0.0f);
    // Spaces never start a wrap and may hang past the edge. A glyph wider than the box stays on an
    // empty line, as moving it down would gain nothing.
    if (maxWidth > 0 && cp != U' ' && pen + advance > maxWidth && !line.glyphs.empty()) {
      // Move the current word to a new line; a word longer than the line breaks where it is.
      size_t breakAt = line.glyphs.size();
      for (size_t k = line.glyphs.size(); k-- > 0;)
        if (line.glyphs[k].cp == U' ') {
          breakAt = k;
          break;
        }
      Line next;
      if (breakAt < line.glyphs.size()) {
        // With advances of 10, no kerning and a limit of 45, "ab cd" overflows at d (40 + 10). The
        // break is the space at index 2 and the shift is c's 30, so c moves to 0, the new line is
        // 10 wide and the old one shrinks to 20. When the space is the last glyph, nothing moves
        // and the new width is 0.
        const float shift = breakAt + 1 < line.glyphs.size() ? line.glyphs[breakAt + 1].x : line.width;
        for (size_t k = breakAt + 1; k < line.glyphs.size(); ++k)
          next.glyphs.push_back({line.glyphs[k].cp, line.glyphs[k].x - shift});
        next.width = line.width - shift;
        line.width = line.glyphs[breakAt].x;
        line.glyphs.resize(breakAt);
        // Further spaces before the break go too, so centring and right alignment see only the
        // visible width.
        while (!line.glyphs.empty() && line.glyphs.back().cp == U' ') {
          line.width = line.glyphs.back().x;
          line.glyphs.pop_back();
        }
      }
      lines.push_back(std::move(next));
      // The push may have reallocated lines, so the line reference is dead from here on and the
      // last line is fetched anew. Kerning applies only if the previous character moved down as
      // well.
      pen = lines.back().width + (lines.back().glyphs.empty() ? 0.0f : Kerning(previous, cp));
    }
    Line& target = lines.back();
    target.glyphs.push_back({cp, pen});
    target.width = pen + advance;
    previous = cp;
  }

  // Place the lines in the box.
  const float lineHeight = LineHeight(settings.fontSize) * settings.lineSpacing;
  const float ascent = ascent_ * scale, descent = descent_ * scale;
  const int n = static_cast<int>(lines.size());
  const float blockHeight = static_cast<float>(n - 1) * lineHeight + (ascent - descent);
  // Relies on the anchors' numeric order: rows upper, middle, lower, each running left, centre,
  // right. Value 5 gives column 2 and row 1, the right middle.
  const int column = static_cast<int>(settings.alignment) % 3, row = static_cast<int>(settings.alignment) / 3;
  float top = settings.box.y;  // upper
  // Equal room above and below: a block of 40 in a box of 100 has its top at 70 and its bottom at
  // 30.
  if (row == 1) top = (settings.box.y + blockHeight) * 0.5f;
  if (row == 2) top = blockHeight;
  out.lines = n;
  bool first = true;
  for (int li = 0; li < n; ++li) {
    const Line& line = lines[static_cast<size_t>(li)];
    const float width = line.width * scale;
    float left = 0;
    if (column == 1) left = (settings.box.x - width) * 0.5f;
    if (column == 2) left = settings.box.x - width;
    const float baseline = top - ascent - static_cast<float>(li) * lineHeight;
    // Bounds come from the font's ascent and descent and the pen width, not from the drawn quads,
    // so blank lines count and the height does not vary with the letters.
    const Vec2 lineMin{left, baseline + descent}, lineMax{left + width, baseline + ascent};
    out.min = first ? lineMin : Vec2{std::min(out.min.x, lineMin.x), std::min(out.min.y, lineMin.y)};
    out.max = first ? lineMax : Vec2{std::max(out.max.x, lineMax.x), std::max(out.max.y, lineMax.y)};
    first = false;
    for (const PlacedGlyph& pg : line.glyphs) {
      if (pg.cp == U' ') continue;
      const Glyph* g = GlyphFor(pg.cp);
      // A glyph with an empty box has already moved the pen and needs no quad.
      if (!g || g->x1 <= g->x0) continue;
      GlyphQuad q;
      q.codepoint = pg.cp;
      // The glyph offsets run downwards from the baseline while the layout's y runs up, so yoff2
      // gives the bottom edge. With baseline 100, scale 0.5, yoff -40 and yoff2 5, the quad spans
      // 97.5 to 120.
      q.min = {left + (pg.x + g->xoff) * scale, baseline - g->yoff2 * scale};
      q.max = {left + (pg.x + g->xoff2) * scale, baseline - g->yoff * scale};
      const float size = static_cast<float>(kAtlasSize);
      // Rasterise stores the rows bottom first, so v is flipped and the glyph's lower edge y1
      // gives the smaller v.
      q.uvMin = {g->x0 / size, 1.0f - g->y1 / size};
      q.uvMax = {g->x1 / size, 1.0f - g->y0 / size};
      out.glyphs.push_back(q);
    }
  }
  return out;
}

// Appends without clearing, so several texts can share one mesh. The position, UV and colour
// arrays must be equally long on entry, because base is taken from the positions alone.
void AppendTextMesh(const TextLayout& layout, Vec2 origin, Color color, Mesh* mesh) {
  auto& pos = mesh->EditPositions();
  auto& uv = mesh->EditUvs();
  auto& col = mesh->EditColors();
  auto& idx = mesh->EditIndices();
  for (const GlyphQuad& q : layout.glyphs) {
    const uint32_t base = static_cast<uint32_t>(pos.size());
    const Vec2 a = q.min + origin, b = q.max + origin;
    pos.insert(pos.end(), {{a.x, a.y, 0}, {b.x, a.y, 0}, {b.x, b.y, 0}, {a.x, b.y, 0}});
    uv.insert(uv.end(),
              {{q.uvMin.x, q.uvMin.y}, {q.uvMax.x, q.uvMin.y}, {q.uvMax.x, q.uvMax.y}, {q.uvMin.x, q.uvMax.y}});
    col.insert(col.end(), {color, color, color, color});
    // Two counter-clockwise triangles (y up) sharing the diagonal from the lower left to the upper
    // right corner.
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

}  // namespace engine
