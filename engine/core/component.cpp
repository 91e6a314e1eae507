#include "engine/core/component.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/scene_internals.h"
#include "engine/log/log.h"

namespace engine {

const TypeInfo& Component::StaticType() {
  static TypeInfo info = [] {
    TypeInfo i;
    i.name = "Component";
    return i;
  }();
  return info;
}

const std::vector<std::unique_ptr<Component>>& Component::ObjectComponents() const { return gameObject_->components_; }

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->live_; }

void Component::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  ++GameObject::structureChanges_;
  if (!gameObject_ || !gameObject_->live_) return;
  if (enabled) SceneInternals::Activate(this);
  else SceneInternals::Disable(this);
}

TaskHandle Component::StartTask(Task task) {
  if (!gameObject_ || !gameObject_->live_) {
    Log::Warning("frame task not started: " + (gameObject_ ? gameObject_->name : std::string("?")) + " is not active");
    return {};
  }
  // The new task is not in tasks_ while its first step runs, so a stop or a destroy
  // made by that step cannot reach it: look at what the step did once it returns.
  const ObjectId self = id();
  const uint32_t stopsBefore = stopAllCount_;
  TaskHandle h = Tasks::Start(std::move(task), this);
  if (!h.IsRunning()) return h;
  if (!detail::LookupObject(self) || !gameObject_->live_ || stopAllCount_ != stopsBefore) {
    Tasks::Stop(h);  // this component is gone, dark, or stopped all its tasks
    return h;
  }
  std::erase_if(tasks_, [](const TaskHandle& t) { return !t.IsRunning(); });
  tasks_.push_back(h);
  return h;
}

void Component::StopTask(TaskHandle& handle) { Tasks::Stop(handle); }

void Component::StopAllTasks() {
  ++stopAllCount_;
  if (!tasks_.empty()) Tasks::StopAllOwnedBy(this, tasks_);
}

}  // namespace engine
