/*
 * Registers CheckedHost with reflection, describing no fields of its own.
 */
#include "check/checked_host.h"

#include "engine/reflect/describe.h"

namespace quorl {

QUORL_DESCRIBE_UNLISTED(CheckedHost) {}

}  // namespace quorl
