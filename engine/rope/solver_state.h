// Inside the rope solver: the state every stage of the step reads and writes, and the stages.
// One step is a plain pipeline over these arrays (see RopeSolver::Step in solver.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/id_pool.h"
#include "engine/rope/solver.h"

namespace engine::rope_detail {

// A segment of an actor's chain: a capsule between two particles.
struct Segment {
  int a, b;      // slots
  float rest;    // rest length
  float radius;  // capsule radius
  int actor;     // actor index
  int index;     // segment index along its actor
};

struct Chain {  // one actor's run of segments in the segment array
  int first, count;
  int particleFirst;  // its count + 1 particles' slots in chainSlots
  float compliance;
  float bendCompliance;
  bool oriented;
  int slotRun;  // the first slot when the particles' slots follow one another, else -1
};

// One chain's particles in flat arrays while its constraints are solved (sized for the largest
// pool, so solving never allocates).
struct ChainScratch {
  std::vector<float> x, y, z, w, pw;  // pw: the positions' fourth lanes, handed back untouched
  std::vector<float> nx, ny, nz, lambda;
  std::vector<float> diag, lower, rhs, top, bottom, topRhs, bottomRhs;
  void Reserve(size_t particles);
};

// Up to four chains of one length and kind, solved side by side in SIMD lanes: each lane does
// exactly the arithmetic the chain would alone.
struct ChainGroup {
  int chain[4];
  int count;
  int laneFirst;  // the group's bend shares, four floats a particle (one per lane), from here
};

// The lanes' counterpart of ChainScratch: four floats per particle or segment.
struct LaneScratch {
  std::vector<float> x, y, z, pw, w;
  std::vector<float> nx, ny, nz, lambda;
  std::vector<float> diag, lower, rhs, top, bottom, topRhs, bottomRhs;
  void Reserve(size_t particles);
};

struct BendTwist {  // two consecutive oriented particles of a rod
  int a, b;
  Quat restDarboux;
  float compliance;
};

struct Pin {
  RopeActorId actor;
  int particle = -1;
  int originalParticle = -1;  // where ResetParticles puts it back
  Vec3 target;
  bool enabled = true;
  bool releasedByCursor = false;  // ResetParticles takes such a pin up again
};

enum class ColliderShape { Plane, Box };
struct Collider {
  ColliderShape shape = ColliderShape::Plane;
  Vec3 center;       // plane: a point on it
  Vec3 normal;       // plane only
  Vec3 halfExtents;  // box only
  Quat rotation;     // box only
  float friction = 0.3f;
};

struct ActiveSlotPin {  // a pin resolved to its slot for this step
  int slot;
  Vec3 start, target;
};

struct Candidate {  // two segments (by their particles' slots) that may touch during this step
  int a0, a1, b0, b1;
  float reach;  // sum of the capsule radii
  float friction;
};
struct ColliderCandidate {
  int slot, collider;
};
struct ActorCollision {  // per actor index, rebuilt with the constraints
  bool collides, selfCollides;
  int selfExclusion;  // segments closer than this along the rope never collide
  float friction;
  int segmentEnd;  // one past the actor's last segment in the segment array
};
struct GridEntry {  // a segment in one grid cell, with what the pair test needs at hand
  Vec3 min;
  int segment;  // after min and max, so that each loads as four floats
  Vec3 max;
  int actor;
  int cx, cy;
};

struct SegmentCells {  // the grid cells of a segment's box: nx by ny from (x0, y0)
  int x0, y0, nx, ny;
};

struct Aabb {
  Vec3 min, max;
};

}  // namespace engine::rope_detail

namespace engine {

struct RopeSolverState {
  RopeSolver* owner = nullptr;
  RopeSolverSettings settings;

  // Per slot, visible through RopeSolver.
  std::vector<Vec4> positions, velocities, angularVelocities;
  std::vector<Quat> orientations;
  std::vector<float> invMasses, radii;
  std::vector<int> actorOfSlot;
  std::vector<Vec4> renderPositions;
  std::vector<Vec4> shownPositions;  // the render positions at their actor's last shownVersion
  std::vector<Quat> renderOrientations;

  // Per slot, inside the step.
  std::vector<Vec4> stepStartPositions;  // interpolation runs from these to positions
  std::vector<Quat> stepStartOrientations;
  std::vector<Vec4> prevPositions;  // start of the current substep
  std::vector<Quat> prevOrientations;
  std::vector<float> w;   // inverse mass used by the constraints: pinned and idle slots are 0
  std::vector<float> wq;  // inverse rotational mass, oriented slots only
  std::vector<uint8_t> pinned;
  std::vector<float> travel;  // how far each particle may move this step (collision margins)

  IdPool<std::unique_ptr<RopeActor>> actors;  // null where an actor was destroyed
  std::vector<int> pendingDestroy;            // actors destroyed while events ran
  bool raisingEvents = false;

  IdPool<rope_detail::Pin> pins;
  IdPool<rope_detail::Collider> colliders;

  // Constraints, rebuilt from the actors at the start of every step.
  std::vector<rope_detail::Segment> segments;
  std::vector<rope_detail::Chain> chains;
  std::vector<int> chainSlots;             // each chain's particles in order, as slots
  std::vector<float> bendA, bendB, bendC;  // per chain particle b: the shares of the bend around it
  std::vector<rope_detail::BendTwist> bendTwists;
  std::vector<rope_detail::ActiveSlotPin> stepPins;
  std::vector<rope_detail::ActorCollision> actorCollision;

  rope_detail::ChainScratch chainScratch;
  std::vector<rope_detail::ChainGroup> chainGroups;              // chains of two or more lanes
  std::vector<int> openGroups;                                   // scratch for grouping
  std::vector<float> laneBendA, laneBendB, laneBendC, laneRest;  // per group, lane by lane
  rope_detail::LaneScratch laneScratch;

  // Collision detection, once per step.
  std::vector<rope_detail::Aabb> segmentBounds;
  std::vector<rope_detail::SegmentCells> segmentCells;
  std::vector<uint32_t> gridEntryBucket;  // each entry's bucket, segments in order
  std::vector<uint64_t> gridBucketBits;   // the buckets holding entries
  std::vector<int> gridFilled;            // those buckets, in order
  std::vector<rope_detail::GridEntry> gridSorted;
  std::vector<int> gridBucketStart;
  std::vector<rope_detail::Candidate> candidates;
  std::vector<rope_detail::ColliderCandidate> colliderCandidates;
  std::vector<int> colliderHits;  // per collider, the lanes of four particles near it

  int stepCount = 0;
  RopeSolver::SubstepObserver observer = nullptr;
  void* observerUser = nullptr;

  RopeActor* Actor(RopeActorId id) const;
  int SlotCount() const { return static_cast<int>(positions.size()); }
};

}  // namespace engine

namespace engine::rope_detail {

// Stages of one step, in pipeline order (solver.cpp runs them).
void BuildConstraints(RopeSolverState& s);
void PrepareMasses(RopeSolverState& s, float dt);
void FindCandidates(RopeSolverState& s);
void IntegrateParticles(RopeSolverState& s, float h);
void MovePins(RopeSolverState& s, float fraction);
void GroupChains(RopeSolverState& s);  // after BuildConstraints
void PrepareBending(RopeSolverState& s, float h);
void SolveRods(RopeSolverState& s, float h);
void SolveChains(RopeSolverState& s, float h);  // bending and stretch
void SolveContacts(RopeSolverState& s);
void SolveColliders(RopeSolverState& s);
void UpdateVelocities(RopeSolverState& s, float h);

// Cursor and reset (cursor.cpp).
void ChangeActorLength(RopeSolverState& s, RopeActor& actor, float newLength);
void ResetActorParticles(RopeSolverState& s, RopeActor& actor);

// Small geometry shared by the stages.
void ClosestPointsOnSegments(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1, float& s, float& t);
inline Vec3 Xyz(const Vec4& v) { return {v.x, v.y, v.z}; }
inline Vec4 WithXyz(Vec3 v, float w) { return {v.x, v.y, v.z, w}; }

}  // namespace engine::rope_detail
