// Procedural meshes. Grids are laid out with u growing to the right and v growing
// upwards as seen from outside, so the same corner order gives front faces everywhere.
#include <cmath>

#include "engine/render/mesh.h"

namespace engine {
namespace {

// Rows of (columns + 1) vertices from top to bottom; quads between rows. The first
// and last rows may be poles, where one triangle of each quad would be degenerate.
void AddGridTriangles(std::vector<uint32_t>& idx, uint32_t first, int rows, int columns, bool topPole,
                      bool bottomPole) {
  // A row has one vertex more than it has quads, so the step to the same column one row down is
  // columns + 1.
  const uint32_t stride = static_cast<uint32_t>(columns + 1);
  for (int i = 0; i + 1 < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      uint32_t d = first + static_cast<uint32_t>(i) * stride + static_cast<uint32_t>(j);  // top left
      uint32_t c = d + 1;                                                                 // top right
      uint32_t a = d + stride;                                                            // bottom left
      uint32_t b = a + 1;                                                                 // bottom right
      // At a bottom pole a and b lie on the same point, so a, b, c has no area and only a, c, d is
      // kept. At a top pole c and d coincide and a, b, c is kept instead. A sphere of 3 segments
      // and 2 rings thus gets 3 + 3 triangles.
      if (!(bottomPole && i + 2 == rows)) idx.insert(idx.end(), {a, b, c});
      if (!(topPole && i == 0)) idx.insert(idx.end(), {a, c, d});
    }
}

// A row of vertices around the y axis at height y with the given radius and normal slope.
void AddRow(Mesh& m, int segments, float radius, float y, float normalY, float normalRadial, float v) {
  auto& pos = m.EditPositions();
  auto& nrm = m.EditNormals();
  auto& uv = m.EditUvs();
  // The loop includes j == segments: that vertex repeats the first position but has u = 1 instead
  // of 0. Sharing one vertex would squeeze the whole texture backwards into the last quad.
  for (int j = 0; j <= segments; ++j) {
    // phi starts at +z and turns towards +x, which is to the right for a viewer outside, as
    // AddGridTriangles needs for its winding.
    float phi = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
    float s = std::sin(phi), c = std::cos(phi);
    pos.push_back({radius * s, y, radius * c});
    nrm.push_back(Vec3{normalRadial * s, normalY, normalRadial * c}.Normalized());
    uv.push_back({static_cast<float>(j) / static_cast<float>(segments), v});
  }
}

}  // namespace

Mesh MakeBoxMesh(Vec3 size) {
  Mesh m;
  m.name = "Box";
  const Vec3 h = size * 0.5f;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  auto& pos = m.EditPositions();
  auto& nrm = m.EditNormals();
  auto& uv = m.EditUvs();
  auto& idx = m.EditIndices();
  for (const Vec3& n : normals) {
    // v is the face's up direction: +y for the four sides. The top and bottom normals are parallel
    // to y, so there v runs along z instead, and u comes out as +x for both.
    Vec3 v = std::fabs(n.y) > 0.5f ? Vec3{0, 0, -n.y} : Vec3{0, 1, 0};
    Vec3 u = Cross(v, n);  // u x v = n, so (u, v) turn counter-clockwise seen from outside
    // Each face has its own four vertices, 24 in all, because a corner shared by three faces would
    // need three normals.
    const uint32_t base = static_cast<uint32_t>(pos.size());
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      // p is a corner of the cube from -1 to 1, stretched by the half size afterwards. For the +x
      // face the first corner is (1, -1, 1), which a size of (2, 4, 6) turns into (1, -2, 3).
      Vec3 p = n + u * c[0] + v * c[1];
      pos.push_back(Scale(p, h));
      nrm.push_back(n);
      uv.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
    }
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return m;
}

Mesh MakeSphereMesh(float radius, int segments, int rings) {
  // Fewer than 3 segments or 2 rings would enclose no volume; 2 rings give pole, equator, pole.
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  Mesh m;
  m.name = "Sphere";
  for (int i = 0; i <= rings; ++i) {
    // theta goes from 0 at the top pole to pi at the bottom one. Its sine and cosine give both the
    // row's radius and height and the normal, so the pole rows still get proper normals although
    // their radius is 0.
    float theta = kPi * static_cast<float>(i) / static_cast<float>(rings);
    AddRow(m, segments, radius * std::sin(theta), radius * std::cos(theta), std::cos(theta), std::sin(theta),
           1.0f - static_cast<float>(i) / static_cast<float>(rings));
  }
  AddGridTriangles(m.EditIndices(), 0, rings + 1, segments, true, true);
  return m;
}

Mesh MakeCylinderMesh(float radius, float height, int segments, bool caps) {
  segments = std::max(segments, 3);
  Mesh m;
  m.name = "Cylinder";
  const float h = height * 0.5f;
  // The top row goes in first because AddGridTriangles takes rows from top to bottom; the normals
  // point straight outwards, without a y part.
  AddRow(m, segments, radius, h, 0, 1, 1);
  AddRow(m, segments, radius, -h, 0, 1, 0);
  AddGridTriangles(m.EditIndices(), 0, 2, segments, false, false);
  if (caps) {
    for (int side = 0; side < 2; ++side) {
      const float y = side == 0 ? h : -h;
      const Vec3 n{0, side == 0 ? 1.0f : -1.0f, 0};
      auto& pos = m.EditPositions();
      auto& nrm = m.EditNormals();
      auto& uv = m.EditUvs();
      auto& idx = m.EditIndices();
      // The caps repeat the rim positions with normals along y, which keeps the edge to the side
      // hard. The rim vertices follow the centre, so they start at centre + 1.
      const uint32_t centre = static_cast<uint32_t>(pos.size());
      pos.push_back({0, y, 0});
      nrm.push_back(n);
      uv.push_back({0.5f, 0.5f});
      for (int j = 0; j <= segments; ++j) {
        float phi = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
        float s = std::sin(phi), c = std::cos(phi);
        pos.push_back({radius * s, y, radius * c});
        nrm.push_back(n);
        uv.push_back({0.5f + 0.5f * s, 0.5f + 0.5f * c});
      }
      for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
        uint32_t a = centre + 1 + j, b = a + 1;
        // Growing phi runs counter-clockwise seen from above, so the top cap uses the rim in order
        // and the bottom cap swaps a and b to face down.
        if (side == 0) idx.insert(idx.end(), {centre, a, b});
        else idx.insert(idx.end(), {centre, b, a});
      }
    }
  }
  return m;
}

Mesh MakeCapsuleMesh(float radius, float height, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 1);
  // Radius 0.5 and height 2 give half = 0.5, a straight part of length 1. A height below twice the
  // radius gives half = 0, a plain sphere that is taller than the height asked for.
  const float half = std::max(height * 0.5f - radius, 0.0f);  // height counts both caps
  const float total = 2 * (half + radius);
  Mesh m;
  m.name = "Capsule";
  int rows = 0;
  // The equator row is made twice, at +half and at -half, and the quads between these two rows are
  // the straight side. There are 2 * (rings + 1) rows in all.
  for (int hemi = 0; hemi < 2; ++hemi)
    for (int i = 0; i <= rings; ++i) {
      float theta = kPi * 0.5f * (static_cast<float>(hemi) + static_cast<float>(i) / static_cast<float>(rings));
      float centreY = hemi == 0 ? half : -half;
      float y = centreY + radius * std::cos(theta);
      // v is the share of the total height, 0 at the bottom and 1 at the top; a capsule of no size
      // takes 0.5 rather than dividing by zero.
      AddRow(m, segments, radius * std::sin(theta), y, std::cos(theta), std::sin(theta),
             total > 0 ? (y + half + radius) / total : 0.5f);
      ++rows;
    }
  AddGridTriangles(m.EditIndices(), 0, rows, segments, true, true);
  return m;
}

Mesh MakeRingMesh(float innerRadius, float outerRadius, int segments) {
  segments = std::max(segments, 3);
  Mesh m;
  m.name = "Ring";
  auto& pos = m.EditPositions();
  auto& nrm = m.EditNormals();
  auto& uv = m.EditUvs();
  auto& idx = m.EditIndices();
  // An outer radius of 0.5 gives span = 1, so the rim point at x = 0.5 gets u = 1 and the one at x
  // = -0.5 gets u = 0.
  const float span = outerRadius > 0 ? 0.5f / outerRadius : 0.0f;  // planar uv over the outer square
  for (int j = 0; j <= segments; ++j) {
    float phi = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
    float c = std::cos(phi), s = std::sin(phi);
    // Each step adds an inner and then an outer vertex, so even indices are inner and odd ones
    // outer; the index loop below relies on this.
    for (float r : {innerRadius, outerRadius}) {
      pos.push_back({r * c, r * s, 0});
      nrm.push_back({0, 0, 1});
      uv.push_back({0.5f + r * c * span, 0.5f + r * s * span});
    }
  }
  for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
    // For j = 0 the triangles are 0, 1, 3 and 0, 3, 2, counter-clockwise seen from +z.
    uint32_t in0 = 2 * j, out0 = in0 + 1, in1 = in0 + 2, out1 = in0 + 3;
    idx.insert(idx.end(), {in0, out0, out1, in0, out1, in1});
  }
  return m;
}

Mesh MakeQuadMesh(float width, float height) {
  Mesh m;
  m.name = "Quad";
  const float w = width * 0.5f, h = height * 0.5f;
  // The corners run counter-clockwise seen from +z, starting at the bottom left; the uvs below use
  // the same order.
  m.EditPositions() = {{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}};
  m.EditNormals() = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  m.EditUvs() = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m.EditIndices() = {0, 1, 2, 0, 2, 3};
  return m;
}

}  // namespace engine
