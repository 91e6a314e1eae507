// Stand-in for the main menu until the menus arrive: at start it opens and at once
// plays, so play begins 0.5 s after the scene starts, as with the real menu's fade.
#pragma once

#include "engine/core/scene.h"
#include "persist/singleton.h"

namespace quorl {

class MenuMain : public TaviSingleton<MenuMain> {
  QUORL_COMPONENT(MenuMain, TaviSingleton<MenuMain>)
 public:
  virtual void Open();
  virtual void Close();
  void PlayGame();
  void ResetGame();
  bool isOpened() const { return _isOpened; }

  static constexpr float kFadeTime = 0.5f;

 protected:
  void Start() override;

 private:
  engine::Task PlayAfterFade();
  bool _isOpened = false;
  engine::TaskHandle _bgCorou;
};

}  // namespace quorl
