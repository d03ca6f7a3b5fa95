/*
 * Lets the user edit one line of text, as plain text, a whole number or a decimal number. The
 * first left press starts editing: the box takes the keyboard focus and captures the mouse, so
 * later presses outside it arrive here too. Edits go through replaceText, which leaves savedText_
 * alone; Tab, Enter or a left press outside commits the text and posts the change, while Escape or
 * a right press outside puts savedText_ back. Caret, anchor and scroll offset are shared by
 * editing, hit testing and drawing, and have to be brought up to date whenever the text changes.
 */
#include "engine/gui/WEditBox.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "engine/window/KeyState.h"
#include "platform/window/Window.h"

namespace {

constexpr std::uint8_t kRightButton = 2;

// Engine key codes (Escape is controls::kEscapeKey).
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kEnter = 10;
constexpr std::uint8_t kInsert = 13;
constexpr std::uint8_t kDelete = 14;
constexpr std::uint8_t kLeft = 24;
constexpr std::uint8_t kRight = 25;
constexpr std::uint8_t kPageUp = 28;
constexpr std::uint8_t kPageDown = 29;
constexpr std::uint8_t kHome = 30;
constexpr std::uint8_t kEnd = 31;
constexpr std::uint8_t kKeypadEnter = 155;
constexpr std::uint8_t kKeyC = 67;
constexpr std::uint8_t kKeyV = 86;
constexpr std::uint8_t kKeyX = 88;
constexpr std::uint8_t kFirstFunctionKey = 129;  // F1
constexpr std::uint8_t kLastFunctionKey = 140;   // F12
constexpr std::uint16_t kShift = 0x0001;
constexpr std::uint16_t kControl = 0x0008;

/// The leading number of the text: optional blanks, a sign, then digits
/// (with fraction and exponent when asked); answers its characters, empty
/// when no digit follows.
std::string leadingNumber(const String& text, bool fraction) {
    const char* s = text.c_str();
    std::size_t at = 0;
    while (s[at] == ' ' || s[at] == '\t') ++at;
    std::string number;
    if (s[at] == '+' || s[at] == '-') number.push_back(s[at++]);
    bool digits = false;
    while (s[at] >= '0' && s[at] <= '9') {
        number.push_back(s[at++]);
        digits = true;
    }
    if (fraction && s[at] == '.') {
        number.push_back(s[at++]);
        while (s[at] >= '0' && s[at] <= '9') {
            number.push_back(s[at++]);
            digits = true;
        }
    }
    if (!digits) return std::string();
    if (fraction && (s[at] == 'e' || s[at] == 'E')) {
        // Looks ahead before taking the e, which belongs to the number only when a digit follows
        // it or its sign. "2e-3x" gives "2e-3", while "2e" and "2e+" give "2".
        std::size_t exponent = at + 1;
        if (s[exponent] == '+' || s[exponent] == '-') ++exponent;
        if (s[exponent] >= '0' && s[exponent] <= '9') {
            number.append(s + at, exponent - at);
            while (s[exponent] >= '0' && s[exponent] <= '9') number.push_back(s[exponent++]);
        }
    }
    return number;
}

/// Pasted text keeps what a one-line field can show: no control characters.
std::string printable(const std::string& latin1) {
    std::string kept;
    for (const char c : latin1) {
        // Where char is signed, Latin-1 letters above 127 are negative and would fail the test
        // against 32.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte != 127) kept.push_back(c);
    }
    return kept;
}

/// The keys a box has no use for, left to its dialog or screen: Escape, the
/// function keys and Ctrl or Alt chords that edit nothing (a save, a quit).
bool leavesKeyToOwner(std::uint8_t key, std::uint16_t modifiers) {
    if (key == controls::kEscapeKey) return true;
    if (key >= kFirstFunctionKey && key <= kLastFunctionKey) return true;
    // Without Ctrl or left Alt, the remaining keys belong to the box. With one of them only the
    // editing keys below do, so Ctrl+Tab, for example, goes to the owner.
    if ((modifiers & (kControl | keymod::kLeftAlt)) == 0) return false;
    switch (key) {
        case kBackspace:
        case kDelete:
        case kInsert:
        case kLeft:
        case kRight:
        case kPageUp:
        case kPageDown:
        case kHome:
        case kEnd:
            return false;
        default:
            return true;
    }
}

}  // namespace

int TextChangedEvent::eventType() {
    static const int index = registerEventType("text change");
    return index;
}

// ---- Construction and text ------------------------------------------------------

WEditBox::WEditBox(WWindow* parent, const Rect& rect, const String& text, const EventCallback& onTextChanged)
    : WWindow(parent, rect), onTextChanged_(onTextChanged), caretTimer_(EventCallback(this, &WEditBox::onCaretBlink)) {
    TextChangedEvent::eventType();
    Style& style = controls::styleOf(*this);
    WWindow::setFont(style.font_normal);
    setCursor(style.cursor_caret);
    setText(text);
    savedText_ = this->text();
}

WEditBox::~WEditBox() = default;  // the caret timer leaves the time manager's list with itself

void WEditBox::setFlag(std::uint8_t flag, bool on) {
    flags_ = on ? static_cast<std::uint8_t>(flags_ | flag) : static_cast<std::uint8_t>(flags_ & ~flag);
}

// Changes the text in the middle of editing: the flag makes onTextChanged leave savedText_ as it
// was, so that revert can still bring it back. The caret and anchor are clamped afterwards, since
// the new text may be shorter.
void WEditBox::replaceText(const String& text) {
    changingText_ = true;
    setText(text);
    changingText_ = false;
    clampPositions();
}

void WEditBox::clampPositions() {
    caretPos_ = std::clamp(caretPos_, 0, length());
    anchorPos_ = std::clamp(anchorPos_, 0, length());
}

void WEditBox::onTextChanged() {
    if (changingText_) {
        invalidate();
        return;
    }
    savedText_ = text();
    clampPositions();
    scrollForward(0);
}

void WEditBox::onResized(const Point&) {
    scrollOffset_ = 0;
    scrollForward(0);
}

void WEditBox::setMaxLength(std::int32_t maxLength) {
    // The least limit wins over a smaller request: a WIntBox asked for 5 gets 11, so that its
    // longest value fits.
    maxLength_ = std::clamp(maxLength, leastMaxLength_, 10000);
    const auto limit = static_cast<std::uint32_t>(maxLength_);
    if (savedText_.length() > limit) savedText_ = savedText_.substr(0, limit);
    if (text().length() > limit) replaceText(text().substr(0, limit));
    invalidate();
}

// ---- Measuring and scrolling ------------------------------------------------------

void WEditBox::setMasked(bool masked) {
    masked_ = masked;
    scrollOffset_ = 0;
    scrollForward(0);
}

String WEditBox::shownText() const {
    if (!masked_) return text();
    return String(std::string(text().length(), '*').c_str());
}

char WEditBox::shownChar(std::int32_t i) const { return masked_ ? '*' : text()[static_cast<std::uint32_t>(i)]; }

std::int32_t WEditBox::advanceOf(char c) const { return font() != nullptr ? font()->charSize(c).x : 0; }

std::int32_t WEditBox::textWidth(std::int32_t count) const {
    std::int32_t sum = 0;
    for (std::int32_t i = 0; i < std::min(count, length()); ++i) sum += advanceOf(shownChar(i));
    return sum;
}

// Finds the letter whose cell holds x by adding up widths from the text's scrolled start. With
// letters 8 wide, an x 20 pixels past that start lies in the third cell and gives 2. Positions
// left of the text give 0 and those past its end give length(), so the result is a valid caret
// position.
std::int32_t WEditBox::charIndexAt(std::int32_t x) const {
    // The text is drawn from the margin on.
    std::int32_t pen = kMargin + scrollOffset_;
    for (std::int32_t i = 0; i < length(); ++i) {
        const std::int32_t advance = advanceOf(shownChar(i));
        if (x < pen + advance) return i;
        pen += advance;
    }
    return length();
}

// caretX_ is a cached distance that leaves out the margin. It is stale after a change of the
// caret, the text or the scroll offset until this runs.
void WEditBox::updateCaretX() { caretX_ = textWidth(caretPos_) + scrollOffset_; }

// Scrolls only when the caret is out of view. It walks left from the caret until the letters
// passed cover amount, then puts the letter before that point at the left edge. With 30 letters 8
// wide, a width of 106, the caret at 10 and an amount of 26, k stops at 6 and the offset becomes
// -40, which puts the caret at 40. A text that fits goes back to offset 0.
void WEditBox::scrollBack(std::int32_t amount) {
    updateCaretX();
    if (!caretInside()) {
        std::int32_t k = caretPos_;
        std::int32_t sum = 0;
        while (k > 0 && sum < amount) sum += advanceOf(shownChar(--k));
        scrollOffset_ = textWidth(length()) > width() - 6 ? -textWidth(std::max(k - 1, 0)) : 0;
        updateCaretX();
    }
    invalidate();
}

// The mirror of scrollBack: it walks right from the caret and lines up the end of the letters
// passed with the right edge. In the same example with the caret at 20, k stops at 24 and the
// offset is 100 - 192 = -92, which puts the caret at 68. With an amount of 0 the caret itself
// lands at the right edge.
void WEditBox::scrollForward(std::int32_t amount) {
    updateCaretX();
    if (!caretInside()) {
        std::int32_t k = caretPos_;
        std::int32_t sum = 0;
        while (k < length() && sum < amount) sum += advanceOf(shownChar(k++));
        const std::int32_t room = width() - 6;
        scrollOffset_ = std::min(0, room - textWidth(k));
        if (scrollOffset_ != 0 && textWidth(length()) + scrollOffset_ < room) {
            scrollOffset_ = std::min(0, room - textWidth(std::max(length() - 1, 0)));
        }
        updateCaretX();
    }
    invalidate();
}

// Skips the rest of the word at i and the blanks after it. In "one two", 1 gives 4, the start of
// "two", and 5 gives 7, the end.
std::int32_t WEditBox::wordRight(std::int32_t i) const {
    const std::int32_t n = length();
    if (n == 0) return 0;
    // By the shown text: a masked box gives away no word ends.
    std::int32_t j = std::clamp(i, 0, n - 1);
    while (j < n && shownChar(j) != ' ') ++j;
    while (j < n && shownChar(j) == ' ') ++j;
    return j;
}

// Starts one letter before i, so that a caret at the start of a word goes to the previous one: in
// "one two", 4 gives 0 and 7 gives 4. A masked box shows no blanks, so there the result is 0.
std::int32_t WEditBox::wordLeft(std::int32_t i) const {
    const std::int32_t n = length();
    if (n == 0) return 0;
    std::int32_t j = std::clamp(i - 1, 0, n - 1);
    while (j > 0 && shownChar(j) == ' ') --j;
    while (j > 0 && shownChar(j - 1) != ' ') --j;
    return j;
}

// ---- Editing ----------------------------------------------------------------------

void WEditBox::startEditing() {
    requestKeyboardFocus(nullptr);
    captureMouse();
    // The whole text starts out selected, so the first letter typed replaces it.
    anchorPos_ = 0;
    caretPos_ = length();
    setFlag(kCaretShown, true);
    controls::restartTimer(caretTimer_, kBlinkMs, true);
    scrollForward(0);
}

// Callers commit or revert first, since this does neither: it gives up the focus and the capture
// and puts the caret back at the start, where scrollBack brings the beginning of the text into
// view.
void WEditBox::stopEditing() {
    if (!hasState(kInFocusPath)) return;
    releaseKeyboardFocus(nullptr);
    releaseMouse();
    setFlag(kSelecting | kCaretShown, false);
    controls::stopTimer(caretTimer_);
    caretPos_ = 0;
    anchorPos_ = 0;
    scrollBack(0);
}

void WEditBox::onCaretBlink(TimerTickEvent*) {
    if (!isEditing()) return;  // a tick queued before editing ended
    flags_ ^= kCaretShown;
    invalidate();
}

// Tells the receiver how the edit ended: 2 for Tab, 1 for Enter, 0 for a press outside the box.
std::int32_t WEditBox::commitKey() const {
    if ((flags_ & kCommittedByTab) != 0) return 2;
    if ((flags_ & kCommittedByEnter) != 0) return 1;
    return 0;
}

void WEditBox::postTextChanged() {
    TextChangedEvent event(this, text(), 0, 0.0f, commitKey());
    onTextChanged_.post(&event);
}

// The order matters: commit may rewrite the text, so savedText_ is taken after it, and the Tab and
// Enter flags are cleared only after the event, since commitKey reads them for it.
void WEditBox::commitAndNotify() {
    commit();
    savedText_ = text();
    invalidate();
    postTextChanged();
    setFlag(kCommittedByTab | kCommittedByEnter, false);
}

void WEditBox::revert() {
    replaceText(savedText_);
    invalidate();
}

// A character set to 0 is refused by onKeyPress. Pasted text does not pass through here; printable
// filters it and also keeps Latin-1 letters above 127.
void WEditBox::filterChar(char& c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126) c = 0;
}

// A negative position means the caret. In insert mode the letter pushes the rest along; otherwise
// it replaces the letter there, or is added at the end. In "abc" with the caret at 1, an x gives
// "axbc" or "axc", and the caret moves to 2 either way.
bool WEditBox::insertChar(char c, std::int32_t position) {
    const std::int32_t at = position < 0 ? caretPos_ : position;
    const bool insertMode = (flags_ & kInsertMode) != 0;
    if ((insertMode && length() >= maxLength_) || at >= maxLength_ || at > length()) return false;
    String edited = text();
    if (insertMode || at == length()) {
        edited.insert(static_cast<std::uint32_t>(at), String(&c, 1));
    } else {
        edited.erase(static_cast<std::uint32_t>(at), 1);
        edited.insert(static_cast<std::uint32_t>(at), String(&c, 1));
    }
    const bool beforeCaret = at <= caretPos_;
    replaceText(edited);
    if (beforeCaret) {
        caretPos_ = std::min(caretPos_ + 1, length());
        anchorPos_ = std::min(anchorPos_ + 1, length());
    }
    scrollForward(0);
    return true;
}

void WEditBox::deleteCharAt(std::int32_t position) {
    const std::int32_t at = position < 0 ? caretPos_ : position;
    if (at < 0 || at >= length()) return;
    String edited = text();
    edited.erase(static_cast<std::uint32_t>(at), 1);
    // The anchor moves with the caret: a selection must not appear from nowhere.
    if (caretPos_ > at) --caretPos_;
    if (anchorPos_ > at) --anchorPos_;
    // The positions are moved before this call because it clamps them. For "abc" with the caret at
    // 3, deleting letter 0 gives 2; clamped to 2 first, the caret would then drop to 1.
    replaceText(edited);
    scrollBack(width() / 4);
}

void WEditBox::deleteRange(std::int32_t a, std::int32_t b) {
    const std::int32_t low = std::min(a, b);
    const std::int32_t high = std::max(a, b);
    if (low < 0 || high > length()) return;
    String edited = text();
    edited.erase(static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high - low));
    replaceText(edited);
    scrollBack(width() / 4);
}

void WEditBox::deleteSelection() {
    if (!hasSelection()) return;
    const std::int32_t low = std::min(caretPos_, anchorPos_);
    const std::int32_t high = std::max(caretPos_, anchorPos_);
    // Set before the text shrinks, since deleteRange itself only clamps the caret and anchor to
    // the new length.
    caretPos_ = low;
    anchorPos_ = low;
    deleteRange(low, high);
}

// ---- Clipboard --------------------------------------------------------------------

void WEditBox::copy() {
    // A masked text does not leave the box: the clipboard is open to everyone.
    if (!hasSelection() || masked_) return;
    const std::int32_t low = std::min(caretPos_, anchorPos_);
    const std::int32_t high = std::max(caretPos_, anchorPos_);
    const String selected = text().substr(static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high - low));
    platform::setClipboardText(platform::windowBackend(), std::string(selected.c_str(), selected.length()));
}

void WEditBox::cut() {
    // copy silently refuses a masked text; without the same test here, the selection would be
    // deleted without having been copied.
    if (!hasSelection() || masked_) return;
    copy();
    deleteSelection();
}

// The clipboard is outside input: it arrives as Latin-1 (what it held beyond
// that is dropped) and keeps only what a one-line field can show. It is cut
// to the room left before it goes in, so the text after the caret stays.
void WEditBox::paste() {
    std::string pasted = printable(platform::clipboardText(platform::windowBackend()));
    if (pasted.empty()) return;
    // The selection goes first because its letters count as room: with a limit of 10 and 3 of 8
    // letters selected, 5 can be pasted.
    deleteSelection();
    const std::int32_t room = std::max(0, maxLength_ - length());
    if (static_cast<std::int32_t>(pasted.size()) > room) pasted.resize(static_cast<std::size_t>(room));
    String edited = text();
    edited.insert(static_cast<std::uint32_t>(caretPos_), String(pasted.c_str()));
    replaceText(edited);
    // Worked out before commit, which may shorten the text: "12abc" pasted into an empty WIntBox
    // becomes "12", and the 5 is cut to 2 below.
    const std::int32_t after = caretPos_ + static_cast<std::int32_t>(pasted.size());
    commit();
    if (length() > maxLength_) replaceText(text().substr(0, static_cast<std::uint32_t>(maxLength_)));
    caretPos_ = std::min(after, length());
    anchorPos_ = caretPos_;
    scrollForward(width() / 4);
}

// ---- Input ------------------------------------------------------------------------

bool WEditBox::onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    const bool inside = contains(point);
    if (button == controls::kLeftButton && !hasWindowFlag(kCaptured)) {
        startEditing();
    } else if (button == controls::kLeftButton && inside) {
        setFlag(kSelecting, true);
        caretPos_ = charIndexAt(point.x);
        anchorPos_ = caretPos_;
        updateCaretX();
        invalidate();
    } else if (button == controls::kLeftButton) {
        // Stopping comes before passing the press on: stopEditing releases the mouse, and
        // passPressOn does nothing while it is still captured.
        commitAndNotify();
        stopEditing();
        passPressOn(point, button, modifiers);
    } else if (button == kRightButton && hasState(kInFocusPath) && !inside) {
        revert();
        stopEditing();
        passPressOn(point, button, modifiers);
    }
    return true;
}

void WEditBox::passPressOn(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    // The press that ends the editing is meant for the window under it (the
    // dialog's OK after typing): without the capture it goes there at once.
    WWindowManager* manager = windowManager();
    if (manager == nullptr || hasWindowFlag(kCaptured)) return;
    const Point origin = screenOrigin();
    manager->routeMousePress(Point(point.x + origin.x, point.y + origin.y), button, modifiers);
}

bool WEditBox::onMouseMove(const Point& point, std::uint16_t) {
    if ((flags_ & kSelecting) == 0) return true;
    if (point.x < 0) {
        // Past the edge, the caret goes one letter beyond those visible and the text scrolls by a
        // quarter of the width, so dragging on selects further. The anchor stays where the press
        // put it.
        caretPos_ = std::max(charIndexAt(0) - 1, 0);
        scrollBack(width() / 4);
    } else if (point.x > width()) {
        caretPos_ = std::min(charIndexAt(width()) + 1, length());
        scrollForward(width() / 4);
    } else {
        caretPos_ = charIndexAt(point.x);
        updateCaretX();
        invalidate();
    }
    return true;
}

bool WEditBox::onMouseRelease(const Point&, std::uint8_t button, std::uint16_t) {
    if (button == controls::kLeftButton) setFlag(kSelecting, false);
    return true;
}

bool WEditBox::onMouseDouble(const Point& point, std::uint8_t button, std::uint16_t) {
    if (button != controls::kLeftButton || !hasState(kInFocusPath)) return true;
    setFlag(kSelecting, false);
    // In "one two", a double click on the n sets the caret to 4 and the anchor to 0, so the blank
    // after the word is selected with it.
    caretPos_ = wordRight(charIndexAt(point.x));
    anchorPos_ = wordLeft(caretPos_ - 1 > 0 ? caretPos_ - 1 : 0);
    scrollForward(0);
    return true;
}

bool WEditBox::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    if (!hasWindowFlag(kCaptured) || !hasState(kFocused) || (flags_ & kSelecting) != 0) return false;
    const bool control = (modifiers & kControl) != 0;
    const bool shift = (modifiers & kShift) != 0;
    // The clipboard chords are tested before leavesKeyToOwner, which would hand Ctrl+C, Ctrl+V and
    // Ctrl+X to the owner.
    if (control && !shift && (key == kInsert || key == kKeyC || key == kKeyV || key == kKeyX)) {
        if (key == kKeyV) {
            paste();
        } else if (key == kKeyX) {
            cut();
        } else {
            copy();
        }
        return true;
    }
    if (shift && !control && (key == kInsert || key == kDelete)) {
        if (key == kInsert) {
            paste();
        } else {
            cut();
        }
        return true;
    }

    if (leavesKeyToOwner(key, modifiers)) {
        // The text goes back as editing began; the dialog then takes the Escape.
        if (key == controls::kEscapeKey) {
            // Compared before revert, after which the two texts no longer differ.
            droppedByEscape_ = text().compare(savedText_) != 0;
            revert();
            stopEditing();
        }
        return false;
    }

    const std::int32_t quarter = width() / 4;
    const auto moved = [&] {
        // Called once the caret has moved: with Shift the anchor stays and the selection grows or
        // shrinks, without it the selection ends.
        if (!shift) anchorPos_ = caretPos_;
    };
    switch (key) {
        case kBackspace:
            if (hasSelection()) {
                deleteSelection();
            } else if (caretPos_ > 0) {
                deleteCharAt(caretPos_ - 1);
            }
            break;
        case kDelete:
            if (hasSelection()) {
                deleteSelection();
            } else {
                deleteCharAt(caretPos_);
            }
            break;
        case kTab:
            // Set before the commit so that the event carries the key.
            setFlag(kCommittedByTab, true);
            commitAndNotify();
            stopEditing();
            // In a box of several fields Tab goes on to the next one.
            controls::editNextField(*this, shift);
            return true;
        case kEnter:
        case kKeypadEnter:
            setFlag(kCommittedByEnter, true);
            commitAndNotify();
            stopEditing();
            // Return in a box of several fields answers it as its default button.
            if (WWindow* box = controls::boxAround(*this)) controls::pressDefaultButton(*box);
            return true;
        case kInsert:
            flags_ ^= kInsertMode;
            scrollForward(0);
            break;
        case kLeft:
            caretPos_ = control ? wordLeft(caretPos_) : std::max(caretPos_ - 1, 0);
            moved();
            scrollBack(quarter);
            break;
        case kRight:
            caretPos_ = control ? wordRight(caretPos_) : std::min(caretPos_ + 1, length());
            moved();
            scrollForward(quarter);
            break;
        case kPageUp:
            // Goes to the letter just left of the visible part, then scrolls by about three
            // quarters of the width, so some of the old view stays in sight.
            caretPos_ = std::max(charIndexAt(0) - 1, 0);
            moved();
            scrollBack(width() - quarter);
            break;
        case kPageDown:
            caretPos_ = std::min(charIndexAt(width()) + 1, length());
            moved();
            scrollForward(width() - quarter);
            break;
        case kHome:
            caretPos_ = 0;
            moved();
            scrollBack(0);
            break;
        case kEnd:
            caretPos_ = length();
            moved();
            scrollForward(0);
            break;
        default:
            break;
    }
    // Keys that break out of the switch come here as well. filterChar turns the characters the box
    // refuses into 0, and the rest are typed.
    char c = static_cast<char>(character);
    filterChar(c);
    if (c != 0) {
        deleteSelection();
        insertChar(c, -1);
    }
    return true;
}

// ---- Drawing ----------------------------------------------------------------------

void WEditBox::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    const std::int32_t w = width();
    const std::int32_t h = height();
    const Rect area(kMargin, kMargin, w - kMargin, h - kMargin);
    style.drawSunkenFrame(context, Rect(0, 0, w, h), true);
    Rect selection;
    if (hasSelection()) {
        const std::int32_t left = kMargin + scrollOffset_ + textWidth(std::min(caretPos_, anchorPos_));
        const std::int32_t right = kMargin + scrollOffset_ + textWidth(std::max(caretPos_, anchorPos_));
        // Clipped to the area; a selection scrolled wholly out of view ends up with left at or
        // beyond right and is skipped.
        selection = Rect(std::max(left, area.left), area.top, std::min(right, area.right), area.bottom);
        if (selection.left < selection.right)
            context.rect(selection, Style::toColor(style.color_selectionFill), 1, &area);
    }
    if (Font* f = font()) {
        const Point pen(kMargin + scrollOffset_, (h - f->getHeight()) / 2);
        f->setColour(style.color_windowText);
        context.drawText(pen, f, shownText(), &area);
        // The selected letters again in the selection's own text colour: the
        // box's light text vanished on the light fill.
        if (selection.left < selection.right) {
            f->setColour(style.color_selectionText);
            context.drawText(pen, f, shownText(), &selection);
        }
    }
    if ((flags_ & kCaretShown) != 0 && hasState(kInFocusPath)) {
        std::int32_t caretWidth = 1;
        if ((flags_ & kInsertMode) == 0) {
            // When overwriting, the caret covers the letter the next key will replace, or a
            // blank's width at the end of the text.
            caretWidth = advanceOf(caretPos_ < length() ? shownChar(caretPos_) : ' ');
        }
        context.rect(Rect(caretX_ + 1, kMargin, caretX_ + 1 + caretWidth, h - kMargin),
                     Style::toColor(style.color_windowText), 1, nullptr);
    }
}

// ---- WIntBox ----------------------------------------------------------------------

WIntBox::WIntBox(WWindow* parent, const Rect& rect, std::int32_t value, const EventCallback& onTextChanged)
    : WEditBox(parent, rect, String(), onTextChanged) {
    // "%d" writes a value in at most 11 characters: "-2147483648".
    setLeastMaxLength(11);
    setMaxLength(50);
    setValue(value);
}

WIntBox::~WIntBox() = default;

void WIntBox::setValue(std::int32_t value) {
    value_ = value;
    String text;
    text.format("%d", value);
    setText(text);
}

// Reads what it can and rewrites the text from the result: "12abc" becomes 12 and an empty text 0.
void WIntBox::commit() {
    const std::string number = leadingNumber(text(), false);
    // Beyond 32 bits the value stops at the nearest end instead of wrapping.
    const long long read = number.empty() ? 0 : std::strtoll(number.c_str(), nullptr, 10);
    // strtoll stops at the ends of its own wider range, so even a very long number is clamped
    // correctly: "3000000000" gives 2147483647.
    setValue(static_cast<std::int32_t>(std::clamp<long long>(read, INT32_MIN, INT32_MAX)));
    clampPositions();
    scrollForward(0);
}

// Judges single characters only, so "1-2" can be typed; commit then reads 1.
void WIntBox::filterChar(char& c) {
    if (c != '+' && c != '-' && (c < '0' || c > '9')) c = 0;
}

void WIntBox::postTextChanged() {
    TextChangedEvent event(this, String(), value_, 0.0f, commitKey());
    onTextChangedCallback().post(&event);
}

// ---- WFloatBox --------------------------------------------------------------------

WFloatBox::WFloatBox(WWindow* parent, const Rect& rect, float value, const EventCallback& onTextChanged)
    : WEditBox(parent, rect, String(), onTextChanged) {
    // "%1.5g" writes a float in at most 12 characters: "-1.1755e-038".
    setLeastMaxLength(12);
    setMaxLength(80);
    setValue(value);
}

WFloatBox::~WFloatBox() = default;

void WFloatBox::setValue(float value) {
    // The full value is kept here while the text shows five significant digits: 0.123456 appears
    // as 0.12346.
    value_ = value;
    String text;
    text.format("%1.5g", static_cast<double>(value));
    setText(text);
}

void WFloatBox::commit() {
    const std::string number = leadingNumber(text(), true);
    // An exponent too large for a double makes strtod return infinity, which the clamp below
    // brings to FLT_MAX with the sign kept.
    const double read = number.empty() ? 0.0 : std::strtod(number.c_str(), nullptr);
    // A float holds no more than FLT_MAX; larger values stop there.
    setValue(static_cast<float>(std::clamp(read, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX))));
    clampPositions();
    scrollForward(0);
}

void WFloatBox::filterChar(char& c) {
    if (c != '+' && c != '-' && c != '.' && c != 'e' && (c < '0' || c > '9')) c = 0;
}

void WFloatBox::postTextChanged() {
    TextChangedEvent event(this, String(), 0, value_, commitKey());
    onTextChangedCallback().post(&event);
}
