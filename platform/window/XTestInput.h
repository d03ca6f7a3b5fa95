#pragma once
// Smoke tests drive the real window the way a user does: through the X
// server named by DISPLAY (its pointer and its screen), never through SDL's
// own queue, so the program's mapping of server coordinates is exercised.

#include <cstdint>
#include <vector>

namespace platform::xtest {

/// One connection to the server shared by every call below, from any thread,
/// while it lives; otherwise each call opens and closes its own. A test that
/// acts from a thread of its own beside a running program holds one around
/// the run: a connection with the XTest extension opened and closed on one
/// thread while another starts or ends SDL's video corrupts the heap (seen
/// with libX11 1.8 and SDL 2.26). Open it before the program's window and
/// close it after; the server must outlive it.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// False without a server or without the extension: the calls then open their own.
    bool open() const { return display_ != nullptr; }

private:
    void* display_;
    void* previous_ = nullptr;
};

/// Moves the server's pointer to a screen position; false without a server.
bool movePointer(int x, int y);
/// Presses and releases a button (1 left) where the pointer is.
bool clickButton(int button);
/// Presses (down) or releases a button where the pointer is and leaves it so:
/// moves between a press and its release drag.
bool setButton(int button, bool down);
/// Presses and releases a key given by its X key symbol (0xFF1B Escape).
bool pressKey(unsigned long keySymbol);
/// The server's key code of a key symbol (0: none).
int keyCodeOf(unsigned long keySymbol);
/// Presses and releases a key given by its key code.
bool pressKeyCode(int keyCode);
/// Presses (down) or releases a key given by its X key symbol and leaves it
/// so: a held key repeats for the program until it is released.
bool setKey(unsigned long keySymbol, bool down);
/// Presses and releases a key while the modifier keys are held (0xFFE3 left
/// Control), releasing the modifiers in reverse order.
bool pressChord(const std::vector<unsigned long>& modifierSymbols, unsigned long keySymbol);
/// Makes a key type another symbol, as another keyboard layout would.
bool remapKeyCode(int keyCode, unsigned long keySymbol);
/// A window the server shows on its screen: its place and size on the root.
struct ShownWindow {
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0;
};
/// The server's own list of the root's children that are mapped and viewable,
/// bottom first; empty without a server.
std::vector<ShownWindow> shownWindows();
/// A pixel of the server's screen as 0x00RRGGBB; false when it cannot be read.
bool screenPixel(int x, int y, std::uint32_t& out);
/// The server's whole screen, row by row, as 0x00RRGGBB; false when it cannot be read.
bool screenImage(std::vector<std::uint32_t>& pixels, int& width, int& height);

}  // namespace platform::xtest
