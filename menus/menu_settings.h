// The settings menu: opens over the main menu with a dimmed background and a sliding
// panel holding the sound and vibration switches. The vibration switch stores the
// setting at once and confirms a switch to on with a 100 ms vibration when its knob
// arrives; the sound switch stores its own setting.
#pragma once

#include <vector>

#include "engine/ui/graphic.h"
#include "menus/menu_abs.h"
#include "menus/menu_component.h"
#include "menus/switcher.h"

namespace quorl {

class MenuSettings : public MenuAbs<MenuSettings> {
  QUORL_COMPONENT(MenuSettings, MenuAbs<MenuSettings>)
 public:
  static constexpr float kSwitchTime = 0.25f;
  static constexpr int64_t kConfirmVibration = 100;  // milliseconds

  void Open() override;
  void Close() override;
  // Brings the switches in line with the stored settings.
  void RefreshSwitch();
  void ToggleAudio();
  void ToggleVibration();

  Switcher* audioSwitcher() const { return _audioSwitcher.get(); }
  Switcher* vibrateSwitcher() const { return _vibrateSwitcher.get(); }
  engine::Image* bg() const { return _bg.get(); }
  float menuSpeed() const { return _menuSpeed; }

 private:
  bool _isVibrate() const;
  void _setIsVibrate(bool value);

  std::vector<engine::Ref<MenuComponent>> _menuComponents;
  engine::Ref<engine::Image> _bg;
  engine::Ref<Switcher> _audioSwitcher;
  engine::Ref<Switcher> _vibrateSwitcher;
  float _menuSpeed = 0.5f;  // not scene data
  engine::TaskHandle _bgCorou;
};

}  // namespace quorl
