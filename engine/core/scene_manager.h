// Scenes by build index, and the objects that survive loading another one.
#pragma once

#include <functional>
#include <string>

#include "engine/log/status.h"

namespace engine {

class GameObject;

// Only roots can be marked; a nested object is left unmarked.
void KeepAcrossSceneLoads(GameObject* object);

// A builder fills the empty scene; it may fail with a message.
using SceneBuilder = std::function<Status()>;
namespace Scenes {
void SetBuildScene(int index, const std::string& name, SceneBuilder builder);
int sceneCountInBuildSettings();
// Loads at the end of the current frame (objects made so far in the frame stay usable).
void LoadScene(int buildIndex);
// Loads now: every object not marked to survive is destroyed, the scene is built,
// then every live component wakes. Fails (and logs) when the builder fails.
Status LoadSceneNow(int buildIndex);
int activeSceneIndex();
const std::string& activeSceneName();
}  // namespace Scenes

}  // namespace engine
