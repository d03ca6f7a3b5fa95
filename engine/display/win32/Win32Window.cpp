/*
 * Pumps one native window for a display. Each processEvents call drains the window's queue through
 * handleMessage, which acts on size, paint and activation messages itself and hands the rest to
 * postInput, where keys, characters, mouse and wheel become toolkit events. create binds the
 * display and ends in setStyle, so messages sent during creation or a style change pass through
 * the same handler. Three states gate the work: busy_ keeps calls off the display's buffers,
 * active_ lets input through, and kind_ decides whether windowed or full-screen rules apply. Title
 * and last good rectangle are shared by the program's windows.
 */
#include "engine/display/win32/Win32Window.h"

#include <set>
#include <vector>

#include "engine/display/DisplayEvents.h"
#include "engine/display/win32/Win32KeyTranslation.h"
#include "engine/display/win32/Win32WindowDisplay.h"
#include "engine/profile/Profile.h"
#include "engine/report/ErrorReporter.h"
#include "engine/time/Clock.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/KeyState.h"
#include "engine/window/MouseEvent.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx/Presenter.h"
#include "platform/os/Os.h"

namespace {

constexpr const char* kWin32WindowSource = "display/win32/win32_window";
/// One wheel notch is 120 units.
constexpr float kNotchesPerUnit = 0.008333334f;

namespace wm = platform::wm;

struct SharedState {
    String programTitle;
    Rect lastGood;
};

// Built on first call, so a window made during static initialisation still finds it ready.
SharedState& shared() {
    static SharedState state;
    return state;
}

/// The windows alive, so that a surface clipper's handle finds its client area.
std::set<const Win32Window*>& liveWindows() {
    static std::set<const Win32Window*> windows;
    return windows;
}

// A handle is the address of a Win32Window. It is looked up in liveWindows before it is
// dereferenced, so the handle of a destroyed window answers false instead of reading freed memory.
void installWindowRectSource() {
    platform::gfx::setWindowRectSource([](std::uintptr_t handle, platform::gfx::Rect& out) {
        const auto* window = reinterpret_cast<const Win32Window*>(handle);
        if (liveWindows().count(window) == 0) return false;
        const Rect& r = window->clientRect();
        out = {r.left, r.top, r.right, r.bottom};
        return true;
    });
}

// A kind outside the three named ones gives a resizable window.
platform::WindowKind platformKind(std::int32_t kind) {
    switch (kind) {
        case Win32Window::kFullScreen:
            return platform::WindowKind::FullScreen;
        case Win32Window::kFixed:
            return platform::WindowKind::Fixed;
        default:
            return platform::WindowKind::Resizable;
    }
}

}  // namespace

// The program's title is read here once; a later setProgramTitle reaches only windows constructed
// after it.
Win32Window::Win32Window(const String& title) : title_(title.empty() ? shared().programTitle : title) {
    eventManager().addDevice(this);
    registered_ = true;
    liveWindows().insert(this);
}

Win32Window::~Win32Window() {
    destroyNativeWindow();
    liveWindows().erase(this);
}

String Win32Window::className() const { return String("Win32Window"); }

void Win32Window::setProgramTitle(const String& title) { shared().programTitle = title; }
const String& Win32Window::programTitle() { return shared().programTitle; }
const Rect& Win32Window::lastGoodRect() { return shared().lastGood; }
void Win32Window::resetSharedStateForTests() { shared() = SharedState(); }

// Can be called twice: the second call finds registered_ false and leaves the event manager alone.
// With display_ null, the paint, resize and rebuild handlers return early, so a late message
// cannot call into a display that is being destroyed.
void Win32Window::detach() {
    destroyNativeWindow();
    display_ = nullptr;
    if (registered_) {
        registered_ = false;
        // The manager's reference may be the last but one; ours stays.
        eventManager().removeDevice(this);
    }
}

// ---- Creation and style ----------------------------------------------------------

bool Win32Window::create(Point size, Win32WindowDisplay* display, std::int32_t kind, bool hideSystemCursor) {
    // Creation may send messages before the display is bound and styled; busy_ holds their drawing
    // and rebuilding back.
    busy_ = true;
    hideSystemCursor_ = hideSystemCursor;
    if (!native_) native_ = platform::makeNativeWindow(platform::windowBackend());
    // A native window that still exists is reused as it is, and only its cursor, display and style
    // are set again.
    if (!native_->exists() && !native_->create(title_.c_str())) {
        busy_ = false;
        reportFatal(kWin32WindowSource, __LINE__, "failed to create window");
        return false;
    }
    display_ = display;
    native_->setSystemCursorHidden(hideSystemCursor_);
    busy_ = false;
    return setStyle(size, kind);
}

// Changes kind and client size but rebuilds no buffers. Answers false without a native window, or
// when the platform refuses the style; in the second case the client area is still measured and
// the screen viewer still set.
bool Win32Window::setStyle(Point size, std::int32_t kind) {
    if (!hasNativeWindow()) return false;
    busy_ = true;
    // Set before the sent messages are handled, because windowed() must already answer for the new
    // kind.
    kind_ = kind;
    // What the system sends while the window changes is handled now, as a
    // window procedure would; busy keeps it off the display's buffers.
    std::vector<platform::WindowMessage> sent;
    const bool styled = native_->setStyle(size.x, size.y, platformKind(kind), sent);
    for (const platform::WindowMessage& message : sent) handleMessage(message, 0);
    // Needed after the loop: onResize returns before measuring while busy_ is set, so a size
    // message handled above has not updated clientRect_.
    updateClientRect();
    // The window shows the surfaces' screen: its client area of it, or all of it in full screen.
    installWindowRectSource();
    platform::gfx::setScreenViewer(native_.get(), kind == kFullScreen);
    busy_ = false;
    return styled;
}

void Win32Window::destroyNativeWindow() {
    if (!native_) return;
    // The graphics layer keeps a pointer to its viewer, so it is cleared before the window goes.
    // The object itself stays in native_, where create can use it again.
    if (platform::gfx::screenViewer() == native_.get()) platform::gfx::setScreenViewer(nullptr, false);
    native_->destroy();
}

Rect Win32Window::getClientRect() {
    updateClientRect();
    return clientRect_;
}

void Win32Window::updateClientRect() {
    if (!hasNativeWindow()) return;
    const platform::WindowRect measured = native_->clientRect();
    // An empty measurement, as from a minimised window, is dropped so that buffers are not sized
    // to nothing.
    if (!measured.empty()) clientRect_ = Rect(measured.left, measured.top, measured.right, measured.bottom);
}

// ---- The display's side ----------------------------------------------------------

void Win32Window::onPaint() {
    if (busy_ || display_ == nullptr || kind_ == kFullScreen) return;
    display_->presentAll();
}

// rebuildBuffers sizes itself from clientRect_, so the retry works by putting the last good
// rectangle there. Say buffers worked for (100, 100, 900, 700) and a larger size fails:
// clientRect_ goes back to that rectangle and stays there if the retry succeeds, although the
// window itself is larger. If both attempts fail, the measured rectangle returns.
void Win32Window::onResize() {
    if (!windowed() || busy_ || display_ == nullptr) return;
    updateClientRect();
    if (display_->rebuildBuffers()) {
        shared().lastGood = clientRect_;
        return;
    }
    reportWarning(kWin32WindowSource, __LINE__, "recreateBuffers failed - retry last good size");
    const Rect measured = clientRect_;
    const Rect lastGood = shared().lastGood;
    // Before the first successful rebuild this rectangle has no width, and there is nothing to
    // retry with.
    if (lastGood.left < lastGood.right) {
        clientRect_ = lastGood;
        if (display_->rebuildBuffers()) return;
        reportWarning(kWin32WindowSource, __LINE__, "recreateBuffers utterly failed");
        clientRect_ = measured;
    }
}

void Win32Window::setActive(bool active) {
    // Only the change from active to inactive asks for a repaint; repeated calls with false do
    // not.
    if (active_ && !active && hasNativeWindow()) native_->invalidate();
    active_ = active;
}

void Win32Window::rebuildOrDie() {
    if (busy_ || display_ == nullptr) return;
    if (!display_->rebuildBuffers()) reportFatal(kWin32WindowSource, __LINE__, "Could not create display buffers");
}

// Suspensions are counted, and only the first and the last act. After two suspend(true) calls the
// count is 2; one suspend(false) just lowers it to 1, and the next presents the back buffer,
// reactivates the window and reaches 0. A further suspend(false) changes nothing. While suspended
// the window is inactive, so postInput drops input.
void Win32Window::suspend(bool on) {
    if (on) {
        ++suspendCount_;
        if (suspendCount_ == 1) {
            setActive(false);
            if (kind_ == kFullScreen && !busy_ && display_ != nullptr) display_->flipToGDI();
            if (hasNativeWindow()) native_->invalidate();
        }
        return;
    }
    if (suspendCount_ == 1) {
        if (hasNativeWindow()) native_->invalidate();
        if (!busy_ && display_ != nullptr) display_->presentAll();
        setActive(true);
    }
    if (suspendCount_ > 0) --suspendCount_;
}

void Win32Window::waitForInput(std::uint32_t ms) {
    if (!hasNativeWindow()) {
        // Without a window there is no message to wake for, so the full time is slept and the
        // caller's loop does not spin.
        platform::sleepMs(ms);
        return;
    }
    if (platform::gfx::screenViewer() == native_.get()) platform::gfx::presentScreenChanges();
    native_->waitMessage(ms);
}

// ---- Messages --------------------------------------------------------------------

bool Win32Window::processEvents() {
    static Profile section("Win32Window::processEvents");
    ProfileScope scope(&section);
    if (!hasNativeWindow()) return false;
    // What the last frame put on the screen shows now.
    if (platform::gfx::screenViewer() == native_.get()) platform::gfx::presentScreenChanges();
    bool handled = false;
    platform::WindowMessage message;
    // A request to end (SIGTERM, a logout) ends the program as Exit does,
    // whatever screen is in front.
    if (platform::takeCloseRequest() != platform::CloseRequest::None) {
        // A local event is enough: postEvent either runs the handlers at once or queues a clone.
        DisplayCloseEvent close(display_, true);
        eventManager().postEvent(&close);
        handled = true;
    }
    while (native_ && native_->peekMessage(message)) {
        handleMessage(message, message.time);
        handled = true;
    }
    return handled;
}

std::int64_t Win32Window::handleMessage(const platform::WindowMessage& message, std::uint32_t time) {
    switch (message.message) {
        case wm::kMove:
            if (windowed()) updateClientRect();
            return 0;
        case wm::kSize:
            if (message.wParam == wm::kSizeMinimized) {
                // The client rectangle and the buffers are left alone, ready for the window's
                // return.
                setActive(false);
            } else {
                if (!active_) setActive(true);
                if (windowed()) onResize();
            }
            return 0;
        case wm::kPaint:
            if (windowed()) onPaint();
            return 0;
        case wm::kClose: {
            // Queued for the next flush; the window itself stays open.
            DisplayCloseEvent close(display_);
            eventManager().postEvent(&close);
            return 0;
        }
        case wm::kDestroy:
            return 0;
        case wm::kEraseBackground:
            if (windowed()) onPaint();
            // 1 tells the system that the background is done, so it does not clear the area just
            // presented.
            return 1;
        case wm::kActivateApp:
            // Windowed kinds ignore this message, so they keep taking input by their own size
            // state. In full screen, coming back rebuilds the buffers, and a failure there is
            // fatal.
            if (!windowed()) {
                setActive(message.wParam != 0);
                if (message.wParam != 0) rebuildOrDie();
            }
            return 0;
        case wm::kCancelMode:
            if (!windowed()) {
                // Remembered so that the release of Alt, below, knows there is a suspension to
                // end.
                menuSuspended_ = true;
                suspend(true);
            }
            return 0;
        case wm::kSetCursor:
            // The low word of lParam is the hit-test result. Only the client area hides the
            // cursor; over the frame, 0 leaves it to the system.
            if ((message.lParam & 0xFFFF) == wm::kHitClient && hideSystemCursor_) {
                if (hasNativeWindow()) native_->setSystemCursorHidden(true);
                return 1;
            }
            return 0;
        case wm::kGetMinMaxInfo:
            // The platform window keeps the 800 x 600 minimum itself.
            return 0;
        case wm::kDisplayChange:
            if (windowed()) rebuildOrDie();
            return 0;
        case wm::kSysCommand: {
            // The system uses the low four bits of a command for itself: 0xF012 masks to 0xF010.
            const std::uint64_t command = message.wParam & 0xFFF0;
            if (command == wm::kCommandKeyMenu) return 0;  // Alt never opens the system menu
            const bool refusable = command == wm::kCommandSize || command == wm::kCommandMove ||
                                   command == wm::kCommandMaximize || command == wm::kCommandScreenSave ||
                                   command == wm::kCommandMonitorPower;
            // 1 refuses the command, so in full screen the window is not moved or resized and
            // neither screen saver nor monitor power-off starts.
            return refusable && !windowed() ? 1 : 0;
        }
        case wm::kKeyUp:
        case wm::kSysKeyUp:
            if ((message.wParam & 0xFF) == platform::vk::kMenu && menuSuspended_) {
                // Comes before postInput, which drops input while the window is inactive: resuming
                // first lets this Alt release through to clear its modifier bit.
                suspend(false);
                menuSuspended_ = false;
            }
            postInput(message, time);
            return 0;
        default:
            postInput(message, time);
            return 0;
    }
}

void Win32Window::postInput(const platform::WindowMessage& message, std::uint32_t time) {
    if (!active_) return;
    const std::int64_t stamp = extendTickCount(time);
    const std::int32_t x = platform::pointX(message.lParam);
    const std::int32_t y = platform::pointY(message.lParam);
    switch (message.message) {
        case wm::kKeyDown:
        case wm::kSysKeyDown:
            postKey(message, true, stamp);
            return;
        case wm::kKeyUp:
        case wm::kSysKeyUp:
            postKey(message, false, stamp);
            return;
        case wm::kMouseMove: {
            MouseMoveEvent move(x, y, modifiers_, stamp);
            eventManager().postEvent(&move);
            return;
        }
        case wm::kChar: {
            // A character of the keyboard layout, apart from the key that typed it.
            const auto character = static_cast<std::uint8_t>(message.wParam & 0xFF);
            // Control characters are already posted with their keys by postKey and would arrive
            // twice.
            if (character < 0x20 || character == 0x7F) return;
            // Key code 0 marks text without a key of its own.
            KeyPressEvent typed(stamp, character, 0, modifiers_);
            eventManager().postEvent(&typed);
            return;
        }
        case wm::kMouseWheel:
            // The high word is signed: 0xFF88 becomes -120, one notch backwards.
            postWheel(message, static_cast<std::int16_t>((message.wParam >> 16) & 0xFFFF), stamp);
            return;
        case wm::kWheelRoll:
            // Here all 32 low bits are the signed delta, so a roll may exceed the 16-bit range.
            postWheel(message, static_cast<std::int32_t>(static_cast<std::uint32_t>(message.wParam)), stamp);
            return;
        default:
            break;
    }
    // Buttons are 1 left, 2 right, 3 middle. A right double click gives button 2 and action 3,
    // which posts a press and then a double.
    std::uint8_t button = 0;
    int action = 0;  // 1 press, 2 release, 3 double
    switch (message.message) {
        case wm::kLeftButtonDown:
            button = 1;
            action = 1;
            break;
        case wm::kLeftButtonUp:
            button = 1;
            action = 2;
            break;
        case wm::kLeftButtonDouble:
            button = 1;
            action = 3;
            break;
        case wm::kRightButtonDown:
            button = 2;
            action = 1;
            break;
        case wm::kRightButtonUp:
            button = 2;
            action = 2;
            break;
        case wm::kRightButtonDouble:
            button = 2;
            action = 3;
            break;
        case wm::kMiddleButtonDown:
            button = 3;
            action = 1;
            break;
        case wm::kMiddleButtonUp:
            button = 3;
            action = 2;
            break;
        case wm::kMiddleButtonDouble:
            button = 3;
            action = 3;
            break;
        default:
            return;
    }
    if (action == 2) {
        MouseReleaseEvent release(x, y, button, modifiers_, stamp);
        eventManager().postEvent(&release);
        return;
    }
    // A double click is a press followed by a double, never a second release.
    MousePressEvent press(x, y, button, modifiers_, stamp);
    eventManager().postEvent(&press);
    if (action == 3) {
        MouseDoubleEvent twice(x, y, button, modifiers_, stamp);
        eventManager().postEvent(&twice);
    }
}

void Win32Window::postKey(const platform::WindowMessage& message, bool pressed, std::int64_t time) {
    const TranslatedKey key = translateVirtualKey(message.wParam, message.lParam);
    // These bits describe a single key message, not a held key, so they must not carry over to the
    // next event.
    constexpr std::uint16_t kFromKeyAlone = keymod::kAutoRepeat | keymod::kExtended;
    if (pressed) {
        // Held modifiers accumulate while the two single-key bits are replaced. With left shift
        // down, an extended arrow key gives shift plus extended; a letter after it gives shift
        // alone.
        modifiers_ = static_cast<std::uint16_t>(((modifiers_ | key.modifiers) & ~kFromKeyAlone) |
                                                (key.modifiers & kFromKeyAlone));
    } else {
        // Takes away only the released key's own side, so right shift survives the release of left
        // shift. The repeat bit is left out, since a key being released was already down.
        modifiers_ = static_cast<std::uint16_t>((modifiers_ & ~key.modifiers & ~kFromKeyAlone) |
                                                (key.modifiers & keymod::kExtended));
    }
    // Needs the modifiers as just updated, and runs for releases too, so that the key state
    // follows both directions.
    std::uint8_t character = updateKeyState(static_cast<int>(key.code), pressed ? 1 : 0, modifiers_);
    // Where the system types the characters (its kChar messages follow the
    // keyboard layout), a key's own printable character is the US layout's
    // and would type twice. Control characters (Return, Backspace) and Ctrl
    // and left Alt combinations stay with their keys; right Alt is AltGr.
    const bool typedBySystem =
        native_ && native_->deliversText() && (modifiers_ & (keymod::kControl | keymod::kLeftAlt)) == 0;
    // With system text, pressing A posts its key code with character 0, and the kChar message then
    // posts the character with code 0. Return (0x0D) is below 0x20 and keeps its character here.
    if (typedBySystem && character >= 0x20 && character != 0x7F) character = 0;
    const auto code = static_cast<std::uint8_t>(key.code & 0xFF);
    if (pressed) {
        KeyPressEvent event(time, character, code, modifiers_);
        eventManager().postEvent(&event);
    } else {
        KeyReleaseEvent event(time, character, code, modifiers_);
        eventManager().postEvent(&event);
    }
}

void Win32Window::postWheel(const platform::WindowMessage& message, std::int32_t rawDelta, std::int64_t time) {
    // The wheel reports screen coordinates.
    const Rect client = getClientRect();
    const std::int32_t x = platform::pointX(message.lParam) - client.left;
    const std::int32_t y = platform::pointY(message.lParam) - client.top;
    // A delta of 120 gives about 1 notch, and 60 about half a notch.
    MouseWheelEvent wheel(x, y, static_cast<float>(rawDelta) * kNotchesPerUnit, modifiers_, time);
    eventManager().postEvent(&wheel);
}
