/*
 * Runs the level editor's menu: its buttons change the number of ropes on the board, and its text
 * field names the level the board is saved as. Open and Close show and hide the controls and
 * switch the game's editor mode along with them. Typed text is filtered as it changes, but
 * LevelToSave checks it again at saving, and only a number it accepts reaches LevelsManager.
 */
#include "levels/menu_editor.h"

#include <charconv>
#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/core/utf8.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "game/quorl_game.h"
#include "game/rope_manager.h"
#include "levels/levels_manager.h"
#include "menus/menu_main.h"

namespace quorl {

QUORL_DESCRIBE(MenuEditor) {
  t.Field("_bg", &MenuEditor::_bg);
  t.Field("_add", &MenuEditor::_add);
  t.Field("_minus", &MenuEditor::_minus);
  t.Field("_levelDirectoryInput", &MenuEditor::_levelDirectoryInput);
  t.Method("Open", &MenuEditor::Open);
  t.Method("Close", &MenuEditor::Close);
  t.Method("OnValueChanged", &MenuEditor::OnValueChanged);
  t.Method("OnAddBtnClick", &MenuEditor::OnAddBtnClick);
  t.Method("OnMinusBtnClick", &MenuEditor::OnMinusBtnClick);
  t.Method("SaveCurMeshState", &MenuEditor::SaveCurMeshState);
}

namespace {
void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

int RopeCount() {
  RopeManager* roster = RopeManager::instance();
  return roster ? static_cast<int>(roster->ropes().size()) : 0;
}
}  // namespace

void MenuEditor::Open() {
  MenuAbs::Open();
  Show(_bg, true);
  Show(_add, true);
  Show(_minus, true);
  if (_levelDirectoryInput) _levelDirectoryInput->gameObject()->SetActive(true);
  if (QuorlGame* game = QuorlGame::instance()) game->EditorMode();
}

void MenuEditor::Close() {
  MenuAbs::Close();
  gameObject()->SetActive(false);
  Show(_add, false);
  Show(_minus, false);
  Show(_bg, false);
  if (_levelDirectoryInput) _levelDirectoryInput->gameObject()->SetActive(false);
  if (QuorlGame* game = QuorlGame::instance()) game->EditorModeExit();
  if (MenuMain* main = MenuMain::instance()) main->Open();
}

// Takes ASCII digits only, so a sign or a space fails. The empty string fails too, which is why
// OnValueChanged lets it pass by a test of its own.
bool MenuEditor::isDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

void MenuEditor::OnValueChanged(const std::string& numString) {
  // A pasted "1ab" is cut twice and stops at "1". Cutting is from the end, so "1a2" also ends as
  // "1".
  if (numString.empty() || isDigits(numString)) return;
  // Setting the shorter text notifies again, so a run of non-digits goes one by one.
  if (engine::InputField* field = _levelDirectoryInput.get()) field->SetText(engine::DropLastCodepoint(field->text()));
}

void MenuEditor::OnAddBtnClick() {
  // AddRope has a limit of its own, the number of rope templates, so the smaller of the two
  // applies.
  if (RopeCount() >= kMaxRopes) return;
  if (RopeManager* roster = RopeManager::instance()) roster->AddRope();
}

void MenuEditor::OnMinusBtnClick() {
  if (RopeCount() <= kMinRopes) return;
  if (RopeManager* roster = RopeManager::instance()) roster->RemoveRope();
}

std::optional<int> MenuEditor::LevelToSave(const std::string& text, int levelCount, std::string* why) {
  int32_t level = 0;
  const char* end = text.data() + text.size();
  // On overflow from_chars still moves past every digit, so "99999999999" passes the stop test and
  // is caught by the range test. It would parse the sign in "-3", and isDigits is what refuses
  // that. "007" is accepted and saves as level 7.
  const auto [stop, error] = std::from_chars(text.data(), end, level);
  if (text.empty()) *why = "the level number is empty";
  else if (!isDigits(text) || stop != end) *why = "the level number is not a number";
  else if (error == std::errc::result_out_of_range) *why = "the level number is too large";
  // A file the game would never load is no save: say so instead of writing it.
  else if (level >= levelCount)
    *why = "the level number " + std::to_string(level) + " is too large: the game has " +
           (levelCount > 0 ? std::to_string(levelCount) + " levels, 0 to " + std::to_string(levelCount - 1)
                           : std::string("no levels"));
  else return level;
  return std::nullopt;
}

void MenuEditor::SaveCurMeshState() {
  const std::string text = _levelDirectoryInput ? _levelDirectoryInput->text() : std::string();
  std::string why;
  const std::optional<int> level = LevelToSave(text, LevelsManager::maxLevel(), &why);
  if (!level) {
    engine::Log::Warning("MenuEditor: nothing saved, " + why + " (\"" + text + "\")");
    return;
  }
  // The result can be dropped because LevelsManager logs each failure itself.
  if (LevelsManager* levels = LevelsManager::instance()) levels->SaveCurMeshState(*level);
}

}  // namespace quorl
