// Scene teardown: n root objects made and then removed all at once, by ClearWorld (the
// engine reset) and by loading a scene over them. Both must grow linearly with n.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/app/app.h"
#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/scene_manager.h"
#include "engine/log/log.h"

namespace {

void MakeRoots(int n) {
  for (int i = 0; i < n; ++i) engine::CreateGameObject("Root");
}

void BM_ClearWorldRoots(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    engine::ResetEngine();
    MakeRoots(n);
    state.ResumeTiming();
    engine::ClearWorld();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_ClearWorldRoots)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SceneLoadOverRoots(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::Scenes::SetBuildScene(0, "Empty", [] { return engine::Status(); });
  for (auto _ : state) {
    state.PauseTiming();
    engine::ClearWorld();
    MakeRoots(n);
    state.ResumeTiming();
    (void)engine::Scenes::LoadSceneNow(0);  // an empty scene: nothing to fail
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_SceneLoadOverRoots)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 18)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
