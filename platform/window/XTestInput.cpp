#include "platform/window/XTestInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <memory>
#include <utility>

namespace platform::xtest {
namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

/// A connection of its own: the test's thread never shares SDL's.
DisplayHandle open() {
    DisplayHandle display(XOpenDisplay(nullptr));
    if (!display) return display;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor)) display.reset();
    return display;
}

}  // namespace

bool movePointer(int x, int y) {
    DisplayHandle display = open();
    if (!display) return false;
    XTestFakeMotionEvent(display.get(), DefaultScreen(display.get()), x, y, CurrentTime);
    XSync(display.get(), False);
    return true;
}

bool clickButton(int button) {
    DisplayHandle display = open();
    if (!display) return false;
    XTestFakeButtonEvent(display.get(), static_cast<unsigned>(button), True, CurrentTime);
    XSync(display.get(), False);
    XTestFakeButtonEvent(display.get(), static_cast<unsigned>(button), False, CurrentTime);
    XSync(display.get(), False);
    return true;
}

bool pressKey(unsigned long keySymbol) { return pressKeyCode(keyCodeOf(keySymbol)); }

int keyCodeOf(unsigned long keySymbol) {
    DisplayHandle display = open();
    return display ? XKeysymToKeycode(display.get(), keySymbol) : 0;
}

bool remapKeyCode(int keyCode, unsigned long keySymbol) {
    DisplayHandle display = open();
    if (!display || keyCode <= 0) return false;
    // The same symbol with and without Shift.
    KeySym symbols[2] = {keySymbol, keySymbol};
    XChangeKeyboardMapping(display.get(), keyCode, 2, symbols, 1);
    XSync(display.get(), False);
    return true;
}

bool pressKeyCode(int keyCode) {
    DisplayHandle display = open();
    if (!display || keyCode <= 0) return false;
    const auto code = static_cast<KeyCode>(keyCode);
    XTestFakeKeyEvent(display.get(), code, True, CurrentTime);
    XSync(display.get(), False);
    XTestFakeKeyEvent(display.get(), code, False, CurrentTime);
    XSync(display.get(), False);
    return true;
}

bool setKey(unsigned long keySymbol, bool down) {
    DisplayHandle display = open();
    if (!display) return false;
    const KeyCode code = XKeysymToKeycode(display.get(), keySymbol);
    if (code == 0) return false;
    XTestFakeKeyEvent(display.get(), code, down ? True : False, CurrentTime);
    XSync(display.get(), False);
    return true;
}

bool pressChord(const std::vector<unsigned long>& modifierSymbols, unsigned long keySymbol) {
    std::size_t held = 0;
    bool pressed = false;
    while (held < modifierSymbols.size() && setKey(modifierSymbols[held], true)) ++held;
    if (held == modifierSymbols.size()) pressed = pressKey(keySymbol);
    // Whatever was pressed is released, so a failed chord leaves no key stuck.
    while (held > 0) setKey(modifierSymbols[--held], false);
    return pressed;
}

bool screenPixel(int x, int y, std::uint32_t& out) {
    DisplayHandle display = open();
    if (!display) return false;
    XImage* image = XGetImage(display.get(), DefaultRootWindow(display.get()), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    out = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0x00FFFFFFu;
    XDestroyImage(image);
    return true;
}

bool screenImage(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    DisplayHandle display = open();
    if (!display) return false;
    const int screen = DefaultScreen(display.get());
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
    XDestroyImage(image);
    return true;
}

}  // namespace platform::xtest
