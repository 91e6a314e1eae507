// The scene runtime in one include: components, transforms, objects, the lifecycle,
// Instantiate and scenes by build index. Each part has its own header beside this one.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/instantiate.h"
#include "engine/core/lifecycle.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
