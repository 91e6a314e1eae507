// Frame tasks: C++20 coroutines that run across frames on the main thread.
//
//   engine::Task Rope::LerpTo(...) {
//     engine::MotionProgress m(inTime);
//     while (!m.done()) { apply(m.value()); m.advance(); co_await engine::EndOfFrame(); }
//     apply(1.0f);
//   }
//   _corou = StartTask(LerpTo(...));   // the first step runs before StartTask returns
//
// Waits: WaitSeconds (game time), WaitRealSeconds, EndOfFrame (one shared
// object), WaitWhile (a condition, checked once per frame), NextFrame.
// Stopping a task destroys it: its remaining code and callbacks never run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "engine/tasks/coroutine_compat.h"

namespace engine {

class Component;

struct TaskHandle {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool IsRunning() const;  // false once ended or stopped
  explicit operator bool() const { return IsRunning(); }
  bool operator==(const TaskHandle&) const = default;
};

class Task {
 public:
  struct promise_type {
    TaskHandle self{};
    Task get_return_object() { return Task(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  Task& operator=(Task&& o) noexcept;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task();
  Handle release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  Handle handle_ = nullptr;
};

namespace Tasks {
// Starts a task owned by a component (or by nobody when owner is null).
TaskHandle Start(Task task, Component* owner);
// Stops a task; harmless on an ended or empty handle. Resets the handle.
void Stop(TaskHandle& handle);
void StopAllOwnedBy(Component* owner, std::vector<TaskHandle>& handles);
int runningCount();
// The frame loop: resume tasks waiting on time, a condition or the next frame...
void ResumeTimedAndConditions();
// ...and, after rendering, the end-of-frame waits.
void ResumeEndOfFrame();
void Clear();  // destroys every task (tests, shutdown)

// Internal: the awaiters register the suspended task here.
void WaitUntilGameTime(Task::Handle h, double time);
void WaitUntilRealTime(Task::Handle h, double time);
void WaitEndOfFrame(Task::Handle h);
void WaitNextFrame(Task::Handle h);
void WaitWhile(Task::Handle h, const std::function<bool()>* condition);
}  // namespace Tasks

struct WaitSeconds {
  float seconds;
  explicit WaitSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const;
  void await_resume() const noexcept {}
};

struct WaitRealSeconds {
  float seconds;
  explicit WaitRealSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const;
  void await_resume() const noexcept {}
};

// The end-of-frame wait holds no state, so one shared object serves every task.
struct WaitEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const { Tasks::WaitEndOfFrame(h); }
  void await_resume() const noexcept {}
};
const WaitEndOfFrame& EndOfFrame();

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const { Tasks::WaitNextFrame(h); }
  void await_resume() const noexcept {}
};

// Waits while the condition holds, testing it once per frame (first on the next frame).
struct WaitWhile {
  std::function<bool()> condition;
  explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const { Tasks::WaitWhile(h, &condition); }
  void await_resume() const noexcept {}
};

// The stepping rule every timed motion shares: the value at t = 0 shows in the
// first frame; t grows by frame time / duration after each step; the exact target
// is written on the first resume after t reached 1 (duration 0: one frame at the start).
struct MotionProgress {
  float t = 0.0f;
  float rate;
  explicit MotionProgress(float duration);
  // "Not below 1" rather than ">= 1": a zero duration at time scale 0 makes t NaN
  // (0 x infinity), and that motion must still end after its one step.
  bool done() const { return !(t < 1.0f); }
  float value() const { return std::min(std::max(t, 0.0f), 1.0f); }
  void advance();  // t += Time::deltaTime() * rate
};

}  // namespace engine
