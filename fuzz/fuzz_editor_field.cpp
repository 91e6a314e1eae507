// The level editor's number field: any typing (chunks split at NUL bytes, a byte 0x08 a
// backspace) leaves at most ten digits in the field, and Save takes the level it names
// only when the game has that level (the count is the input's first four bytes), or says
// why not.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/game_object.h"
#include "engine/reflect/scene_data.h"
#include "engine/ui/button.h"
#include "fuzz_support.h"
#include "levels/menu_editor.h"

namespace {

// The field and its handler as the game scene wires them.
constexpr const char* kScene = R"({"objects": [
  {"name": "Field", "components": [{"type": "InputField", "fields": {"characterLimit": 10,
    "onValueChanged": [{"target": "Editor", "method": "MenuEditor.OnValueChanged"}]}}]},
  {"name": "Editor", "components": [{"type": "MenuEditor", "fields": {"_levelDirectoryInput": "Field"}}]}
]})";

engine::InputField* g_field = nullptr;

bool OnlyDigits(const std::string& text) { return text.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorl::fuzz::QuietWorld();
  quorl::fuzz::Require(engine::SceneData::LoadText(kScene, "editor.scene.json").ok(), "the field's scene loads");
  engine::GameObject* field = engine::GameObject::Find("Field");
  g_field = field ? field->GetComponent<engine::InputField>() : nullptr;
  quorl::fuzz::Require(g_field != nullptr, "the scene has its field");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t levelCount = 29;
  if (size >= 4) {
    std::memcpy(&levelCount, data, 4);
    data += 4;
    size -= 4;
  }
  g_field->SetText("");
  std::string chunk;
  auto typeChunk = [&] {
    g_field->Type(chunk);
    chunk.clear();
    const std::string& text = g_field->text();
    quorl::fuzz::Require(OnlyDigits(text), "the field keeps only digits");
    quorl::fuzz::Require(text.size() <= 10, "the field keeps at most ten characters");
  };
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) typeChunk();
    else if (data[i] == 0x08) g_field->Backspace();
    else chunk += static_cast<char>(data[i]);
  }
  typeChunk();

  const std::string& text = g_field->text();
  std::string why;
  const std::optional<int> level = quorl::MenuEditor::LevelToSave(text, levelCount, &why);
  if (level) {
    int32_t value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    quorl::fuzz::Require(error == std::errc() && end == text.data() + text.size() && value == *level,
                         "the level saved is the number typed");
    quorl::fuzz::Require(*level >= 0 && *level < levelCount, "only a level the game has is saved");
  } else {
    quorl::fuzz::Require(!why.empty(), "a refused save says why");
  }
  // Any text at all, not only what the field lets through, is taken or refused with a reason.
  why.clear();
  const std::string raw = quorl::fuzz::Text(data, size);
  const std::optional<int> any = quorl::MenuEditor::LevelToSave(raw, levelCount, &why);
  quorl::fuzz::Require(any ? (*any >= 0 && *any < levelCount && OnlyDigits(raw)) : !why.empty(),
                       "any text is a level the game has or a refusal with a reason");
  return 0;
}
