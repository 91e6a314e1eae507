// The body a tangle checker shadows, as the checker sees it: the simulated body its
// boxes follow, whether a clear test counts now, and the report that it is free. The
// board's Rope (and Rod) are such hosts; check/ names them here so that it does not
// include the board's folder.
#pragma once

#include "engine/core/component.h"

namespace engine {
class RopeActorComponent;
}  // namespace engine

namespace quorl {

class CheckedHost : public engine::Component {
  QUORL_COMPONENT(CheckedHost, engine::Component)
 public:
  virtual engine::RopeActorComponent* checkedBody() const = 0;
  // Seated in its socket, its plug still and not yet free.
  virtual bool readyForFreeTest() const = 0;
  virtual void ReportFree() = 0;
};

}  // namespace quorl
