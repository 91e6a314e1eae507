// A text that shows the progress store's coin count and follows its change event
// while enabled; on each enabling it shows the current count at once.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/graphic.h"

namespace quorl {

class UICoinAmout : public engine::Component {
  QUORL_COMPONENT(UICoinAmout, engine::Component)
 public:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void OnChangeCoin(int coin);
  engine::Text* coinText() const { return _coinText.get(); }

 private:
  engine::Ref<engine::Text> _coinText;  // empty in the scene data: the text on this object
};

}  // namespace quorl
