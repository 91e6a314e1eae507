// The board's sockets in board order; a socket's index is its number in level files.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "game/plug_place.h"
#include "persist/singleton.h"

namespace quorl {

class PlugPlacesManager : public TaviSingleton<PlugPlacesManager> {
  QUORL_COMPONENT(PlugPlacesManager, TaviSingleton<PlugPlacesManager>)
 public:
  std::vector<engine::Ref<PlugPlace>> plugPlaces;

  // Position of pPlace in plugPlaces, -1 when absent (or none).
  int IndexOfPlugPlace(const PlugPlace* pPlace) const;
};

}  // namespace quorl
