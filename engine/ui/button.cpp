/*
 * Turns taps and typed text into calls of bound operations. Typing, deleting and SetText all pass
 * through Change, which applies the limit, stores and shows the text, then notifies the handlers.
 * Focus and the held button are kept by UI, so both widgets ask it instead of holding flags of
 * their own.
 */
#include "engine/ui/button.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/time/time.h"
#include "engine/ui/ui.h"

namespace engine {

QUORL_DESCRIBE(Button) {
  t.Field("interactable", &Button::interactable);
  t.Field("onClick", &Button::onClick);
  t.Field("pressedTint", &Button::pressedTint);
  t.Field("disabledTint", &Button::disabledTint);
  t.Method("Click", &Button::Click);
}

QUORL_DESCRIBE(InputField) {
  // Tied to the member itself, not to SetText, so a value written this way bypasses Change and its
  // handlers; ShowText displays it later.
  t.Field("text", &InputField::text_);
  t.Field("textComponent", &InputField::textComponent);
  t.Field("placeholder", &InputField::placeholder);
  t.Field("characterLimit", &InputField::characterLimit);
  t.Field("interactable", &InputField::interactable);
  t.Field("onValueChanged", &InputField::onValueChanged);
  t.Field("caretBlinkRate", &InputField::caretBlinkRate);
  t.Field("caretWidth", &InputField::caretWidth);
  t.Field("caretColor", &InputField::caretColor);
  t.Method("SetText", &InputField::SetText);
  t.Method("ActivateInputField", &InputField::ActivateInputField);
  t.Method("DeactivateInputField", &InputField::DeactivateInputField);
}

// ---- Button -------------------------------------------------------------------------

void Button::Click() {
  // A handler may destroy this button or edit the list: call a copy.
  const std::vector<MethodBinding> bindings = onClick;
  for (const MethodBinding& b : bindings) UI::InvokeSafely(b);
}

bool Button::isHeld() const { return UI::heldButton() == this; }

// ---- InputField ------------------------------------------------------------------------

namespace {
constexpr int kMaxNotifyDepth = 4;

// Counts code points, not bytes: "é" as one code point is two bytes in UTF-8 but counts once.
size_t CountCodepoints(const std::string& s) { return DecodeUtf8(s).size(); }
}  // namespace

void InputField::SetText(const std::string& text) { Change(text); }

// Skips the character limit as well as the handlers, and leaves the caret's blink where it was.
void InputField::SetTextWithoutNotify(const std::string& text) {
  text_ = text;
  ShowText();
}

void InputField::Change(std::string text) {
  // Cut before the comparison below: with a limit of 3, "abcd" becomes "abc", and if that is
  // already the text nothing is notified.
  if (characterLimit > 0 && CountCodepoints(text) > static_cast<size_t>(characterLimit)) {
    std::u32string cps = DecodeUtf8(text);
    cps.resize(static_cast<size_t>(characterLimit));
    text.clear();
    for (char32_t cp : cps) text += EncodeUtf8(cp);
  }
  if (text == text_) return;
  text_ = std::move(text);
  // Restarts the blink, so the caret shows right after an edit.
  caretStart_ = Time::unscaledTime();
  ShowText();
  // Changes nested at depths 0 to 3 are reported; at depth 4 the text is still stored and shown,
  // but no handler runs, which ends the chain.
  if (notifyDepth_ >= kMaxNotifyDepth) {
    Log::Warning("InputField '" + gameObject()->name + "': its text keeps being changed by its own handlers; " +
                 "the latest change is not reported");
    return;
  }
  ++notifyDepth_;
  // Copied so that each handler of this change gets the same text, even if an earlier one sets
  // another.
  const std::string value = text_;
  const std::vector<MethodBinding> bindings = onValueChanged;
  for (const MethodBinding& b : bindings) UI::InvokeSafely(b, value);
  --notifyDepth_;
}

void InputField::ShowText() {
  if (Text* t = textComponent.get()) t->text = text_;
  if (Graphic* p = placeholder.get()) p->setEnabled(text_.empty());
}

bool InputField::isFocused() const { return UI::focusedField() == this; }

void InputField::ActivateInputField() {
  if (!interactable || !isActiveAndEnabled()) return;
  caretStart_ = Time::unscaledTime();
  UI::SetFocus(this);
}

void InputField::DeactivateInputField() {
  // Checked first so that this field does not take the focus away from another one.
  if (isFocused()) UI::SetFocus(nullptr);
}

void InputField::Type(const std::string& utf8) {
  // One notification per character, as typing them one by one would give.
  for (char32_t cp : DecodeUtf8(utf8)) {
    if (cp < 0x20 || cp == 0x7F) continue;  // a single line: no control characters
    // Tested afresh for each character, because handlers may change the text in between.
    if (characterLimit > 0 && CountCodepoints(text_) >= static_cast<size_t>(characterLimit)) break;
    Change(text_ + EncodeUtf8(cp));
  }
}

void InputField::Backspace(int count) {
  for (int i = 0; i < count && !text_.empty(); ++i) Change(DropLastCodepoint(text_));
}

bool InputField::caretVisible() const {
  if (!isFocused()) return false;
  if (caretBlinkRate <= 0) return true;
  // At 0.85 blinks per second the period is about 1.18 s, and the caret shows for the first 0.59 s
  // of it. A rate of 0 or less has returned above, before the division.
  const double period = 1.0 / caretBlinkRate;
  const double phase = std::fmod(Time::unscaledTime() - caretStart_, period);
  return phase < period * 0.5;
}

void InputField::OnDisable() { DeactivateInputField(); }

}  // namespace engine
