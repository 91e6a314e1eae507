#include "engine/render/frame_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

uint64_t Mix(uint64_t h, uint64_t v) {
  // splitmix64's finaliser over the running value: close keys land far apart.
  uint64_t z = h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

int64_t Area(const PixelBox& b) { return b.empty() ? 0 : int64_t{b.width()} * b.height(); }

// Two boxes are drawn as one where their union costs no more than twice what they cover apart:
// close changes share the draws under them, far ones do not shade the ground between.
bool WorthJoining(const PixelBox& a, const PixelBox& b) { return Area(a.Union(b)) <= 2 * (Area(a) + Area(b)); }

// Joins boxes until no two are worth joining and at most `most` are left (then the pair whose
// union adds the least joins first).
void JoinBoxes(std::vector<PixelBox>* boxes, size_t most) {
  if (boxes->size() > 64) {  // so many changes are as good as one box, and pairing them would cost
    PixelBox all;
    for (const PixelBox& b : *boxes) all = all.Union(b);
    boxes->assign(1, all);
  }
  while (boxes->size() > 1) {
    size_t bestI = 0, bestJ = 1;
    int64_t bestCost = 0;
    bool bestWorth = false, any = false;
    for (size_t i = 0; i < boxes->size(); ++i)
      for (size_t j = i + 1; j < boxes->size(); ++j) {
        const PixelBox& a = (*boxes)[i];
        const PixelBox& b = (*boxes)[j];
        const int64_t cost = Area(a.Union(b)) - Area(a) - Area(b);  // below 0 where they overlap
        const bool worth = WorthJoining(a, b);
        if (!any || (worth && !bestWorth) || (worth == bestWorth && cost < bestCost)) {
          bestI = i, bestJ = j, bestCost = cost, bestWorth = worth, any = true;
        }
      }
    if (!bestWorth && boxes->size() <= most) return;
    (*boxes)[bestI] = (*boxes)[bestI].Union((*boxes)[bestJ]);
    boxes->erase(boxes->begin() + static_cast<std::ptrdiff_t>(bestJ));
  }
}

uint64_t HashOf(const Mat4& m) {
  uint64_t h = 0;
  for (int i = 0; i < 16; i += 2) {
    uint32_t a, b;
    std::memcpy(&a, &m.m[i], 4);
    std::memcpy(&b, &m.m[i + 1], 4);
    h = Mix(h, (uint64_t{a} << 32) | b);
  }
  return h;
}

}  // namespace

PixelBox PixelBox::Union(const PixelBox& o) const {
  if (o.empty()) return *this;
  if (empty()) return o;
  return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

PixelBox PixelBox::Intersect(const PixelBox& o) const {
  PixelBox r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  return r.empty() ? PixelBox{} : r;
}

PixelBox ViewportBox(const ViewportRect& viewport, int width, int height) {
  const int x = static_cast<int>(std::lround(viewport.x * static_cast<float>(width)));
  const int y = static_cast<int>(std::lround(viewport.y * static_cast<float>(height)));
  const int w = static_cast<int>(std::lround(viewport.width * static_cast<float>(width)));
  const int h = static_cast<int>(std::lround(viewport.height * static_cast<float>(height)));
  return w > 0 && h > 0 ? PixelBox{x, y, x + w, y + h} : PixelBox{};
}

PixelBox ScreenBox(const DrawItem& item, const RenderView& view, const PixelBox& viewport) {
  if (item.material && item.material->shader() && item.material->shader()->state().movesVerticesPastMesh)
    return viewport;
  return ScreenBox(item.mesh->bounds(), item.matrix, view, viewport);
}

PixelBox ScreenBox(const Bounds& b, const Mat4& matrix, const RenderView& view, const PixelBox& viewport) {
  const Mat4 toClip = view.projection * view.view * matrix;
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (int c = 0; c < 8; ++c) {
    const Vec4 p =
        toClip * Vec4((c & 1) ? b.max.x : b.min.x, (c & 2) ? b.max.y : b.min.y, (c & 4) ? b.max.z : b.min.z, 1.0f);
    // A corner behind the eye projects to the wrong side: the draw may cover anything.
    if (!(p.w > 1e-6f) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.w)) return viewport;
    const float x = p.x / p.w, y = p.y / p.w;
    lo[0] = std::min(lo[0], x), lo[1] = std::min(lo[1], y);
    hi[0] = std::max(hi[0], x), hi[1] = std::max(hi[1], y);
  }
  // Normalised device coordinates to the viewport's pixels; clipped to it before the rounding,
  // so a huge mesh cannot overflow an int.
  auto toPixels = [](float ndc, int origin, int size) {
    return static_cast<double>(origin) + (std::clamp(ndc, -1.0f, 1.0f) * 0.5 + 0.5) * size;
  };
  const PixelBox box{static_cast<int>(std::floor(toPixels(lo[0], viewport.x0, viewport.width()))) - 1,
                     static_cast<int>(std::floor(toPixels(lo[1], viewport.y0, viewport.height()))) - 1,
                     static_cast<int>(std::ceil(toPixels(hi[0], viewport.x0, viewport.width()))) + 1,
                     static_cast<int>(std::ceil(toPixels(hi[1], viewport.y0, viewport.height()))) + 1};
  return box.Intersect(viewport);
}

bool FrameDamage::ViewKey::operator==(const ViewKey& o) const {
  return SameBits(view, o.view) && SameBits(projection, o.projection) && viewport == o.viewport &&
         clearColor == o.clearColor && clearDepth == o.clearDepth && SameBits(background, o.background);
}

bool FrameDamage::DrawKey::operator==(const DrawKey& o) const {
  return hash == o.hash && mesh == o.mesh && material == o.material && look == o.look && box == o.box &&
         view == o.view && SameBits(matrix, o.matrix);
}

void FrameDamage::BeginFrame(int width, int height) {
  width_ = width;
  height_ = height;
  views_.clear();
  draws_.clear();
}

void FrameDamage::AddView(const RenderView& view) {
  views_.push_back({view.view, view.projection, ViewportBox(view.viewport, width_, height_), view.clearColor,
                    view.clearDepth, view.background});
}

PixelBox FrameDamage::AddDraw(const DrawItem& item) {
  const ViewKey& v = views_.back();
  RenderView view;
  view.view = v.view;
  view.projection = v.projection;
  DrawKey k{item.mesh->version(),
            item.material.get(),
            0,
            item.matrix,
            ScreenBox(item, view, v.viewport),
            static_cast<int>(views_.size()) - 1,
            0};
  if (item.material) {
    k.look = item.material->version();
    for (const Material::TextureSlot& slot : item.material->textures())
      k.look = Mix(k.look, slot.texture ? slot.texture->version() : 0);
  }
  uint64_t h = Mix(Mix(Mix(k.mesh, reinterpret_cast<uintptr_t>(k.material)), k.look), HashOf(k.matrix));
  h = Mix(Mix(h, (uint64_t(uint32_t(k.box.x0)) << 32) | uint32_t(k.box.y0)),
          (uint64_t(uint32_t(k.box.x1)) << 32) | uint32_t(k.box.y1));
  k.hash = Mix(h, static_cast<uint64_t>(k.view));
  draws_.push_back(k);
  return k.box;
}

std::span<const PixelBox> FrameDamage::EndFrame() {
  const PixelBox whole{0, 0, width_, height_};
  boxes_.clear();
  auto add = [&](const PixelBox& b) {
    const PixelBox in = b.Intersect(whole);
    if (!in.empty()) boxes_.push_back(in);
  };
  if (redrawAll_ || width_ != lastWidth_ || height_ != lastHeight_ || views_ != lastViews_) {
    add(whole);
  } else {
    // Each draw finds an unmatched equal one of the last frame. One without is new (or moved, or
    // changed); one whose match comes before a match already made was drawn in another order
    // (of two draws that swapped, the later-found one is redrawn, over everything under it). The
    // last frame's draws left unmatched are gone.
    // Mostly the draw after the last one matched is the one: the others are looked up by hash.
    matched_.assign(last_.size(), 0);
    bool sorted = false;
    int64_t latest = -1;
    for (const DrawKey& k : draws_) {
      int64_t found = -1;
      const auto next = static_cast<size_t>(latest + 1);
      if (next < last_.size() && !matched_[next] && last_[next] == k) found = latest + 1;
      if (found < 0 && !sorted) {
        SortByHash();
        sorted = true;
      }
      auto it = found >= 0 ? lastByHash_.end()
                           : std::lower_bound(lastByHash_.begin(), lastByHash_.end(), k.hash,
                                              [&](uint32_t i, uint64_t h) { return last_[i].hash < h; });
      for (; it != lastByHash_.end() && last_[*it].hash == k.hash; ++it)
        if (!matched_[*it] && last_[*it] == k) {
          found = *it;
          break;
        }
      if (found < 0 || found < latest) add(k.box);
      if (found >= 0) {
        matched_[static_cast<size_t>(found)] = 1;
        latest = std::max(latest, found);
      }
    }
    for (size_t i = 0; i < last_.size(); ++i)
      if (!matched_[i]) add(last_[i].box);
    JoinBoxes(&boxes_, kMaxBoxes);
  }
  redrawAll_ = false;
  lastWidth_ = width_;
  lastHeight_ = height_;
  lastViews_.swap(views_);
  last_.swap(draws_);
  return boxes_;
}

void FrameDamage::SortByHash() {
  lastByHash_.resize(last_.size());
  for (size_t i = 0; i < last_.size(); ++i) lastByHash_[i] = static_cast<uint32_t>(i);
  // Equal hashes keep their drawing order, so of equal draws the first is matched first.
  std::sort(lastByHash_.begin(), lastByHash_.end(), [&](uint32_t a, uint32_t b) {
    return last_[a].hash != last_[b].hash ? last_[a].hash < last_[b].hash : a < b;
  });
}

}  // namespace engine
