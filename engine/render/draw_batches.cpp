#include "engine/render/draw_batches.h"

#include <algorithm>
#include <iterator>

namespace engine {
namespace {

// By value: a matrix with a NaN never counts as unchanged, so its draw is never merged.
bool SameMatrix(const Mat4& a, const Mat4& b) { return std::equal(std::begin(a.m), std::end(a.m), std::begin(b.m)); }

// Which optional arrays a mesh has: merged meshes need the same on every part.
int Layout(const Mesh& mesh) {
  return (mesh.normals().empty() ? 0 : 1) | (mesh.uvs().empty() ? 0 : 2) | (mesh.colors().empty() ? 0 : 4) |
         (mesh.uv2().empty() ? 0 : 8) | (mesh.indices().empty() ? 0 : 16);
}

bool Overlap(const Vec4& a, const Vec4& b) { return a.x <= b.z && b.x <= a.z && a.y <= b.w && b.y <= a.w; }

}  // namespace

int DrawBatcher::SteadyFrames(const DrawItem& item) const {
  const uint64_t version = item.mesh->version();
  auto it = std::lower_bound(drawnLast_.begin(), drawnLast_.end(), version,
                             [](const Key& k, uint64_t v) { return k.version < v; });
  for (; it != drawnLast_.end() && it->version == version; ++it)
    if (SameMatrix(it->matrix, item.matrix)) return it->steady;
  return 0;
}

std::span<const BatchedDraw> DrawBatcher::Batch(const RenderView& view, std::span<const DrawItem* const> draws) {
  out_.clear();
  const size_t n = draws.size();
  // What may merge: an unchanged mesh that is not rebuilt every frame, keyed by material and layout.
  parts_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const DrawItem& d = *draws[i];
    const int steady = SteadyFrames(d) + 1;
    drawnNow_.push_back({d.mesh->version(), d.matrix, steady});
    parts_[i] = {&d, !d.mesh->dynamic && steady > kSteadyFrames, Layout(*d.mesh)};
  }
  auto joins = [](const Part& a, const Part& b) {
    return a.mergeable && b.mergeable && a.item->material == b.item->material && a.layout == b.layout;
  };
  if (view.keepSubmissionOrder && n > 1) {
    // Painter's order matters only where items overlap: each item gets a level above every
    // earlier item it overlaps that it cannot merge with (and the level of those it can), and the
    // items are drawn level by level, each level's items grouped by material.
    for (size_t i = 0; i < n; ++i) {
      Part& part = parts_[i];
      const Bounds b = part.item->mesh->bounds();
      const Mat4 toView = view.view * part.item->matrix;
      Vec4 r{1e30f, 1e30f, -1e30f, -1e30f};
      for (int c = 0; c < 8; ++c) {
        const Vec3 p = toView.MultiplyPoint(
            {(c & 1) ? b.max.x : b.min.x, (c & 2) ? b.max.y : b.min.y, (c & 4) ? b.max.z : b.min.z});
        r = {std::min(r.x, p.x), std::min(r.y, p.y), std::max(r.z, p.x), std::max(r.w, p.y)};
      }
      part.rect = r;
      part.submitted = static_cast<int>(i);
      for (size_t j = 0; j < i; ++j)
        if (Overlap(r, parts_[j].rect))
          part.level = std::max(part.level, parts_[j].level + (joins(part, parts_[j]) ? 0 : 1));
      // Within a level, a material's items follow its first one there.
      part.rank = part.submitted;
      for (size_t j = 0; j < i; ++j)
        if (parts_[j].level == part.level && parts_[j].item->material == part.item->material) {
          part.rank = parts_[j].rank;
          break;
        }
    }
    std::sort(parts_.begin(), parts_.end(), [](const Part& a, const Part& b) {
      if (a.level != b.level) return a.level < b.level;
      if (a.rank != b.rank) return a.rank < b.rank;
      return a.submitted < b.submitted;
    });
  }
  partItems_.clear();
  for (size_t i = 0; i < n;) {
    size_t end = i + 1;
    while (end < n && joins(parts_[i], parts_[end])) ++end;
    if (end - i == 1) {
      out_.push_back({*parts_[i].item, 1, {}, {}});
    } else {
      run_.clear();
      for (size_t k = i; k < end; ++k) run_.push_back(parts_[k].item);
      const Merged& m = Merge(run_);
      // The parts' span is set below, once partItems_ has stopped growing.
      out_.push_back({DrawItem{m.mesh, m.matrix, run_[0]->material, run_[0]->layer, run_[0]->sortingOrder},
                      static_cast<int>(end - i), std::span<const DrawItem* const>(), m.firstIndex});
      partItems_.insert(partItems_.end(), run_.begin(), run_.end());
    }
    i = end;
  }
  size_t at = 0;
  for (BatchedDraw& d : out_)
    if (d.parts > 1) {
      d.partItems = std::span<const DrawItem* const>(partItems_).subspan(at, static_cast<size_t>(d.parts));
      at += static_cast<size_t>(d.parts);
    }
  return out_;
}

DrawBatcher::Merged& DrawBatcher::SlotFor(std::span<const DrawItem* const> run) {
  auto holds = [&](const Merged& m) {
    if (!m.mesh || m.parts.size() != run.size()) return false;
    for (size_t i = 0; i < run.size(); ++i)
      if (m.parts[i].version != run[i]->mesh->version() || !SameMatrix(m.parts[i].matrix, run[i]->matrix)) return false;
    return true;
  };
  Merged* free = nullptr;
  for (Merged& m : merged_) {
    if (m.drawnFrame == frame_) continue;  // taken by another run this frame
    if (holds(m)) return m;
    // A mesh not drawn last frame is the first to give up its place.
    if (!free || m.drawnFrame < free->drawnFrame) free = &m;
  }
  if (free && free->drawnFrame + 1 < frame_) return *free;
  return merged_.emplace_back();
}

DrawBatcher::Merged& DrawBatcher::Merge(std::span<const DrawItem* const> run) {
  Merged& m = SlotFor(run);
  const bool same = m.mesh && m.parts.size() == run.size() && m.drawnFrame != 0 &&
                    std::equal(m.parts.begin(), m.parts.end(), run.begin(), [](const Key& k, const DrawItem* d) {
                      return k.version == d->mesh->version() && SameMatrix(k.matrix, d->matrix);
                    });
  m.drawnFrame = frame_;
  if (!same) {
    if (!m.mesh) {
      m.mesh = std::make_shared<Mesh>();
      m.mesh->name = "merged draws";
    }
    m.parts.clear();
    for (const DrawItem* d : run) m.parts.push_back({d->mesh->version(), d->matrix, 0});
    // Parts at one matrix keep their own space; otherwise they go to world space, positions by the
    // matrix and normals by its inverse transpose, as the shaders would have moved them.
    bool oneMatrix = true;
    for (const DrawItem* d : run) oneMatrix = oneMatrix && SameMatrix(d->matrix, run[0]->matrix);
    m.matrix = oneMatrix ? run[0]->matrix : Mat4::Identity();
    Mesh& mesh = *m.mesh;
    std::vector<Vec3>& positions = mesh.EditPositions();
    std::vector<Vec3>& normals = mesh.EditNormals();
    std::vector<Vec2>& uvs = mesh.EditUvs();
    std::vector<Color>& colors = mesh.EditColors();
    std::vector<Vec4>& uv2 = mesh.EditUv2();
    std::vector<uint32_t>& indices = mesh.EditIndices();
    positions.clear(), normals.clear(), uvs.clear(), colors.clear(), uv2.clear(), indices.clear();
    m.firstIndex.clear();
    for (const DrawItem* d : run) {
      const Mesh& part = *d->mesh;
      m.firstIndex.push_back(static_cast<uint32_t>(indices.size()));
      const uint32_t base = static_cast<uint32_t>(positions.size());
      if (oneMatrix) {
        positions.insert(positions.end(), part.positions().begin(), part.positions().end());
        normals.insert(normals.end(), part.normals().begin(), part.normals().end());
      } else {
        const Mat4 inverse = d->matrix.Inverse();
        for (const Vec3& p : part.positions()) positions.push_back(d->matrix.MultiplyPoint(p));
        for (const Vec3& v : part.normals())
          normals.push_back({inverse.at(0, 0) * v.x + inverse.at(1, 0) * v.y + inverse.at(2, 0) * v.z,
                             inverse.at(0, 1) * v.x + inverse.at(1, 1) * v.y + inverse.at(2, 1) * v.z,
                             inverse.at(0, 2) * v.x + inverse.at(1, 2) * v.y + inverse.at(2, 2) * v.z});
      }
      uvs.insert(uvs.end(), part.uvs().begin(), part.uvs().end());
      colors.insert(colors.end(), part.colors().begin(), part.colors().end());
      uv2.insert(uv2.end(), part.uv2().begin(), part.uv2().end());
      if (part.indices().empty())
        for (int v = 0; v < part.vertexCount(); ++v) indices.push_back(base + static_cast<uint32_t>(v));
      else
        for (uint32_t index : part.indices()) indices.push_back(base + index);
    }
  }
  return m;
}

void DrawBatcher::EndFrame() {
  drawnLast_.swap(drawnNow_);
  drawnNow_.clear();
  std::sort(drawnLast_.begin(), drawnLast_.end(), [](const Key& a, const Key& b) { return a.version < b.version; });
  std::erase_if(merged_, [&](const Merged& m) { return m.drawnFrame + kSteadyFrames < frame_; });
  ++frame_;
}

}  // namespace engine
