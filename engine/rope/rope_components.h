// The rope simulator in the scene: the solver as a component on the solver object, and on each
// rope's object its body (rope or rod), blueprint, cursor and pins; board colliders anywhere.
// Bodies load into the solver found on their own object or a parent when they become live, so a
// rope's particles have solver slots as soon as its object is active. Each fixed step (60 a
// second) the pins follow their transforms and the solver steps; after LateUpdate the display
// positions are interpolated and every body's interpolation event is raised.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/lifecycle.h"
#include "engine/core/math.h"
#include "engine/rope/impostors.h"
#include "engine/rope/solver.h"

namespace engine {

class RopeActorComponent;
class RopePin;
class RopeColliderComponent;

class RopeSolverComponent : public Component {
  QUORL_COMPONENT(RopeSolverComponent, Component)
 public:
  Vec3 gravity{0, -9.81f, 0};
  float damping = 1.0f;
  int substeps = 10;
  int iterations = 1;
  bool collisions = true;

  RopeSolver& solver() { return solver_; }
  const RopeSolver& solver() const { return solver_; }

  // The frame loop's hooks (registered while enabled); callable directly without a loop.
  void FixedStep(float dt);
  void InterpolateFrame(float alpha);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class RopeActorComponent;
  void ApplySettings();
  void SyncColliders();
  RopeSolver solver_;
  std::vector<Ref<RopeActorComponent>> actors_;
  SystemId fixedSystem_ = -1, interpolationSystem_ = -1;
};

// A blueprint as scene data: the path in the body's own space, thickness, resolution, pool.
class RopeBlueprintComponent : public Component {
  QUORL_COMPONENT(RopeBlueprintComponent, Component)
 public:
  std::vector<Vec3> path;
  float thickness = 0.1f;
  float resolution = 1.5f;
  int poolSize = 0;
  float particleMass = 0.05f;
  Color color = Color::White();

  RopeBlueprint ToBlueprint() const;
};

// What ropes and rods share: loading into a solver and the body's view of its particles.
class RopeActorComponent : public Component {
 public:
  static const TypeInfo& StaticType() {
    return DescribeType<RopeActorComponent>("RopeActorComponent", &Component::StaticType());
  }
  const TypeInfo& type() const override { return StaticType(); }
  static void Describe(TypeBuilder<RopeActorComponent>& t);

  Ref<RopeBlueprintComponent> blueprint;  // empty: the blueprint on this object
  float bendCompliance = 1e-3f;
  float friction = 0.3f;
  bool collides = true;
  bool selfCollides = true;

  bool isLoaded() const;
  RopeSolverComponent* solver() const;  // null while not loaded
  const RopeActor* actor() const;       // the simulated body, null while not loaded
  RopeActorId actorId() const { return actorId_; }
  int particleCount() const;                   // active particles; 0 while not loaded
  std::span<const int> solverIndices() const;  // particle i -> solver slot
  bool usesOrientedParticles() const { return kind_ == RopeActorKind::Rod; }
  float restLength() const;
  // The body's particles in its own order, as the solver holds them (RopeSolver::ReadParticles,
  // WriteParticles): what level files and board snapshots keep. False while not loaded, and
  // for a write whose lists do not fit the particle count (nothing is written then).
  bool ReadParticles(RopeParticleState& out) const;
  bool WriteParticles(const RopeParticleState& in);
  // The world position of a solver slot's particle (as last interpolated); zero while not loaded.
  Vec3 GetParticlePosition(int solverIndex) const;
  void ResetParticles();  // back to the blueprint at the body's present place, at rest

  // Raised once per rendered frame after interpolation, with this body as argument.
  int SubscribeInterpolation(std::function<void(RopeActorComponent&)> handler);
  void UnsubscribeInterpolation(int token);

  void OnEnable() override { Load(); }
  void OnDisable() override { Unload(); }
  void OnDestroy() override { Unload(); }

 protected:
  explicit RopeActorComponent(RopeActorKind kind) : kind_(kind) {}

 private:
  friend class RopeSolverComponent;
  friend class RopePin;
  friend class RopeCursor;
  void Load();
  void Unload();
  void AttachPin(RopePin* pin);
  void UpdatePinTargets();
  void RaiseInterpolation();
  RopeSolver* coreSolver() const;

  RopeActorKind kind_;
  Ref<RopeSolverComponent> solver_;
  RopeActorId actorId_;
  std::vector<Ref<RopePin>> pins_;
  Event<RopeActorComponent&> interpolated_;
  bool warned_ = false;
};

class RopeBody final : public RopeActorComponent {
  QUORL_COMPONENT(RopeBody, RopeActorComponent)
 public:
  RopeBody() : RopeActorComponent(RopeActorKind::Rope) {}
};

class RodBody final : public RopeActorComponent {
  QUORL_COMPONENT(RodBody, RopeActorComponent)
 public:
  RodBody() : RopeActorComponent(RopeActorKind::Rod) {}
};

// Changes the body's rest length beside its fixed end (particle 0): ChangeLength adds or removes
// particles there, clamped to [0, the pool's length]; when the rope gets shorter than the gap
// between its first and last pins, the last pin (the plug) lets go.
class RopeCursor : public Component {
  QUORL_COMPONENT(RopeCursor, Component)
 public:
  Ref<RopeActorComponent> body;  // empty: the body on this object
  void ChangeLength(float newLength);

 private:
  RopeActorComponent* Body() const;
};

// Holds one particle of a body at a transform: the fixed end at the knot, the moving end at the
// plug. particle counts from the start (0) or, when negative, from the end (-1 is the last).
class RopePin : public Component {
  QUORL_COMPONENT(RopePin, Component)
 public:
  Ref<RopeActorComponent> body;  // empty: the body on this object
  Ref<Transform> target;         // empty: this object's transform
  Vec3 offset;                   // in the target's space
  int particle = 0;

  bool isAttached() const;  // false once the cursor made it let go (until ResetParticles)
  Vec3 TargetPosition() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RopeActorComponent;
  RopeActorComponent* Body() const;
  RopePinId pinId_;
  Ref<RopeActorComponent> attachedTo_;
};

// Static shapes the ropes lie against (the board behind them). They join the solver in their
// `solver` field, or else the first one that steps; they are read once, when they join.
class RopeColliderComponent : public Component {
 public:
  static const TypeInfo& StaticType() {
    return DescribeType<RopeColliderComponent>("RopeColliderComponent", &Component::StaticType());
  }
  const TypeInfo& type() const override { return StaticType(); }
  static void Describe(TypeBuilder<RopeColliderComponent>& t);

  Ref<RopeSolverComponent> solver;
  float friction = 0.3f;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  virtual RopeColliderId AddTo(RopeSolver& solver) const = 0;

 private:
  friend class RopeSolverComponent;
  Ref<RopeSolverComponent> joined_;
  RopeColliderId colliderId_;
};

class RopeBoxCollider final : public RopeColliderComponent {
  QUORL_COMPONENT(RopeBoxCollider, RopeColliderComponent)
 public:
  Vec3 center;         // in this object's space
  Vec3 size{1, 1, 1};  // scaled by the object's scale

 protected:
  RopeColliderId AddTo(RopeSolver& solver) const override;
};

// A plane through this object's position, facing along its local +z.
class RopePlaneCollider final : public RopeColliderComponent {
  QUORL_COMPONENT(RopePlaneCollider, RopeColliderComponent)
 protected:
  RopeColliderId AddTo(RopeSolver& solver) const override;
};

}  // namespace engine
