/*
 * Translates between SDL scancodes and Windows virtual keys, in both directions. The forward
 * lookup computes letters, digits and function keys from their ranges, then consults the keypad
 * tables and last the fixed table. The reverse lookup has no table of its own: it tries scancodes
 * through the forward one, so a key added there works both ways. Both take the num-lock state from
 * the caller and keep none.
 */
#include "platform/window/SdlKeys.h"

#include <SDL_scancode.h>

#include "platform/window/Window.h"

namespace platform {

namespace {

struct Entry {
    SDL_Scancode scancode;
    std::uint8_t code;
    // Separates keys that share a code: the main Return and the keypad's Enter are both kReturn,
    // and only the latter is extended.
    bool extended;
};

// The keys whose meaning does not depend on num lock.
constexpr Entry kFixedKeys[] = {
    {SDL_SCANCODE_RETURN, vk::kReturn, false},
    {SDL_SCANCODE_ESCAPE, vk::kEscape, false},
    {SDL_SCANCODE_BACKSPACE, vk::kBack, false},
    {SDL_SCANCODE_TAB, vk::kTab, false},
    {SDL_SCANCODE_SPACE, vk::kSpace, false},
    {SDL_SCANCODE_MINUS, vk::kOemMinus, false},
    {SDL_SCANCODE_EQUALS, vk::kOemPlus, false},
    {SDL_SCANCODE_LEFTBRACKET, vk::kOem4, false},
    {SDL_SCANCODE_RIGHTBRACKET, vk::kOem6, false},
    {SDL_SCANCODE_BACKSLASH, vk::kOem5, false},
    {SDL_SCANCODE_NONUSHASH, vk::kOem5, false},
    {SDL_SCANCODE_SEMICOLON, vk::kOem1, false},
    {SDL_SCANCODE_APOSTROPHE, vk::kOem7, false},
    {SDL_SCANCODE_GRAVE, vk::kOem3, false},
    {SDL_SCANCODE_COMMA, vk::kOemComma, false},
    {SDL_SCANCODE_PERIOD, vk::kOemPeriod, false},
    {SDL_SCANCODE_SLASH, vk::kOem2, false},
    {SDL_SCANCODE_CAPSLOCK, vk::kCapital, false},
    {SDL_SCANCODE_PRINTSCREEN, vk::kSnapshot, true},
    {SDL_SCANCODE_SCROLLLOCK, vk::kScroll, false},
    {SDL_SCANCODE_PAUSE, vk::kPause, false},
    {SDL_SCANCODE_INSERT, vk::kInsert, true},
    {SDL_SCANCODE_HOME, vk::kHome, true},
    {SDL_SCANCODE_PAGEUP, vk::kPrior, true},
    {SDL_SCANCODE_DELETE, vk::kDelete, true},
    {SDL_SCANCODE_END, vk::kEnd, true},
    {SDL_SCANCODE_PAGEDOWN, vk::kNext, true},
    {SDL_SCANCODE_RIGHT, vk::kRight, true},
    {SDL_SCANCODE_LEFT, vk::kLeft, true},
    {SDL_SCANCODE_DOWN, vk::kDown, true},
    {SDL_SCANCODE_UP, vk::kUp, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, vk::kNumLock, true},
    {SDL_SCANCODE_KP_DIVIDE, vk::kDivide, true},
    {SDL_SCANCODE_KP_MULTIPLY, vk::kMultiply, false},
    {SDL_SCANCODE_KP_MINUS, vk::kSubtract, false},
    {SDL_SCANCODE_KP_PLUS, vk::kAdd, false},
    {SDL_SCANCODE_KP_ENTER, vk::kReturn, true},
    {SDL_SCANCODE_LCTRL, vk::kControl, false},
    {SDL_SCANCODE_LSHIFT, vk::kShift, false},
    {SDL_SCANCODE_LALT, vk::kMenu, false},
    {SDL_SCANCODE_RCTRL, vk::kControl, true},
    // Windows reports both shifts as VK_SHIFT; the right one is told apart
    // here so the engine sees which side is held.
    {SDL_SCANCODE_RSHIFT, vk::kRightShift, false},
    {SDL_SCANCODE_RALT, vk::kMenu, true},
};

// Keypad keys 1-9, 0 and the decimal point: with num lock, then without.
constexpr SDL_Scancode kKeypad[] = {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3,     SDL_SCANCODE_KP_4,
                                    SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7,     SDL_SCANCODE_KP_8,
                                    SDL_SCANCODE_KP_9, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_PERIOD};
// These two arrays run parallel to kKeypad and must keep its order and length. Index 6 is keypad
// 7: 0x67 with num lock, kHome without.
constexpr std::uint8_t kKeypadNumLock[] = {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x60, vk::kDecimal};
constexpr std::uint8_t kKeypadNavigation[] = {vk::kEnd,  vk::kDown, vk::kNext,  vk::kLeft,   vk::kClear, vk::kRight,
                                              vk::kHome, vk::kUp,   vk::kPrior, vk::kInsert, vk::kDelete};

}  // namespace

// An unlisted scancode, such as F13, yields the default key with code 0.
VirtualKey virtualKeyForScancode(int scancode, bool numLock) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        // Windows uses the ASCII capitals as the codes of letter keys, and SDL numbers A to Z
        // without gaps, so the offset is enough: D is 3 past A and gives 'A' + 3.
        return {static_cast<std::uint8_t>('A' + (scancode - SDL_SCANCODE_A)), false};
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return {static_cast<std::uint8_t>('1' + (scancode - SDL_SCANCODE_1)), false};
    }
    // SDL places 0 after 9, not before 1, so the digit range above cannot cover it.
    if (scancode == SDL_SCANCODE_0) return {'0', false};
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return {static_cast<std::uint8_t>(vk::kF1 + (scancode - SDL_SCANCODE_F1)), false};
    }
    for (std::size_t i = 0; i < std::size(kKeypad); ++i) {
        // The extended flag stays false here, which tells keypad 7 without num lock from the
        // separate Home key, whose entry is extended.
        if (kKeypad[i] == scancode) return {numLock ? kKeypadNumLock[i] : kKeypadNavigation[i], false};
    }
    for (const Entry& entry : kFixedKeys) {
        if (entry.scancode == scancode) return {entry.code, entry.extended};
    }
    return {};
}

// The answer depends on numLock for keypad codes: kEnd, not extended, finds keypad 1 with num lock
// off and nothing with it on.
int scancodeForVirtualKey(std::uint8_t code, bool extended, bool numLock) {
    for (int scancode = SDL_SCANCODE_A; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const VirtualKey key = virtualKeyForScancode(scancode, numLock);
        // Where two scancodes give the same pair, the lower one wins: kOem5 comes back as the
        // backslash key, not as SDL_SCANCODE_NONUSHASH.
        if (key.code == code && key.extended == extended) return scancode;
    }
    return 0;
}

}  // namespace platform
