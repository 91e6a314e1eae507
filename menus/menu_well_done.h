// The screen of a solved level: dims the board, slides its panels in and shows the
// plain reward (100 coins) and the tripled offer. The reward button pays the plain
// reward into the stored coin count, asks for the next level and closes the menu.
#pragma once

#include <functional>
#include <vector>

#include "engine/tasks/timer.h"
#include "engine/ui/graphic.h"
#include "menus/menu_abs.h"
#include "menus/menu_component.h"

namespace quorl {

class MenuWellDone : public MenuAbs<MenuWellDone> {
  QUORL_COMPONENT(MenuWellDone, MenuAbs<MenuWellDone>)
 public:
  // The tripled offer's figure per level (GameConfigManager in coins/). app/ links it,
  // so menus/ does not include coins/.
  static std::function<int()>& tripledOfferPerLevel() {
    static std::function<int()> link;
    return link;
  }

  static constexpr int kReward = 100;
  static constexpr int kMaxX3Reward = 300;
  static constexpr float kOfferDelay = 2.0f;  // real seconds after start

  void Start() override;
  void OnDestroy() override;

  void Open() override;
  void Close() override;
  void GetReward();
  void GetX3Reward();

  // The tripled offer for a stored (zero-based) level: the per-level figure times the
  // level, at most 300.
  static int X3RewardFor(int levelCurrent, int coinReceiveWatchVideoDoneLevel);

  engine::Text* rewardAmount() const { return _rewardAmount.get(); }
  engine::Text* rewardX3Amount() const { return _rewardX3Amount.get(); }
  engine::Image* bg() const { return _bg.get(); }
  engine::GameObject* loadingX3Reward() const { return _loadingx3RewardGO.get(); }
  float menuSpeed() const { return _menuSpeed; }

 private:
  std::vector<engine::Ref<MenuComponent>> _menuComponents;
  engine::Ref<engine::Image> _bg;
  engine::Ref<engine::Image> _fillRewardProgress;
  engine::Ref<engine::Text> _fillRewardProgressText;
  engine::Ref<engine::Text> _rewardX3Amount;
  engine::Ref<engine::Text> _rewardAmount;
  float _menuSpeed = 0.5f;  // not scene data: every fade and slide of this menu
  engine::TaskHandle _bgCorou;
  engine::Ref<engine::GameObject> _loadingx3RewardGO;
  engine::TimerHandle _offerTimer;
};

}  // namespace quorl
