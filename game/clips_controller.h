// The board's decoration variants: in every group one alternative is shown, chosen by
// the controller's two decoration indices (plugs and rope templates).
#pragma once

#include <vector>

#include "engine/core/component.h"

namespace quorl {

class QuorlGame;

class ClipsController : public engine::Component {
  QUORL_COMPONENT(ClipsController, engine::Component)
 public:
  std::vector<engine::Ref<engine::GameObject>> clips;        // alternatives: the direct children
  std::vector<engine::Ref<engine::GameObject>> prefabClips;  // alternatives: children of child 1 of child 1

  // Shows child `index` of group and hides its other direct children.
  static void ShowAlternative(engine::Transform* group, int index);
  // The node of a rope-template group whose children are the alternatives, or null.
  static engine::Transform* PrefabAlternatives(engine::GameObject* entry);

 protected:
  void Start() override;
  void Update() override;

 private:
  void OpeningNewClipForPlugs();
  void OpeningNewClipForPrefabs();

  engine::Ref<QuorlGame> quorlGame;
};

}  // namespace quorl
