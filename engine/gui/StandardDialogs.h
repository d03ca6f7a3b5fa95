#pragma once
// The ready-made dialogs: the message box with any of the twelve standard
// buttons, the error, input and any-key boxes, the open and save boxes over
// the file dialog, the undo options dialog and the frames-per-second box.
// The free functions build their dialog as a child of the given window, run
// it modally and read what they answer before the dialog is deleted.

#include <cstdint>
#include <vector>

#include "engine/gui/WDialog.h"
#include "engine/string/String.h"

class ButtonPressEvent;
class Event;
class UndoManager;
class WButton;
class WEditBox;
class WIntBox;
class WTextList;

/// Dialog result and button flags.
namespace DialogResult {
constexpr std::int32_t kYes = 1;
constexpr std::int32_t kNo = 2;
constexpr std::int32_t kOk = 4;
constexpr std::int32_t kAccept = 8;
constexpr std::int32_t kCancel = 16;
constexpr std::int32_t kClose = 32;
constexpr std::int32_t kRetry = 64;
constexpr std::int32_t kApply = 128;
constexpr std::int32_t kIgnore = 256;
constexpr std::int32_t kAbort = 512;
constexpr std::int32_t kOpen = 1024;
constexpr std::int32_t kSave = 2048;
constexpr std::int32_t kFlagCount = 12;
/// The label of flag bit i; the character after '~' is the hot key.
const char* label(std::int32_t bit);
}  // namespace DialogResult

/// A button label as it is shown, and its hot key: a label marks its key
/// letter with a "~" before it, and the mark itself is never shown.
struct KeyMarkedLabel {
    String shown;
    /// The upper-cased letter after the first "~"; 0 without one.
    std::uint8_t hotKey = 0;
};
KeyMarkedLabel splitKeyMark(const String& label);

/// The rectangle of a dialog centred in the parent with the half-sizes.
Rect centredRect(const WWindow* parent, std::int32_t halfWidth, std::int32_t halfHeight);

class WMessageBox : public WDialog {
public:
    static constexpr std::int32_t kButtonWidth = 95;

    /// execute() answers the 1-based index of the button that closed it, or 0.
    WMessageBox(WWindow* parent, const Rect& rect, const String& title, const String& message,
                const std::vector<String>& labels);
    ~WMessageBox() override;

    /// A hot key closes the box; every key is taken.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    /// Escape answers as the Cancel button, or as the only button; a question
    /// without Cancel closes unanswered (0).
    void onEscape() override;
    void onButton(ButtonPressEvent* event);

    WTextList* messageText() const { return messageText_; }
    const std::vector<WButton*>& buttons() const { return buttons_; }
    const std::vector<std::uint8_t>& hotKeys() const { return hotKeys_; }

private:
    WTextList* messageText_ = nullptr;
    std::vector<WButton*> buttons_;
    std::vector<std::uint8_t> hotKeys_;
};

class WInputBox : public WDialog {
public:
    WInputBox(WWindow* parent, const Rect& rect, const String& title, const String& prompt, const String& initial);
    WInputBox(WWindow* parent, const Rect& rect, const String& title, const String& prompt, std::int32_t initial);
    ~WInputBox() override;

    /// The user can type at once.
    void onExecute() override;
    /// Enter closes the box; Tab and clicks outside only commit.
    void onEntryChanged(Event* event);

    WTextList* promptText() const { return promptText_; }
    WEditBox* entryBox() const { return entryBox_; }
    WButton* okButton() const { return okButton_; }

private:
    void build(const String& prompt);

    WTextList* promptText_ = nullptr;
    WEditBox* entryBox_ = nullptr;
    WButton* okButton_ = nullptr;
};

class WAnyKeyDialog : public WDialog {
public:
    WAnyKeyDialog(WWindow* parent, const String& title);
    ~WAnyKeyDialog() override;

    /// Any key closes with cancel.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
};

class WUndoOptionsDialog : public WDialog {
public:
    WUndoOptionsDialog(WWindow* parent, UndoManager& manager);
    ~WUndoOptionsDialog() override;

    /// No limit is spelled -1; anything lower becomes it.
    void onLimitChanged(Event* event);
    /// Applies both limits (the buffer in units of 1000 bytes) and closes.
    void onOk(ButtonPressEvent* event);

    WIntBox* byteLimitBox() const { return byteLimitBox_; }
    WIntBox* levelLimitBox() const { return levelLimitBox_; }
    WButton* okButton() const { return okButton_; }
    WButton* cancelButton() const { return cancelButton_; }

private:
    UndoManager* undoManager_;
    WIntBox* byteLimitBox_ = nullptr;
    WIntBox* levelLimitBox_ = nullptr;
    WButton* okButton_ = nullptr;
    WButton* cancelButton_ = nullptr;
};

class WFPSBox : public WDraggableWindow {
public:
    static constexpr std::int32_t kWidth = 55;
    static constexpr std::int32_t kHeight = 20;

    /// In the parent's bottom-right corner.
    explicit WFPSBox(WWindow* parent);
    ~WFPSBox() override;

    /// The window manager's frame rate.
    void draw(DrawContext& context) override;
    /// Asks for a repaint only when the rate shown is no longer the manager's.
    void tick() override;
    /// The box never flashes.
    void flash() override {}

private:
    std::int32_t shownRate_ = -1;
};

/// One button per set flag, yes first; answers the flag of the button that closed it, or 0.
std::int32_t messageBox(WWindow* parent, const String& title, const String& message, std::int32_t flags);
/// Logs the message as a warning, then shows it with one "Ok" button.
void errorBox(WWindow* parent, const String& message);
/// The entry's text however the box closed.
String inputBox(WWindow* parent, const String& message, const String& initial);
std::int32_t inputIntBox(WWindow* parent, const String& message, std::int32_t initial);
/// True (and path set to the chosen file) when the file dialog closed with open.
bool openFileBox(WWindow* parent, String& path, const String& title);
/// True (and path set) when the file dialog closed with save.
bool saveFileBox(WWindow* parent, String& path, const String& title);
/// Cancel after any key.
std::int32_t anyKeyBox(WWindow* parent, const String& title);
