// The rope solver's public face and its step pipeline. The stages live one concern per file:
// integrate.cpp (particles under gravity, pins, velocities), constraints.cpp (stretch, bending,
// rods), collision.cpp (contacts, colliders), cursor.cpp.
#include "engine/rope/solver.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/float_mode.h"
#include "engine/log/assert.h"
#include "engine/rope/solver_state.h"

namespace engine {

using namespace rope_detail;

// Null both for an id whose generation is stale and for an entry still empty, so callers need just
// one check before using the actor.
RopeActor* RopeSolverState::Actor(RopeActorId id) const {
  const std::unique_ptr<RopeActor>* actor = actors.Get({id.index, id.generation});
  return actor ? actor->get() : nullptr;
}

// The state keeps a pointer back to this solver. It stays right because the class can be neither
// copied nor moved.
RopeSolver::RopeSolver(const RopeSolverSettings& settings) : state_(std::make_unique<RopeSolverState>()) {
  state_->owner = this;
  state_->settings = settings;
}

// Defaulted here and not in the header, where RopeSolverState is only declared: unique_ptr needs
// the complete type to delete it.
RopeSolver::~RopeSolver() = default;

RopeSolverSettings& RopeSolver::settings() { return state_->settings; }
const RopeSolverSettings& RopeSolver::settings() const { return state_->settings; }

// ---------------------------------------------------------------------------------------------
// Actors

namespace {

// Growing keeps the values of slots already in use. New slots start free (owner -1) and with zero
// inverse mass, so they count as immovable until an actor fills them.
void GrowSlots(RopeSolverState& s, int count) {
  s.positions.resize(count);
  s.velocities.resize(count);
  s.angularVelocities.resize(count);
  s.orientations.resize(count);
  s.invMasses.resize(count, 0.0f);
  s.radii.resize(count, 0.0f);
  s.actorOfSlot.resize(count, -1);
  s.renderPositions.resize(count);
  s.shownPositions.resize(count);
  s.renderOrientations.resize(count);
  s.stepStartPositions.resize(count);
  s.stepStartOrientations.resize(count);
  s.prevPositions.resize(count);
  s.prevOrientations.resize(count);
  s.w.resize(count, 0.0f);
  s.wq.resize(count, 0.0f);
  s.pinned.resize(count, 0);
  s.travel.resize(count, 0.0f);
}

// First run of `count` free slots, else the end of the arrays.
int FindFreeSlots(const RopeSolverState& s, int count) {
  // With owners {0, 0, -1, -1, 1, -1}, asking for 2 slots reaches run 2 at i = 3 and returns 3 - 2
  // + 1 = 2. Asking for 3 finds no such run and returns 6 - 1 = 5, the start of the free tail, and
  // CreateActor then grows the arrays to 5 + 3 = 8.
  int run = 0;
  for (int i = 0; i < s.SlotCount(); ++i) {
    run = s.actorOfSlot[i] < 0 ? run + 1 : 0;
    if (run == count) return i - count + 1;
  }
  return s.SlotCount() - run;  // a free tail can be reused and extended
}

// Reserves everything a step may need so that stepping never allocates.
void ReserveStepStorage(RopeSolverState& s) {
  // Counts whole pools, not active particles, so an actor can later activate its idle slots
  // without outgrowing these reservations.
  size_t particles = 0;
  for (auto& a : s.actors.values())
    if (a) particles += a->poolSize();
  // A chain has one segment fewer than its particles, so the particle count is an upper bound.
  size_t segs = particles;
  s.segments.reserve(segs);
  s.chains.reserve(s.actors.size());
  s.chainSlots.reserve(particles);
  // The max keeps these arrays from shrinking when actors have gone; their companions then take
  // the same size, so one index is valid in all of them.
  s.bendA.resize(std::max(s.bendA.size(), particles));
  s.bendB.resize(s.bendA.size());
  s.bendC.resize(s.bendA.size());
  s.bendTwists.reserve(segs);
  size_t largestPool = 0;
  for (auto& a : s.actors.values())
    if (a) largestPool = std::max(largestPool, static_cast<size_t>(a->poolSize()));
  s.chainScratch.Reserve(largestPool);
  s.laneScratch.Reserve(largestPool);
  s.chainGroups.reserve(s.actors.size());
  s.openGroups.reserve(s.actors.size());
  s.laneBendA.resize(std::max(s.laneBendA.size(), 4 * particles));
  s.laneBendB.resize(s.laneBendA.size());
  s.laneBendC.resize(s.laneBendA.size());
  s.laneRest.resize(s.laneBendA.size());
  s.segmentBounds.reserve(segs);
  s.segmentCells.reserve(segs);
  s.gridEntryBucket.reserve(segs * 4);
  s.gridFilled.reserve(segs * 4);
  s.gridSorted.reserve(segs * 4);
  // The smallest power of two that is at least eight times the segment count: 100 segments ask for
  // 800 and get 1024, with room for 1024 / 64 + 1 = 17 entries of bucket bits.
  size_t buckets = 1;
  while (buckets < segs * 8) buckets <<= 1;
  s.gridBucketStart.reserve(buckets);
  s.gridBucketBits.reserve(buckets / 64 + 1);
  // The only list without a tight bound: room for 16 pairs a segment, ample for tangled piles.
  s.candidates.reserve(std::max(s.candidates.capacity(), segs * 16));
  // Room for every particle against every collider, which is why adding a collider has to run this
  // function again.
  s.colliderCandidates.reserve(std::max(s.colliderCandidates.capacity(), particles * (s.colliders.size() + 1)));
  s.colliderHits.resize(std::max(s.colliderHits.size(), static_cast<size_t>(s.colliders.size())));
  s.stepPins.reserve(s.pins.size());
  s.actorCollision.reserve(s.actors.size());
}

}  // namespace

// Claims a contiguous run of slots for the whole pool, idle particles included, then registers the
// actor, sizes its per-segment tables and places its particles. Storage is reserved last, because
// the reservation counts the pools of registered actors, this one among them.
RopeActorId RopeSolver::CreateActor(const RopeActorDef& def) {
  RopeSolverState& s = *state_;
  auto actor = std::make_unique<RopeActor>();
  actor->solver = this;
  actor->def = def;
  actor->layout = SampleBlueprint(def.blueprint);
  int pool = actor->layout.poolSize;

  int first = FindFreeSlots(s, pool);
  if (first + pool > s.SlotCount()) GrowSlots(s, first + pool);
  QUORL_ASSERT(first >= 0 && first + pool <= s.SlotCount(), "a new actor's slots lie within the solver arrays");

  // An empty entry goes in first because the actor must store the index and generation that only
  // the pool can give. The finished actor is moved into that entry below.
  const PoolId pid = s.actors.Add(nullptr);
  const int index = pid.index;
  actor->id = {pid.index, pid.generation};
  actor->solverIndices.resize(pool);
  for (int i = 0; i < pool; ++i) {
    actor->solverIndices[i] = first + i;
    s.actorOfSlot[first + i] = index;
  }
  // One segment joins each pair of neighbours, so there is one entry fewer than slots; the max
  // covers an empty pool. BuildConstraints asserts these sizes, and for rods that both tables
  // match.
  actor->restLengths.resize(std::max(pool - 1, 0));
  if (actor->usesOrientedParticles()) actor->restDarboux.resize(std::max(pool - 1, 0));
  RopeActor& made = *(s.actors.at(index) = std::move(actor));
  ResetActorParticles(s, made);
  ReserveStepStorage(s);
  return made.id;
}

void RopeSolver::DestroyActor(RopeActorId id) {
  RopeSolverState& s = *state_;
  RopeActor* actor = s.Actor(id);
  if (!actor) return;
  // While Interpolate raises events, the actor to destroy may be the one whose event is running,
  // and freeing it would free the handler list in use. The index is queued and Interpolate
  // finishes the job after the last handler, so until then the id still resolves.
  if (s.raisingEvents) {
    s.pendingDestroy.push_back(id.index);
    return;
  }
  // Gives back the whole pool, idle slots too. Loops over all slots still visit free ones, so
  // inverse mass and velocities are cleared to keep them immovable and still.
  for (int slot : actor->solverIndices) {
    QUORL_ASSERT(s.actorOfSlot[slot] == id.index, "an actor's slots are marked as its own");
    s.actorOfSlot[slot] = -1;
    s.invMasses[slot] = 0;
    s.velocities[slot] = {};
    s.angularVelocities[slot] = {};
  }
  // Pins go with their actor. The comparison includes the generation, so pins of another actor
  // that once had the same index are not touched.
  for (int i = 0; i < s.pins.size(); ++i)
    if (s.pins.live(i) && s.pins.at(i).actor == id) s.pins.Remove(s.pins.idAt(i));
  // Last, since this frees the actor whose slot table was read above.
  s.actors.Remove({id.index, id.generation});
}

const RopeActor* RopeSolver::GetActor(RopeActorId id) const { return state_->Actor(id); }

// Changes only the stored frame; the particles stay where they are until ResetParticles places
// them by it.
void RopeSolver::SetActorFrame(RopeActorId id, Vec3 position, Quat rotation) {
  if (RopeActor* actor = state_->Actor(id)) {
    actor->def.position = position;
    actor->def.rotation = rotation.Normalized();
  }
}

void RopeSolver::ResetParticles(RopeActorId id) {
  if (RopeActor* actor = state_->Actor(id)) ResetActorParticles(*state_, *actor);
}

void RopeSolver::ChangeLength(RopeActorId id, float newLength) {
  if (RopeActor* actor = state_->Actor(id)) ChangeActorLength(*state_, *actor, newLength);
}

// The handler is stored in the actor itself and so ends with it. An unknown actor gives token 0.
int RopeSolver::SubscribeInterpolation(RopeActorId id, std::function<void(const RopeActor&)> handler) {
  RopeActor* actor = state_->Actor(id);
  return actor ? actor->interpolated.Subscribe(std::move(handler)) : 0;
}

void RopeSolver::UnsubscribeInterpolation(RopeActorId id, int token) {
  if (RopeActor* actor = state_->Actor(id)) actor->interpolated.Unsubscribe(token);
}

// ---------------------------------------------------------------------------------------------
// Pins and colliders

RopePinId RopeSolver::AddPin(RopeActorId actorId, int particle, Vec3 target) {
  RopeSolverState& s = *state_;
  RopeActor* actor = s.Actor(actorId);
  // Checked against the active count, not the pool: an idle particle cannot be pinned.
  if (!actor || particle < 0 || particle >= actor->particleCount) return {};
  const PoolId pin = s.pins.Add(Pin{actorId, particle, particle, target, true, false});
  // PrepareMasses pushes at most one entry per pin during a step; reserving here keeps that from
  // allocating.
  s.stepPins.reserve(s.pins.size());
  return {pin.index, pin.generation};
}

namespace {
Pin* FindPin(RopeSolverState& s, RopePinId id) { return s.pins.Get({id.index, id.generation}); }
}  // namespace

void RopeSolver::RemovePin(RopePinId id) { state_->pins.Remove({id.index, id.generation}); }

// A target with a NaN or infinite component is ignored and the pin keeps its last one. Otherwise
// the bad value would enter the pin's motion and its collision margin.
void RopeSolver::SetPinTarget(RopePinId id, Vec3 target) {
  if (Pin* pin = FindPin(*state_, id))
    if (std::isfinite(target.x) && std::isfinite(target.y) && std::isfinite(target.z)) pin->target = target;
}

// A pin whose particle index is negative has nothing to hold and stays disabled whatever is asked.
void RopeSolver::SetPinEnabled(RopePinId id, bool enabled) {
  if (Pin* pin = FindPin(*state_, id)) pin->enabled = enabled && pin->particle >= 0;
}

bool RopeSolver::IsPinEnabled(RopePinId id) const {
  Pin* pin = FindPin(*state_, id);
  return pin && pin->enabled;
}

int RopeSolver::PinParticle(RopePinId id) const {
  Pin* pin = FindPin(*state_, id);
  return pin ? pin->particle : -1;
}

namespace {
// Two step buffers are sized by the collider count, hence the new reservation.
RopeColliderId AddCollider(RopeSolverState& s, const Collider& c) {
  const PoolId id = s.colliders.Add(c);
  ReserveStepStorage(s);
  return {id.index, id.generation};
}
}  // namespace

RopeColliderId RopeSolver::AddPlane(Vec3 point, Vec3 normal, float friction) {
  Vec3 n = normal.Normalized();
  // A unit normal has squared length 1, so a result under 0.5 marks an input without a usable
  // direction; the plane then faces +z.
  if (n.LengthSq() < 0.5f) n = {0, 0, 1};
  Collider c;
  c.shape = ColliderShape::Plane;
  c.center = point;
  c.normal = n;
  c.friction = friction;
  return AddCollider(*state_, c);
}

RopeColliderId RopeSolver::AddBox(Vec3 center, Vec3 halfExtents, Quat rotation, float friction) {
  Collider c;
  c.shape = ColliderShape::Box;
  c.center = center;
  // Signs are dropped, so a box given as (-2, 1, 0.5) has half extents (2, 1, 0.5).
  c.halfExtents = {std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z)};
  c.rotation = rotation.Normalized();
  c.friction = friction;
  return AddCollider(*state_, c);
}

void RopeSolver::RemoveCollider(RopeColliderId id) { state_->colliders.Remove({id.index, id.generation}); }

// ---------------------------------------------------------------------------------------------
// Arrays

int RopeSolver::SlotCount() const { return state_->SlotCount(); }
// These spans look straight into the state's vectors. Fetch them again after CreateActor, since
// growing the arrays can move their storage.
std::span<Vec4> RopeSolver::positions() { return state_->positions; }
std::span<Vec4> RopeSolver::velocities() { return state_->velocities; }
std::span<Vec4> RopeSolver::angularVelocities() { return state_->angularVelocities; }
std::span<Quat> RopeSolver::orientations() { return state_->orientations; }
std::span<const Vec4> RopeSolver::positions() const { return state_->positions; }
std::span<const Vec4> RopeSolver::velocities() const { return state_->velocities; }
std::span<const Vec4> RopeSolver::angularVelocities() const { return state_->angularVelocities; }
std::span<const Quat> RopeSolver::orientations() const { return state_->orientations; }
std::span<const float> RopeSolver::invMasses() const { return state_->invMasses; }
std::span<const float> RopeSolver::radii() const { return state_->radii; }
std::span<const int> RopeSolver::actorOfSlot() const { return state_->actorOfSlot; }
std::span<const Vec4> RopeSolver::renderPositions() const { return state_->renderPositions; }
std::span<const Quat> RopeSolver::renderOrientations() const { return state_->renderOrientations; }
int RopeSolver::StepCount() const { return state_->stepCount; }

bool RopeSolver::ReadParticles(RopeActorId id, RopeParticleState& out) const {
  const RopeSolverState& s = *state_;
  const RopeActor* actor = s.Actor(id);
  if (!actor) return false;
  const int n = actor->particleCount;
  QUORL_ASSERT(n >= 0 && n <= actor->poolSize(), "an actor's particle count is within its solver-index table");
  const bool oriented = actor->usesOrientedParticles();
  out.positions.resize(n);
  out.velocities.resize(n);
  // For actors without orientation the two rod lists are emptied, so a reused `out` carries
  // nothing over from a rod.
  out.orientations.resize(oriented ? n : 0);
  out.angularVelocities.resize(oriented ? n : 0);
  for (int i = 0; i < n; ++i) {
    const int slot = actor->solverIndices[i];
    out.positions[i] = s.positions[slot];
    out.velocities[i] = s.velocities[slot];
    if (!oriented) continue;
    out.orientations[i] = s.orientations[slot];
    out.angularVelocities[i] = s.angularVelocities[slot];
  }
  return true;
}

bool RopeSolver::WriteParticles(RopeActorId id, const RopeParticleState& in) {
  RopeSolverState& s = *state_;
  RopeActor* actor = s.Actor(id);
  if (!actor) return false;
  const size_t n = static_cast<size_t>(actor->particleCount);
  QUORL_ASSERT(n <= actor->solverIndices.size(), "an actor's particle count is within its solver-index table");
  const bool oriented = actor->usesOrientedParticles();
  // All sizes are checked before the first write, so a mismatch cannot leave the actor half
  // overwritten.
  if (in.positions.size() != n || in.velocities.size() != n) return false;
  if (oriented && (in.orientations.size() != n || in.angularVelocities.size() != n)) return false;
  for (size_t i = 0; i < n; ++i) {
    const int slot = actor->solverIndices[i];
    s.positions[slot] = in.positions[i];
    s.velocities[slot] = in.velocities[i];
    if (!oriented) continue;
    s.orientations[slot] = in.orientations[i];
    s.angularVelocities[slot] = in.angularVelocities[i];
  }
  return true;
}

void RopeSolver::SetSubstepObserver(SubstepObserver observer, void* user) {
  state_->observer = observer;
  state_->observerUser = user;
}

// ---------------------------------------------------------------------------------------------
// The step

void RopeSolver::Step(float dt) {
  RopeSolverState& s = *state_;
  // Written as !(dt > 0) so that NaN is turned away along with zero and negative steps.
  if (!(dt > 0) || !std::isfinite(dt)) return;
  // The same arithmetic wherever the solver runs (frame loop, tools, tests), and no crawl
  // through subnormals once a rope hangs still.
  const ScopedFlushSubnormals flush;
  int substeps = std::max(1, s.settings.substeps);
  int iterations = std::max(1, s.settings.iterations);
  float h = dt / substeps;

  // Constraints are rebuilt each step because lengths, active counts and actors may change between
  // steps. Chains must exist before they are grouped, and PrepareMasses must fill the travel
  // margins before the search for candidates. That search runs once for all substeps, so the
  // margins cover the full dt and not h.
  BuildConstraints(s);
  GroupChains(s);
  PrepareMasses(s, dt);
  // Taken before anything moves: Interpolate blends from this copy to the positions the step ends
  // with.
  std::copy(s.positions.begin(), s.positions.end(), s.stepStartPositions.begin());
  std::copy(s.orientations.begin(), s.orientations.end(), s.stepStartOrientations.begin());
  FindCandidates(s);
  PrepareBending(s, h);

  for (int k = 0; k < substeps; ++k) {
    IntegrateParticles(s, h);
    // The fraction runs to exactly 1: with 10 substeps it is 0.1, 0.2 and so on, so a pin spreads
    // its way over the step instead of jumping in the first substep.
    MovePins(s, static_cast<float>(k + 1) / substeps);
    for (int it = 0; it < iterations; ++it) {
      SolveRods(s, h);
      SolveChains(s, h);
      SolveContacts(s);
      SolveColliders(s);
    }
    // After the last constraint pass, so that velocities reflect the corrected positions; the
    // observer then sees a finished substep.
    UpdateVelocities(s, h);
    if (s.observer) s.observer(*this, s.observerUser);
  }
  ++s.stepCount;
}

namespace {

// One process-wide sequence, so an actor made in place of another never repeats its values.
std::atomic<uint64_t> g_nextShownVersion{1};

// A new shownVersion when the actor's shown particles left the tolerance, or their count changed.
void MarkShown(RopeSolverState& s, RopeActor& actor) {
  const int n = actor.particleCount;
  // shownCount starts at -1, so an actor's first call always counts as a change.
  bool moved = n != actor.shownCount;
  for (int i = 0; i < n && !moved; ++i) {
    const int slot = actor.solverIndices[i];
    const Vec4& now = s.renderPositions[slot];
    const Vec4& shown = s.shownPositions[slot];
    moved = std::fabs(now.x - shown.x) > RopeSolver::kRestTolerance ||
            std::fabs(now.y - shown.y) > RopeSolver::kRestTolerance ||
            std::fabs(now.z - shown.z) > RopeSolver::kRestTolerance;
  }
  if (!moved) return;
  // The reference moves only on a change, never on a quiet frame, so slow drift adds up until it
  // is noticed. At 0.001 a frame along one axis, the first frame stays within 0.0015 and the
  // second, at 0.002, gives a new version.
  for (int i = 0; i < n; ++i) {
    const int slot = actor.solverIndices[i];
    s.shownPositions[slot] = s.renderPositions[slot];
  }
  actor.shownCount = n;
  // Relaxed order is enough: the counter only has to hand out distinct values and publishes no
  // other data.
  actor.shownVersion = g_nextShownVersion.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void RopeSolver::Interpolate(float alpha) {
  RopeSolverState& s = *state_;
  // A NaN or infinite alpha shows the newest state.
  alpha = std::isfinite(alpha) ? Clamp01(alpha) : 1.0f;
  for (int i = 0; i < s.SlotCount(); ++i) {
    const Vec4& a = s.stepStartPositions[i];
    const Vec4& b = s.positions[i];
    // Only x, y and z are blended; w comes from the present position.
    s.renderPositions[i] = {a.x + (b.x - a.x) * alpha, a.y + (b.y - a.y) * alpha, a.z + (b.z - a.z) * alpha, b.w};
  }
  for (auto& actor : s.actors.values()) {
    if (!actor || !actor->usesOrientedParticles()) continue;
    for (int slot : actor->solverIndices) {
      Quat a = s.stepStartOrientations[slot], b = s.orientations[slot];
      // q and -q are the same rotation, so b is flipped to the side nearer a. Without this,
      // blending (0, 0, 0, 1) with (0, 0, 0, -1) at alpha 0.5 would give a zero quaternion, with
      // no direction to normalise.
      if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0) b = {-b.x, -b.y, -b.z, -b.w};
      s.renderOrientations[slot] = Quat{a.x + (b.x - a.x) * alpha, a.y + (b.y - a.y) * alpha, a.z + (b.z - a.z) * alpha,
                                        a.w + (b.w - a.w) * alpha}
                                       .Normalized();
    }
  }

  // A pass of its own before the events, so a handler that looks at another actor already finds
  // this frame's version there.
  for (auto& actor : s.actors.values())
    if (actor) MarkShown(s, *actor);

  // Each actor's event, in actor order. Handlers may unsubscribe or destroy actors meanwhile.
  s.raisingEvents = true;
  for (auto& actor : s.actors.values())
    if (actor) actor->interpolated.Raise(*actor);
  // Must be cleared before the queue is worked off, or DestroyActor would queue each actor again
  // and the loop would never end. An actor queued twice is found gone the second time and skipped.
  s.raisingEvents = false;
  for (size_t i = 0; i < s.pendingDestroy.size(); ++i)
    if (RopeActor* actor = s.actors.at(s.pendingDestroy[i]).get()) DestroyActor(actor->id);
  s.pendingDestroy.clear();
}

}  // namespace engine

namespace engine::rope_detail {

// ---------------------------------------------------------------------------------------------
// Stages that touch every particle

void BuildConstraints(RopeSolverState& s) {
  // clear() keeps the capacity that ReserveStepStorage set aside, so refilling the lists does not
  // allocate.
  s.segments.clear();
  s.chains.clear();
  s.chainSlots.clear();
  s.bendTwists.clear();
  s.actorCollision.resize(s.actors.size());
  for (auto& actorPtr : s.actors.values()) {
    if (!actorPtr) continue;
    const RopeActor& a = *actorPtr;
    QUORL_ASSERT(a.particleCount >= 0 && a.particleCount <= a.poolSize(),
                 "an actor's particle count is within its solver-index table");
    QUORL_ASSERT(a.restLengths.size() + 1 >= a.solverIndices.size() &&
                     (!a.usesOrientedParticles() || a.restDarboux.size() == a.restLengths.size()),
                 "an actor has a rest length (and a rod a rest twist) for every segment of its pool");
    // A rope folded flat back on itself needs about pi * radius of its length for the turn.
    float spacing = std::max(a.layout.spacing, 1e-6f);
    // How many segments along the rope count as neighbours. With radius 0.1 and spacing 0.05, pi *
    // 0.1 / 0.05 is about 6.28, rounded up to 7, plus 1 makes 8. The cap keeps the conversion to
    // int in range when the spacing is tiny.
    int exclusion = 1 + static_cast<int>(std::ceil(std::min(kPi * a.layout.radius / spacing, 1e6f)));
    const int* idx = a.solverIndices.data();
    int first = static_cast<int>(s.segments.size());
    // Indexed by actor, not by order of building. The last value is one past the actor's final
    // segment: 8 particles starting at segment 20 give 27, and with no or one particle it equals
    // `first`.
    s.actorCollision[a.id.index] = {a.def.collides, a.def.selfCollides, exclusion, std::max(a.def.friction, 0.0f),
                                    first + std::max(a.particleCount - 1, 0)};
    for (int i = 0; i + 1 < a.particleCount; ++i) {
      int sa = idx[i], sb = idx[i + 1];
      s.segments.push_back({sa, sb, a.restLengths[i], 0.5f * (s.radii[sa] + s.radii[sb]), a.id.index, i});
    }
    float bend = std::max(a.def.bendCompliance, 0.0f);
    // Checks whether the active slots are consecutive. Slots 12, 13, 14 give the chain a base of
    // 12; 12, 14, 13 give -1, and the order must then be read from chainSlots.
    bool run = a.particleCount > 0;
    for (int i = 1; i < a.particleCount && run; ++i) run = idx[i] == idx[0] + i;
    // Every live actor gets a chain, even one without segments. The size of chainSlots is read
    // before the insert below, so it is where this actor's slots begin.
    s.chains.push_back({first, a.particleCount - 1 > 0 ? a.particleCount - 1 : 0, static_cast<int>(s.chainSlots.size()),
                        std::max(a.def.stretchCompliance, 0.0f), bend, a.usesOrientedParticles(), run ? idx[0] : -1});
    s.chainSlots.insert(s.chainSlots.end(), idx, idx + std::max(a.particleCount, 0));
    if (a.usesOrientedParticles())
      for (int i = 0; i + 1 < a.particleCount; ++i)
        s.bendTwists.push_back({idx[i], idx[i + 1], a.restDarboux[i], bend});
  }
}

void PrepareMasses(RopeSolverState& s, float dt) {
  int n = s.SlotCount();
  for (int i = 0; i < n; ++i) {
    float m = s.invMasses[i];
    // w is the step's working copy. invMasses stays as it was, so a particle whose pin is released
    // has its mass back at the next step. Negative or non-finite values become 0, which no
    // constraint can move.
    s.w[i] = std::isfinite(m) && m > 0 ? m : 0.0f;
    s.pinned[i] = 0;
  }
  s.stepPins.clear();
  for (Pin& pin : s.pins.values()) {
    if (!pin.enabled) continue;  // a free slot holds a pin of no actor, turned away below
    RopeActor* actor = s.Actor(pin.actor);
    // Checked again here because the actor may have been destroyed or shortened since the pin was
    // added.
    if (!actor || pin.particle < 0 || pin.particle >= actor->particleCount) continue;
    int slot = actor->solverIndices[pin.particle];
    s.w[slot] = 0;
    s.pinned[slot] = 1;
    s.stepPins.push_back({slot, Xyz(s.positions[slot]), pin.target});
  }
  // Collision margins: how far each particle can get this step, at its present speed.
  float fall = 0.5f * s.settings.gravity.Length() * dt * dt;
  for (int i = 0; i < n; ++i) {
    const Vec4& v = s.velocities[i];
    float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // At speed 3, gravity 9.81 and dt 0.02 this is 0.06 + 0.00196, about 0.062.
    s.travel[i] = std::isfinite(speed) ? speed * dt + fall : 0.0f;
  }
  // Replaces the speed-based value, since a pinned particle goes from start to target whatever its
  // velocity says.
  for (const ActiveSlotPin& pin : s.stepPins) s.travel[pin.slot] = Distance(pin.start, pin.target);
  // Rotational inverse mass of rod particles: a segment's mass spread over its length.
  for (auto& actorPtr : s.actors.values()) {
    if (!actorPtr || !actorPtr->usesOrientedParticles()) continue;
    float spacing = std::max(actorPtr->layout.spacing, 1e-4f);
    for (int slot : actorPtr->solverIndices) {
      float m = s.invMasses[slot];
      // An inverse mass of 2 at spacing 0.1 gives 2 / 0.01 = 200. It is taken from invMasses and
      // not from w, so a pinned rod particle is held in place but can still turn.
      s.wq[slot] = std::isfinite(m) && m > 0 ? m / (spacing * spacing) : 0.0f;
    }
  }
}

}  // namespace engine::rope_detail
