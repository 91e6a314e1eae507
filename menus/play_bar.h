// The bar shown while a level is in play: the level number, the coin count and the
// restart button. It keeps out of the way of the menus: hidden whenever no level is
// in play (between levels, in the editor, once the last rope is free).
#pragma once

#include "engine/core/component.h"
#include "engine/ui/graphic.h"

namespace quorl {

class PlayBar : public engine::Component {
  QUORL_COMPONENT(PlayBar, engine::Component)
 public:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The restart button's operation.
  void RestartLevel();
  void OnChangeCurrentLevel(int level);

 private:
  void Show(bool shown);

  engine::Ref<engine::GameObject> _components;  // the bar's content
  engine::Ref<engine::Text> _levelText;
  bool _subscribed = false;
};

}  // namespace quorl
