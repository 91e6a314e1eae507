/*
 * Opens and closes a settings panel and keeps two switches in step with the stored sound and
 * vibration settings. AudioMaster and VibrationMaster hold the values: a toggle writes the setting
 * first and then turns the knob to it, while opening turns whichever knob disagrees with what is
 * stored. A toggle still stores its setting when its switch reference is empty.
 */
#include "menus/menu_settings.h"

#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "menus/audio_setting.h"
#include "menus/vibration.h"

namespace quorl {

QUORL_DESCRIBE(MenuSettings) {
  t.Field("_menuComponents", &MenuSettings::_menuComponents);
  t.Field("_bg", &MenuSettings::_bg);
  t.Field("_audioSwitcher", &MenuSettings::_audioSwitcher);
  t.Field("_vibrateSwitcher", &MenuSettings::_vibrateSwitcher);
  t.Method("Open", &MenuSettings::Open);
  t.Method("Close", &MenuSettings::Close);
  t.Method("ToggleAudio", &MenuSettings::ToggleAudio);
  t.Method("ToggleVibration", &MenuSettings::ToggleVibration);
}

namespace {
constexpr float kOpenAlpha = 0.5f;
}  // namespace

bool MenuSettings::_isVibrate() const { return VibrationMaster::isVibrate(); }
void MenuSettings::_setIsVibrate(bool value) { VibrationMaster::setIsVibrate(value); }

void MenuSettings::Open() {
  _isOpened = true;
  OpenBg(_bgCorou, _bg, kOpenAlpha, _menuSpeed);
  for (const engine::Ref<MenuComponent>& panel : _menuComponents)
    if (panel) panel->Open(_menuSpeed);
  if (components) components->SetActive(true);
  RefreshSwitch();
}

// Does nothing unless the menu is open, so a second call neither restarts the fade nor closes the
// panels again.
void MenuSettings::Close() {
  if (!_isOpened) return;
  engine::Log::Info("Close");
  _isOpened = false;
  CloseBg(_bgCorou, _bg, _menuSpeed);
  for (const engine::Ref<MenuComponent>& panel : _menuComponents)
    if (panel) panel->Close(_menuSpeed);
  if (components) components->SetActive(false);
}

// A new Switcher reports false, so a stored true makes the first refresh turn it and a stored
// false leaves it alone. The callbacks are empty: no vibration confirms a turn made here.
void MenuSettings::RefreshSwitch() {
  if (Switcher* vibrate = _vibrateSwitcher.get()) {
    const bool stored = _isVibrate();
    if (vibrate->curState() != stored) vibrate->TurnSwitch(stored, kSwitchTime, [] {});
  }
  // The sound switch follows its own stored setting the same way.
  if (Switcher* audio = _audioSwitcher.get()) {
    const bool stored = AudioMaster::isAudio();
    if (audio->curState() != stored) audio->TurnSwitch(stored, kSwitchTime, [] {});
  }
}

void MenuSettings::ToggleAudio() {
  const bool on = !AudioMaster::isAudio();
  AudioMaster::setIsAudio(on);
  if (Switcher* audio = _audioSwitcher.get()) audio->TurnSwitch(on, kSwitchTime, [] {});
}

void MenuSettings::ToggleVibration() {
  // Stored before the turn starts, because the callback asks VibrationMaster, which vibrates only
  // while the setting is on. A turn to off therefore ends without a vibration.
  _setIsVibrate(!_isVibrate());
  if (Switcher* vibrate = _vibrateSwitcher.get())
    vibrate->TurnSwitch(_isVibrate(), kSwitchTime, [] {
      // Read when the knob arrives: a toggle back in the meantime stops this turn anyway.
      VibrationMaster::Vibrate(kConfirmVibration);
    });
}

}  // namespace quorl
