// Whole game frames of a level in play (level 0, or `--level N`): the rope simulation, the checkers (their
// interpolation callbacks and their 0.1 s tests), and the frame's drawing submitted
// to the null renderer. Prints the share of each, allocations_per_frame=N (heap
// allocations in steady frames, the whole frame end to end), tube_rebuilds_per_frame=N (rope
// tubes rebuilt per frame of that still board) and, last, frame_ms=X,
// the mean time of one frame.
//
//   bench_frame [--level N] [benchmark options]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/game_setup.h"
#include "engine/app/app.h"
#include "engine/core/float_mode.h"
#include "engine/core/lifecycle.h"
#include "engine/core/scene_manager.h"
#include "engine/io/prefs.h"
#include "engine/log/log.h"
#include "engine/log/profiler.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/rope_tube_renderer.h"
#include "engine/time/time.h"
#include "game/quorl_game.h"
#include "game/rope_manager.h"
#include "persist/kel_game_utilities.h"
#include "tests/support/counting_allocator.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;

// Time spent between a pair of systems placed first and last in a frame phase.
struct PhaseClock {
  Clock::time_point began;
  double seconds = 0;
  void Bracket(engine::FramePhase phase) {
    engine::AddSystem(
        phase, [this] { began = Clock::now(); }, -1000000);
    engine::AddSystem(
        phase, [this] { seconds += std::chrono::duration<double>(Clock::now() - began).count(); }, 1000000);
  }
};

struct Totals {
  PhaseClock simulation, interpolation, render;
  double frames = 0, seconds = 0;
  double checkerTests = 0, checkerDrawing = 0;  // milliseconds, from the checkers' markers
};
Totals g_totals;

engine::Status StartLevel(int level) {
  engine::AppOptions options;
  options.headless = true;
  options.assets = QUORL_SOURCE_ASSETS;
  const std::string scratch = (std::filesystem::temp_directory_path() / "quorl-bench-frame").string();
  std::filesystem::create_directories(scratch);
  options.dataDir = scratch;
  engine::InitServices(options);
  engine::Prefs::Install(engine::PrefStore::OpenInMemory());  // nothing stored but the level
  engine::Prefs::SetInt(quorl::KelGameUtilities::kLevelCurrentKey, level);
  engine::Log::SetConsoleEnabled(false);
  if (engine::Status setup = quorl::SetupGame(options); !setup) return setup;
  engine::Time::UseFixedClock(true);
  if (engine::Status loaded = engine::Scenes::LoadSceneNow(0); !loaded) return loaded;
  g_totals.simulation.Bracket(engine::FramePhase::FixedStep);
  g_totals.interpolation.Bracket(engine::FramePhase::AfterLateUpdate);
  g_totals.render.Bracket(engine::FramePhase::Render);
  for (int i = 0; i < 120; ++i) engine::RunOneFrame(kFrame);  // play has begun, the ropes settle
  g_totals.simulation.seconds = g_totals.interpolation.seconds = g_totals.render.seconds = 0;
  if (!quorl::QuorlGame::instance() || !quorl::QuorlGame::instance()->isPlayable())
    return engine::Status::Fail("level " + std::to_string(level) + " is not in play");
  if (quorl::KelGameUtilities::LevelCurrent() != level)
    return engine::Status::Fail("no level " + std::to_string(level) + " (the last is " +
                                std::to_string(quorl::KelGameUtilities::LevelCurrent()) + ")");
  return {};
}

void BM_GameFrame(benchmark::State& state) {
  for (auto _ : state) {
    const auto began = Clock::now();
    engine::RunOneFrame(kFrame);
    g_totals.seconds += std::chrono::duration<double>(Clock::now() - began).count();
    g_totals.frames += 1;
    for (const engine::ProfilerSample& sample : engine::Profiler::LastFrame()) {
      if (sample.name == "RodChecker.UpdateColliderPosition") g_totals.checkerTests += sample.milliseconds;
      if (sample.name == "DrawParticles") g_totals.checkerDrawing += sample.milliseconds;
    }
  }
  state.counters["ropes"] = static_cast<double>(quorl::RopeManager::instance()->ropes().size());
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Heap allocations of 120 more frames of play, per frame.
double AllocationsPerFrame() {
  constexpr int kFrames = 120;
  const uint64_t before = quorl::test::HeapAllocations();
  for (int i = 0; i < kFrames; ++i) engine::RunOneFrame(kFrame);
  return static_cast<double>(quorl::test::HeapAllocations() - before) / kFrames;
}

// Rope tubes rebuilt per frame over 120 more frames (a tube mesh whose version moved); on a
// still board none.
double TubeRebuildsPerFrame() {
  constexpr int kFrames = 120;
  std::vector<std::pair<const engine::Mesh*, uint64_t>> seen;
  int rebuilds = 0;
  for (int i = 0; i < kFrames; ++i) {
    seen.clear();
    for (const engine::MeshRenderer* renderer : engine::MeshRenderer::all())
      if (renderer->GetComponent<engine::RopeTubeRenderer>() && renderer->mesh)
        seen.emplace_back(renderer->mesh.get(), renderer->mesh->version());
    engine::RunOneFrame(kFrame);
    for (const auto& [mesh, version] : seen) rebuilds += mesh->version() != version;
  }
  return static_cast<double>(rebuilds) / kFrames;
}

}  // namespace

int main(int argc, char** argv) {
  engine::FlushSubnormalsToZero();  // the frame loop flushes too; this covers the set-up
  int level = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--level") != 0) continue;
    char* end = nullptr;
    const long value = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : -1;
    if (!end || *end != '\0' || value < 0 || value > 100000) {
      std::fprintf(stderr, "bench_frame: --level needs a level number, like --level 28\n");
      return 2;
    }
    level = static_cast<int>(value);
    for (int k = i; k + 2 <= argc; ++k) argv[k] = argv[k + 2];  // the benchmark library sees the rest
    argc -= 2;
    break;
  }
  if (engine::Status started = StartLevel(level); !started) {
    std::fprintf(stderr, "bench_frame: %s\n", started.message().c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_totals.frames <= 0) return 1;
  const double total = g_totals.seconds;
  const double sim = g_totals.simulation.seconds, interp = g_totals.interpolation.seconds,
               render = g_totals.render.seconds;
  const double tests = g_totals.checkerTests / 1000.0, drawing = g_totals.checkerDrawing / 1000.0;
  const double rest = total - sim - interp - render - tests;
  auto share = [&](double s) { return total > 0 ? 100.0 * s / total : 0.0; };
  std::printf("level %d, frames measured: %.0f\n", level, g_totals.frames);
  std::printf("simulation (fixed steps, rope solver): %5.1f %%\n", share(sim));
  std::printf("rope tubes, rebuilt each frame (interpolation event): %5.1f %%\n", share(interp - drawing));
  std::printf("checkers, each frame (impostors and particle drawing, DrawParticles): %5.1f %%\n", share(drawing));
  std::printf("checkers, every 0.1 s (box update and tangle tests): %5.1f %%\n", share(tests));
  std::printf("rendering (submitted to the null renderer): %5.1f %%\n", share(render));
  std::printf("the rest (input, updates, other tasks, end of frame): %5.1f %%\n", share(rest));
  std::printf("allocations_per_frame=%.3g\n", AllocationsPerFrame());
  std::printf("tube_rebuilds_per_frame=%.3g\n", TubeRebuildsPerFrame());
  std::printf("frame_ms=%.4f\n", 1000.0 * total / g_totals.frames);
  engine::ResetEngine();
  return 0;
}
