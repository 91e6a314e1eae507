// CPU-side meshes: vertex attributes and triangle indices. The back ends upload a
// mesh again whenever its version changes; every Edit* call changes the version.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/log/status.h"

namespace engine {

struct Bounds {
  Vec3 min{}, max{};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
};

// A back end's copy of an asset (buffers, a texture, a program). Its destructor
// hands the GPU objects back to the back end that made them.
class GpuResource {
 public:
  virtual ~GpuResource() = default;
};

// Attribute meanings, shared by every shader:
//   positions, normals, uvs, colors (per-vertex tint, white when absent),
//   uv2 (four extra floats per vertex). Impostor meshes put each particle's four
//   vertices at its centre, the corner offset (+-1, +-1) in uvs and its radius in uv2.x.
class Mesh {
 public:
  Mesh() = default;
  ~Mesh() = default;
  // Copies the vertex data; the copy is uploaded on its own (a fresh version).
  Mesh(const Mesh& other) = default;
  Mesh& operator=(const Mesh& other) = default;

  std::string name;
  // Rebuilt every frame: the GL back end streams it instead of storing it once.
  bool dynamic = false;

  const std::vector<Vec3>& positions() const { return positions_; }
  const std::vector<Vec3>& normals() const { return normals_; }
  const std::vector<Vec2>& uvs() const { return uvs_; }
  const std::vector<Vec4>& uv2() const { return uv2_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<uint32_t>& indices() const { return indices_; }

  std::vector<Vec3>& EditPositions() {
    Touch();
    return positions_;
  }
  std::vector<Vec3>& EditNormals() {
    Touch();
    return normals_;
  }
  std::vector<Vec2>& EditUvs() {
    Touch();
    return uvs_;
  }
  std::vector<Vec4>& EditUv2() {
    Touch();
    return uv2_;
  }
  std::vector<Color>& EditColors() {
    Touch();
    return colors_;
  }
  std::vector<uint32_t>& EditIndices() {
    Touch();
    indicesVersion_ = version_.value;
    return indices_;
  }

  // Empties every array but keeps their storage, for meshes rebuilt each frame.
  void Clear();
  int vertexCount() const { return static_cast<int>(positions_.size()); }
  int indexCount() const { return static_cast<int>(indices_.size()); }
  int triangleCount() const;
  // Smooth normals from the triangles (area weighted).
  void RecalculateNormals();
  Bounds bounds() const;  // cached until the next edit

  // Optional arrays are empty or as long as positions; indices come in threes and
  // stay below the vertex count; without indices the vertices form the triangles.
  // A mesh that fails is never drawn. Checked once per version; the indices are looked
  // through again only after EditIndices, so a mesh whose vertices move every frame over
  // the same triangles costs no walk of its indices per draw.
  Status Validate() const;

  uint64_t version() const { return version_.value; }
  void Touch();

  GpuResource* gpu() const { return gpu_.resource.get(); }
  void SetGpu(std::unique_ptr<GpuResource> resource) const { gpu_.resource = std::move(resource); }

 private:
  // Copying or assigning a mesh gives it a version never seen before, so the back end
  // uploads it again; the caches below are keyed by the version and copy as they are.
  struct Version {
    uint64_t value = 0;
    Version() = default;
    Version(const Version&) : value(Next()) {}
    Version& operator=(const Version&) {
      value = Next();
      return *this;
    }
    static uint64_t Next();
  };
  // A copy starts without a GPU copy; an assigned mesh keeps its own, refreshed on upload.
  struct GpuSlot {
    std::unique_ptr<GpuResource> resource;
    GpuSlot() = default;
    GpuSlot(const GpuSlot&) {}
    GpuSlot& operator=(const GpuSlot&) { return *this; }
  };

  std::vector<Vec3> positions_;
  std::vector<Vec3> normals_;
  std::vector<Vec2> uvs_;
  std::vector<Vec4> uv2_;
  std::vector<Color> colors_;
  std::vector<uint32_t> indices_;
  Version version_;
  uint64_t indicesVersion_ = 0;  // the version of the last index edit
  mutable uint64_t checkedVersion_ = ~uint64_t{0};
  mutable uint64_t checkedIndices_ = ~uint64_t{0};
  mutable uint32_t maxIndex_ = 0;  // of the indices as of checkedIndices_
  mutable bool valid_ = false;
  mutable std::string error_;
  mutable uint64_t boundsVersion_ = ~uint64_t{0};
  mutable Bounds bounds_;
  mutable GpuSlot gpu_;
};

// Procedural meshes, centred on the origin with outward normals and
// counter-clockwise front faces. Cylinders and capsules run along y; the quad
// and the ring lie in the xy plane facing +z.
Mesh MakeBoxMesh(Vec3 size);
Mesh MakeSphereMesh(float radius, int segments = 32, int rings = 16);
Mesh MakeCylinderMesh(float radius, float height, int segments = 32, bool caps = true);
Mesh MakeCapsuleMesh(float radius, float height, int segments = 32, int rings = 8);
Mesh MakeRingMesh(float innerRadius, float outerRadius, int segments = 48);
Mesh MakeQuadMesh(float width, float height);

}  // namespace engine
