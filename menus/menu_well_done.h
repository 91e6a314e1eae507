// The screen of a solved level: dims the board, slides its panels in and shows the moves
// against par, the stars they earn, the plain reward (100 coins) and the tripled offer.
// The reward button pays the plain reward into the stored coin count, asks for the next
// level and closes the menu; the offer's button pays the plain reward and the offer, and
// is open only to a solve at par without hints. A level pays once: a replay pays nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/tasks/timer.h"
#include "engine/ui/button.h"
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
  bool ownsScreen() const override;
  void GetReward();
  void GetX3Reward();
  // Whether the offer may be taken: at par, without hints, on a level not paid for yet.
  bool x3Available() const { return _x3Available; }
  // What the stars of a solve look like: filled for earned, hollow for the rest.
  static std::string StarsText(int stars);
  static constexpr const char* kSolveInText = "Solve in ";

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
  engine::Ref<engine::Text> _movesText;   // "Moves 3 · par 3"
  engine::Ref<engine::Text> _starsText;   // the solve's stars
  engine::Ref<engine::Text> _x3Caption;   // the offer, or what it takes
  engine::Ref<engine::Button> _x3Button;  // disabled unless the offer is open
  bool _x3Available = false;
  int _offer = 0;  // the offer's amount as shown
  int _plain = 0;  // the plain reward as shown (0 on a replay)

  // Records the solve, pays `coins` and stores the next level, all in one transaction.
  void Pay(int coins);
};

}  // namespace quorl
