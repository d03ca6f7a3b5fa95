/*
 * Sends fake pointer, button and key input to an X server and reads its windows and pixels back.
 * Each call that talks to the server goes through a CallDisplay, which borrows the connection
 * published in `shared` or opens one just for that call. Input and remapping requests are followed
 * by XSync, so the server has handled them before the function returns and before a call's own
 * connection is closed. The key functions build on each other: pressChord uses setKey and
 * pressKey, which ends in pressKeyCode.
 */
#include "platform/window/XTestInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <atomic>

namespace platform::xtest {
namespace {

/// Opens a connection with the XTest extension; null without one.
Display* openWithXTest() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    // Only the presence of the extension counts; the four numbers are not used. The caller gets
    // null here and could not close the connection, so it is closed first.
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return display;
}

/// The process's shared connection while a Connection is open.
std::atomic<Display*> shared{nullptr};

/// A connection for one call: the shared one, else one of its own (never
/// SDL's, so a test's thread does not act on the program's).
class CallDisplay {
public:
    // The pointer is read once and kept for the whole call, so a Connection must not be closed
    // while another thread is inside one of these functions.
    CallDisplay() : display_(shared.load()) {
        if (display_ == nullptr) {
            display_ = openWithXTest();
            // Set only for a connection opened here, so the destructor closes neither the shared
            // one nor a null.
            owned_ = display_ != nullptr;
        }
    }
    ~CallDisplay() {
        if (owned_) XCloseDisplay(display_);
    }
    CallDisplay(const CallDisplay&) = delete;
    CallDisplay& operator=(const CallDisplay&) = delete;

    Display* get() const { return display_; }
    explicit operator bool() const { return display_ != nullptr; }

private:
    Display* display_;
    bool owned_ = false;
};

}  // namespace

Connection::Connection() : display_(openWithXTest()) {
    // The connection published before is kept, so Connections can nest: with A open, opening B
    // publishes B and remembers A, and closing B puts A back. They must therefore close in reverse
    // order.
    if (display_ != nullptr) previous_ = shared.exchange(static_cast<Display*>(display_));
}

Connection::~Connection() {
    if (display_ == nullptr) return;
    // Put back before the close, so a call starting now does not pick up a connection that is
    // going away.
    shared.store(static_cast<Display*>(previous_));
    XCloseDisplay(static_cast<Display*>(display_));
}

bool movePointer(int x, int y) {
    CallDisplay display;
    if (!display) return false;
    // The last argument is a delay in milliseconds; CurrentTime is 0, so the event happens at
    // once.
    XTestFakeMotionEvent(display.get(), DefaultScreen(display.get()), x, y, CurrentTime);
    XSync(display.get(), False);
    return true;
}

bool clickButton(int button) {
    CallDisplay display;
    if (!display) return false;
    XTestFakeButtonEvent(display.get(), static_cast<unsigned>(button), True, CurrentTime);
    XSync(display.get(), False);
    XTestFakeButtonEvent(display.get(), static_cast<unsigned>(button), False, CurrentTime);
    XSync(display.get(), False);
    return true;
}

bool setButton(int button, bool down) {
    CallDisplay display;
    if (!display) return false;
    XTestFakeButtonEvent(display.get(), static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XSync(display.get(), False);
    return true;
}

// A symbol no key carries gives code 0, which pressKeyCode refuses. Shift is not added: a capital
// letter's symbol presses the same key as the small one.
bool pressKey(unsigned long keySymbol) { return pressKeyCode(keyCodeOf(keySymbol)); }

int keyCodeOf(unsigned long keySymbol) {
    CallDisplay display;
    // 0 stands both for no connection and for a symbol that no key carries.
    return display ? XKeysymToKeycode(display.get(), keySymbol) : 0;
}

bool remapKeyCode(int keyCode, unsigned long keySymbol) {
    CallDisplay display;
    if (!display || keyCode <= 0) return false;
    // The same symbol with and without Shift.
    KeySym symbols[2] = {keySymbol, keySymbol};
    // Two symbols for each code, one code from keyCode on. This changes the server's own table, so
    // other clients see it too, and the old symbols are not kept.
    XChangeKeyboardMapping(display.get(), keyCode, 2, symbols, 1);
    XSync(display.get(), False);
    return true;
}

bool pressKeyCode(int keyCode) {
    CallDisplay display;
    if (!display || keyCode <= 0) return false;
    const auto code = static_cast<KeyCode>(keyCode);
    XTestFakeKeyEvent(display.get(), code, True, CurrentTime);
    XSync(display.get(), False);
    XTestFakeKeyEvent(display.get(), code, False, CurrentTime);
    XSync(display.get(), False);
    return true;
}

bool setKey(unsigned long keySymbol, bool down) {
    CallDisplay display;
    if (!display) return false;
    // Looked up again on each call, so the mapping must stay the same between a press and its
    // release, or the release may go to another key.
    const KeyCode code = XKeysymToKeycode(display.get(), keySymbol);
    if (code == 0) return false;
    XTestFakeKeyEvent(display.get(), code, down ? True : False, CurrentTime);
    XSync(display.get(), False);
    return true;
}

bool pressChord(const std::vector<unsigned long>& modifierSymbols, unsigned long keySymbol) {
    // Counts the modifiers that went down. With {0xFFE3, a symbol without a key} it stops at 1 of
    // 2: the main key is not pressed, Control is released and the result is false. An empty list
    // presses the key alone.
    std::size_t held = 0;
    bool pressed = false;
    while (held < modifierSymbols.size() && setKey(modifierSymbols[held], true)) ++held;
    if (held == modifierSymbols.size()) pressed = pressKey(keySymbol);
    // Whatever was pressed is released, so a failed chord leaves no key stuck.
    while (held > 0) setKey(modifierSymbols[--held], false);
    return pressed;
}

std::vector<ShownWindow> shownWindows() {
    std::vector<ShownWindow> shown;
    CallDisplay display;
    if (!display) return shown;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count) == 0)
        return shown;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display.get(), children[i], &attributes) == 0) continue;
        // Windows that are unmapped, or mapped under an unmapped parent, are left out.
        if (attributes.map_state != IsViewable) continue;
        // X gives positions relative to the parent, here the root, so they are screen positions.
        // Width and height do not include the window's border.
        shown.push_back({children[i], attributes.x, attributes.y, attributes.width, attributes.height});
    }
    if (children != nullptr) XFree(children);
    return shown;
}

bool screenPixel(int x, int y, std::uint32_t& out) {
    CallDisplay display;
    if (!display) return false;
    // The point must lie on the screen: X answers a rectangle reaching beyond the root with a
    // BadMatch error.
    XImage* image = XGetImage(display.get(), DefaultRootWindow(display.get()), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    // Drops the byte above the colour, so 0xFF123456 becomes 0x123456 and compares equal to a
    // plain RGB value.
    out = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0x00FFFFFFu;
    XDestroyImage(image);
    return true;
}

bool screenImage(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    CallDisplay display;
    if (!display) return false;
    const int screen = DefaultScreen(display.get());
    // Set before the picture is read, so after a failed read they hold the screen's size while
    // `pixels` is unchanged.
    width = DisplayWidth(display.get(), screen);
    height = DisplayHeight(display.get(), screen);
    XImage* image = XGetImage(display.get(), DefaultRootWindow(display.get()), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0x00FFFFFFu;
    }
    // Frees the pixel data together with the image structure.
    XDestroyImage(image);
    return true;
}

}  // namespace platform::xtest
