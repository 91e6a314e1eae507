#include "engine/physics/physics2d.h"

#include <cmath>
#include <concepts>
#include <optional>
#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/log/assert.h"
#include "engine/reflect/describe.h"

namespace engine {

QUORL_DESCRIBE(BoxCollider2D) {
  t.Field("size", &BoxCollider2D::size_);
  t.Field("offset", &BoxCollider2D::offset_);
}

namespace {

constexpr float kInvCell = 1.0f / Physics2D::kCellSize;
// Far-away coordinates share the edge cells, so cell numbers never overflow; the exact
// bounds test still decides.
constexpr float kCoordLimit = 1e8f;
// A box spanning more cells than this is kept in a list that every query scans.
constexpr int64_t kMaxBoxCells = 16;
// A query spanning more cells than this scans every box instead.
constexpr int64_t kMaxQueryCells = 1024;

int32_t CellOf(float v) { return static_cast<int32_t>(std::floor(Clamp(v, -kCoordLimit, kCoordLimit) * kInvCell)); }

uint64_t CellKey(int32_t cx, int32_t cy) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cy);
}

struct CellHash {
  size_t operator()(uint64_t k) const {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return static_cast<size_t>(k);
  }
};

// World position through the parent chain, point by point (the same map as the
// transform's matrices, without building them).
Vec2 WorldXY(const Transform* t) {
  Vec3 p = t->localPosition();
  for (const Transform* a = t->parent(); a; a = a->parent())
    p = a->localRotation() * Scale(a->localScale(), p) + a->localPosition();
  return {p.x, p.y};
}

bool Finite(float v) { return std::isfinite(v); }

enum class Placement : uint8_t { None, Cells, Large };

struct Proxy {
  BoxCollider2D* collider = nullptr;  // null: a free slot
  Vec2 position{};                    // the transform's world x, y at the last sync
  uint64_t chain = 0;                 // the transform's chainVersion() at the last sync
  Vec2 size{}, offset{};
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  int32_t cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1;
  Placement placement = Placement::None;
  uint32_t mark = 0;
  int32_t nextFree = -1;
};

}  // namespace

struct Physics2DWorld {
  std::vector<Proxy> proxies;
  int32_t freeList = -1;
  int32_t liveCount = 0;
  std::unordered_map<uint64_t, std::vector<int32_t>, CellHash> cells;
  std::vector<int32_t> large;
  uint32_t mark = 0;
  bool autoSync = true;
  // The transforms' change count the positions belong to; queries skip the re-read
  // while nothing moved.
  std::optional<uint64_t> syncedChangeCount;
  // The scene's shape the proxies' chains belong to: while it stays, a box whose chain version
  // stayed is where it was, and the sync skips it.
  std::optional<uint64_t> syncedStructure;

  static Physics2DWorld& Get() {
    static auto* world = new Physics2DWorld();  // never destroyed: outlives scene teardown
    return *world;
  }

  int32_t Add(BoxCollider2D* c) {
    int32_t id;
    if (freeList >= 0) {
      id = freeList;
      freeList = proxies[static_cast<size_t>(id)].nextFree;
      proxies[static_cast<size_t>(id)] = Proxy{};
    } else {
      id = static_cast<int32_t>(proxies.size());
      proxies.emplace_back();
    }
    proxies[static_cast<size_t>(id)].collider = c;
    ++liveCount;
    Refresh(id);
    return id;
  }

  bool IsLive(int32_t id) const {
    return id >= 0 && static_cast<size_t>(id) < proxies.size() && proxies[static_cast<size_t>(id)].collider;
  }

  void Remove(int32_t id) {
    QUORL_ASSERT(IsLive(id), "a box's proxy is one of the 2D world's live proxies");
    Proxy& p = proxies[static_cast<size_t>(id)];
    Unplace(id, p);
    p.collider = nullptr;
    p.nextFree = freeList;
    freeList = id;
    --liveCount;
  }

  // Reads the collider and its transform now.
  void Refresh(int32_t id) {
    QUORL_ASSERT(IsLive(id), "a box's proxy is one of the 2D world's live proxies");
    Proxy& p = proxies[static_cast<size_t>(id)];
    p.chain = p.collider->transform()->chainVersion();
    p.position = WorldXY(p.collider->transform());
    p.size = p.collider->size_;
    p.offset = p.collider->offset_;
    Rebound(id, p);
  }

  // Every box's transform now; the change count seen is the one these positions belong to.
  void SyncAll() {
    syncedChangeCount = Transform::changeCount();
    const bool sameShape = syncedStructure == GameObject::structureChanges();
    syncedStructure = GameObject::structureChanges();
    for (size_t i = 0; i < proxies.size(); ++i) {
      Proxy& p = proxies[i];
      if (!p.collider) continue;
      const Transform* t = p.collider->transform();
      const uint64_t chain = t->chainVersion();
      if (sameShape && chain == p.chain && p.size == p.collider->size_ && p.offset == p.collider->offset_) continue;
      p.chain = chain;
      Vec2 pos = WorldXY(t);
      if (pos == p.position && p.size == p.collider->size_ && p.offset == p.collider->offset_) continue;
      p.position = pos;
      p.size = p.collider->size_;
      p.offset = p.collider->offset_;
      Rebound(static_cast<int32_t>(i), p);
    }
  }

  void SyncIfNeeded() {
    if (!autoSync) return;
    if (syncedChangeCount == Transform::changeCount()) return;
    SyncAll();
  }

  void Rebound(int32_t id, Proxy& p) {
    float hx = std::fabs(p.size.x) * 0.5f, hy = std::fabs(p.size.y) * 0.5f;
    float cx = p.position.x + p.offset.x, cy = p.position.y + p.offset.y;
    p.minX = cx - hx;
    p.maxX = cx + hx;
    p.minY = cy - hy;
    p.maxY = cy + hy;
    if (!Finite(p.minX) || !Finite(p.maxX) || !Finite(p.minY) || !Finite(p.maxY)) {
      Unplace(id, p);  // a box at no number is nowhere
      return;
    }
    int32_t x0 = CellOf(p.minX), x1 = CellOf(p.maxX), y0 = CellOf(p.minY), y1 = CellOf(p.maxY);
    int64_t count = (int64_t{x1} - x0 + 1) * (int64_t{y1} - y0 + 1);
    Placement want = count > kMaxBoxCells ? Placement::Large : Placement::Cells;
    if (want == p.placement && (want == Placement::Large || (x0 == p.cx0 && x1 == p.cx1 && y0 == p.cy0 && y1 == p.cy1)))
      return;  // still in the same cells: a move inside a cell costs nothing more
    Unplace(id, p);
    p.placement = want;
    p.cx0 = x0;
    p.cx1 = x1;
    p.cy0 = y0;
    p.cy1 = y1;
    if (want == Placement::Large) {
      large.push_back(id);
      return;
    }
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) cells[CellKey(x, y)].push_back(id);
  }

  static void RemoveFrom(std::vector<int32_t>& list, int32_t id) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == id) {
        list[i] = list.back();
        list.pop_back();
        return;
      }
  }

  void Unplace(int32_t id, Proxy& p) {
    if (p.placement == Placement::Large) {
      RemoveFrom(large, id);
    } else if (p.placement == Placement::Cells) {
      for (int32_t y = p.cy0; y <= p.cy1; ++y)
        for (int32_t x = p.cx0; x <= p.cx1; ++x) {
          auto it = cells.find(CellKey(x, y));
          if (it != cells.end()) RemoveFrom(it->second, id);
        }
      // Empty cells stay for boxes that come back; drop them when they pile up.
      if (cells.size() > 4096 + 16 * static_cast<size_t>(liveCount))
        std::erase_if(cells, [](const auto& kv) { return kv.second.empty(); });
    }
    p.placement = Placement::None;
  }

  uint32_t NextMark() {
    if (++mark == 0) {
      for (Proxy& p : proxies) p.mark = 0;
      mark = 1;
    }
    return mark;
  }
};

namespace {

// The query box, axis-aligned or turned.
struct QueryBox {
  Vec2 centre, half;
  bool turned = false;
  float cosA = 1, sinA = 0;
  Vec2 reach;  // half extents of its axis-aligned bounds

  // Separating axes: the world axes (already tested by the bounds) and the query's own.
  bool OverlapsTurned(const Proxy& p) const {
    float bx = (p.maxX - p.minX) * 0.5f, by = (p.maxY - p.minY) * 0.5f;
    float dx = (p.minX + bx) - centre.x, dy = (p.minY + by) - centre.y;
    float du = dx * cosA + dy * sinA, dv = -dx * sinA + dy * cosA;
    float ru = half.x + bx * std::fabs(cosA) + by * std::fabs(sinA);
    float rv = half.y + bx * std::fabs(sinA) + by * std::fabs(cosA);
    return std::fabs(du) < ru && std::fabs(dv) < rv;
  }
};

}  // namespace

// ---- BoxCollider2D -------------------------------------------------------------

BoxCollider2D::~BoxCollider2D() {
  if (proxy_ >= 0) Physics2DWorld::Get().Remove(proxy_);
}

void BoxCollider2D::OnEnable() {
  if (proxy_ < 0) proxy_ = Physics2DWorld::Get().Add(this);
}

void BoxCollider2D::OnDisable() {
  if (proxy_ < 0) return;
  Physics2DWorld::Get().Remove(proxy_);
  proxy_ = -1;
}

void BoxCollider2D::setSize(Vec2 size) {
  size_ = size;
  if (proxy_ >= 0) Physics2DWorld::Get().Refresh(proxy_);
}

void BoxCollider2D::setOffset(Vec2 offset) {
  offset_ = offset;
  if (proxy_ >= 0) Physics2DWorld::Get().Refresh(proxy_);
}

// ---- queries ---------------------------------------------------------------------

int Physics2D::OverlapBox(Vec2 centre, Vec2 size, std::vector<Ref<BoxCollider2D>>* results, float angle,
                          uint32_t layerMask) {
  if (!results) return 0;
  results->clear();
  Physics2DWorld& w = Physics2DWorld::Get();
  w.SyncIfNeeded();

  QueryBox q;
  q.centre = centre;
  q.half = {std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f};
  q.reach = q.half;
  if (angle != 0 && std::isfinite(angle) && std::fmod(angle, 360.0f) != 0) {
    q.turned = true;
    q.cosA = std::cos(angle * kDeg2Rad);
    q.sinA = std::sin(angle * kDeg2Rad);
    q.reach = {q.half.x * std::fabs(q.cosA) + q.half.y * std::fabs(q.sinA),
               q.half.x * std::fabs(q.sinA) + q.half.y * std::fabs(q.cosA)};
  }
  float minX = centre.x - q.reach.x, maxX = centre.x + q.reach.x;
  float minY = centre.y - q.reach.y, maxY = centre.y + q.reach.y;
  if (!Finite(minX) || !Finite(maxX) || !Finite(minY) || !Finite(maxY)) return 0;

  uint32_t mark = w.NextMark();
  auto consider = [&](int32_t id) {
    Proxy& p = w.proxies[static_cast<size_t>(id)];
    if (p.mark == mark) return;  // a box in several cells is seen once
    p.mark = mark;
    if (!(p.minX < maxX && minX < p.maxX && p.minY < maxY && minY < p.maxY)) return;
    if (q.turned && !q.OverlapsTurned(p)) return;
    BoxCollider2D* c = p.collider;
    if (!c->isActiveAndEnabled() || !LayerInMask(c->gameObject()->layer, layerMask)) return;
    results->emplace_back(c);
  };

  int32_t x0 = CellOf(minX), x1 = CellOf(maxX), y0 = CellOf(minY), y1 = CellOf(maxY);
  int64_t span = (int64_t{x1} - x0 + 1) * (int64_t{y1} - y0 + 1);
  if (span > kMaxQueryCells) {
    for (size_t i = 0; i < w.proxies.size(); ++i)
      if (w.proxies[i].placement != Placement::None) consider(static_cast<int32_t>(i));
  } else {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) {
        auto it = w.cells.find(CellKey(x, y));
        if (it == w.cells.end()) continue;
        for (int32_t id : it->second) consider(id);
      }
    for (int32_t id : w.large) consider(id);
  }
  return static_cast<int>(results->size());
}

void Physics2D::SyncColliders() { Physics2DWorld::Get().SyncAll(); }

void Physics2D::SetAutoSyncColliders(bool on) { Physics2DWorld::Get().autoSync = on; }

bool Physics2D::autoSyncColliders() { return Physics2DWorld::Get().autoSync; }

}  // namespace engine
