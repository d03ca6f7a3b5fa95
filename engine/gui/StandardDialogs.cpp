/*
 * Runs the stock dialogs: messages with a row of buttons, one-line text or number entry, undo
 * limits, file choice and a press-a-key pause, beside a draggable frame-rate box. The functions
 * near the end build a box on the parent, run it with execute() and turn the outcome into the
 * caller's value. A message box closes with the position of the chosen button counted from 1, and
 * messageBox maps that back to a flag by walking the bits in the order that built the row. Entry
 * boxes are read after execute() returns, whatever it answered. Labels carry their hot key as a
 * tilde, which splitKeyMark takes out.
 */
#include "engine/gui/StandardDialogs.h"

#include <algorithm>
#include <cctype>

#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/style/Style.h"
#include "engine/undo/UndoManager.h"

namespace {

// Indexed by flag bit number, so the order must follow the bits of DialogResult: index 4 has to
// stay Cancel, which onEscape looks up by that number. The letter after the tilde becomes the hot
// key.
constexpr const char* kLabels[DialogResult::kFlagCount] = {
    "~Yes", "~No", "~Ok", "~Accept", "~Cancel", "C~lose", "~Retry", "A~pply", "~Ignore", "A~bort", "O~pen", "~Save"};

}  // namespace

// A bit outside the table gives an empty label instead of a read past its end.
const char* DialogResult::label(std::int32_t bit) { return bit >= 0 && bit < kFlagCount ? kLabels[bit] : ""; }

// The rectangle is in the parent's own coordinates. A 640 by 480 parent with halves 150 and 50
// gives (170, 190, 470, 290); without a parent the centre is (0, 0), so left and top come out
// negative.
Rect centredRect(const WWindow* parent, std::int32_t halfWidth, std::int32_t halfHeight) {
    const std::int32_t cx = parent != nullptr ? parent->width() / 2 : 0;
    const std::int32_t cy = parent != nullptr ? parent->height() / 2 : 0;
    return Rect(cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight);
}

// ---- WMessageBox ------------------------------------------------------------------

WMessageBox::WMessageBox(WWindow* parent, const Rect& rect, const String& title, const String& message,
                         const std::vector<String>& labels)
    : WDialog(parent, rect, title) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    const Style& style = controls::styleOf(*this);
    messageText_ = new WTextList(this, Rect(0, 20, w, h - 20), style.font_normal);
    messageText_->setText(String("<Jc>") + message);

    const auto n = static_cast<std::int32_t>(labels.size());
    // n buttons have n + 1 equal gaps, counting both ends, which also keeps the divisor above zero
    // when there are no labels. In a box too narrow for the row the gap stops at 0, so buttons
    // touch but do not overlap.
    const std::int32_t gap = std::max(0, w - kButtonWidth * n) / (n + 1);
    std::int32_t x = gap;
    for (const String& label : labels) {
        const KeyMarkedLabel marked = splitKeyMark(label);
        buttons_.push_back(new WButton(this, Rect(x, h - 24, x + kButtonWidth, h - 4),
                                       EventCallback(this, &WMessageBox::onButton), marked.shown));
        // Stored for a label without a mark too, as 0, so that one index means the same button in
        // buttons_ and hotKeys_.
        hotKeys_.push_back(marked.hotKey);
        x += kButtonWidth + gap;
    }
}

WMessageBox::~WMessageBox() = default;

// The answer is the button's index plus 1, which leaves 0 to mean that no button was chosen; a
// source not in the list gives 0 as well.
void WMessageBox::onButton(ButtonPressEvent* event) {
    const auto found = std::find(buttons_.begin(), buttons_.end(), event->source);
    tryClose(found == buttons_.end() ? 0 : static_cast<std::int32_t>(found - buttons_.begin()) + 1);
}

// Reports every key as handled, including those that match no button.
bool WMessageBox::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t) {
    constexpr std::uint8_t kEnter = 10;
    constexpr std::uint8_t kKeypadEnter = 155;
    if (key == controls::kEscapeKey) {
        onEscape();
        return true;
    }
    // A box with one answer (an error's Ok) takes Return as that answer; a
    // question is answered only by a button or its letter.
    if ((key == kEnter || key == kKeypadEnter) && buttons_.size() == 1) {
        tryClose(1);
        return true;
    }
    // splitKeyMark stores hot keys in upper case, so the typed character is raised as well and
    // either case matches.
    const auto c = static_cast<std::uint8_t>(std::toupper(character));
    for (std::size_t i = 0; i < hotKeys_.size(); ++i) {
        // The test against 0 keeps a key that yields no character from matching a button without a
        // hot key. When two labels share a letter, the leftmost button wins.
        if (hotKeys_[i] != 0 && hotKeys_[i] == c) {
            tryClose(static_cast<std::int32_t>(i) + 1);
            break;
        }
    }
    return true;
}

// Escape picks the Cancel button if the box has one, wherever it stands in the row. Failing that,
// a lone button counts as the answer, and a box with several asks to close with 0, which
// messageBox passes on as no flag.
void WMessageBox::onEscape() {
    // The buttons were given labels with the mark already removed, so the text to compare must
    // lose its tilde too.
    const String cancel = splitKeyMark(String(DialogResult::label(4))).shown;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]->label().compare(cancel) == 0) {
            tryClose(static_cast<std::int32_t>(i) + 1);
            return;
        }
    }
    tryClose(buttons_.size() == 1 ? 1 : 0);
}

// ---- WInputBox --------------------------------------------------------------------

WInputBox::WInputBox(WWindow* parent, const Rect& rect, const String& title, const String& prompt,
                     const String& initial)
    : WDialog(parent, rect, title) {
    entryBox_ = new WEditBox(this, Rect(5, height() - 50, width() - 5, height() - 30), initial,
                             EventCallback(this, &WInputBox::onEntryChanged));
    build(prompt);
}

WInputBox::WInputBox(WWindow* parent, const Rect& rect, const String& title, const String& prompt, std::int32_t initial)
    : WDialog(parent, rect, title) {
    // Kept in the same entryBox_ member as the text entry. inputIntBox casts it back to WIntBox,
    // which is valid only for a box made by this constructor.
    entryBox_ = new WIntBox(this, Rect(5, height() - 50, width() - 5, height() - 30), initial,
                            EventCallback(this, &WInputBox::onEntryChanged));
    build(prompt);
}

// Shared by both constructors once the entry exists. In a box 200 by 100 the prompt takes rows 18
// to 48, the entry 50 to 70 and the Ok button 76 to 96, with Ok spanning columns 50 to 150.
void WInputBox::build(const String& prompt) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    // The prompt ends above the entry: over it, it would take the entry's clicks.
    promptText_ = new WTextList(this, Rect(0, 18, w, h - 52), controls::styleOf(*this).font_normal);
    promptText_->setText(prompt);
    const std::int32_t x = (w - 100) / 2;
    okButton_ = new WButton(this, Rect(x, h - 24, x + 100, h - 4), EventCallback(this, &WWindow::closeOk), "Ok");
    okButton_->isDefault = true;
}

WInputBox::~WInputBox() = default;

void WInputBox::onExecute() {
    WDialog::onExecute();
    // Editing starts when the box is run, not when it is built, so the user can type without first
    // clicking the entry.
    entryBox_->startEditing();
}

void WInputBox::onEntryChanged(Event* event) {
    const auto* changed = dynamic_cast<TextChangedEvent*>(event);
    if (changed == nullptr) return;
    if (changed->commitKey == controls::kEnterCommit) {
        // The code given here does not affect inputBox or inputIntBox: they drop the result of
        // execute() and read the entry.
        close(DialogResult::kCancel);
        return;
    }
    // While editing, the entry holds the mouse: the click on Ok that ends
    // the edit reaches only the entry, so it presses Ok here.
    if (changed->commitKey == controls::kClickCommit && okButton_ != nullptr) {
        // The mouse position is relative to the entry, while the Ok button's rectangle is relative
        // to the box, so the entry's corner is added. With the entry at (5, 50), a click at (60,
        // 30) becomes (65, 80), which lies on an Ok button covering 50 to 150 by 76 to 96.
        const Point at = entryBox_->mousePos();
        const Point inBox(entryBox_->rect().left + at.x, entryBox_->rect().top + at.y);
        const Rect& ok = okButton_->rect();
        if (inBox.x >= ok.left && inBox.x < ok.right && inBox.y >= ok.top && inBox.y < ok.bottom) {
            tryClose(DialogResult::kOk);
        }
    }
}

// ---- WAnyKeyDialog ----------------------------------------------------------------

WAnyKeyDialog::WAnyKeyDialog(WWindow* parent, const String& title) : WDialog(parent, Rect(100, 100, 350, 200), title) {
    // Replaces the placeholder rectangle handed to the base class; it must come before the text is
    // created, which takes its size from the box.
    setRect(centredRect(parent, 150, 60));
    new WText(this, Rect(0, 20, width(), height()), "Press Any Key To Continue ...", Style::kCentred);
}

WAnyKeyDialog::~WAnyKeyDialog() = default;

bool WAnyKeyDialog::onKeyPress(std::uint8_t, std::uint8_t, std::uint16_t) {
    close(DialogResult::kCancel);
    return true;
}

// ---- WUndoOptionsDialog -----------------------------------------------------------

WUndoOptionsDialog::WUndoOptionsDialog(WWindow* parent, UndoManager& manager)
    : WDialog(parent, Rect(0, 0, 0, 0), "Undo Options"), undoManager_(&manager) {
    setRect(centredRect(parent, 150, 60));
    const std::int32_t w = width();
    const std::int32_t h = height();
    // One handler serves both number boxes; the event's window tells it which one changed.
    const EventCallback limitChanged(this, &WUndoOptionsDialog::onLimitChanged);
    new WText(this, Rect(10, 28, w, 48), "Buffer Size (-1 for no limit):", Style::kLeft);
    new WText(this, Rect(w - 25, 28, w, 48), "KB", Style::kLeft);
    byteLimitBox_ = new WIntBox(this, Rect(200, 28, w - 30, 48), manager.byteLimit() / 1000, limitChanged);
    new WText(this, Rect(10, 60, w, 80), "Undo Levels (-1 for no limit):", Style::kLeft);
    new WText(this, Rect(w - 25, 60, w, 80), "Ops", Style::kLeft);
    levelLimitBox_ = new WIntBox(this, Rect(200, 60, w - 30, 80), manager.levelLimit(), limitChanged);
    okButton_ = new WButton(this, Rect(w / 2 - 100, h - 26, w / 2 - 10, h - 6),
                            EventCallback(this, &WUndoOptionsDialog::onOk), "Ok");
    cancelButton_ = new WButton(this, Rect(w / 2 + 10, h - 26, w / 2 + 100, h - 6),
                                EventCallback(this, &WWindow::closeCancel), "Cancel");
    okButton_->isDefault = true;
}

WUndoOptionsDialog::~WUndoOptionsDialog() = default;

void WUndoOptionsDialog::onLimitChanged(Event* event) {
    const auto* changed = dynamic_cast<TextChangedEvent*>(event);
    if (changed == nullptr) return;
    auto* box = dynamic_cast<WIntBox*>(changed->window);
    // Anything below -1 is pulled up to -1, so -5 becomes -1. Should setValue raise another change
    // event, that one finds -1 and stops here.
    if (box != nullptr && box->getValue() < -1) box->setValue(-1);
}

// The manager's limits change only here, so leaving by Cancel keeps the old ones.
void WUndoOptionsDialog::onOk(ButtonPressEvent*) {
    // Beyond the int range the buffer simply has no limit worth keeping.
    const std::int64_t bytes = static_cast<std::int64_t>(byteLimitBox_->getValue()) * 1000;
    // The product is formed in 64 bits because an entry of 3000000 gives 3000000000, above the
    // 32-bit maximum of 2147483647, to which it is then cut.
    undoManager_->setByteLimit(static_cast<std::int32_t>(std::clamp<std::int64_t>(bytes, INT32_MIN, INT32_MAX)));
    undoManager_->setLevelLimit(levelLimitBox_->getValue());
    close(DialogResult::kCancel);
}

// ---- WFPSBox ----------------------------------------------------------------------

WFPSBox::WFPSBox(WWindow* parent) : WDraggableWindow(parent, Rect(0, 0, 0, 0)) {
    setSize(Point(kWidth, kHeight));
    // Starts in the parent's bottom right corner; this is worked out once, at construction.
    if (parent != nullptr) moveTo(Point(parent->width() - kWidth, parent->height() - kHeight));
}

WFPSBox::~WFPSBox() = default;

void WFPSBox::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    const Rect all(0, 0, width(), height());
    style.drawRaisedFrame(context, all, true);
    // Remembers the rate being painted. tick() compares against it, so a repaint is requested only
    // while the current rate differs from the one on screen.
    shownRate_ = windowManager() != nullptr ? windowManager()->framesPerSecond : 0;
    String text;
    text.format("fps:%d", shownRate_);
    // Inside the raised frame's two lines, a pixel clear of them.
    style.drawText(context, style.font_normal, style.color_windowText, Rect(3, 0, width() - 3, height()), text,
                   Style::kLeft, false);
}

void WFPSBox::tick() {
    WDraggableWindow::tick();
    // Painting every frame kept an idle editor busy redrawing what lies under the box.
    const std::int32_t rate = windowManager() != nullptr ? windowManager()->framesPerSecond : 0;
    if (rate != shownRate_) invalidate();
}

// ---- Free functions ---------------------------------------------------------------

std::int32_t messageBox(WWindow* parent, const String& title, const String& message, std::int32_t flags) {
    std::vector<String> labels;
    for (std::int32_t bit = 0; bit < DialogResult::kFlagCount; ++bit) {
        if ((flags & (1 << bit)) != 0) labels.emplace_back(DialogResult::label(bit));
    }
    auto* box = new WMessageBox(parent, centredRect(parent, 150, 50), title, message, labels);
    const std::int32_t result = box->execute();
    // Counts the set flags until the count equals the button's position. With bits 0, 1 and 4 set
    // the row is Yes, No, Cancel; result 3 is reached at bit 4 and gives 16. The count is raised
    // before it is compared, so result 0 matches nothing and falls through to 0.
    std::int32_t count = 0;
    for (std::int32_t bit = 0; bit < DialogResult::kFlagCount; ++bit) {
        if ((flags & (1 << bit)) == 0) continue;
        if (++count == result) return 1 << bit;
    }
    return 0;
}

// The message is reported as a warning before the box runs. It is passed as an argument to "%s",
// so percent signs in it are printed as they are.
void errorBox(WWindow* parent, const String& message) {
    ErrorReporter::reportAt(ErrorReporter::warningReporter(), "gui/wstd_dialogs", 194, "%s", message.c_str());
    auto* box = new WMessageBox(parent, centredRect(parent, 150, 50), "Error", message, {String("~Ok")});
    box->execute();
}

// Answers whatever the entry holds when the box ends, even after Escape; the caller is not told
// how it was closed.
String inputBox(WWindow* parent, const String& message, const String& initial) {
    auto* box = new WInputBox(parent, centredRect(parent, 100, 50), "Input:", message, initial);
    box->execute();
    return box->entryBox()->text();
}

std::int32_t inputIntBox(WWindow* parent, const String& message, std::int32_t initial) {
    auto* box = new WInputBox(parent, centredRect(parent, 100, 50), "Input:", message, initial);
    box->execute();
    return static_cast<WIntBox*>(box->entryBox())->getValue();
}

namespace {

bool runFileBox(WWindow* parent, String& path, const String& title, bool saveMode) {
    auto* dialog = new WFileDialog(parent, title, path, saveMode);
    const std::int32_t result = dialog->execute();
    // The path is overwritten only when the dialog ends with the button that fits its mode, Save
    // or Open. Any other result leaves the caller's string as it was.
    if (result != (saveMode ? DialogResult::kSave : DialogResult::kOpen)) return false;
    path = dialog->resultPath();
    return true;
}

}  // namespace

bool openFileBox(WWindow* parent, String& path, const String& title) { return runFileBox(parent, path, title, false); }

bool saveFileBox(WWindow* parent, String& path, const String& title) { return runFileBox(parent, path, title, true); }

std::int32_t anyKeyBox(WWindow* parent, const String& title) {
    auto* box = new WAnyKeyDialog(parent, title);
    return box->execute();
}

// Removes the first tilde and takes the character that moves into its place as the key: "C~lose"
// becomes "Close" with key L. A label without a tilde comes back unchanged with key 0.
KeyMarkedLabel splitKeyMark(const String& label) {
    KeyMarkedLabel marked{label, 0};
    const std::int32_t tilde = marked.shown.findText("~");
    if (tilde < 0) return marked;
    const auto at = static_cast<std::uint32_t>(tilde);
    marked.shown.erase(at, 1);
    // A tilde at the very end has no letter after it, so the key stays 0.
    if (at < marked.shown.length())
        marked.hotKey = static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(marked.shown[at])));
    return marked;
}
