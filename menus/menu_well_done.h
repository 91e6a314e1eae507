// Stand-in for the well-done menu until the menus arrive: Open marks it open; the
// reward pays 100 coins, loads the next level and closes.
#pragma once

#include "engine/core/scene.h"
#include "persist/singleton.h"

namespace quorl {

class MenuWellDone : public TaviSingleton<MenuWellDone> {
  QUORL_COMPONENT(MenuWellDone, TaviSingleton<MenuWellDone>)
 public:
  virtual void Open();
  virtual void Close();
  void GetReward();
  void GetX3Reward() {}
  bool isOpened() const { return _isOpened; }

  static constexpr int kReward = 100;

 private:
  bool _isOpened = false;
};

}  // namespace quorl
