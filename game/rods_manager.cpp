/*
 * Registers the list of rods with reflection under the key "rods".
 */
#include "game/rods_manager.h"

#include "engine/reflect/describe.h"
#include "game/rod.h"

namespace quorl {

QUORL_DESCRIBE(RodsManager) { t.Field("rods", &RodsManager::rods); }

}  // namespace quorl
