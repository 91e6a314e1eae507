/*
 * Turns a polyline into evenly spaced particles, each with a position and an orientation. Unusable
 * numbers and points are replaced or dropped first; the remaining path's length then fixes a whole
 * number of segments, one walk along it places the particles, and a last pass derives the
 * orientations from those positions. Each step needs the result of the one before, and nothing is
 * kept between calls.
 */
#include "engine/rope/blueprint.h"

#include <cmath>

namespace engine {
namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The rotation taking direction `from` onto `to` by the shortest arc (both unit length).
Quat FromToRotation(Vec3 from, Vec3 to) {
  float d = Dot(from, to);
  // For nearly opposite directions the cross product vanishes and gives no axis, so a half turn is
  // made about a perpendicular one, found with y when from lies along x.
  if (d < -0.999999f) {
    Vec3 axis = Cross({1, 0, 0}, from);
    if (axis.LengthSq() < 1e-6f) axis = Cross({0, 1, 0}, from);
    return Quat::AxisAngle(axis, kPi);
  }
  // At a right angle d is 0 and c has length 1, so normalising gives w = 0.707, the cosine of half
  // the angle.
  Vec3 c = Cross(from, to);
  return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

}  // namespace

float PathLength(const std::vector<Vec3>& path) {
  float length = 0;
  for (size_t i = 1; i < path.size(); ++i) length += Distance(path[i - 1], path[i]);
  return length;
}

RopeLayout SampleBlueprint(const RopeBlueprint& blueprint) {
  RopeLayout layout;
  float thickness = std::isfinite(blueprint.thickness) && blueprint.thickness > 1e-5f ? blueprint.thickness : 0.1f;
  float resolution = std::isfinite(blueprint.resolution) && blueprint.resolution > 1e-3f ? blueprint.resolution : 1.0f;
  layout.radius = thickness * 0.5f;
  float mass = std::isfinite(blueprint.particleMass) && blueprint.particleMass > 1e-6f ? blueprint.particleMass : 0.05f;
  layout.invMass = 1.0f / mass;

  std::vector<Vec3> path;
  for (Vec3 p : blueprint.path)
    if (Finite(p) && (path.empty() || Distance(path.back(), p) > 1e-7f)) path.push_back(p);

  float length = PathLength(path);
  float nominal = thickness / resolution;
  // Keep absurd paths from asking for millions of particles.
  int segments = length > 0 ? static_cast<int>(std::lround(length / nominal)) : 0;
  segments = std::min(std::max(segments, length > 0 ? 1 : 0), 100000);
  // Spacing stretches to fit whole segments: length 1.02 at nominal 0.0667 gives 15.3, hence 15
  // segments of 0.068 and 16 particles.
  layout.spacing = segments > 0 ? length / segments : nominal;

  if (path.empty()) path.push_back({});
  layout.positions.reserve(segments + 1);
  layout.positions.push_back(path[0]);
  size_t edge = 1;
  float edgeStart = 0;  // arc length at path[edge - 1]
  for (int i = 1; i < segments; ++i) {
    float at = i * layout.spacing;
    // The distance only grows, so edge never moves back; the size test keeps it on the last edge
    // when rounding overshoots.
    while (edge + 1 < path.size() && edgeStart + Distance(path[edge - 1], path[edge]) < at) {
      edgeStart += Distance(path[edge - 1], path[edge]);
      ++edge;
    }
    float edgeLength = Distance(path[edge - 1], path[edge]);
    float t = edgeLength > 0 ? Clamp01((at - edgeStart) / edgeLength) : 0;
    layout.positions.push_back(Lerp(path[edge - 1], path[edge], t));
  }
  // Copied, not interpolated, so the rope ends exactly on the path's last point.
  if (segments > 0) layout.positions.push_back(path.back());

  // Frames carried along the rope by the smallest turn each time, so rods start untwisted.
  int n = static_cast<int>(layout.positions.size());
  layout.orientations.resize(n);
  Quat frame;
  Vec3 axis{0, 0, 1};
  for (int i = 0; i < n; ++i) {
    Vec3 tangent = i + 1 < n ? (layout.positions[i + 1] - layout.positions[i]).Normalized()
                             : (n > 1 ? (layout.positions[i] - layout.positions[i - 1]).Normalized() : axis);
    if (tangent.LengthSq() < 0.5f) tangent = axis;
    frame = (FromToRotation(axis, tangent) * frame).Normalized();
    axis = tangent;
    layout.orientations[i] = frame;
  }
  layout.poolSize = std::max(n, std::min(blueprint.poolSize, 100000));
  return layout;
}

}  // namespace engine
