// Scenes by build index, and the objects that survive loading another one.
#pragma once

#include <functional>
#include <string>

namespace engine {

class GameObject;

// Only roots can be marked; a nested object is left unmarked.
void DontDestroyOnLoad(GameObject* object);

// A builder fills the empty scene; it may fail with a message.
using SceneBuilder = std::function<bool(std::string* error)>;
namespace SceneManager {
void SetBuildScene(int index, const std::string& name, SceneBuilder builder);
int sceneCountInBuildSettings();
// Loads at the end of the current frame (objects made so far in the frame stay usable).
void LoadScene(int buildIndex);
// Loads now: every object not marked to survive is destroyed, the scene is built,
// then every live component wakes. Returns false (and logs) when the builder fails.
bool LoadSceneNow(int buildIndex, std::string* error = nullptr);
int activeSceneIndex();
const std::string& activeSceneName();
}  // namespace SceneManager

}  // namespace engine
