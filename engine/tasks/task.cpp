#include "engine/tasks/task.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "engine/log/assert.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace engine {
namespace {

struct Slot {
  Task::Handle handle = nullptr;
  uint32_t generation = 1;
  bool running = false;
  bool stopRequested = false;
};

struct TimedWait {
  TaskHandle task;
  double time;
};
// Next-frame and condition waits remember the frame they began in, so a wait begun
// before the resume point of a frame (in Start or Update) is not served in that frame.
struct FrameWait {
  TaskHandle task;
  int64_t frame;
};
struct ConditionWait {
  TaskHandle task;
  const std::function<bool()>* condition;
  int64_t frame;
};

// Lists are swapped with scratch copies while they are processed, so a task that
// waits again lands in the live list for the next frame; capacities are kept,
// which keeps steady-state frames free of allocations.
struct Scheduler {
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
  int running = 0;
  std::vector<TimedWait> gameTime, realTime, gameScratch, realScratch;
  std::vector<ConditionWait> conditions, conditionScratch;
  std::vector<FrameWait> nextFrame, nextScratch;
  std::vector<TaskHandle> endOfFrame, endScratch;
};

Scheduler& S() {
  static auto* s = new Scheduler();  // never destroyed, like the scene its tasks belong to
  return *s;
}

Slot* Lookup(TaskHandle h) {
  auto& s = S();
  if (h.generation == 0 || h.index >= s.slots.size()) return nullptr;
  Slot& slot = s.slots[h.index];
  return slot.generation == h.generation && slot.handle ? &slot : nullptr;
}

void Release(TaskHandle h) {
  auto& s = S();
  QUORL_ASSERT(Lookup(h) != nullptr, "a released task is a live one");
  Slot& slot = s.slots[h.index];
  Task::Handle coroutine = slot.handle;
  slot.handle = nullptr;
  slot.running = false;
  slot.stopRequested = false;
  ++slot.generation;
  s.freeSlots.push_back(h.index);
  --s.running;
  if (coroutine) coroutine.destroy();
}

void Resume(TaskHandle h) {
  Slot* slot = Lookup(h);
  if (!slot) return;  // stopped while it waited
  // A task is in one wait at a time, and only once it has suspended.
  QUORL_ASSERT(!slot->running, "a frame task is not resumed while it runs");
  if (slot->running) return;
  slot->running = true;
  Task::Handle coroutine = slot->handle;
  coroutine.resume();
  slot = &S().slots[h.index];  // the slot table may have grown meanwhile
  slot->running = false;
  if (coroutine.done() || slot->stopRequested) Release(h);
}

TaskHandle SelfOf(Task::Handle h) {
  QUORL_ASSERT(h.promise().self.generation != 0, "a frame task waits only once Tasks::Start runs it");
  return h.promise().self;
}

}  // namespace

bool TaskHandle::IsRunning() const { return Lookup(*this) != nullptr; }

void Task::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("frame task failed: ") + e.what());
  } catch (...) {
    Log::Error("frame task failed with an unknown error");
  }
}

Task& Task::operator=(Task&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = nullptr;
  }
  return *this;
}

Task::~Task() {
  if (handle_) handle_.destroy();
}

TaskHandle Tasks::Start(Task task, Component*) {
  Task::Handle coroutine = task.release();
  if (!coroutine) return {};
  auto& s = S();
  uint32_t index;
  if (!s.freeSlots.empty()) {
    index = s.freeSlots.back();
    s.freeSlots.pop_back();
  } else {
    index = static_cast<uint32_t>(s.slots.size());
    s.slots.push_back({});
  }
  Slot& slot = s.slots[index];
  slot.handle = coroutine;
  TaskHandle h{index, slot.generation};
  coroutine.promise().self = h;
  ++s.running;
  Resume(h);
  return h;
}

void Tasks::Stop(TaskHandle& handle) {
  Slot* slot = Lookup(handle);
  if (slot) {
    if (slot->running) slot->stopRequested = true;  // destroyed once it suspends
    else Release(handle);
  }
  handle = {};
}

void Tasks::StopAllOwnedBy(Component*, std::vector<TaskHandle>& handles) {
  // Stopping may run destructors that start or stop other tasks: work on a copy.
  std::vector<TaskHandle> copy;
  copy.swap(handles);
  for (TaskHandle& h : copy) Stop(h);
  copy.clear();
  if (handles.empty()) handles.swap(copy);  // keep the capacity
}

int Tasks::runningCount() { return S().running; }

void Tasks::WaitUntilGameTime(Task::Handle h, double time) { S().gameTime.push_back({SelfOf(h), time}); }
void Tasks::WaitUntilRealTime(Task::Handle h, double time) { S().realTime.push_back({SelfOf(h), time}); }
void Tasks::WaitEndOfFrame(Task::Handle h) { S().endOfFrame.push_back(SelfOf(h)); }
void Tasks::WaitNextFrame(Task::Handle h) { S().nextFrame.push_back({SelfOf(h), Time::frameCount()}); }
void Tasks::WaitWhile(Task::Handle h, const std::function<bool()>* condition) {
  S().conditions.push_back({SelfOf(h), condition, Time::frameCount()});
}

namespace {
// Times are compared with a little slack so that six frames of 1/60 s make 0.1 s.
constexpr double kTimeSlack = 1e-6;

void ProcessTimed(std::vector<TimedWait>& live, std::vector<TimedWait>& scratch, double now) {
  scratch.swap(live);
  for (const TimedWait& w : scratch) {
    if (!Lookup(w.task)) continue;
    if (now + kTimeSlack >= w.time) Resume(w.task);
    else live.push_back(w);
  }
  scratch.clear();
}
}  // namespace

void Tasks::ResumeTimedAndConditions() {
  auto& s = S();
  ProcessTimed(s.gameTime, s.gameScratch, Time::time());
  ProcessTimed(s.realTime, s.realScratch, Time::realtimeSinceStartup());
  const int64_t frame = Time::frameCount();
  s.nextScratch.swap(s.nextFrame);
  for (const FrameWait& w : s.nextScratch) {
    if (w.frame >= frame) s.nextFrame.push_back(w);
    else Resume(w.task);
  }
  s.nextScratch.clear();
  s.conditionScratch.swap(s.conditions);
  for (const ConditionWait& w : s.conditionScratch) {
    if (!Lookup(w.task)) continue;
    if (w.frame < frame && !(*w.condition)()) Resume(w.task);
    else s.conditions.push_back(w);
  }
  s.conditionScratch.clear();
}

void Tasks::ResumeEndOfFrame() {
  auto& s = S();
  s.endScratch.swap(s.endOfFrame);
  for (TaskHandle h : s.endScratch) Resume(h);
  s.endScratch.clear();
}

void Tasks::Clear() {
  auto& s = S();
  for (uint32_t i = 0; i < s.slots.size(); ++i)
    if (s.slots[i].handle) {
      TaskHandle h{i, s.slots[i].generation};
      Release(h);
    }
  s.gameTime.clear();
  s.realTime.clear();
  s.conditions.clear();
  s.nextFrame.clear();
  s.endOfFrame.clear();
}

void WaitSeconds::await_suspend(Task::Handle h) const { Tasks::WaitUntilGameTime(h, Time::time() + seconds); }
void WaitRealSeconds::await_suspend(Task::Handle h) const {
  Tasks::WaitUntilRealTime(h, Time::realtimeSinceStartup() + seconds);
}

const WaitEndOfFrame& EndOfFrame() {
  static const WaitEndOfFrame shared;
  return shared;
}

MotionProgress::MotionProgress(float duration)
    : rate(duration > 0 ? 1.0f / duration : std::numeric_limits<float>::infinity()) {}

void MotionProgress::advance() { t += Time::deltaTime() * rate; }

}  // namespace engine
