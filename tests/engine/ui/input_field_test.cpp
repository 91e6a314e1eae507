/*
 * Drives InputField through whole frames of fed taps, typing and backspaces, and checks its text,
 * its focus, its caret and the reports it sends. The fixture wires a field to a Text, a
 * placeholder and a TextProbe, whose handler is bound by name and logs each reported text. Typing
 * reaches the field only after a tap has given it the focus, so most tests begin with one. The
 * last test builds similar wiring from scene JSON.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/reflect/describe.h"
#include "engine/reflect/scene_data.h"
#include "tests/engine/ui/ui_test_util.h"
#include "tests/support/engine_test.h"
#include "tests/support/status.h"

using namespace engine;

namespace {

using InputFieldSceneTest = uitest::UiTest;

// Records every text a field reports; optionally keeps only digits, as the level
// editor's number field does (it puts the shortened text back from its handler).
class TextProbe final : public Component {
  QUORL_COMPONENT(TextProbe, Component)
 public:
  // Oldest first, empty texts included. Tests compare the whole list, so a missing or doubled
  // report shows up.
  std::vector<std::string> seen;
  bool digitsOnly = false;
  // Stays null in the scene data test, so Update checks it; OnValueChanged gets as far as using it
  // only with digitsOnly on.
  Ref<InputField> field;
  bool focusSeenInUpdate = false;
  void OnValueChanged(const std::string& text) {
    // Recorded before the filter, so a text the handler is about to reject is in the list too.
    seen.push_back(text);
    if (!digitsOnly || text.empty()) return;
    // Dropping one character is enough because typing reports after every character: "12a" becomes
    // "12". SetText reports again, and that text passes the check, which ends the exchange.
    if (text.find_first_not_of("0123456789") != std::string::npos) field->SetText(text.substr(0, text.size() - 1));
  }
  void Update() override {
    // Sampled only in the frame of a press, so the flag tells whether the focus was already there
    // when Update ran.
    if (Input::PointerWentDown() && field) focusSeenInUpdate = field->isFocused();
  }
};

// Makes the handler reachable by the name "TextProbe.OnValueChanged", which the bindings in the
// fixture and in the scene JSON use.
QUORL_DESCRIBE(TextProbe) { t.Method("OnValueChanged", &TextProbe::OnValueChanged); }

class InputFieldTest : public test::CleanEngineTest {
 protected:
  void SetUp() override {
    CleanEngineTest::SetUp();
    uitest::Fresh(540, 960);
    GameObject* probeObject = CreateGameObject("Probe");
    probe = probeObject->AddComponent<TextProbe>();
    canvas = uitest::MakeCanvas();
    GameObject* go = uitest::MakeWidget("Level", canvas, {540, 1200}, {600, 120});
    go->AddComponent<Image>();
    field = go->AddComponent<InputField>();
    GameObject* label = CreateGameObject("Text", go->transform());
    text = label->AddComponent<Text>();
    field->textComponent = text;
    GameObject* hint = CreateGameObject("Placeholder", go->transform());
    placeholder = hint->AddComponent<Text>();
    placeholder->text = "Level number";
    field->placeholder = placeholder;
    MethodBinding b;
    b.target = probeObject;
    b.method = "TextProbe.OnValueChanged";
    field->onValueChanged.push_back(b);
    probe->field = field;
    // In window pixels: canvas point (540, 1200) is (270, 600) here.
    at = uitest::ScreenCentre(go);
  }
  TextProbe* probe = nullptr;
  GameObject* canvas = nullptr;
  InputField* field = nullptr;
  Text* text = nullptr;
  Text* placeholder = nullptr;
  Vec2 at;
};

TEST_F(InputFieldTest, TypedTextGoesOnlyToTheFocusedField) {
  // Typing without a focused field is dropped, not kept for later; the "5" doesn't turn up after
  // the tap.
  uitest::Type("5");
  EXPECT_EQ(field->text(), "");  // no focus yet

  uitest::Tap(at);
  EXPECT_TRUE(field->isFocused());
  uitest::Type("12");
  uitest::Type("3");
  EXPECT_EQ(field->text(), "123");
  // "12" arrived in a single frame and still gave two reports, one for each character.
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"1", "12", "123"}));
  EXPECT_EQ(text->text, "123");
  EXPECT_FALSE(placeholder->enabled());

  uitest::Backspace();
  EXPECT_EQ(field->text(), "12");
  uitest::Backspace(5);  // more than there is
  EXPECT_EQ(field->text(), "");
  // Five presses on two characters report twice; the three left over do nothing.
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"1", "12", "123", "12", "1", ""}));
  EXPECT_TRUE(placeholder->enabled());
  uitest::Backspace();  // nothing left: no change, no report
  EXPECT_EQ(probe->seen.size(), 6u);

  // A press elsewhere ends the editing.
  uitest::Tap({5, 5});
  // The field covers x 120 to 420 and y 570 to 630 in pixels, so a tap at (5, 5) misses it.
  EXPECT_FALSE(field->isFocused());
  uitest::Type("9");
  EXPECT_EQ(field->text(), "");
}

TEST_F(InputFieldTest, TheFieldHasTheFocusBeforeTheGameUpdatesInThePressFrame) {
  // Press runs exactly one frame, so the focus must be set between the input step and Update of
  // that same frame.
  uitest::Press(at);
  EXPECT_TRUE(probe->focusSeenInUpdate);
}

TEST_F(InputFieldTest, BackspaceRemovesAWholeCharacter) {
  uitest::Tap(at);
  // These characters take one, two and three bytes in UTF-8; removing single bytes would leave a
  // broken sequence behind.
  uitest::Type("né€");
  uitest::Backspace();
  EXPECT_EQ(field->text(), "né");
  uitest::Backspace();
  EXPECT_EQ(field->text(), "n");
}

TEST_F(InputFieldTest, AHandlerThatPutsBackAShorterTextSettlesWithoutLooping) {
  probe->digitsOnly = true;
  uitest::Tap(at);
  uitest::Type("12a");
  EXPECT_EQ(field->text(), "12");
  EXPECT_EQ(text->text, "12");
  // "12a" is reported, the handler puts back "12", which is reported once more.
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"1", "12", "12a", "12"}));
}

TEST_F(InputFieldTest, SettingTheTextFromCodeNotifiesOnlyOnChangeAndWhenAsked) {
  field->SetText("007");
  // Text set from code is reported once as a whole, unlike typing.
  EXPECT_EQ(probe->seen, std::vector<std::string>{"007"});
  field->SetText("007");
  EXPECT_EQ(probe->seen.size(), 1u);
  field->SetTextWithoutNotify("8");
  EXPECT_EQ(field->text(), "8");
  // Skipping the report doesn't skip the display: the Text component follows all the same.
  EXPECT_EQ(text->text, "8");
  EXPECT_EQ(probe->seen.size(), 1u);
}

TEST_F(InputFieldTest, CharacterLimitCountsCharacters) {
  field->characterLimit = 3;
  uitest::Tap(at);
  uitest::Type("ééééé");
  // Three characters, yet six bytes in UTF-8, so a limit counted in bytes would cut earlier.
  EXPECT_EQ(field->text(), "ééé");
  field->SetText("abcdef");
  EXPECT_EQ(field->text(), "abc");
}

TEST_F(InputFieldTest, ControlCharactersAreNotTyped) {
  uitest::Tap(at);
  // Newline, tab and delete are left out one by one; the digits around them still get through.
  uitest::Type("4\n2\t\x7f");
  EXPECT_EQ(field->text(), "42");
}

TEST_F(InputFieldTest, AnInactiveOrNonInteractableFieldTakesNoFocus) {
  field->gameObject()->SetActive(false);
  uitest::Tap(at);
  EXPECT_FALSE(field->isFocused());
  field->gameObject()->SetActive(true);
  field->interactable = false;
  uitest::Tap(at);
  EXPECT_FALSE(field->isFocused());
  // With both flags restored the same tap works, which shows that the flags alone had blocked it.
  field->interactable = true;

  // Hiding the focused field ends the editing.
  uitest::Tap(at);
  ASSERT_TRUE(field->isFocused());
  // No frame runs between the two calls, so the focus has to end with the deactivation itself; a
  // check made once a frame would see the canvas active again.
  canvas->SetActive(false);
  canvas->SetActive(true);
  uitest::Type("1");
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(field->text(), "");
}

TEST_F(InputFieldTest, TheCaretShowsAfterTheTextAndBlinks) {
  uitest::Tap(at);
  uitest::Type("12");
  ASSERT_TRUE(field->caretVisible());
  Rect fieldRect;
  ASSERT_TRUE(UI::CanvasRectOf(text->gameObject(), &fieldRect, nullptr));
  Rect caret;
  ASSERT_TRUE(text->CaretRect(fieldRect, 4, &caret));
  Rect caretEmpty;
  // Emptied directly on the Text, past the field, to measure where the caret stands before any
  // character. It is put back before the field is used again.
  text->text = "";
  ASSERT_TRUE(text->CaretRect(fieldRect, 4, &caretEmpty));
  text->text = "12";
  EXPECT_GT(caret.x, caretEmpty.x + 20);  // after two digits of a 40-unit font
  EXPECT_GE(caretEmpty.x, fieldRect.x);

  // Blinking counts frame time: off for part of each period, on again after typing.
  int hidden = 0;
  // 70 frames are about 1.17 seconds. The bounds are loose on purpose: they ask for a caret that
  // is off part of the time, not for an exact period.
  for (int i = 0; i < 70; ++i) {
    uitest::Step();
    if (!field->caretVisible()) ++hidden;
  }
  EXPECT_GT(hidden, 20);
  EXPECT_LT(hidden, 50);
  uitest::Type("3");
  EXPECT_TRUE(field->caretVisible());
}

TEST_F(InputFieldSceneTest, BindingsAndTextComeFromSceneData) {
  uitest::Fresh(540, 960);
  // The field names its Text by path, and that child comes later in the JSON, so references can be
  // resolved only once the objects exist.
  const std::string scene = R"({"objects": [
    {"name": "Probe", "components": [{"type": "TextProbe"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Field", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [600, 120]}},
        {"type": "Image"},
        {"type": "InputField", "fields": {"text": "4", "textComponent": "Canvas/Field/Text",
          "onValueChanged": [{"target": "Probe", "method": "TextProbe.OnValueChanged"}]}}],
       "children": [{"name": "Text", "components": [{"type": "Text"}]}]}]}]})";
  std::string error;
  ASSERT_TRUE(engine::test::Ok(SceneData::LoadText(scene, "field.scene.json")));
  auto* field = GameObject::Find("Field")->GetComponent<InputField>();
  EXPECT_EQ(field->text(), "4");
  EXPECT_EQ(GameObject::Find("Text")->GetComponent<Text>()->text, "4");
  uitest::Tap(uitest::ScreenCentre(GameObject::Find("Field")));
  uitest::Type("2");
  // Loading "4" sent no report; the only one comes from typing, which adds to the end of the
  // loaded text.
  EXPECT_EQ(GameObject::Find("Probe")->GetComponent<TextProbe>()->seen, std::vector<std::string>{"42"});
}

}  // namespace
