// Instantiate: copies of a template's whole subtree.
#pragma once

#include "engine/core/game_object.h"

namespace engine {

// Copies a template's whole subtree, inactive parts included. References inside
// the subtree point to the copies; references outside it stay as they were.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
template <class T>
T* Instantiate(const T* component, Transform* parent = nullptr) {
  GameObject* copy = Instantiate(component->gameObject(), parent);
  return copy ? copy->template GetComponent<T>() : nullptr;
}

}  // namespace engine
