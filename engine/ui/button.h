// Widgets that take taps: a Button calls its bound operations once per tap (press and
// release on it), an InputField takes the typed text while it has the focus.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/reflect/scene_data.h"
#include "engine/ui/graphic.h"

namespace engine {

class Button final : public Component {
  QUORL_COMPONENT(Button, Component)
 public:
  bool interactable = true;
  std::vector<MethodBinding> onClick;  // called in list order
  // Multiplies the colour of the graphics on the button's object while it is held,
  // and while it is not interactable.
  Color pressedTint{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};

  // What a tap does: every binding once (bindings whose target is gone only warn).
  void Click();
  bool isHeld() const;  // pressed and not yet released
};

class InputField final : public Component {
  QUORL_COMPONENT(InputField, Component)
 public:
  Ref<Text> textComponent;   // shows the text
  Ref<Graphic> placeholder;  // shown while the text is empty
  int characterLimit = 0;    // in characters; 0 means none
  bool interactable = true;
  std::vector<MethodBinding> onValueChanged;  // each called with the new text
  float caretBlinkRate = 0.85f;               // blinks per second
  float caretWidth = 4;                       // canvas units
  Color caretColor{0.196f, 0.196f, 0.196f, 1.0f};

  const std::string& text() const { return text_; }
  // Setting the text from code notifies like typing does when the text changes.
  // A handler that sets the text again is notified again; nesting stops at a few
  // levels with a warning, so two handlers cannot ping-pong for ever.
  void SetText(const std::string& text);
  void SetTextWithoutNotify(const std::string& text);

  bool isFocused() const;
  void ActivateInputField();    // takes the focus, as a tap on the field does
  void DeactivateInputField();  // gives it up
  // Typed text and backspaces, as the focused field receives them each frame.
  void Type(const std::string& utf8);
  void Backspace(int count = 1);
  // Whether the caret shows in this frame (it blinks in real frame time).
  bool caretVisible() const;

  void OnEnable() override { ShowText(); }
  void LateUpdate() override { ShowText(); }
  void OnDisable() override;

 private:
  void Change(std::string text);
  void ShowText();
  std::string text_;
  int notifyDepth_ = 0;
  double caretStart_ = 0;
};

}  // namespace engine
