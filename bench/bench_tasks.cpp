// Frame tasks at scale: 10,000 tasks on live components, each waiting for the
// end of the frame and resumed by the frame loop every frame. Reports the time
// per frame and the heap allocations per frame (the goal is 0: the end-of-frame
// wait is one shared object and the scheduler's lists keep their capacity).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/core/float_mode.h"
#include "engine/core/game_object.h"
#include "engine/frame/frame.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/tasks/task.h"
#include "engine/time/time.h"

// Every heap allocation of the process is counted.
#include "tests/support/counting_allocator.h"

// ---- the workload ----

namespace {

class BenchWaiter : public engine::Component {
  QUORL_COMPONENT(BenchWaiter, engine::Component)
 public:
  uint64_t steps = 0;
};

engine::Task StepEveryFrameEnd(BenchWaiter* waiter) {
  for (;;) {
    ++waiter->steps;
    co_await engine::EndOfFrame();
  }
}

constexpr int kTasks = 10000;
constexpr int kWarmUpFrames = 3;  // the scheduler's lists reach their working size
constexpr double kFrame = 1.0 / 60.0;

struct Summary {
  double allocationsPerFrame = -1;
  double resumesPerFrame = 0;
  double nsPerFrame = 0;
};
Summary g_summary;

std::vector<BenchWaiter*> MakeWaiters(bool withTasks) {
  std::vector<BenchWaiter*> waiters;
  waiters.reserve(kTasks);
  for (int i = 0; i < kTasks; ++i) {
    engine::GameObject* go = engine::CreateGameObject("Waiter" + std::to_string(i));
    auto* w = go->AddComponent<BenchWaiter>();
    if (withTasks) w->StartTask(StepEveryFrameEnd(w));
    waiters.push_back(w);
  }
  return waiters;
}

uint64_t TotalSteps(const std::vector<BenchWaiter*>& waiters) {
  uint64_t n = 0;
  for (const BenchWaiter* w : waiters) n += w->steps;
  return n;
}

void RunFrames(benchmark::State& state, bool withTasks) {
  engine::ResetEngine();
  engine::Time::UseFixedClock(true);
  const uint64_t atSetup = quorl::test::HeapAllocations();
  std::vector<BenchWaiter*> waiters = MakeWaiters(withTasks);
  // Shows the counter at work: making objects, components and task frames allocates.
  state.counters["setup_allocations"] = static_cast<double>(quorl::test::HeapAllocations() - atSetup);
  for (int i = 0; i < kWarmUpFrames; ++i) engine::RunOneFrame(kFrame);

  const uint64_t stepsBefore = TotalSteps(waiters);
  const uint64_t allocationsBefore = quorl::test::HeapAllocations();
  for (auto _ : state) engine::RunOneFrame(kFrame);
  const uint64_t allocations = quorl::test::HeapAllocations() - allocationsBefore;
  const uint64_t resumes = TotalSteps(waiters) - stepsBefore;

  const double frames = static_cast<double>(state.iterations());
  state.counters["allocations_per_frame"] = static_cast<double>(allocations) / frames;
  state.counters["resumes_per_frame"] = static_cast<double>(resumes) / frames;
  state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  if (withTasks) {
    g_summary.allocationsPerFrame = static_cast<double>(allocations) / frames;
    g_summary.resumesPerFrame = static_cast<double>(resumes) / frames;
  }
  engine::ResetEngine();
}

// 10,000 live components, each with one task waiting for the end of the frame.
void BM_EndOfFrameTasks(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_EndOfFrameTasks)->Unit(benchmark::kMicrosecond);

// The same components without tasks: the frame loop's own cost, to set beside it.
void BM_FrameWithoutTasks(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_FrameWithoutTasks)->Unit(benchmark::kMicrosecond);

// Keeps the measured time per frame of the task benchmark for the summary line.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.benchmark_name() == "BM_EndOfFrameTasks" && run.iterations > 0)
        g_summary.nsPerFrame = run.GetAdjustedRealTime() * 1e3;  // reported in microseconds
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

QUORL_DESCRIBE(BenchWaiter) {}

int main(int argc, char** argv) {
  engine::FlushSubnormalsToZero();  // as the frame loop runs
  engine::Log::SetConsoleEnabled(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (g_summary.allocationsPerFrame >= 0) {
    std::printf("tasks=%d\n", kTasks);
    std::printf("resumes_per_frame=%.0f\n", g_summary.resumesPerFrame);
    std::printf("time_per_frame_us=%.1f\n", g_summary.nsPerFrame / 1e3);
    std::printf("allocations_per_frame=%.0f\n", g_summary.allocationsPerFrame);
  }
  return 0;
}
