// The rigid counterpart of Rope: the same socket protocol on a rigid rod body. Nothing
// in the game drives it; its IsFree reports nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/rope/rope_components.h"
#include "game/plug_host.h"

namespace quorl {

enum class RodState : int32_t { plugged = 0, unplugged = 1 };

class Rod : public PlugHost<RodState> {
  QUORL_COMPONENT(Rod, CheckedHost)
 public:
  engine::Ref<engine::RopeActorComponent> simRod;  // set in the template

  void IsFree() {}
  engine::RopeActorComponent* checkedBody() const override { return simRod.get(); }
  void ReportFree() override { IsFree(); }

  static constexpr float kReleaseDelay = 1.0f;

 private:
  void OnUnplugging(PlugPlace& socket) override;  // logs the lift
  engine::Task SetFreeIE(Callback onDone) override;
  engine::Task ReleaseIE(Callback onDone);
};

}  // namespace quorl
