/*
 * Gives meshes their versions and works out what follows from their arrays: normals, bounds and
 * whether the arrays fit together. bounds() and Validate() store their result with the version it
 * belongs to and redo the work only when that differs. The Edit calls take the new version before
 * the caller writes, so writing through a kept reference after one of these reads needs a Touch()
 * to be noticed.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <atomic>

namespace engine {
namespace {
// One counter for all meshes, so a mesh assigned from another never reuses a
// version the back end has already seen.
std::atomic<uint64_t> g_nextVersion{1};
}  // namespace

// Numbers start at 1, so an edited mesh differs from a default-built one, whose version is 0.
uint64_t Mesh::Version::Next() { return g_nextVersion.fetch_add(1, std::memory_order_relaxed); }

void Mesh::Touch() { version_.value = Version::Next(); }

void Mesh::Clear() {
  positions_.clear();
  normals_.clear();
  uvs_.clear();
  uv2_.clear();
  colors_.clear();
  indices_.clear();
  Touch();
  // Copied after Touch() so that it holds the new number; otherwise Validate() would go on using
  // the largest index of the old array.
  indicesVersion_ = version_.value;
}

// The division drops an incomplete triangle: 7 vertices without indices give 2.
int Mesh::triangleCount() const { return indices_.empty() ? vertexCount() / 3 : indexCount() / 3; }

void Mesh::RecalculateNormals() {
  std::vector<Vec3> sums(positions_.size(), Vec3{});
  auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
    if (a >= sums.size() || b >= sums.size() || c >= sums.size()) return;
    // The cross product is left at full length, twice the triangle's area, so a triangle of area 3
    // pulls a shared normal three times as hard as one of area 1.
    Vec3 n = Cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
    sums[a] += n;
    sums[b] += n;
    sums[c] += n;
  };
  if (indices_.empty()) {
    // Written as i + 2 < size because size() - 2 would wrap round to a huge number for fewer than
    // two vertices.
    for (size_t i = 0; i + 2 < positions_.size(); i += 3)
      add(static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1), static_cast<uint32_t>(i + 2));
  } else {
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) add(indices_[i], indices_[i + 1], indices_[i + 2]);
  }
  for (Vec3& n : sums) n = n.Normalized();
  normals_ = std::move(sums);
  Touch();
}

Bounds Mesh::bounds() const {
  if (boundsVersion_ == version_.value) return bounds_;
  boundsVersion_ = version_.value;
  Bounds& b = bounds_;
  b = Bounds{};
  if (positions_.empty()) return b;
  // Starts from a vertex, not from zero, or a mesh spanning x 5 to 8 would report a minimum of 0.
  // An empty mesh keeps the zero bounds.
  b.min = b.max = positions_[0];
  for (const Vec3& p : positions_) {
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
  }
  return b;
}

Status Mesh::Validate() const {
  if (checkedVersion_ != version_.value) {
    checkedVersion_ = version_.value;
    valid_ = true;
    error_.clear();
    const size_t n = positions_.size();
    auto check = [&](size_t count, const char* what) {
      // A count of 0 means the array is absent. Testing valid_ first keeps the message of the
      // first failure.
      if (valid_ && count != 0 && count != n) {
        valid_ = false;
        error_ =
            std::string(what) + " has " + std::to_string(count) + " entries for " + std::to_string(n) + " vertices";
      }
    };
    check(normals_.size(), "normals");
    check(uvs_.size(), "uvs");
    check(uv2_.size(), "uv2");
    check(colors_.size(), "colors");
    if (valid_ && indices_.empty() && n % 3 != 0) {
      valid_ = false;
      error_ = "no indices and a vertex count that is not a multiple of 3";
    }
    if (valid_ && indices_.size() % 3 != 0) {
      valid_ = false;
      error_ = "index count " + std::to_string(indices_.size()) + " is not a multiple of 3";
    }
    if (checkedIndices_ != indicesVersion_) {
      checkedIndices_ = indicesVersion_;
      maxIndex_ = indices_.empty() ? 0 : *std::max_element(indices_.begin(), indices_.end());
    }
    // Compared anew for each version because the vertex count can change under the same indices: a
    // largest index of 5 fits 6 vertices but not 5.
    const bool outOfRange = !indices_.empty() && maxIndex_ >= n;
    for (size_t i = 0; valid_ && outOfRange && i < indices_.size(); ++i)  // the first one, for the message
      if (indices_[i] >= n) {
        valid_ = false;
        error_ = "index " + std::to_string(indices_[i]) + " at " + std::to_string(i) + " is past the last of " +
                 std::to_string(n) + " vertices";
      }
  }
  return valid_ ? Status() : Status::Fail(error_);
}

}  // namespace engine
