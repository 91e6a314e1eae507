/*
 * Keeps a table of scene builders by build index and replaces the live scene with another.
 * LoadScene only stores the requested index; LoadSceneNow does the work at once: it destroys the
 * roots not marked to survive, then runs the builder inside a creation batch. The table, the
 * request, the active index and the root list are all shared through SceneInternals.
 */
#include "engine/core/scene_manager.h"

#include <algorithm>

#include "engine/core/scene_internals.h"
#include "engine/log/log.h"

namespace engine {

void KeepAcrossSceneLoads(GameObject* object) {
  if (object && !object->transform()->parent()) SceneInternals::MarkSurvivor(object);
}

void Scenes::SetBuildScene(int index, const std::string& name, SceneBuilder builder) {
  auto& scenes = SceneInternals::Get().scenes;
  if (index < 0) return;
  // Setting index 5 in an empty table grows it to 6; slots 0 to 4 have no builder, and
  // LoadSceneNow refuses them like an index out of range.
  if (static_cast<size_t>(index) >= scenes.size()) scenes.resize(static_cast<size_t>(index) + 1);
  scenes[static_cast<size_t>(index)] = {name, std::move(builder)};
}

int Scenes::sceneCountInBuildSettings() { return static_cast<int>(SceneInternals::Get().scenes.size()); }

void Scenes::LoadScene(int buildIndex) { SceneInternals::Get().requestedScene = buildIndex; }

int Scenes::activeSceneIndex() { return SceneInternals::Get().activeScene; }

const std::string& Scenes::activeSceneName() {
  static const std::string none;
  auto& s = SceneInternals::Get();
  return s.activeScene >= 0 ? s.scenes[static_cast<size_t>(s.activeScene)].name : none;
}

Status Scenes::LoadSceneNow(int buildIndex) {
  auto& s = SceneInternals::Get();
  if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= s.scenes.size() ||
      !s.scenes[static_cast<size_t>(buildIndex)].builder) {
    std::string msg = "no scene with build index " + std::to_string(buildIndex);
    Log::Error(msg);
    return Status::Fail(msg);
  }
  // The last root first, as ClearWorld does: each root then leaves the end of the list.
  std::vector<GameObject*> old = s.roots;
  for (auto it = old.rbegin(); it != old.rend(); ++it)
    if (!(*it)->dontDestroyOnLoad()) DestroyImmediate(*it);
  // What is left here predates the builder, so after a failure the roots missing from this copy
  // are the ones it made.
  std::vector<GameObject*> survivors = s.roots;
  Status built;
  {
    // Every live component wakes in scene order when the batch ends; Starts come
    // before the first Update.
    CreationBatch batch;
    built = s.scenes[static_cast<size_t>(buildIndex)].builder();
    // Has to happen while the batch is open, so that the half-built objects are gone before the
    // wakes.
    if (!built) {
      std::vector<GameObject*> fresh;
      for (GameObject* r : s.roots)
        if (std::find(survivors.begin(), survivors.end(), r) == survivors.end()) fresh.push_back(r);
      for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) DestroyImmediate(*it);
    }
  }
  if (!built) {
    Log::Error("scene " + s.scenes[static_cast<size_t>(buildIndex)].name + " failed to load: " + built.message());
    return built;
  }
  // Reached only on success: after a failed build the index keeps its earlier value.
  s.activeScene = buildIndex;
  return {};
}

}  // namespace engine
