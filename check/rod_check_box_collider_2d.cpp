/*
 * Registers the box's two references, its collider and its host rope, with reflection.
 */
#include "check/rod_check_box_collider_2d.h"

#include "engine/reflect/describe.h"

namespace quorl {

QUORL_DESCRIBE(RodCheckBoxCollider2D) {
  t.Field("_bc2D", &RodCheckBoxCollider2D::_bc2D);
  t.Field("_hostRope", &RodCheckBoxCollider2D::_hostRope);
}

}  // namespace quorl
