// The lifecycle outside a single component: waking in batches, destruction, engine
// systems at fixed points of the frame and the per-stage hooks the frame loop calls.
#pragma once

#include <functional>

namespace engine {

class GameObject;
class Component;

// While a batch lives, objects made do not wake; when the outermost batch ends they
// wake in the order they were made (scene loading, Instantiate, scene files).
class CreationBatch {
 public:
  CreationBatch();
  ~CreationBatch();
  CreationBatch(const CreationBatch&) = delete;
  CreationBatch& operator=(const CreationBatch&) = delete;
};

// Destroy at the end of the frame, after `delay` seconds of game time, or at once.
void Destroy(GameObject* object, float delay = 0.0f);
void Destroy(Component* component);
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);

// Engine systems that run at fixed points of the frame (rope solver, renderer...).
// EndOfFrame systems close the frame, after its destroys: work whose owner keeps state
// per frame registers there (the app registers the preference store's retries and the
// profiler's frame close), so the frame never calls them by name.
enum class FramePhase { Input, FixedStep, AfterLateUpdate, Render, EndOfFrame };
using SystemId = int;
SystemId AddSystem(FramePhase phase, std::function<void()> run, int order = 0);
void RemoveSystem(SystemId id);

// The frame loop calls these, in the order written down in engine/frame/frame.h.
namespace Frame {
void RunPendingStarts();
void RunFixedStep();  // components' FixedUpdate, then FixedStep systems
void RunUpdate();
void RunLateUpdate();
void RunPhase(FramePhase phase);
void RunEndOfFrameDestroys();  // scheduled destroys and a requested scene load
}  // namespace Frame

// Destroys every object (tests, shutdown). Survivors too.
void ClearWorld();

}  // namespace engine
