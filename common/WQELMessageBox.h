#pragma once
// The game's message boxes: a picture-backed box with a centred orange
// message and a row of small game buttons, run modally or left open; an error
// box that also writes the message to the warning log; and a box asking for
// one line of text.

#include <cstdint>
#include <vector>

#include "engine/gui/WPicture.h"
#include "engine/gui/WWindow.h"
#include "engine/image/Rect.h"

class ButtonPressEvent;
class Exception;
class TextChangedEvent;
class WQELButton;
class WQELEditBox;

/// The button flags in the order their buttons appear, left to right.
namespace qelbox {
inline constexpr std::int32_t kYes = 1;
inline constexpr std::int32_t kNo = 2;
inline constexpr std::int32_t kOk = 4;
inline constexpr std::int32_t kAccept = 8;
inline constexpr std::int32_t kCancel = 16;
inline constexpr std::int32_t kClose = 32;
inline constexpr std::int32_t kRetry = 64;
inline constexpr std::int32_t kApply = 128;
inline constexpr std::int32_t kIgnore = 256;
inline constexpr std::int32_t kAbort = 512;
inline constexpr std::int32_t kOpen = 1024;
inline constexpr std::int32_t kSave = 2048;
/// The standard box size, used to place a box.
inline constexpr std::int32_t kWidth = 402;
inline constexpr std::int32_t kHeight = 174;
/// The label keys of the set flags, in table order.
std::vector<String> labelKeys(std::int32_t flags);
}  // namespace qelbox

class WQELMessageBox : public WWindow {
public:
    /// Each label key's text in the interface table labels one small button;
    /// a press closes the box with the button's place (1..n).
    WQELMessageBox(WWindow* parent, const Rect& rect, const String& text, const std::vector<String>& labelKeys);
    ~WQELMessageBox() override;

    /// Enter, keypad Enter and Escape close with 16; every key stops here.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    void onButton(ButtonPressEvent* event);
    /// Run, the box takes its parent's focus: keys go to the focus child
    /// first, and a screen beneath would act on them.
    void onExecute() override;

    const std::vector<WQELButton*>& buttons() const { return buttons_; }
    /// The upper-cased character after each label's "~" (0 without one); kept, not acted on.
    const std::vector<char>& hotKeys() const { return hotKeys_; }

private:
    std::vector<WQELButton*> buttons_;
    std::vector<char> hotKeys_;
};

/// A box with the buttons of the flags centred in the parent, not run.
WQELMessageBox* createQELMessageBox(WWindow* parent, const String& text, std::int32_t flags);
/// Runs a box centred on the parent's centre moved by the offset; answers
/// the flag of the pressed button, 0 when it closed otherwise.
std::int32_t qelMessageBox(WWindow* parent, const String& text, std::int32_t flags, const Point& offset = Point());
/// Logs the message as a warning and shows its error text in a box with OK.
void qelErrorBox(WWindow* window, const String& message);
/// qelErrorBox with the exception's message.
void qelExceptionBox(WWindow* window, const Exception& exception);

/// Asks for one line of text; run it modally, 4 means accepted and the text
/// is then in editBox.
class WQELInputBox : public WPicture {
public:
    WQELInputBox(WWindow* parent, const String& initialText, const String& titleKey, const String& promptKey);
    ~WQELInputBox() override;

    void onTextChanged(TextChangedEvent* event);

    WQELEditBox* editBox = nullptr;

private:
    WWindow* okButton_ = nullptr;
    WWindow* cancelButton_ = nullptr;
};
