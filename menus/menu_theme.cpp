#include "menus/menu_theme.h"

namespace quorl {

QUORL_DESCRIBE(MenuTheme) { t.Field("_materialRope", &MenuTheme::_materialRope); }

}  // namespace quorl
