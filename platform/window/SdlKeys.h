#pragma once
// SDL scancodes and the virtual keys Windows reports for the same physical
// keys. The numeric keypad follows num lock: its digit keys report digits
// with it and the navigation keys without it, never as extended keys.

#include <cstdint>

namespace platform {

struct VirtualKey {
    std::uint8_t code = 0;  ///< 0: a key Windows has no virtual key for here
    bool extended = false;
};

VirtualKey virtualKeyForScancode(int scancode, bool numLock);
/// The scancode that gives the virtual key in the num-lock state; 0 for none.
int scancodeForVirtualKey(std::uint8_t code, bool extended, bool numLock);

}  // namespace platform
