// The rope simulator's budgets: the game's board (4 ropes of about 4 units, 61 particles each,
// every collision on), a stress board of ropes of 128 particles at 4, 16, 64 and 256 ropes, the
// allocations of a steady frame, and Box2D 2.4's b2Rope stepping the same 2D chain as ours, our
// chain both fresh (swinging) and settled (hung still for 120 s, where unflushed subnormals
// would slow it down), and how far that chain has stretched after 10 s. It prints the stress
// board's cost per rope and how it grows with the ropes (stress_exponent); the last line printed
// is ratio_vs_b2rope=R (our step time over b2Rope's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/float_mode.h"
#include "engine/rope/solver.h"

#if QUORL_HAS_BOX2D
#include <box2d/b2_rope.h>
#endif

#include "tests/support/counting_allocator.h"

namespace {

using namespace engine;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kRadius = 0.05f;
constexpr float kSpacing = 0.1f / 1.5f;  // thickness 0.1, resolution 1.5

// A bowed path of `particles` particles from `from` to `to`.
std::vector<Vec3> Bowed(Vec3 from, Vec3 to, int particles, float side) {
  float length = (particles - 1) * kSpacing;
  Vec3 along = to - from;
  Vec3 perp = Vec3{-along.y, along.x, 0}.Normalized() * side;
  float half = along.Length() * 0.5f;
  float k = length > 2 * half ? std::sqrt(length * length * 0.25f - half * half) : 0.0f;
  Vec3 apex = from + along * 0.5f + perp * k;
  return {from, apex, to};
}

struct Board {
  std::unique_ptr<RopeSolver> solver = std::make_unique<RopeSolver>();
  std::vector<RopePinId> plugs;
  std::vector<Vec3> plugHome;
  int frame = 0;

  // Groups of four crossed ropes, like the game's board, tiled side by side.
  Board(int ropes, int particles) {
    solver->AddPlane({0, 0, 0}, {0, 0, 1});
    const int perm[4] = {2, 3, 0, 1};
    float height = (particles - 1) * kSpacing * 0.8f;
    for (int r = 0; r < ropes; ++r) {
      int group = r / 4, i = r % 4, row = group / 8, column = group % 8;
      float gx = column * 4.0f, gy = -row * (height + 1.0f);
      Vec3 knot{gx - 0.9f + 0.6f * i, gy, kRadius};
      Vec3 plug{gx - 0.9f + 0.6f * perm[i], gy - height, kRadius + 2 * kRadius * (i % 2)};
      RopeActorDef def;
      def.blueprint.path = Bowed(knot, plug, particles, i % 2 ? 1.0f : -1.0f);
      def.blueprint.thickness = 2 * kRadius;
      def.blueprint.resolution = 1.5f;
      RopeActorId id = solver->CreateActor(def);
      solver->AddPin(id, 0, knot);
      plugs.push_back(solver->AddPin(id, solver->GetActor(id)->particleCount - 1, plug));
      plugHome.push_back(plug);
    }
    for (int f = 0; f < 90; ++f) Frame();  // settle
  }

  // One rendered frame: one fixed step (60 Hz) and the display interpolation; the first plug of
  // every group keeps moving, as a player's plug would.
  void Frame() {
    for (size_t p = 0; p < plugs.size(); p += 4) {
      Vec3 home = plugHome[p];
      solver->SetPinTarget(plugs[p], home + Vec3{0.4f * std::sin(frame * 0.05f), 0.3f * std::sin(frame * 0.031f), 0});
    }
    solver->Step(kDt);
    solver->Interpolate(1.0f);
    ++frame;
  }
};

void BM_GameBoardFrame(benchmark::State& state) {
  Board board(4, 61);
  for (auto _ : state) board.Frame();
  state.counters["particles"] = 4 * 61;
}
BENCHMARK(BM_GameBoardFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

constexpr int kStressFrames = 300;  // 5 s of play: the plugs' sweeps take 2 and 3.4 s

void BM_StressFrame(benchmark::State& state) {
  Board board(static_cast<int>(state.range(0)), 128);
  for (auto _ : state) board.Frame();
  state.counters["particles"] = static_cast<double>(state.range(0) * 128);
}
// The same frames at every size and in every build: the board keeps moving, so a count of frames
// left to the timer would time a faster build over later, calmer frames than a slower one.
BENCHMARK(BM_StressFrame)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Iterations(kStressFrames)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The peer chain: 128 particles in the x-y plane, particle 0 pinned, gravity, no collisions,
// the same substeps (one b2Rope step per substep) and one iteration each.
constexpr int kChainParticles = 128;
constexpr int kSubsteps = 10;
constexpr int kIterations = 1;

std::unique_ptr<RopeSolver> MakeOurChain() {
  RopeSolverSettings settings;
  settings.substeps = kSubsteps;
  settings.iterations = kIterations;
  settings.collisions = false;
  auto solver = std::make_unique<RopeSolver>(settings);
  RopeActorDef def;
  def.blueprint.path = {{0, 0, 0}, {(kChainParticles - 1) * kSpacing, 0, 0}};
  def.blueprint.thickness = 2 * kRadius;
  def.blueprint.resolution = 1.5f;
  def.collides = def.selfCollides = false;
  RopeActorId id = solver->CreateActor(def);
  solver->AddPin(id, 0, {0, 0, 0});
  return solver;
}

// Argument 0: a fresh chain, put back to its first two seconds of swinging again and again.
// Argument 1: a chain that has hung still for 120 s of simulated time first.
void BM_ChainOurs(benchmark::State& state) {
  const bool settled = state.range(0) == 1;
  auto solver = MakeOurChain();
  if (solver->GetActor({0, 0})->particleCount != kChainParticles)
    state.SkipWithError("chain has the wrong particle count");
  if (settled)
    for (int i = 0; i < 120 * 60; ++i) solver->Step(kDt);
  const std::vector<Vec4> positions(solver->positions().begin(), solver->positions().end());
  const std::vector<Vec4> velocities(solver->velocities().begin(), solver->velocities().end());
  int steps = 0;
  for (auto _ : state) {
    solver->Step(kDt);
    if (!settled && ++steps == 120) {
      state.PauseTiming();
      std::copy(positions.begin(), positions.end(), solver->positions().begin());
      std::copy(velocities.begin(), velocities.end(), solver->velocities().begin());
      steps = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ChainOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

#if QUORL_HAS_BOX2D
struct B2Chain {
  std::vector<b2Vec2> vertices = std::vector<b2Vec2>(kChainParticles);
  std::vector<float> masses = std::vector<float>(kChainParticles, 0.05f);
  b2Rope rope;
  B2Chain() {
    for (int i = 0; i < kChainParticles; ++i) vertices[i] = b2Vec2(i * kSpacing, 0.0f);
    masses[0] = 0.0f;  // pinned
    b2RopeDef def;
    def.vertices = vertices.data();
    def.count = kChainParticles;
    def.masses = masses.data();
    def.gravity = b2Vec2(0.0f, -9.81f);
    def.tuning.stretchingModel = b2_pbdStretchingModel;
    def.tuning.bendingModel = b2_pbdTriangleBendingModel;  // the closest to our bending
    def.tuning.damping = 1.0f;
    def.tuning.stretchStiffness = 1.0f;
    def.tuning.bendStiffness = 0.5f;
    rope.Create(def);
  }
  void Step() {
    for (int k = 0; k < kSubsteps; ++k) rope.Step(kDt / kSubsteps, kIterations, b2Vec2(0.0f, 0.0f));
  }
};

void BM_ChainB2Rope(benchmark::State& state) {
  B2Chain chain;
  for (auto _ : state) chain.Step();
}
BENCHMARK(BM_ChainB2Rope)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
#endif

// Keeps each benchmark's median CPU time per iteration, in milliseconds (CPU time: the cost on
// one core, whatever else the machine is doing).
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      std::string name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      ms[name] = run.GetAdjustedCPUTime() / UnitsPerMillisecond(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  static double UnitsPerMillisecond(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      case benchmark::kMillisecond: return 1.0;
      default: return 1e-3;
    }
  }
};

#if QUORL_HAS_BOX2D
// Our step over b2Rope's, timed alternately step by step so both see the same machine; the
// median of several batches.
double InterleavedRatio() {
  auto ours = MakeOurChain();
  B2Chain peer;
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < 200; ++i) ours->Step(kDt), peer.Step();
  std::vector<double> ratios;
  for (int batch = 0; batch < 7; ++batch) {
    double tOurs = 0, tPeer = 0;
    for (int i = 0; i < 300; ++i) {
      auto t0 = Clock::now();
      ours->Step(kDt);
      auto t1 = Clock::now();
      peer.Step();
      auto t2 = Clock::now();
      tOurs += std::chrono::duration<double>(t1 - t0).count();
      tPeer += std::chrono::duration<double>(t2 - t1).count();
    }
    ratios.push_back(tOurs / tPeer);
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios[ratios.size() / 2];
}
#endif

// How far the chain has stretched after 10 s of simulated time from a fresh chain: the whole
// chain (its segments' lengths summed in double, over their rest lengths summed alike) and its
// worst segment. Summing in float alone would add rounding of the order being measured.
struct ChainStretch {
  double whole = 0, worstSegment = 0;
};

ChainStretch ChainStretchAfter10s() {
  auto solver = MakeOurChain();
  for (int i = 0; i < 10 * 60; ++i) solver->Step(kDt);
  const RopeActor& chain = *solver->GetActor({0, 0});
  double length = 0, rest = 0, worst = 0;
  for (int i = 0; i + 1 < chain.particleCount; ++i) {
    const Vec4& a = solver->positions()[chain.solverIndices[i]];
    const Vec4& b = solver->positions()[chain.solverIndices[i + 1]];
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
    double segment = std::sqrt(dx * dx + dy * dy + dz * dz), segmentRest = chain.restLengths[i];
    length += segment;
    rest += segmentRest;
    worst = std::max(worst, std::fabs(segment / segmentRest - 1.0));
  }
  return {length / rest - 1.0, worst};
}

long AllocationsInSteadyFrames() {
  Board board(4, 61);
  const uint64_t before = quorl::test::HeapAllocations();
  for (int f = 0; f < 120; ++f) board.Frame();
  return static_cast<long>(quorl::test::HeapAllocations() - before);
}

}  // namespace

int main(int argc, char** argv) {
  FlushSubnormalsToZero();  // as the frame loop runs, for ours and the peer alike
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto get = [&](const std::string& name) {
    auto it = reporter.ms.find(name);
    return it == reporter.ms.end() ? -1.0 : it->second;
  };
  std::printf("board_frame_ms=%.4f (budget 0.5)\n", get("BM_GameBoardFrame"));
  const double stress4 = get("BM_StressFrame/4"), stress16 = get("BM_StressFrame/16");
  const double stress64 = get("BM_StressFrame/64"), stress256 = get("BM_StressFrame/256");
  std::printf("stress_frame_ms: 4=%.3f 16=%.3f 64=%.3f 256=%.3f (budget 8 at 64)\n", stress4, stress16, stress64,
              stress256);
  std::printf("stress_ms_per_rope: 4=%.4f 16=%.4f 64=%.4f 256=%.4f\n", stress4 / 4, stress16 / 16, stress64 / 64,
              stress256 / 256);
  // The frame's cost grows as ropes^exponent (1 when every rope costs the same however many there are).
  std::printf("stress_exponent: 4->256=%.3f 64->256=%.3f\n", std::log(stress256 / stress4) / std::log(64.0),
              std::log(stress256 / stress64) / std::log(4.0));
  std::printf("allocations_in_120_steady_frames=%ld\n", AllocationsInSteadyFrames());
  double fresh = get("BM_ChainOurs/0"), settled = get("BM_ChainOurs/1"), peer = get("BM_ChainB2Rope");
  std::printf("chain_step_us (%d particles, %d substeps, %d iteration): fresh=%.2f settled=%.2f b2rope=%.2f\n",
              kChainParticles, kSubsteps, kIterations, fresh * 1000.0, settled * 1000.0, peer * 1000.0);
  ChainStretch stretch = ChainStretchAfter10s();
  std::printf("chain_stretch_10s=%.3g\n", stretch.whole);
  std::printf("chain_max_segment_stretch_10s=%.3g\n", stretch.worstSegment);
#if QUORL_HAS_BOX2D
  std::printf("ratio_vs_b2rope=%.3f\n", InterleavedRatio());
#else
  std::printf("ratio_vs_b2rope=nan (built without Box2D)\n");
#endif
  return 0;
}
