// The roster of the rigid rope variant; authored, and read by nothing in the game.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "persist/singleton.h"

namespace quorl {

class Rod;

class RodsManager : public TaviSingleton<RodsManager> {
  QUORL_COMPONENT(RodsManager, TaviSingleton<RodsManager>)
 public:
  std::vector<engine::Ref<Rod>> rods;
};

}  // namespace quorl
