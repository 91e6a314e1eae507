// Scene files (assets/Scenes/*.scene.json): objects with names, active flags,
// transforms, components with field values and children. References are a path
// of names from a root ("Board/Socket0") or "#id" for an object given an "id".
//
//   {"objects": [{"name": "Quorl", "id": "quorl", "active": true, "layer": 0,
//                 "position": [0, 0, 0], "euler": [0, 0, 0], "scale": [1, 1, 1],
//                 "components": [{"type": "QuorlGame", "enabled": true, "fields": {...}}],
//                 "children": [...]}]}
//
// A reference field to a component names the object; the component of the
// field's type on it is taken. Errors name the file, the object and the field.
#pragma once

#include <string>

#include "engine/core/scene_manager.h"
#include "engine/core/type_info.h"

namespace engine {

class GameObject;

namespace SceneData {
// Builds the file's objects as new roots of the current scene.
Status LoadText(const std::string& text, const std::string& fileLabel);
Status LoadFile(const std::string& path);
// A builder for Scenes::SetBuildScene that loads the file.
SceneBuilder FileBuilder(const std::string& path);
}  // namespace SceneData

// An operation bound by name in scene data, as buttons use it:
//   {"target": "Menus/MenuMain", "method": "MenuMain.PlayGame", "argument": 0}
struct MethodBinding {
  QUORL_RECORD(MethodBinding)
 public:
  Ref<GameObject> target;
  std::string method;  // "Type.Operation"
  int argument = 0;    // for operations taking one int
  // Calls the operation; false (with a warning) when the target or operation is gone.
  bool Invoke(const std::string& text = {}) const;
};

// Calls "Type.Operation" on the component of that type on object, by name.
Status InvokeByName(GameObject* object, const std::string& method, int argument, const std::string& text);

}  // namespace engine
