/*
 * Connects scene components to the particle solver. A body loads by finding a solver component up
 * its transform chain, creating an actor there and adding itself to that component's actors_. Pins
 * and colliders tolerate any order of enabling: a pin waits in its body's pins_ until the body
 * loads, and a collider waits in a shared list until a solver steps. Each fixed step then pushes
 * settings, takes in colliders and moves pin targets before the solver advances. Components refer
 * to each other through Ref, which is tested before use because the other side may be gone.
 */
#include "engine/rope/rope_components.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/log/assert.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/time/time.h"

namespace engine {
namespace {

// Colliders waiting for a solver, and those in one: the solver picks them up as it steps.
std::vector<Ref<RopeColliderComponent>>& LiveColliders() {
  // One list for all solver components, built on first use.
  static std::vector<Ref<RopeColliderComponent>> colliders;
  return colliders;
}

RopeSolverComponent* FindSolverFor(const Component& c) {
  // Starts at the component's own object, so the nearest solver wins over one further up.
  for (Transform* t = c.transform(); t; t = t->parent())
    if (auto* solver = t->gameObject()->GetComponent<RopeSolverComponent>()) return solver;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Solver

QUORL_DESCRIBE(RopeSolverComponent) {
  t.Field("gravity", &RopeSolverComponent::gravity);
  t.Field("damping", &RopeSolverComponent::damping);
  t.Field("substeps", &RopeSolverComponent::substeps);
  t.Field("iterations", &RopeSolverComponent::iterations);
  t.Field("collisions", &RopeSolverComponent::collisions);
}

void RopeSolverComponent::ApplySettings() {
  // Runs on enabling and again before each step, so edits to the public fields take effect at the
  // next step. The clamps apply to the solver's copy alone: substeps of 0 runs as 1 and 100 as 64,
  // while the field keeps what was set.
  RopeSolverSettings& s = solver_.settings();
  s.gravity = gravity;
  s.damping = damping;
  s.substeps = std::clamp(substeps, 1, 64);
  s.iterations = std::clamp(iterations, 1, 16);
  s.collisions = collisions;
}

void RopeSolverComponent::OnEnable() {
  ApplySettings();
  // Both hooks capture this, so OnDisable has to remove them.
  fixedSystem_ = AddSystem(FramePhase::FixedStep, [this] { FixedStep(Time::fixedDeltaTime()); });
  // The time the frame loop has not stepped yet decides how far between steps to draw.
  interpolationSystem_ =
      AddSystem(FramePhase::AfterLateUpdate, [this] { InterpolateFrame(Time::fixedStepFraction()); });
}

void RopeSolverComponent::OnDisable() {
  RemoveSystem(fixedSystem_);
  RemoveSystem(interpolationSystem_);
  fixedSystem_ = interpolationSystem_ = -1;
}

void RopeSolverComponent::OnDestroy() {
  for (auto& ref : actors_)
    if (RopeActorComponent* a = ref.get()) a->Unload();
  actors_.clear();
}

void RopeSolverComponent::SyncColliders() {
  auto& live = LiveColliders();
  // Drops colliders that no longer exist, since the loop below dereferences each entry unchecked.
  std::erase_if(live, [](const Ref<RopeColliderComponent>& c) { return !c; });
  for (auto& ref : live) {
    RopeColliderComponent* c = ref.get();
    // Skips colliders already in a solver and those that name a different one. An empty solver
    // field lets whichever solver steps first take the collider.
    if (c->joined_ || (c->solver && c->solver.get() != this)) continue;
    c->colliderId_ = c->AddTo(solver_);
    // Keeps the collider from being added again next step, and tells its OnDisable which solver to
    // remove it from.
    c->joined_ = this;
  }
}

void RopeSolverComponent::FixedStep(float dt) {
  ApplySettings();
  SyncColliders();
  // Must come before the loop below, which calls through each ref without a test. Pin targets are
  // set ahead of Step so that it works towards this step's places, not the last one's.
  std::erase_if(actors_, [](const Ref<RopeActorComponent>& a) { return !a; });
  for (auto& ref : actors_) ref->UpdatePinTargets();
  solver_.Step(dt);
}

void RopeSolverComponent::InterpolateFrame(float alpha) { solver_.Interpolate(alpha); }

// ---------------------------------------------------------------------------------------------
// Blueprint

QUORL_DESCRIBE(RopeBlueprintComponent) {
  t.Field("path", &RopeBlueprintComponent::path);
  t.Field("thickness", &RopeBlueprintComponent::thickness);
  t.Field("resolution", &RopeBlueprintComponent::resolution);
  t.Field("poolSize", &RopeBlueprintComponent::poolSize);
  t.Field("particleMass", &RopeBlueprintComponent::particleMass);
  t.Field("color", &RopeBlueprintComponent::color);
}

// Load takes this copy when it creates the actor. ResetParticles passes the solver a new frame but
// no new blueprint, so edits here reach a body when it loads again.
RopeBlueprint RopeBlueprintComponent::ToBlueprint() const {
  RopeBlueprint b;
  b.path = path;
  b.thickness = thickness;
  b.resolution = resolution;
  b.poolSize = poolSize;
  b.particleMass = particleMass;
  b.color = color;
  return b;
}

// ---------------------------------------------------------------------------------------------
// Bodies

void RopeActorComponent::Describe(TypeBuilder<RopeActorComponent>& t) {
  t.Field("blueprint", &RopeActorComponent::blueprint);
  t.Field("bendCompliance", &RopeActorComponent::bendCompliance);
  t.Field("friction", &RopeActorComponent::friction);
  t.Field("collides", &RopeActorComponent::collides);
  t.Field("selfCollides", &RopeActorComponent::selfCollides);
}
QUORL_DESCRIBE(RopeBody) {}
QUORL_DESCRIBE(RodBody) {}

// Null before loading, after unloading, or once the solver component is gone. It does not show
// that the actor exists; actor() looks that up by id.
RopeSolver* RopeActorComponent::coreSolver() const {
  RopeSolverComponent* s = solver_.get();
  return s ? &s->solver() : nullptr;
}

bool RopeActorComponent::isLoaded() const { return actor() != nullptr; }
RopeSolverComponent* RopeActorComponent::solver() const { return isLoaded() ? solver_.get() : nullptr; }

const RopeActor* RopeActorComponent::actor() const {
  RopeSolver* s = coreSolver();
  return s ? s->GetActor(actorId_) : nullptr;
}

int RopeActorComponent::particleCount() const {
  const RopeActor* a = actor();
  return a ? a->particleCount : 0;
}

// A view into the actor's own index array, not a copy, so fetch it again after the rope changes
// length or unloads.
std::span<const int> RopeActorComponent::solverIndices() const {
  const RopeActor* a = actor();
  return a ? std::span<const int>(a->solverIndices.data(), a->particleCount) : std::span<const int>();
}

bool RopeActorComponent::ReadParticles(RopeParticleState& out) const {
  const RopeSolver* s = isLoaded() ? coreSolver() : nullptr;
  return s && s->ReadParticles(actorId_, out);
}

bool RopeActorComponent::WriteParticles(const RopeParticleState& in) {
  RopeSolver* s = isLoaded() ? coreSolver() : nullptr;
  return s && s->WriteParticles(actorId_, in);
}

float RopeActorComponent::restLength() const {
  const RopeActor* a = actor();
  return a ? a->restLength : 0.0f;
}

Vec3 RopeActorComponent::GetParticlePosition(int solverIndex) const {
  RopeSolver* s = isLoaded() ? coreSolver() : nullptr;
  // The index is a solver slot, not a place in the body's order, and a slot in range is accepted
  // whichever body it belongs to.
  if (!s || solverIndex < 0 || solverIndex >= s->SlotCount()) return {};
  const Vec4& p = s->renderPositions()[solverIndex];
  return {p.x, p.y, p.z};
}

void RopeActorComponent::ResetParticles() {
  RopeSolver* s = coreSolver();
  if (!s || !s->GetActor(actorId_)) return;
  // The frame goes in before the reset, so that the particles are laid out at the object's present
  // transform.
  s->SetActorFrame(actorId_, transform()->position(), transform()->rotation());
  s->ResetParticles(actorId_);
}

void RopeActorComponent::Load() {
  if (isLoaded()) return;
  RopeSolverComponent* solver = FindSolverFor(*this);
  if (!solver) {
    // warned_ is shared with the blueprint warning below and is not reset, so a body logs at most
    // one of the two.
    if (!warned_)
      Log::Warning("Rope body on \"" + gameObject()->name + "\" has no rope solver on its object or a parent");
    warned_ = true;
    return;
  }
  // An explicit reference wins over a blueprint on the same object. With neither, the body still
  // loads, on a default RopeBlueprint.
  RopeBlueprintComponent* bp = blueprint ? blueprint.get() : GetComponent<RopeBlueprintComponent>();
  if (!bp && !warned_) {
    Log::Warning("Rope body on \"" + gameObject()->name + "\" has no blueprint; it is a single particle");
    warned_ = true;
  }
  // These values are read once, at creation; changing friction or bendCompliance on a loaded body
  // has no effect here until it loads again.
  RopeActorDef def;
  def.kind = kind_;
  if (bp) def.blueprint = bp->ToBlueprint();
  def.position = transform()->position();
  def.rotation = transform()->rotation();
  def.bendCompliance = bendCompliance;
  def.friction = friction;
  def.collides = collides;
  def.selfCollides = selfCollides;
  // solver_ and actorId_ have to be set before the pins are attached, because AttachPin finds the
  // actor through them.
  solver_ = solver;
  actorId_ = solver->solver().CreateActor(def);
  QUORL_ASSERT(solver->solver().GetActor(actorId_), "a rope body's new actor is live in its solver");
  solver->actors_.push_back(this);
  // Passes the solver's event on to the component's own subscribers. Their tokens outlive an
  // unload and reload, since interpolated_ belongs to the component.
  solver->solver().SubscribeInterpolation(actorId_, [this](const RopeActor&) { RaiseInterpolation(); });
  // Pins enabled before the body loaded are waiting in pins_ and get attached now.
  std::erase_if(pins_, [](const Ref<RopePin>& p) { return !p; });
  for (auto& pin : pins_) AttachPin(pin.get());
}

void RopeActorComponent::Unload() {
  // Needs solver_ and actorId_, so both are cleared last. A second call, as when OnDestroy follows
  // OnDisable, finds no solver and does nothing.
  if (RopeSolver* s = coreSolver()) s->DestroyActor(actorId_);  // its pins go with it
  if (RopeSolverComponent* sc = solver_.get())
    std::erase_if(sc->actors_, [this](const Ref<RopeActorComponent>& a) { return a.get() == this; });
  solver_ = nullptr;
  actorId_ = {};
}

void RopeActorComponent::AttachPin(RopePin* pin) {
  const RopeActor* a = actor();
  // A pin enabled ahead of its body stops here and stays unattached until Load comes back to it.
  if (!a || !pin) return;
  // Even a body without a blueprint is one particle; the clamp below needs one.
  QUORL_ASSERT(a->particleCount > 0, "a loaded rope body has a particle");
  // Negative values count from the end, then the clamp catches the rest: with 20 particles, -1
  // gives 19, -25 gives -5 and so 0, and 30 gives 19.
  int index = pin->particle < 0 ? a->particleCount + pin->particle : pin->particle;
  index = std::clamp(index, 0, a->particleCount - 1);
  pin->pinId_ = coreSolver()->AddPin(actorId_, index, pin->TargetPosition());
  pin->attachedTo_ = this;
}

void RopeActorComponent::UpdatePinTargets() {
  RopeSolver* s = coreSolver();
  if (!s) return;
  // Pins that are listed but not attached have no valid pinId_ yet, so they are passed over.
  for (auto& ref : pins_)
    if (RopePin* pin = ref.get(); pin && pin->attachedTo_.get() == this)
      s->SetPinTarget(pin->pinId_, pin->TargetPosition());
}

int RopeActorComponent::SubscribeInterpolation(std::function<void(RopeActorComponent&)> handler) {
  return interpolated_.Subscribe(std::move(handler));
}

void RopeActorComponent::UnsubscribeInterpolation(int token) { interpolated_.Unsubscribe(token); }

void RopeActorComponent::RaiseInterpolation() { interpolated_.Raise(*this); }

// ---------------------------------------------------------------------------------------------
// Cursor and pins

QUORL_DESCRIBE(RopeCursor) { t.Field("body", &RopeCursor::body); }

RopeActorComponent* RopeCursor::Body() const { return body ? body.get() : GetComponent<RopeActorComponent>(); }

void RopeCursor::ChangeLength(float newLength) {
  RopeActorComponent* b = Body();
  // A request made while the body is not loaded is dropped, not kept for later.
  if (!b || !b->isLoaded()) return;
  b->coreSolver()->ChangeLength(b->actorId(), newLength);
}

QUORL_DESCRIBE(RopePin) {
  t.Field("body", &RopePin::body);
  t.Field("target", &RopePin::target);
  t.Field("offset", &RopePin::offset);
  t.Field("particle", &RopePin::particle);
}

RopeActorComponent* RopePin::Body() const { return body ? body.get() : GetComponent<RopeActorComponent>(); }

Vec3 RopePin::TargetPosition() const {
  Transform* t = target ? target.get() : transform();
  return t->TransformPoint(offset);
}

bool RopePin::isAttached() const {
  RopeActorComponent* b = attachedTo_.get();
  // attachedTo_ alone is not enough, because the solver can let a pin go while the component still
  // names its body.
  RopeSolver* s = b ? b->coreSolver() : nullptr;
  return s && s->IsPinEnabled(pinId_);
}

void RopePin::OnEnable() {
  RopeActorComponent* b = Body();
  if (!b) {
    Log::Warning("Rope pin on \"" + gameObject()->name + "\" has no rope body");
    return;
  }
  // Listed first and attached second, so a body that is not loaded yet still finds the pin when it
  // loads.
  b->pins_.push_back(this);
  b->AttachPin(this);
}

void RopePin::OnDisable() {
  if (RopeActorComponent* b = attachedTo_.get())
    if (RopeSolver* s = b->coreSolver()) s->RemovePin(pinId_);
  // Both bodies are searched: a pin that never attached is listed only under Body(), and the body
  // field may have changed since it attached. If they are the same body, the second pass finds
  // nothing.
  for (RopeActorComponent* b : {attachedTo_.get(), Body()})
    if (b) std::erase_if(b->pins_, [this](const Ref<RopePin>& p) { return p.get() == this || !p; });
  attachedTo_ = nullptr;
  pinId_ = {};
}

// ---------------------------------------------------------------------------------------------
// Colliders

void RopeColliderComponent::Describe(TypeBuilder<RopeColliderComponent>& t) {
  t.Field("solver", &RopeColliderComponent::solver);
  t.Field("friction", &RopeColliderComponent::friction);
}

// Only queues the collider; its shape is read when a solver next steps and takes it.
void RopeColliderComponent::OnEnable() { LiveColliders().push_back(this); }

void RopeColliderComponent::OnDisable() {
  // joined_ is empty if no solver took the collider. Clearing it below lets a later enable join
  // afresh, with the transform read again.
  if (RopeSolverComponent* s = joined_.get()) s->solver().RemoveCollider(colliderId_);
  joined_ = nullptr;
  colliderId_ = {};
  std::erase_if(LiveColliders(), [this](const Ref<RopeColliderComponent>& c) { return c.get() == this || !c; });
}

QUORL_DESCRIBE(RopeBoxCollider) {
  t.Field("center", &RopeBoxCollider::center);
  t.Field("size", &RopeBoxCollider::size);
}

RopeColliderId RopeBoxCollider::AddTo(RopeSolver& s) const {
  Vec3 scale = transform()->lossyScale();
  // size is the full extent and the solver takes half of it: size {2, 4, 1} under a scale of 3 on
  // each axis gives {3, 6, 1.5}.
  Vec3 half = Scale(size, scale) * 0.5f;
  return s.AddBox(transform()->TransformPoint(center), half, transform()->rotation(), friction);
}

QUORL_DESCRIBE(RopePlaneCollider) {}

RopeColliderId RopePlaneCollider::AddTo(RopeSolver& s) const {
  // The normal is local +z turned by the rotation alone, so the object's scale does not affect it.
  return s.AddPlane(transform()->position(), transform()->rotation() * Vec3{0, 0, 1}, friction);
}

}  // namespace engine
