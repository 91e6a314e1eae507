// A smooth tube along an actor's particles for drawing the rope: a Catmull-Rom curve through the
// display positions, rings carried along it without twisting. Rebuilt while the rope moves, in one pass,
// straight into the arrays it is drawn from and in the space it is drawn in; the ring directions
// come from a table made once per tube. After the first build it reuses its storage (sized for
// the rope's whole particle pool).
#pragma once

#include <vector>

#include "engine/rope/rope_mesh.h"
#include "engine/rope/solver.h"

namespace engine {

struct TubeSettings {
  int sides = 8;         // vertices around a ring
  int subdivisions = 2;  // rings per segment
  float radiusScale = 1.0f;
};

// Where a build writes: the vertex arrays of whatever mesh draws the tube.
struct TubeArrays {
  std::vector<Vec3>& positions;
  std::vector<Vec3>& normals;
  std::vector<Vec2>& uvs;
  std::vector<Color>& colors;
  std::vector<uint32_t>& indices;
};

class TubeMeshBuilder {
 public:
  TubeSettings settings;

  // Builds in world space into mesh().
  void Update(const RopeActor& actor);
  // Builds into `out`, every vertex taken through `toSpace` (normals renormalised). Indices
  // and colours are written only when the ring count, the sides or the colour change, so
  // `out` must be the same arrays every time. True when the indices were written.
  bool Build(const RopeActor& actor, const Mat4& toSpace, TubeArrays out);
  // Whether the last Build, with these settings and `toSpace`, was of the actor as it is shown
  // now (the same shownVersion and colour): then its arrays hold, and a rope at rest keeps them.
  bool IsBuilt(const RopeActor& actor, const Mat4& toSpace) const;
  // The same tube along a curve through `points` (a Catmull-Rom one, as along particles), of
  // one radius and colour: for a drawn piece that no solver moves.
  bool BuildAlong(const std::vector<Vec3>& points, float radius, Color color, const Mat4& toSpace, TubeArrays out);
  const RopeMesh& mesh() const { return mesh_; }

 private:
  // Sizes the arrays for `rings` rings of `sides` (the ring tables too); true when the vertex
  // count changed.
  bool Size(int rings, int sides, TubeArrays out);
  bool ClearIndices(TubeArrays out);
  // The rings round centers_ and ringRadii_, their colour and, when their count changed, the
  // triangles.
  bool WriteRings(int rings, int sides, bool resized, Color color, const Mat4& toSpace, TubeArrays out);
  RopeMesh mesh_;
  std::vector<Vec3> centers_;
  std::vector<float> ringRadii_;
  std::vector<float> cosines_, sines_;  // around a ring, for ringSides_ (zeros to a multiple of 4)
  int ringSides_ = -1;
  int indexedRings_ = -1;
  int indexedSides_ = -1;
  bool colored_ = false;
  Color color_;
  // What the last Build was of (IsBuilt).
  uint64_t builtVersion_ = 0;
  Mat4 builtSpace_;
  TubeSettings builtSettings_;
};

}  // namespace engine
