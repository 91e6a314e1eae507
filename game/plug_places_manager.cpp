/*
 * Turns a socket into its board number by a linear search on the pointer.
 */
#include "game/plug_places_manager.h"

#include "engine/reflect/describe.h"

namespace quorl {

QUORL_DESCRIBE(PlugPlacesManager) { t.Field("plugPlaces", &PlugPlacesManager::plugPlaces); }

int PlugPlacesManager::IndexOfPlugPlace(const PlugPlace* pPlace) const {
  // Without this test, null would match an empty entry of the list.
  if (!pPlace) return -1;
  for (size_t i = 0; i < plugPlaces.size(); ++i)
    if (plugPlaces[i].get() == pPlace) return static_cast<int>(i);
  return -1;
}

}  // namespace quorl
