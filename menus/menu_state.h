// Where a sliding panel was last asked to go.
#pragma once

#include <cstdint>

namespace quorl {

enum class MenuState : int32_t {
  none = 0,
  close = 1,
  open = 2,
  sub = 3,
};

}  // namespace quorl
