// A steady board allocates nothing per frame: not the step, not the interpolation and events,
// not the impostor or tube rebuild. Counts every operator new of this test program while armed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/rope/impostors.h"
#include "engine/rope/tube.h"
#include "rope_test_util.h"

namespace {
std::atomic<bool> gArmed{false};
std::atomic<long> gAllocations{0};
}  // namespace

// Replacing the global allocation functions: malloc and free pair up here, whatever GCC guesses.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// The whole family goes through malloc and free, so every pair matches whoever calls it.
namespace {
void* CountedAlloc(std::size_t size) {
  if (gArmed.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
}  // namespace
void* operator new(std::size_t size) {
  if (void* p = CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace rope_test;

TEST(RopeAllocations, SteadyFramesAllocateNothing) {
  RopeSolver solver;
  solver.AddPlane({0, 0, 0}, {0, 0, 1});
  std::vector<RopeActorId> ropes;
  std::vector<RopePinId> plugs;
  for (int r = 0; r < 4; ++r) {
    float x = r * 0.4f - 0.75f;
    RopeActorDef def;
    def.blueprint = LineBlueprint({{x, 1.5f, 0.05f}, {x + 0.6f, 0, 0.05f + 0.1f * (r % 2)}, {x + (r % 2 ? -1.0f : 1.0f), -1.5f, 0.05f}});
    RopeActorId id = solver.CreateActor(def);
    ropes.push_back(id);
    solver.AddPin(id, 0, {x, 1.5f, 0.05f});
    plugs.push_back(solver.AddPin(id, solver.GetActor(id)->particleCount - 1, {x + (r % 2 ? -1.0f : 1.0f), -1.5f, 0.05f}));
  }
  std::vector<ImpostorMeshBuilder> impostors(ropes.size());
  std::vector<TubeMeshBuilder> tubes(ropes.size());
  int events = 0;
  for (size_t r = 0; r < ropes.size(); ++r)
    solver.SubscribeInterpolation(ropes[r], [&, r](const RopeActor& actor) {
      ++events;
      impostors[r].Update(actor);
      tubes[r].Update(actor);
    });

  auto frame = [&](int f) {
    solver.SetPinTarget(plugs[0], {-0.75f + 0.5f * std::sin(f * 0.05f), -1.5f, 0.05f});  // a plug on the move
    solver.Advance(1.0f / 60.0f);
  };
  for (int f = 0; f < 120; ++f) frame(f);  // settle: storage reaches its working size

  gAllocations = 0;
  gArmed = true;
  for (int f = 120; f < 240; ++f) frame(f);
  gArmed = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_EQ(events, 240 * 4);
}

}  // namespace
