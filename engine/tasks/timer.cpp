/*
 * Keeps delayed calls in one list and runs those that have come due. DelayedCall stamps each with
 * a due time on the real or the game clock; Update moves the due ones into a local batch, sorts
 * them and calls them. Cancel reaches both the waiting list and the batch being run.
 */
#include "engine/tasks/timer.h"

#include <algorithm>
#include <vector>

#include "engine/log/log.h"
#include "engine/time/time.h"

namespace engine {
namespace {
struct Pending {
  uint64_t id;
  double due;
  bool realTime;
  std::function<void()> call;
};
std::vector<Pending> g_pending;
uint64_t g_nextId = 1;
// The calls being run by Update, so that Cancel reaches a call already fallen due.
std::vector<Pending>* g_due = nullptr;
// Absorbs rounding: 0.1f is slightly above 0.1, so without it a call due after six frames of 1/60
// s would run in the seventh.
constexpr double kSlack = 1e-6;
}  // namespace

TimerHandle Timer::DelayedCall(float seconds, std::function<void()> call, bool ignoreTimeScale) {
  double now = ignoreTimeScale ? Time::realtimeSinceStartup() : Time::time();
  uint64_t id = g_nextId++;
  g_pending.push_back({id, now + seconds, ignoreTimeScale, std::move(call)});
  return {id};
}

void Timer::Cancel(TimerHandle handle) {
  std::erase_if(g_pending, [&](const Pending& p) { return p.id == handle.id; });
  if (g_due)
    for (Pending& p : *g_due)
      if (p.id == handle.id) p.call = nullptr;
}

int Timer::pendingCount() { return static_cast<int>(g_pending.size()); }

void Timer::Update() {
  if (g_pending.empty()) return;
  double real = Time::realtimeSinceStartup(), game = Time::time();
  // Due entries leave g_pending before anything runs, since a call may schedule another, and
  // growing the vector would invalidate a loop over it.
  std::vector<Pending> due;
  for (auto it = g_pending.begin(); it != g_pending.end();) {
    if ((it->realTime ? real : game) + kSlack >= it->due) {
      due.push_back(std::move(*it));
      it = g_pending.erase(it);
    } else {
      ++it;
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) { return a.due < b.due; });
  struct Dispatch {
    explicit Dispatch(std::vector<Pending>* d) { g_due = d; }
    ~Dispatch() { g_due = nullptr; }
  } dispatch(&due);
  for (Pending& p : due) {
    std::function<void()> call = std::move(p.call);  // a call may cancel itself
    p.call = nullptr;
    // Empty, for instance, when an earlier call of this batch cancelled it.
    if (!call) continue;
    try {
      call();
    } catch (const std::exception& e) {
      Log::Error(std::string("a delayed call failed: ") + e.what());
    }
  }
}

void Timer::Clear() { g_pending.clear(); }

}  // namespace engine
