/*
 * Turns lookups by text or name into mouse and key events on a headless native window, and queues
 * scripted steps that run as the window tree ticks. A click by text searches the part of the tree
 * taking input, checks that the control's centre can be reached, and only then sends a move, a
 * press and a release. Without a headless window the senders do nothing and the clicks and drags
 * answer false. Scripts keep their steps in order, and the helpers that leave a screen append an
 * action and then a wait, which share state on the heap. Those steps hold the root and driver by
 * reference, so both must outlive the script.
 */
#include "tests/support/gui/ScreenDriver.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "engine/display/win32/Win32WindowDisplay.h"
#include "engine/gui/WWindowManager.h"
#include "platform/window/Window.h"
#include "tests/support/gui/LayoutCheck.h"

namespace guidrive {
namespace {

/// The text without the marks that underline a key letter ("~Cancel").
std::string withoutMarks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '~'), text.end());
    return text;
}

// Searches depth first from the last child, and tries a window's descendants before the window
// itself. A button whose caption child shows the same text therefore yields the caption, which the
// click check accepts as lying on its parent. A hidden window rules out its whole subtree, and the
// starting window itself is not a candidate. Marks are dropped from both texts, so "Cancel" finds
// "~Cancel", but a name must match exactly.
WWindow* findBelow(WWindow& window, const std::string& wanted) {
    for (WWindow* child = window.lastChild(); child != nullptr; child = child->previous()) {
        if (!child->isVisible()) continue;
        if (WWindow* below = findBelow(*child, wanted)) return below;
        if (withoutMarks(guicheck::shownText(*child)) == withoutMarks(wanted) ||
            std::string(child->name.c_str()) == wanted)
            return child;
    }
    return nullptr;
}

/// The virtual key that types a character on the US layout, and whether
/// Shift is held for it; 0 for a character no key types there.
std::uint8_t keyOf(char c, bool& shifted) {
    // The character functions are undefined for negative values, which a plain char above 127 may
    // have.
    const auto u = static_cast<unsigned char>(c);
    shifted = std::isupper(u) != 0;
    if (std::isalnum(u) != 0) return static_cast<std::uint8_t>(std::toupper(u));
    // The keys of the digit row and the punctuation, each with its two characters.
    struct KeyPair {
        char plain;
        char withShift;
        std::uint8_t key;
    };
    // Plain digits have already returned above, so the digit rows matter here for their shifted
    // characters: '!' matches withShift, sets shifted and gives key '1'.
    static constexpr KeyPair kPairs[] = {
        {'1', '!', '1'},
        {'2', '@', '2'},
        {'3', '#', '3'},
        {'4', '$', '4'},
        {'5', '%', '5'},
        {'6', '^', '6'},
        {'7', '&', '7'},
        {'8', '*', '8'},
        {'9', '(', '9'},
        {'0', ')', '0'},
        {'`', '~', platform::vk::kOem3},
        {'-', '_', platform::vk::kOemMinus},
        {'=', '+', platform::vk::kOemPlus},
        {'[', '{', platform::vk::kOem4},
        {']', '}', platform::vk::kOem6},
        {'\\', '|', platform::vk::kOem5},
        {';', ':', platform::vk::kOem1},
        {'\'', '"', platform::vk::kOem7},
        {',', '<', platform::vk::kOemComma},
        {'.', '>', platform::vk::kOemPeriod},
        {'/', '?', platform::vk::kOem2},
    };
    for (const KeyPair& pair : kPairs) {
        if (c == pair.withShift) shifted = true;
        if (c == pair.plain || c == pair.withShift) return pair.key;
    }
    switch (c) {
        case ' ':
            return platform::vk::kSpace;
        case '\t':
            return platform::vk::kTab;
        case '\n':
            return platform::vk::kReturn;
        default:
            return 0;
    }
}

}  // namespace

platform::HeadlessWindow* headlessWindowOf(WWindowManager& windows) {
    auto* display = dynamic_cast<Win32WindowDisplay*>(windows.display());
    // Both casts must succeed: another kind of display, or a native window that is not headless,
    // gives null, and the driver is then not ready.
    if (display == nullptr) return nullptr;
    return dynamic_cast<platform::HeadlessWindow*>(display->window().nativeWindow());
}

WWindow* findControl(WWindow& root, const std::string& textOrName) {
    return findBelow(guicheck::inputScope(root), textOrName);
}

Point centreOnScreen(const WWindow& window) {
    const Point origin = window.screenOrigin();
    return Point(origin.x + window.width() / 2, origin.y + window.height() / 2);
}

// The initialiser saves the shared typesText flag before the body sets it, and the destructor puts
// it back. Drivers whose lives overlap must end in reverse order, or the flag is left at the wrong
// value. The native window is looked up once, here.
ScreenDriver::ScreenDriver(WWindowManager& windows)
    : windows_(windows), native_(headlessWindowOf(windows)), typedText_(platform::HeadlessWindow::typesText) {
    platform::HeadlessWindow::typesText = true;
}

ScreenDriver::~ScreenDriver() { platform::HeadlessWindow::typesText = typedText_; }

void ScreenDriver::moveTo(const Point& screen) {
    if (native_ != nullptr) native_->post(platform::wm::kMouseMove, 0, platform::packPoint(screen.x, screen.y));
}

void ScreenDriver::clickAt(const Point& screen, int button) {
    if (native_ == nullptr) return;
    moveTo(screen);
    native_->injectMouseButton(button, screen.x, screen.y, true, 1);
    native_->injectMouseButton(button, screen.x, screen.y, false, 1);
}

void ScreenDriver::turnWheel(const Point& screen, int notches) {
    if (native_ == nullptr) return;
    moveTo(screen);
    // A notch is 120, in the high word, as the SDL window packs it.
    const auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(notches * 120));
    // The signed 16-bit step keeps a negative turn inside its word: -1 notch is -120, which
    // becomes 0xFF88 and is sent as 0xFF880000. Without it the sign would fill the higher bits
    // too. Turns of up to 273 notches either way fit the word.
    native_->post(platform::wm::kMouseWheel, static_cast<std::uint64_t>(delta) << 16,
                  platform::packPoint(screen.x, screen.y));
}

bool ScreenDriver::click(const std::string& textOrName) {
    WWindow* control = findControl(windows_, textOrName);
    return control != nullptr && click(*control);
}

// Two tests must both pass: the window that would take the click is related to the control, and
// the centre lies inside every ancestor. The taker may be the control, something within it or
// something that holds it; a sibling or a dialog laid over it fails.
bool ScreenDriver::takesClickAtCentre(WWindow& control) {
    if (native_ == nullptr) return false;
    const Point centre = centreOnScreen(control);
    WWindow* taker = guicheck::windowTakingClickAt(windows_, centre);
    // A label's click goes to the control it lies on.
    if (taker == nullptr || (taker != &control && !taker->isDescendantOf(&control) && !control.isDescendantOf(taker)))
        return false;
    // A row scrolled out of its list, or a control outside a window's edge,
    // is not under the pointer even where its parent takes the click.
    for (const WWindow* holder = control.parent(); holder != nullptr; holder = holder->parent()) {
        // The right and bottom edges are outside: a holder at x 100 that is 50 wide accepts 100 to
        // 149.
        const Point origin = holder->screenOrigin();
        if (centre.x < origin.x || centre.y < origin.y || centre.x >= origin.x + holder->width() ||
            centre.y >= origin.y + holder->height())
            return false;
    }
    return true;
}

bool ScreenDriver::click(WWindow& control) {
    if (!takesClickAtCentre(control)) return false;
    clickAt(centreOnScreen(control));
    return true;
}

bool ScreenDriver::drag(WWindow& from, const Point& to) {
    if (!takesClickAtCentre(from)) return false;
    const Point start = centreOnScreen(from);
    moveTo(start);
    // The check above has already answered false for a null native window, so it is used here
    // without another test.
    native_->injectMouseButton(1, start.x, start.y, true, 1);
    constexpr int kSteps = 8;
    // Multiplying before dividing keeps the steps even and makes the last one land exactly on the
    // target: from x 100 to 120 the first step is 100 + 20 * 1 / 8 = 102 and the eighth is 120.
    for (int step = 1; step <= kSteps; ++step)
        moveTo(Point(start.x + (to.x - start.x) * step / kSteps, start.y + (to.y - start.y) * step / kSteps));
    native_->injectMouseButton(1, to.x, to.y, false, 1);
    return true;
}

bool ScreenDriver::doubleClick(WWindow& control) {
    const Point centre = centreOnScreen(control);
    // The first press and release come from click with a count of 1; the pair below repeats them
    // at the centre with a count of 2.
    if (!click(control)) return false;
    native_->injectMouseButton(1, centre.x, centre.y, true, 2);
    native_->injectMouseButton(1, centre.x, centre.y, false, 2);
    return true;
}

void ScreenDriver::pressKey(std::uint8_t virtualKey, char character, bool extended) {
    if (native_ == nullptr) return;
    native_->injectKey(virtualKey, extended, true);
    // Going through unsigned char keeps a character above 127 from being sign-extended: 0xE9 is
    // sent as 233.
    if (character != 0) native_->post(platform::wm::kChar, static_cast<unsigned char>(character), 1);
    native_->injectKey(virtualKey, extended, false);
}

void ScreenDriver::keyDown(std::uint8_t virtualKey) {
    if (native_ != nullptr) native_->injectKey(virtualKey, false, true);
}

void ScreenDriver::keyUp(std::uint8_t virtualKey) {
    if (native_ != nullptr) native_->injectKey(virtualKey, false, false);
}

void ScreenDriver::pressChord(std::uint8_t modifierKey, std::uint8_t virtualKey) {
    if (native_ == nullptr) return;
    native_->injectKey(modifierKey, false, true);
    // No character is passed, so a chord sends key events alone, with the modifier down around
    // both of them.
    pressKey(virtualKey);
    native_->injectKey(modifierKey, false, false);
}

void ScreenDriver::type(const std::string& text) {
    for (const char c : text) {
        bool shifted = false;
        // For 'A' the order is Shift down, key down, character 'A', key up, Shift up; 'a' gives
        // the same key without Shift.
        const std::uint8_t key = keyOf(c, shifted);
        if (key == 0) {
            // Typed by the layout alone (an accented letter): no key of its own.
            if (native_ != nullptr) native_->post(platform::wm::kChar, static_cast<unsigned char>(c), 1);
            continue;
        }
        if (shifted && native_ != nullptr) native_->injectKey(platform::vk::kShift, false, true);
        pressKey(key, c);
        if (shifted && native_ != nullptr) native_->injectKey(platform::vk::kShift, false, false);
    }
}

// The empty rectangle also keeps the script out of screenOnTop, which passes over children without
// width or height.
ScriptWindow::ScriptWindow(WWindow* parent) : WWindow(parent, Rect()) {
    setAttribute(kMouseTransparent, true);
    setAttribute(kTransparent, true);
}

// The wrapper answers true on its first run, so the budget of one frame is not used up.
ScriptWindow& ScriptWindow::then(std::function<void()> action) {
    steps_.push_back({std::string(),
                      [action = std::move(action)] {
                          action();
                          return true;
                      },
                      1});
    return *this;
}

ScriptWindow& ScriptWindow::waitFor(std::string what, std::function<bool()> condition, int frames) {
    steps_.push_back({std::move(what), std::move(condition), frames});
    return *this;
}

ScriptWindow& ScriptWindow::settle(int frames) {
    // The count lives on the heap because tick runs a copy of the entry; a count held in the
    // closure itself would start afresh each frame.
    auto left = std::make_shared<int>(frames);
    // With 3 frames the count goes 2, 1, 0 and the third tick completes the step. The budget is
    // one more than the frames, so settling cannot fail the script.
    steps_.push_back({std::string(), [left] { return --*left <= 0; }, frames + 1});
    return *this;
}

void ScriptWindow::tick() {
    // Once ended, the script stays ended: steps added later do not run. A script ticked while
    // still empty ends on that tick.
    if (ended_) return;
    if (next_ < steps_.size()) {
        // A step may add steps: it runs from a copy.
        const Entry entry = steps_[next_];
        if (entry.step()) {
            ++next_;
            spent_ = 0;
        } else if (++spent_ >= entry.frames) {
            // A budget of 60 fails on the 60th tick that answers false. Jumping to the end skips
            // the remaining steps and makes finished() true, so a caller must read failure() to
            // tell failure from success.
            failure_ = entry.what.empty() ? std::string("a step") : entry.what;
            next_ = steps_.size();
        }
    }
    if (next_ >= steps_.size()) {
        // Set before the callback, so a tick made from inside onEnd returns at once. This check
        // follows the step in the same tick, so the last step and the end share a frame.
        ended_ = true;
        if (onEnd) onEnd();
    }
}

namespace {

/// The window's one visible child that takes room, or null when it shows none or several.
WWindow* onlyShownChild(WWindow& window) {
    WWindow* only = nullptr;
    for (WWindow* w = window.firstChild(); w != nullptr; w = w->next()) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0) continue;
        if (only != nullptr) return nullptr;
        only = w;
    }
    return only;
}

}  // namespace

WWindow* screenOnTop(WWindow& root) {
    WWindow* screen = &guicheck::inputScope(root);
    // The scope is the root itself when no modal window narrows it; the screen is then the root's
    // last visible child that takes room, and null if there is none.
    if (screen == &root) {
        screen = nullptr;
        for (WWindow* w = root.lastChild(); w != nullptr && screen == nullptr; w = w->previous()) {
            if (w->isVisible() && w->width() > 0 && w->height() > 0) screen = w;
        }
        if (screen == nullptr) return nullptr;
    }
    // A holder of one screen at a time (the front end's menu manager) is not the screen itself.
    while (WWindow* only = onlyShownChild(*screen)) {
        // A lone child without children of its own, such as a single label, is content, so its
        // holder is the screen. A lone child that has children is stepped into.
        if (onlyShownChild(*only) == nullptr && only->firstChild() == nullptr) break;
        screen = only;
    }
    return screen;
}

namespace {

/// The window still shows in the tree: found by its address alone, never
/// touched, as it may be gone.
bool stillShows(WWindow& window, const WWindow* wanted) {
    for (WWindow* child = window.firstChild(); child != nullptr; child = child->next()) {
        // A screen below a hidden ancestor is skipped as well, and so counts as gone.
        if (!child->isVisible()) continue;
        if (child == wanted || stillShows(*child, wanted)) return true;
    }
    return false;
}

}  // namespace

void leaveScreen(ScriptWindow& script, WWindow& root, const std::string& screen, std::function<bool()> action,
                 int frames) {
    // Both values are filled in when the step runs, not when the script is built, and are shared
    // with the wait that reads them. The screen is recorded before the action, which may close it
    // or open another.
    auto leaving = std::make_shared<const WWindow*>(nullptr);
    auto acted = std::make_shared<bool>(false);
    script.then([&root, leaving, acted, action = std::move(action)] {
        *leaving = screenOnTop(root);
        *acted = action();
    });
    // The action runs once and is not retried. If it answers false, or no screen was on top, the
    // condition stays false and the script fails when the frames run out.
    script.waitFor(
        screen + " to close by its own control",
        [&root, leaving, acted] { return *acted && *leaving != nullptr && !stillShows(root, *leaving); }, frames);
}

void leaveScreen(ScriptWindow& script, const std::string& screen, std::function<bool()> action,
                 std::function<bool()> left, int frames) {
    auto acted = std::make_shared<bool>(false);
    script.then([acted, action = std::move(action)] { *acted = action(); });
    // left is not asked until the action has succeeded, so a condition that already holds cannot
    // hide a failed action.
    script.waitFor(
        screen + " to close by its own control", [acted, left = std::move(left)] { return *acted && left(); }, frames);
}

void leaveScreenByClick(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& screen,
                        const std::string& control, int frames) {
    leaveScreen(
        script, root, screen, [&driver, control] { return driver.click(control); }, frames);
}

void leaveScreenByKey(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& screen,
                      std::uint8_t virtualKey, int frames) {
    // pressKey reports nothing, so the action answers true and a key without effect shows up as
    // the wait running out.
    leaveScreen(
        script, root, screen,
        [&driver, virtualKey] {
            driver.pressKey(virtualKey);
            return true;
        },
        frames);
}

}  // namespace guidrive
