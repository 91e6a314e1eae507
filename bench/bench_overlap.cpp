// The tangle test's load on the 2D queries: 4,000 boxes of 0.1 x 0.1 along 40
// rope-like curves of 100 boxes each, crossing one another on a phone-sized board;
// one overlap query per box (centred on the box, its own size), as one full test of
// every rope does. Times are per full pass of 4,000 queries.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/core/float_mode.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/frame/frame.h"
#include "engine/physics/physics2d.h"

namespace {

using namespace engine;

constexpr int kRopes = 40;
constexpr int kBoxesPerRope = 100;
constexpr float kBoxSize = 0.1f;

struct Board {
  std::vector<BoxCollider2D*> boxes;
  std::vector<Vec3> rest;  // where each box was laid
};

// Each rope is a wavy curve across the board at its own height and slant, so the
// ropes cross many others and neighbouring boxes of a rope overlap, as in play.
Board LayRopes() {
  ResetEngine();
  Board board;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int r = 0; r < kRopes; ++r) {
    GameObject* rope = CreateGameObject("rope" + std::to_string(r));
    GameObject* checker = CreateGameObject("checker", rope->transform());
    float baseY = -4.5f + 9.0f * (static_cast<float>(r) + 0.5f) / kRopes;
    float slant = (unit(rng) - 0.5f) * 2.0f, amplitude = 0.3f + 0.6f * unit(rng);
    float waves = 1 + 2 * unit(rng), phase = unit(rng) * 2 * kPi;
    for (int k = 0; k < kBoxesPerRope; ++k) {
      float t = static_cast<float>(k) / (kBoxesPerRope - 1);
      Vec3 p{-2.5f + 5.0f * t, baseY + slant * (t - 0.5f) + amplitude * std::sin(2 * kPi * waves * t + phase), 5};
      GameObject* go = CreateGameObject("box", checker->transform());
      go->transform()->setPosition(p);
      auto* box = go->AddComponent<BoxCollider2D>();
      box->setSize({kBoxSize, kBoxSize});
      board.boxes.push_back(box);
      board.rest.push_back(p);
    }
  }
  return board;
}

// Every box takes a new place near its rest, as the rope's particles settle.
void Nudge(Board& board, std::mt19937& rng) {
  std::uniform_real_distribution<float> jitter(-0.02f, 0.02f);
  for (size_t i = 0; i < board.boxes.size(); ++i)
    board.boxes[i]->transform()->setPosition(board.rest[i] + Vec3{jitter(rng), jitter(rng), 0});
}

// One query per box, centred where the box is.
int64_t QueryPass(const Board& board, std::vector<Ref<BoxCollider2D>>& results) {
  int64_t found = 0;
  for (BoxCollider2D* box : board.boxes) {
    Vec3 p = box->transform()->position();
    found += Physics2D::OverlapBox({p.x, p.y}, box->size(), &results);
  }
  return found;
}

void Report(benchmark::State& state, int64_t found, int64_t passes) {
  state.SetItemsProcessed(passes * kRopes * kBoxesPerRope);
  state.counters["boxes_found_per_query"] =
      passes ? static_cast<double>(found) / static_cast<double>(passes * kRopes * kBoxesPerRope) : 0;
}

// The boxes stand still between passes.
void BM_OverlapPass_Still(benchmark::State& state) {
  Board board = LayRopes();
  std::vector<Ref<BoxCollider2D>> results;
  int64_t found = 0, passes = 0;
  for (auto _ : state) {
    found += QueryPass(board, results);
    ++passes;
  }
  Report(state, found, passes);
  ResetEngine();
}
BENCHMARK(BM_OverlapPass_Still)->Unit(benchmark::kMillisecond);

// Every box moved before each pass (the moves themselves are not timed).
void BM_OverlapPass_AfterMoves(benchmark::State& state) {
  Board board = LayRopes();
  std::mt19937 rng(11);
  std::vector<Ref<BoxCollider2D>> results;
  int64_t found = 0, passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Nudge(board, rng);
    state.ResumeTiming();
    found += QueryPass(board, results);
    ++passes;
  }
  Report(state, found, passes);
  ResetEngine();
}
BENCHMARK(BM_OverlapPass_AfterMoves)->Unit(benchmark::kMillisecond);

// As above, with automatic syncing off: one explicit sync after the moves, then the
// queries. The timed part includes the sync.
void BM_OverlapPass_AfterMovesOneSync(benchmark::State& state) {
  Board board = LayRopes();
  std::mt19937 rng(11);
  std::vector<Ref<BoxCollider2D>> results;
  Physics2D::SetAutoSyncColliders(false);
  int64_t found = 0, passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Nudge(board, rng);
    state.ResumeTiming();
    Physics2D::SyncColliders();
    found += QueryPass(board, results);
    ++passes;
  }
  Physics2D::SetAutoSyncColliders(true);
  Report(state, found, passes);
  ResetEngine();
}
BENCHMARK(BM_OverlapPass_AfterMovesOneSync)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  engine::FlushSubnormalsToZero();  // as the frame loop runs
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
