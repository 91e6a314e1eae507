// The level editor: a menu over the live board. While it is open taps lift and seat
// plugs as in play but no rope can come free; the author adds or removes ropes (one to
// four), types a level number and saves the board as that level's file.
#pragma once

#include <optional>
#include <string>

#include "engine/ui/button.h"
#include "menus/menu_abs.h"

namespace quorl {

class MenuEditor : public MenuAbs<MenuEditor> {
  QUORL_COMPONENT(MenuEditor, MenuAbs<MenuEditor>)
 public:
  static constexpr int kMaxRopes = 4;
  static constexpr int kMinRopes = 1;

  // Shows the widgets and puts the board in editor mode.
  void Open() override;
  // Hides this object and the widgets, leaves editor mode and opens the main menu.
  void Close() override;
  // The editor works on the live board: its taps must reach the plugs.
  bool ownsScreen() const override { return false; }
  // Takes a character that is not a digit straight out of the field again.
  void OnValueChanged(const std::string& numString);
  void OnAddBtnClick();
  void OnMinusBtnClick();
  // Saves the board as the level numbered by the field (0-based); an empty field, or a
  // number the game has no level for, saves nothing and says why.
  void SaveCurMeshState();
  // The level a field's text names when it is one of the game's `levelCount` levels;
  // nothing, with *why, for any other text.
  static std::optional<int> LevelToSave(const std::string& text, int levelCount, std::string* why);

  engine::InputField* levelDirectoryInput() const { return _levelDirectoryInput.get(); }

 private:
  static bool isDigits(const std::string& s);

  engine::Ref<engine::GameObject> _bg;
  engine::Ref<engine::GameObject> _add;
  engine::Ref<engine::GameObject> _minus;
  engine::Ref<engine::InputField> _levelDirectoryInput;
};

}  // namespace quorl
