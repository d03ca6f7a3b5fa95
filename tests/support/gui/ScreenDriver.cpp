#include "tests/support/gui/ScreenDriver.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "engine/display/win32/Win32KeyTranslation.h"
#include "engine/display/win32/Win32WindowDisplay.h"
#include "engine/gui/WWindowManager.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/KeyState.h"
#include "engine/window/MouseEvent.h"
#include "platform/window/Window.h"
#include "tests/support/gui/LayoutCheck.h"

namespace guidrive {
namespace {

/// The text without the marks that underline a key letter ("~Cancel").
std::string withoutMarks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '~'), text.end());
    return text;
}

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
    const auto u = static_cast<unsigned char>(c);
    shifted = std::isupper(u) != 0;
    if (std::isalnum(u) != 0) return static_cast<std::uint8_t>(std::toupper(u));
    // The keys of the digit row and the punctuation, each with its two characters.
    struct KeyPair {
        char plain;
        char withShift;
        std::uint8_t key;
    };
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

ScreenDriver::ScreenDriver(WWindowManager& windows)
    : windows_(windows),
      native_(headlessWindowOf(windows)),
      // A real window's input comes from its system; only a manager without one is fed directly.
      direct_(native_ == nullptr && dynamic_cast<Win32WindowDisplay*>(windows.display()) == nullptr),
      typedText_(platform::HeadlessWindow::typesText) {
    platform::HeadlessWindow::typesText = true;
}

void ScreenDriver::mouseButton(int button, const Point& at, bool down, int clicks) {
    const auto which = static_cast<std::uint8_t>(button);
    if (!down) {
        MouseReleaseEvent release(at.x, at.y, which, modifiers_, 0);
        windows_.evtMouseRelease(&release);
        return;
    }
    MousePressEvent press(at.x, at.y, which, modifiers_, 0);
    windows_.evtMousePress(&press);
    if (clicks > 1) {
        MouseDoubleEvent twice(at.x, at.y, which, modifiers_, 0);
        windows_.evtMouseDouble(&twice);
    }
}

void ScreenDriver::key(std::uint8_t virtualKey, bool extended, bool down) {
    std::int64_t flags = 1;
    if (extended) flags |= platform::wm::kKeyExtended;
    const TranslatedKey translated = translateVirtualKey(virtualKey, flags);
    constexpr std::uint16_t kSided = keymod::kAutoRepeat | keymod::kExtended;
    if (down) {
        modifiers_ = static_cast<std::uint16_t>(((modifiers_ | translated.modifiers) & ~kSided) |
                                                (translated.modifiers & kSided));
    } else {
        modifiers_ = static_cast<std::uint16_t>((modifiers_ & ~translated.modifiers & ~kSided) |
                                                (translated.modifiers & keymod::kExtended));
    }
    std::uint8_t typed = updateKeyState(static_cast<int>(translated.code), down ? 1 : 0, modifiers_);
    // The layout types the printable characters, as the SDL window's text does.
    if ((modifiers_ & (keymod::kControl | keymod::kLeftAlt)) == 0 && typed >= 0x20 && typed != 0x7F) typed = 0;
    const auto code = static_cast<std::uint8_t>(translated.code & 0xFF);
    if (down) {
        KeyPressEvent event(0, typed, code, modifiers_);
        windows_.evtKeyPress(&event);
    } else {
        KeyReleaseEvent event(0, typed, code, modifiers_);
        windows_.evtKeyRelease(&event);
    }
}

void ScreenDriver::character(char typed) {
    const auto c = static_cast<std::uint8_t>(typed);
    if (c < 0x20 || c == 0x7F) return;
    KeyPressEvent event(0, c, 0, modifiers_);
    windows_.evtKeyPress(&event);
}

ScreenDriver::~ScreenDriver() { platform::HeadlessWindow::typesText = typedText_; }

void ScreenDriver::moveTo(const Point& screen) {
    if (native_ != nullptr) native_->post(platform::wm::kMouseMove, 0, platform::packPoint(screen.x, screen.y));
    if (direct_) {
        MouseMoveEvent move(screen.x, screen.y, modifiers_, 0);
        windows_.evtMouseMove(&move);
    }
}

void ScreenDriver::clickAt(const Point& screen, int button) {
    if (!acts()) return;
    moveTo(screen);
    if (direct_) {
        mouseButton(button, screen, true, 1);
        mouseButton(button, screen, false, 1);
        return;
    }
    native_->injectMouseButton(button, screen.x, screen.y, true, 1);
    native_->injectMouseButton(button, screen.x, screen.y, false, 1);
}

void ScreenDriver::turnWheel(const Point& screen, int notches) {
    if (!acts()) return;
    moveTo(screen);
    if (direct_) {
        MouseWheelEvent wheel(screen.x, screen.y, static_cast<float>(notches), modifiers_, 0);
        windows_.evtMouseWheel(&wheel);
        return;
    }
    // A notch is 120, in the high word, as the SDL window packs it.
    const auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(notches * 120));
    native_->post(platform::wm::kMouseWheel, static_cast<std::uint64_t>(delta) << 16,
                  platform::packPoint(screen.x, screen.y));
}

bool ScreenDriver::click(const std::string& textOrName) {
    WWindow* control = findControl(windows_, textOrName);
    return control != nullptr && click(*control);
}

bool ScreenDriver::click(WWindow& control, int button) {
    if (!underPointer(control)) return false;
    clickAt(centreOnScreen(control), button);
    return true;
}

bool ScreenDriver::drag(WWindow& control, const Point& to) {
    if (!underPointer(control)) return false;
    const Point from = centreOnScreen(control);
    moveTo(from);
    if (direct_) {
        mouseButton(1, from, true, 1);
    } else {
        native_->injectMouseButton(1, from.x, from.y, true, 1);
    }
    // On the way in steps, as a hand moves: the press becomes a drag before the drop.
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step)
        moveTo(Point(from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps));
    if (direct_) {
        mouseButton(1, to, false, 1);
    } else {
        native_->injectMouseButton(1, to.x, to.y, false, 1);
    }
    return true;
}

bool ScreenDriver::underPointer(WWindow& control) {
    // A control without room (a button whose face is missing) takes no click.
    if (!acts() || control.width() <= 0 || control.height() <= 0) return false;
    const Point centre = centreOnScreen(control);
    WWindow* taker = guicheck::windowTakingClickAt(windows_, centre);
    if (taker == nullptr) return false;
    if (taker != &control && !taker->isDescendantOf(&control)) {
        if (!control.isDescendantOf(taker)) return false;
        // A label the pointer passes through gives its click to the control it
        // lies on; a control that takes clicks itself but misses this one is not reached.
        bool passedThrough = false;
        for (const WWindow* w = &control; w != taker; w = w->parent())
            passedThrough = passedThrough || (w->attributes() & WWindow::kMouseTransparent) != 0;
        if (!passedThrough) return false;
    }
    // A row scrolled out of its list, or a control outside a window's edge,
    // is not under the pointer even where its parent takes the click.
    for (const WWindow* holder = control.parent(); holder != nullptr; holder = holder->parent()) {
        const Point origin = holder->screenOrigin();
        if (centre.x < origin.x || centre.y < origin.y || centre.x >= origin.x + holder->width() ||
            centre.y >= origin.y + holder->height())
            return false;
    }
    return true;
}

bool ScreenDriver::doubleClick(WWindow& control) {
    const Point centre = centreOnScreen(control);
    if (!click(control)) return false;
    if (direct_) {
        mouseButton(1, centre, true, 2);
        mouseButton(1, centre, false, 2);
        return true;
    }
    native_->injectMouseButton(1, centre.x, centre.y, true, 2);
    native_->injectMouseButton(1, centre.x, centre.y, false, 2);
    return true;
}

void ScreenDriver::pressKey(std::uint8_t virtualKey, char character, bool extended) {
    if (!acts()) return;
    if (direct_) {
        key(virtualKey, extended, true);
        if (character != 0) this->character(character);
        key(virtualKey, extended, false);
        return;
    }
    native_->injectKey(virtualKey, extended, true);
    if (character != 0) native_->post(platform::wm::kChar, static_cast<unsigned char>(character), 1);
    native_->injectKey(virtualKey, extended, false);
}

void ScreenDriver::keyDown(std::uint8_t virtualKey) {
    if (direct_) key(virtualKey, false, true);
    if (native_ != nullptr) native_->injectKey(virtualKey, false, true);
}

void ScreenDriver::keyUp(std::uint8_t virtualKey) {
    if (direct_) key(virtualKey, false, false);
    if (native_ != nullptr) native_->injectKey(virtualKey, false, false);
}

void ScreenDriver::pressChord(std::uint8_t modifierKey, std::uint8_t virtualKey) {
    if (!acts()) return;
    keyDown(modifierKey);
    pressKey(virtualKey);
    keyUp(modifierKey);
}

void ScreenDriver::type(const std::string& text) {
    for (const char c : text) {
        bool shifted = false;
        const std::uint8_t key = keyOf(c, shifted);
        if (key == 0) {
            // Typed by the layout alone (an accented letter): no key of its own.
            if (direct_) character(c);
            if (native_ != nullptr) native_->post(platform::wm::kChar, static_cast<unsigned char>(c), 1);
            continue;
        }
        if (shifted) keyDown(platform::vk::kShift);
        pressKey(key, c);
        if (shifted) keyUp(platform::vk::kShift);
    }
}

ScriptWindow::ScriptWindow(WWindow* parent) : WWindow(parent, Rect()) {
    setAttribute(kMouseTransparent, true);
    setAttribute(kTransparent, true);
}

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
    auto left = std::make_shared<int>(frames);
    steps_.push_back({std::string(), [left] { return --*left <= 0; }, frames + 1});
    return *this;
}

void ScriptWindow::tick() {
    if (ended_) return;
    if (next_ < steps_.size()) {
        // A step may add steps: it runs from a copy.
        const Entry entry = steps_[next_];
        if (entry.step()) {
            ++next_;
            spent_ = 0;
        } else if (++spent_ >= entry.frames) {
            failure_ = entry.what.empty() ? std::string("a step") : entry.what;
            next_ = steps_.size();
        }
    }
    if (next_ >= steps_.size()) {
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
    if (screen == &root) {
        screen = nullptr;
        for (WWindow* w = root.lastChild(); w != nullptr && screen == nullptr; w = w->previous()) {
            if (w->isVisible() && w->width() > 0 && w->height() > 0) screen = w;
        }
        if (screen == nullptr) return nullptr;
    }
    // A holder of one screen at a time (the front end's menu manager) is not the screen itself.
    while (WWindow* only = onlyShownChild(*screen)) {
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
        if (!child->isVisible()) continue;
        if (child == wanted || stillShows(*child, wanted)) return true;
    }
    return false;
}

}  // namespace

void leaveScreen(ScriptWindow& script, WWindow& root, const std::string& screen, std::function<bool()> action,
                 int frames) {
    auto leaving = std::make_shared<const WWindow*>(nullptr);
    auto acted = std::make_shared<bool>(false);
    script.then([&root, leaving, acted, action = std::move(action)] {
        *leaving = screenOnTop(root);
        *acted = action();
    });
    script.waitFor(
        screen + " to close by its own control",
        [&root, leaving, acted] { return *acted && *leaving != nullptr && !stillShows(root, *leaving); }, frames);
}

void leaveScreen(ScriptWindow& script, const std::string& screen, std::function<bool()> action,
                 std::function<bool()> left, int frames) {
    auto acted = std::make_shared<bool>(false);
    script.then([acted, action = std::move(action)] { *acted = action(); });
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
    leaveScreen(
        script, root, screen,
        [&driver, virtualKey] {
            driver.pressKey(virtualKey);
            return true;
        },
        frames);
}

}  // namespace guidrive
