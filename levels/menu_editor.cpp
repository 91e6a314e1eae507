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

bool MenuEditor::isDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

void MenuEditor::OnValueChanged(const std::string& numString) {
  if (numString.empty() || isDigits(numString)) return;
  // Setting the shorter text notifies again, so a run of non-digits goes one by one.
  if (engine::InputField* field = _levelDirectoryInput.get()) field->SetText(engine::DropLastCodepoint(field->text()));
}

void MenuEditor::OnAddBtnClick() {
  if (RopeCount() >= kMaxRopes) return;
  if (RopeManager* roster = RopeManager::instance()) roster->AddRope();
}

void MenuEditor::OnMinusBtnClick() {
  if (RopeCount() <= kMinRopes) return;
  if (RopeManager* roster = RopeManager::instance()) roster->RemoveRope();
}

void MenuEditor::SaveCurMeshState() {
  const std::string text = _levelDirectoryInput ? _levelDirectoryInput->text() : std::string();
  int32_t level = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, level);
  if (text.empty() || error != std::errc() || stop != end) {
    const char* why = text.empty()                              ? "the level number is empty"
                      : error == std::errc::result_out_of_range ? "the level number is too large"
                                                                : "the level number is not a number";
    engine::Log::Warning(std::string("MenuEditor: nothing saved, ") + why + " (\"" + text + "\")");
    return;
  }
  if (LevelsManager* levels = LevelsManager::instance()) levels->SaveCurMeshState(level);
}

}  // namespace quorl
