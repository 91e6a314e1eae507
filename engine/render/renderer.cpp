#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/log/log.h"
#include "engine/render/renderer_null.h"

namespace engine {
namespace {

// Warn once per problem, not once per frame: mesh versions are unique across all
// meshes, so a repaired mesh (new version) is checked afresh.
bool FirstTime(std::unordered_set<uint64_t>& seen, uint64_t key) {
  // Bounds the memory; after a clear, an old problem may be reported once more.
  if (seen.size() > 4096) seen.clear();
  return seen.insert(key).second;
}

struct Candidate {
  const DrawItem* item;
  int queue;
  float depth;
  int submitted;  // ties keep the submission order
};

std::unique_ptr<Renderer>& CurrentRenderer() {
  static std::unique_ptr<Renderer> current = std::make_unique<NullRenderer>();
  return current;
}

std::vector<DrawItem>& ImmediateList() {
  static std::vector<DrawItem> list;
  return list;
}

}  // namespace

std::span<const DrawItem* const> SelectDraws(const RenderView& view, std::span<const DrawItem> items,
                                             FrameStats* stats) {
  static std::unordered_set<uint64_t> warnedMeshes;
  static std::unordered_set<uint64_t> warnedMaterials;
  static std::vector<Candidate> candidates;
  static std::vector<const DrawItem*> out;
  candidates.clear();
  for (const DrawItem& item : items) {
    if (item.layer < 0 || item.layer > 31 || !((view.cullingMask >> item.layer) & 1u)) {
      if (stats) ++stats->culledByLayer;
      continue;
    }
    if (!item.mesh || !item.material) {
      if (stats) ++stats->skipped;
      continue;
    }
    if (Status valid = item.mesh->Validate(); !valid) {
      if (FirstTime(warnedMeshes, item.mesh->version()))
        Log::Warning("Mesh '" + item.mesh->name + "' not drawn: " + valid.message());
      if (stats) ++stats->skipped;
      continue;
    }
    if (!item.material->shader()) {
      if (FirstTime(warnedMaterials, reinterpret_cast<uintptr_t>(item.material.get())))
        Log::Warning("Material '" + item.material->name + "' has no shader; not drawn");
      if (stats) ++stats->skipped;
      continue;
    }
    if (item.mesh->vertexCount() == 0) continue;
    float depth = 0;  // read only when depth orders the draws
    if (!view.keepSubmissionOrder) {
      const Vec3 centre = item.matrix.MultiplyPoint(item.mesh->bounds().center());
      depth = -(view.view * Vec4(centre, 1.0f)).z;
    }
    candidates.push_back({&item, item.material->renderQueue(), depth, static_cast<int>(candidates.size())});
  }
  const bool keepOrder = view.keepSubmissionOrder;
  // A plain sort with the submission order as the last key: the stable order without the
  // stable sort's scratch buffer. Without depths that order is total, so a list already in it
  // (the overlay's, submitted in drawing order) is the sort's own result.
  const auto before = [keepOrder](const Candidate& a, const Candidate& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.item->sortingOrder != b.item->sortingOrder) return a.item->sortingOrder < b.item->sortingOrder;
    if (!keepOrder && a.depth != b.depth) return a.queue >= kQueueTransparent ? a.depth > b.depth : a.depth < b.depth;
    return a.submitted < b.submitted;
  };
  // The order found last time, checked against this frame's keys: a still board's draws keep it.
  // With a NaN depth the order is not total, so only a sort decides.
  static std::vector<int> lastOrder;  // the submission index of each place, in the depth order last sorted
  static std::vector<Candidate> reordered;
  bool sorted = keepOrder && std::is_sorted(candidates.begin(), candidates.end(), before);
  if (!keepOrder && lastOrder.size() == candidates.size() &&
      std::none_of(candidates.begin(), candidates.end(), [](const Candidate& c) { return std::isnan(c.depth); })) {
    reordered.clear();
    for (int i : lastOrder) reordered.push_back(candidates[static_cast<size_t>(i)]);
    sorted = std::is_sorted(reordered.begin(), reordered.end(), before);
    if (sorted) candidates.swap(reordered);
  }
  if (!sorted) {
    std::sort(candidates.begin(), candidates.end(), before);
    if (!keepOrder) {
      lastOrder.clear();
      for (const Candidate& c : candidates) lastOrder.push_back(c.submitted);
    }
  }
  out.clear();
  for (const Candidate& c : candidates) {
    out.push_back(c.item);
    if (stats) {
      ++stats->drawCalls;
      stats->triangles += c.item->mesh->triangleCount();
    }
  }
  return out;
}

Mat4 LookAt(Vec3 eye, Vec3 target, Vec3 up) {
  const Vec3 f = (target - eye).Normalized();
  Vec3 s = Cross(f, up).Normalized();
  // When up is parallel to the view direction the cross product vanishes, so another axis steps
  // in. Looking straight down with up (0, 1, 0) uses x, which puts world +x at the top of the
  // picture.
  if (s.LengthSq() < 1e-12f) s = Cross(f, std::fabs(f.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0}).Normalized();
  const Vec3 u = Cross(s, f);
  Mat4 m;
  // The last column moves the eye to the origin of camera space.
  m.at(0, 0) = s.x, m.at(0, 1) = s.y, m.at(0, 2) = s.z, m.at(0, 3) = -Dot(s, eye);
  m.at(1, 0) = u.x, m.at(1, 1) = u.y, m.at(1, 2) = u.z, m.at(1, 3) = -Dot(u, eye);
  m.at(2, 0) = -f.x, m.at(2, 1) = -f.y, m.at(2, 2) = -f.z, m.at(2, 3) = Dot(f, eye);
  return m;
}

// The pointer is never null: it starts as a NullRenderer, and SetRenderer replaces null with one.
Renderer& Graphics::renderer() { return *CurrentRenderer(); }

void Graphics::SetRenderer(std::unique_ptr<Renderer> renderer) {
  // Draws queued for the old renderer may hold its GPU objects; they go first.
  ImmediateList().clear();
  CurrentRenderer() = renderer ? std::move(renderer) : std::make_unique<NullRenderer>();
}

void Graphics::DrawMesh(std::shared_ptr<const Mesh> mesh, const Mat4& matrix, std::shared_ptr<const Material> material,
                        int layer) {
  if (!mesh || !material) return;
  ImmediateList().push_back(DrawItem{std::move(mesh), matrix, std::move(material), layer, 0});
}

std::span<const DrawItem> Graphics::immediateDraws() { return ImmediateList(); }

void Graphics::ClearImmediateDraws() { ImmediateList().clear(); }

Status Graphics::SaveScreenshot(const std::string& path) {
  Texture frame(1, 1);
  if (Status read = renderer().ReadFrame(&frame); !read) return read;
  return WritePng(path, frame.width(), frame.height(), frame.data().data());
}

}  // namespace engine
