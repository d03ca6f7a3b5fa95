/*
 * Builds the game's message boxes and its one-line input box. A set of flags becomes a list of
 * label keys, lowest bit first, and the box makes one button per key in that order. A pressed
 * button closes the box with its position counted from 1, and qelMessageBox walks the same bits
 * again to turn that position back into a flag. The error boxes add a table lookup, a log entry
 * and quoting before they run a box with a single button.
 */
#include "common/WQELMessageBox.h"

#include <algorithm>
#include <utility>

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELText.h"
#include "engine/exception/Exception.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/style/Style.h"

namespace {

// The place in this table is the bit number: the flag of value 4 is bit 2 and takes
// "genericGui_ok". Reordering the entries would change which label a flag shows.
constexpr const char* kLabelKeys[] = {
    "genericGui_yes",    "genericGui_no",    "genericGui_ok",    "genericGui_accept",
    "genericGui_cancel", "genericGui_close", "genericGui_retry", "genericGui_apply",
    "genericGui_ignore", "genericGui_abort", "genericGui_open",  "genericGui_save",
};
// Has to match the table's length, since labelKeys indexes the table up to it.
constexpr std::int32_t kFlagCount = 12;

constexpr std::uint8_t kEnterKey = 10;
constexpr std::uint8_t kEscapeKey = 11;
constexpr std::uint8_t kKeypadEnterKey = 155;

constexpr std::int32_t kButtonStep = 95;
constexpr const char* kReportSource = "common/wmisc_gui";
constexpr long kErrorBoxLine = 889;

/// A rectangle of the standard box size centred on the point.
Rect boxAround(Point centre) {
    const Point corner(centre.x - qelbox::kWidth / 2, centre.y - qelbox::kHeight / 2);
    return Rect(corner.x, corner.y, corner.x + qelbox::kWidth, corner.y + qelbox::kHeight);
}

}  // namespace

// Flags of 6 give the keys for "no" and then "ok". Bits from 12 up are ignored.
std::vector<String> qelbox::labelKeys(std::int32_t flags) {
    std::vector<String> keys;
    for (std::int32_t i = 0; i < kFlagCount; ++i) {
        if ((flags & (1 << i)) != 0) keys.emplace_back(kLabelKeys[i]);
    }
    return keys;
}

// ---- The box -----------------------------------------------------------------------------

WQELMessageBox::WQELMessageBox(WWindow* parent, const Rect& rect, const String& text,
                               const std::vector<String>& labelKeys)
    : WWindow(parent, rect) {
    // Comes first because its size becomes the size of the box, and the buttons are laid out from
    // that. Of the rectangle passed in, only the corner still counts afterwards.
    auto* background = new WPicture(this, Point(0, 0), String("gui/back/error"));
    background->setAttribute(kMouseTransparent, true);
    setSize(Point(background->width(), background->height()));
    const std::int32_t w = width();
    const std::int32_t h = height();

    const Style& style = controls::styleOf(*this);
    auto* message = new WTextList(this, Rect(30, 25, 376, 119), style.font_console);
    message->setColor(ColorVector(252.0f / 255.0f, 156.0f / 255.0f, 72.0f / 255.0f), false);
    // The text goes in as markup, so a caller with plain text has to quote it first, as
    // qelErrorBox does.
    message->setText(String("<Jc>") + text, 0);

    const auto n = static_cast<std::int32_t>(labelKeys.size());
    // Shares the free width among the spaces around the buttons. At a width of 406 two buttons
    // leave 216, so each of the three gaps is 72 and the buttons start at 72 and 239. No keys
    // divide by 1, and with too many buttons the gap is 0 and the row runs past the right edge.
    const std::int32_t gap = std::max(w - kButtonStep * n, 0) / (n + 1);
    std::int32_t left = gap;
    for (const String& key : labelKeys) {
        const KeyMarkedLabel marked = splitKeyMark(Language::interfaceTexts.Find(key));
        buttons_.push_back(new WQELButton(this, Point(left, h - 32), EventCallback(this, &WQELMessageBox::onButton),
                                          marked.shown, WQELButton::kSmall));
        // Kept at the same index as its button.
        hotKeys_.push_back(static_cast<char>(marked.hotKey));
        left += kButtonStep + gap;
    }
}

WQELMessageBox::~WQELMessageBox() = default;

// The second button closes with 2; a source that is not in the list closes with 0. qelMessageBox
// depends on this count from 1.
void WQELMessageBox::onButton(ButtonPressEvent* event) {
    const auto found = std::find(buttons_.begin(), buttons_.end(), event->source);
    tryClose(found == buttons_.end() ? 0 : static_cast<std::int32_t>(found - buttons_.begin()) + 1);
}

// The box takes the focus as it starts to run, so that the keys reach onKeyPress.
void WQELMessageBox::onExecute() { focus(); }

// Enter and Escape give the same result, 16. It lies above the 12 possible button positions, so
// qelMessageBox answers 0 for it. Other keys are taken too and do nothing.
bool WQELMessageBox::onKeyPress(std::uint8_t key, std::uint8_t, std::uint16_t) {
    if (key == kEnterKey || key == kKeypadEnterKey || key == kEscapeKey) close(16);
    return true;
}

// ---- The functions ---------------------------------------------------------------------------

WQELMessageBox* createQELMessageBox(WWindow* parent, const String& text, std::int32_t flags) {
    // The box is returned without being run. Whoever runs it gets the button's position, not a
    // flag.
    const Point centre(parent->width() / 2, parent->height() / 2);
    return new WQELMessageBox(parent, boxAround(centre), text, qelbox::labelKeys(flags));
}

std::int32_t qelMessageBox(WWindow* parent, const String& text, std::int32_t flags, const Point& offset) {
    const Point centre(parent->width() / 2 + offset.x, parent->height() / 2 + offset.y);
    auto* box = new WQELMessageBox(parent, boxAround(centre), text, qelbox::labelKeys(flags));
    const std::int32_t result = box->execute();
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < kFlagCount; ++i) {
        if ((flags & (1 << i)) == 0) continue;
        // With flags 5 and result 2, bit 0 raises the count to 1 and bit 2 raises it to 2, so 4 is
        // returned.
        if (++count == result) return 1 << i;
    }
    // Reached when the box was closed by a key or had no matching button.
    return 0;
}

void qelErrorBox(WWindow* window, const String& message) {
    const String text = Language::errorText(message);
    // The log says what the player read; the key after it finds the table's line.
    if (text == message)
        reportWarning(kReportSource, kErrorBoxLine, "%s", message.c_str());
    else
        reportWarning(kReportSource, kErrorBoxLine, "%s (%s)", text.c_str(), message.c_str());
    // The error tables' text, or a message from a file or a peer: either must show as written.
    const String shown = quoteMarkup(text);
    const Point centre(window->width() / 2, window->height() / 2);
    auto* box = new WQELMessageBox(window->getRoot(), boxAround(centre), shown, qelbox::labelKeys(qelbox::kOk));
    // There is only one button, so the result says nothing and is dropped.
    box->execute();
}

void qelExceptionBox(WWindow* window, const Exception& exception) { qelErrorBox(window, exception.getMessage()); }

// ---- The input box ---------------------------------------------------------------------------

WQELInputBox::WQELInputBox(WWindow* parent, const String& initialText, const String& titleKey, const String& promptKey)
    : WPicture(parent, Point(250, 250), String("gui/back/input_single")) {
    String title = Language::interfaceTexts.Find(titleKey);
    // A title missing from the table is shown as passed in, so a caller may give plain text
    // instead of a key. The prompt has no such fallback.
    if (title.empty()) title = titleKey;
    String prompt = Language::interfaceTexts.Find(promptKey);
    // The picture draws a band for the title: without one the prompt fills
    // it, or the band would stand empty over a lone prompt.
    if (title.empty()) std::swap(title, prompt);
    new WQELLargeText(this, Rect(50, 25, 283, 51), title, 2);
    new WQELMediumText(this, Rect(25, 72, 295, 94), prompt, 0);
    editBox =
        new WQELEditBox(this, Rect(27, 99, 302, 111), initialText, EventCallback(this, &WQELInputBox::onTextChanged));
    okButton_ = new WQELButton(this, Point(25, 130), EventCallback(this, &WWindow::closeOk),
                               Language::interfaceTexts.Find(String("genericGui_ok")), WQELButton::kSmall);
    cancelButton_ = new WQELButton(this, Point(175, 130), EventCallback(this, &WWindow::closeCancel),
                                   Language::interfaceTexts.Find(String("genericGui_cancel")), WQELButton::kSmall);
    // The box is there to be typed into: the keys go to it at once, and Enter accepts.
    editBox->startEditing();
}

WQELInputBox::~WQELInputBox() = default;

void WQELInputBox::onTextChanged(TextChangedEvent* event) {
    if (event->commitKey == 1) {
        tryClose(4);
        return;
    }
    // The editing box takes the press that ends it: a press on a button ends
    // the editing and answers as that button, or it would need a second press.
    const WWindowManager* manager = windowManager();
    // Any other way of ending the edit leaves the box open, and so does a press while the
    // pointer's place is unknown.
    if (event->commitKey != 0 || manager == nullptr || !manager->mousePositionKnown()) return;
    const Point at = manager->mousePosition();
    const Point origin = screenOrigin();
    // The pointer is in screen coordinates and childAt takes the box's own: with the box at (250,
    // 250), a pointer at (280, 385) becomes (30, 135), just inside the corner of the OK button at
    // (25, 130).
    const WWindow* under = childAt(Point(at.x - origin.x, at.y - origin.y));
    if (under == okButton_) {
        tryClose(4);
    } else if (under == cancelButton_) {
        // A press on neither button falls through: the editing is over, but the box stays open.
        tryClose(16);
    }
}
