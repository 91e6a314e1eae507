// The rope simulator: particles in flat per-slot arrays, moved by extended position-based
// dynamics with small substeps at a fixed rate, drawn from positions interpolated between steps.
// Actors (ropes, rods) own a pool of slots; their solver-index table maps particle i to a slot.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/rope/blueprint.h"

namespace engine {

class RopeSolver;
struct RopeSolverState;

enum class RopeActorKind {
  Rope,  // particles without orientation: stretch and bending
  Rod,   // oriented particles: stretch-shear and bend-twist
};

struct RopeActorId {
  int index = -1;
  uint32_t generation = 0;
  bool IsNull() const { return index < 0; }
  bool operator==(const RopeActorId&) const = default;
};
struct RopePinId {
  int index = -1;
  uint32_t generation = 0;
  bool IsNull() const { return index < 0; }
  bool operator==(const RopePinId&) const = default;
};
struct RopeColliderId {
  int index = -1;
  uint32_t generation = 0;
  bool IsNull() const { return index < 0; }
  bool operator==(const RopeColliderId&) const = default;
};

struct RopeActorDef {
  RopeActorKind kind = RopeActorKind::Rope;
  RopeBlueprint blueprint;
  // The actor's frame: blueprint space to world (no scale: sizes are the blueprint's).
  // ResetParticles uses the frame of the moment.
  Vec3 position;
  Quat rotation;
  float stretchCompliance = 0.0f;  // 0 is as stiff as the solver gets
  float bendCompliance = 1e-3f;    // larger drapes more
  float friction = 0.3f;
  bool collides = true;      // with other actors
  bool selfCollides = true;  // distant parts of itself
};

// One simulated body, owned by its solver; the pointer stays valid until the actor is destroyed.
struct RopeActor {
  RopeSolver* solver = nullptr;
  RopeActorId id;
  RopeActorDef def;
  RopeLayout layout;               // the blueprint, sampled once
  int particleCount = 0;           // active particles
  std::vector<int> solverIndices;  // particle i -> slot; entries from particleCount on are the idle pool
  std::vector<float> restLengths;  // segment i joins particles i and i+1
  std::vector<Quat> restDarboux;   // rods: rest bend and twist between particles i and i+1
  float restLength = 0;            // sum of the active segments' rest lengths

  bool usesOrientedParticles() const { return def.kind == RopeActorKind::Rod; }
  int poolSize() const { return static_cast<int>(solverIndices.size()); }
  float maxLength() const { return (poolSize() - 1) * layout.spacing; }

  Event<const RopeActor&> interpolated;  // raised by RopeSolver::Interpolate

  // Changes (to a value no actor had before) when a drawing of the actor would: a particle shown
  // more than RopeSolver::kRestTolerance from where it was shown at the last change, or a new
  // particle count. Drawings built at one value can be kept while it holds: the rope is at rest.
  uint64_t shownVersion = 0;
  int shownCount = -1;  // the particle count at the last change
};

// One actor's particles in its own particle order, as the solver holds them: what level files
// save and load, and what a search restores to branch from a board.
struct RopeParticleState {
  std::vector<Vec4> positions, velocities, angularVelocities;
  std::vector<Quat> orientations;  // actors with oriented particles only; else empty, as is angularVelocities
};

struct RopeSolverSettings {
  Vec3 gravity{0, -9.81f, 0};
  float damping = 1.0f;    // share of velocity lost per second; ropes settle in a few seconds
  int substeps = 10;       // per fixed step; at least 1
  int iterations = 1;      // constraint passes per substep
  bool collisions = true;  // between actors and against the static colliders
  float maxSpeed = 50.0f;  // particles never move faster: a jolt (a big length change) cannot explode
};

class RopeSolver {
 public:
  // Per axis, in world units: three fifths of a pixel on a phone at three device pixels per CSS
  // pixel (the board 390 CSS px wide), above the wander of a settled board's contacts (about 1e-4
  // every few steps on level 0, which at 1e-4 rebuilt two tubes nearly every frame) and of a board
  // still settling (at 5e-4, level 0 redrew a tube or a stitch nearly every frame until 17 s of
  // play; now until 9 s). What is shown only: the physics and the checkers read the particles.
  static constexpr float kRestTolerance = 1.5e-3f;

  explicit RopeSolver(const RopeSolverSettings& settings = {});
  ~RopeSolver();
  RopeSolver(const RopeSolver&) = delete;
  RopeSolver& operator=(const RopeSolver&) = delete;

  RopeSolverSettings& settings();
  const RopeSolverSettings& settings() const;

  // Actors. Creating one may grow the slot arrays; stepping never does.
  RopeActorId CreateActor(const RopeActorDef& def);
  void DestroyActor(RopeActorId id);
  const RopeActor* GetActor(RopeActorId id) const;  // null for a destroyed or unknown id
  void SetActorFrame(RopeActorId id, Vec3 position, Quat rotation);
  void ResetParticles(RopeActorId id);  // back to the blueprint in the actor's frame, at rest
  // Adds or removes particles at the cursor (beside the fixed end, particle 0) until the rest
  // length is newLength, clamped to [0, maxLength]. When the rope gets shorter than the distance
  // between its first and last pins, the last pin lets go.
  void ChangeLength(RopeActorId id, float newLength);
  int SubscribeInterpolation(RopeActorId id, std::function<void(const RopeActor&)> handler);
  void UnsubscribeInterpolation(RopeActorId id, int token);

  // Pins hold a particle at a world point; each step carries it there from where it was.
  // The pin follows its particle when the cursor adds or removes particles before it.
  RopePinId AddPin(RopeActorId actor, int particle, Vec3 target);
  void RemovePin(RopePinId pin);
  void SetPinTarget(RopePinId pin, Vec3 target);
  void SetPinEnabled(RopePinId pin, bool enabled);
  bool IsPinEnabled(RopePinId pin) const;
  int PinParticle(RopePinId pin) const;  // -1 for an unknown pin

  // Static colliders the scene declares (the board behind the ropes).
  RopeColliderId AddPlane(Vec3 point, Vec3 normal, float friction = 0.3f);
  RopeColliderId AddBox(Vec3 center, Vec3 halfExtents, Quat rotation = {}, float friction = 0.3f);
  void RemoveCollider(RopeColliderId collider);

  // An actor's active particles, copied out or in. WriteParticles wants exactly the actor's
  // particle count in every list it uses and writes nothing otherwise; both are false for an
  // unknown actor. Written between steps, the values are the state the next step starts from.
  bool ReadParticles(RopeActorId id, RopeParticleState& out) const;
  bool WriteParticles(RopeActorId id, const RopeParticleState& in);

  // Per-slot arrays. Values written between steps are the state the next step starts from.
  int SlotCount() const;
  std::span<Vec4> positions();
  std::span<Vec4> velocities();
  std::span<Vec4> angularVelocities();
  std::span<Quat> orientations();
  std::span<const Vec4> positions() const;
  std::span<const Vec4> velocities() const;
  std::span<const Vec4> angularVelocities() const;
  std::span<const Quat> orientations() const;
  std::span<const float> invMasses() const;
  std::span<const float> radii() const;
  std::span<const int> actorOfSlot() const;       // owning actor's index, -1 for a free slot
  std::span<const Vec4> renderPositions() const;  // interpolated for display
  std::span<const Quat> renderOrientations() const;

  void Step(float dt);  // one fixed step: settings().substeps substeps
  // Display state between the last two steps, each actor's shownVersion, then actor events. The
  // frame loop keeps the fixed-step clock and says how far between steps the frame is.
  void Interpolate(float alpha);
  int StepCount() const;

  // Diagnostics: runs after every substep (tests use it to watch for pass-through).
  using SubstepObserver = void (*)(const RopeSolver& solver, void* user);
  void SetSubstepObserver(SubstepObserver observer, void* user);

 private:
  std::unique_ptr<RopeSolverState> state_;
};

}  // namespace engine
