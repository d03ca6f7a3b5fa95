/*
 * Turns the wParam and lParam of a Windows key message into a key code and modifier bits.
 * translateVirtualKey reads the flags in lParam; an extended key goes to translateExtended first,
 * and whatever that declines falls through to translatePlain, which also takes the ordinary keys.
 * Both helpers add their bits to the modifiers the caller has already gathered. The split matters
 * because Windows gives one virtual key to two physical keys, such as the two Enter keys, and only
 * the extended bit tells them apart.
 */
#include "engine/display/win32/Win32KeyTranslation.h"

#include "engine/window/KeyState.h"
#include "platform/window/Window.h"

namespace {

namespace vk = platform::vk;

/// Extended keys with codes of their own; false for the others.
bool translateExtended(std::uint8_t key, std::uint32_t& code, std::uint16_t& modifiers) {
    switch (key) {
        case vk::kReturn:
            // The keypad's Enter; the main one is not extended and gets 0x0a in translatePlain.
            code = 0x9b;
            return true;
        case vk::kShift:
        case vk::kLeftShift:
            code = 0x11;
            modifiers |= keymod::kRightShift;
            return true;
        case vk::kControl:
        case vk::kLeftControl:
            // Windows marks the right-hand Ctrl and Alt with the extended bit, so even the general
            // and left codes become the right-hand key here.
            code = 0x13;
            modifiers |= keymod::kRightControl;
            return true;
        case vk::kMenu:
        case vk::kLeftMenu:
            code = 0x15;
            modifiers |= keymod::kRightAlt;
            return true;
        case vk::kPrior:
            // From here down, the extended bit means the separate navigation keys. The same
            // virtual keys without it come from the keypad: Page Up is 0x1c here but 0x99 in
            // translatePlain.
            code = 0x1c;
            return true;
        case vk::kNext:
            code = 0x1d;
            return true;
        case vk::kEnd:
            code = 0x1f;
            return true;
        case vk::kHome:
            code = 0x1e;
            return true;
        case vk::kLeft:
            code = 0x18;
            return true;
        case vk::kUp:
            code = 0x1a;
            return true;
        case vk::kRight:
            code = 0x19;
            return true;
        case vk::kDown:
            code = 0x1b;
            return true;
        case vk::kInsert:
            code = 0x0d;
            return true;
        case vk::kDelete:
            code = 0x0e;
            return true;
        default:
            // Code and modifiers are untouched here, so the caller can go on to translatePlain.
            // The keypad's divide key takes that way: it is extended but has no case above.
            return false;
    }
}

/// Keys whose code does not depend on the extended bit, and the keypad.
std::uint32_t translatePlain(std::uint8_t key, std::uint16_t& modifiers) {
    switch (key) {
        case vk::kBack:
            return 0x08;
        case vk::kTab:
            return 0x09;
        case vk::kReturn:
            return 0x0a;
        case vk::kShift:
        case vk::kLeftShift:
            // A modifier key reports its own bit along with its code, here and in the cases below.
            modifiers |= keymod::kLeftShift;
            return 0x10;
        case vk::kControl:
        case vk::kLeftControl:
            modifiers |= keymod::kLeftControl;
            return 0x12;
        case vk::kMenu:
        case vk::kLeftMenu:
            modifiers |= keymod::kLeftAlt;
            return 0x14;
        case vk::kRightShift:
            // Reached when the message names the right-hand key itself without the extended bit;
            // code and modifier equal those of the extended path.
            modifiers |= keymod::kRightShift;
            return 0x11;
        case vk::kRightControl:
            modifiers |= keymod::kRightControl;
            return 0x13;
        case vk::kRightMenu:
            modifiers |= keymod::kRightAlt;
            return 0x15;
        case vk::kPause:
            return 0x07;
        case vk::kCapital:
            return 0x0c;
        case vk::kEscape:
            return 0x0b;
        case vk::kSpace:
            return 0x20;
        case vk::kSnapshot:
            return 0x06;
        case vk::kNumLock:
            return 0x21;
        // The keypad without num lock.
        case vk::kInsert:
            // These codes match the digits on the same keys, so num lock does not change the
            // result: Insert and keypad 0 both give 0x90, Page Up and keypad 9 both give 0x99.
            // Delete likewise shares 0x9a with the decimal key.
            return 0x90;
        case vk::kEnd:
            return 0x91;
        case vk::kDown:
            return 0x92;
        case vk::kNext:
            return 0x93;
        case vk::kLeft:
            return 0x94;
        case vk::kRight:
            return 0x96;
        case vk::kHome:
            return 0x97;
        case vk::kUp:
            return 0x98;
        case vk::kPrior:
            return 0x99;
        case vk::kDelete:
            return 0x9a;
        // The keypad with num lock.
        case vk::kDecimal:
            return 0x9a;
        case vk::kDivide:
            return 0x9c;
        case vk::kMultiply:
            return 0x9d;
        case vk::kSubtract:
            return 0x9e;
        case vk::kAdd:
            return 0x9f;
        // Punctuation: the unshifted character on a US layout.
        case vk::kOem1:
            return ';';
        case vk::kOemPlus:
            return '=';
        case vk::kOemComma:
            return ',';
        case vk::kOemMinus:
            return '-';
        case vk::kOemPeriod:
            return '.';
        case vk::kOem2:
            return '/';
        case vk::kOem3:
            return '`';
        case vk::kOem4:
            return '[';
        case vk::kOem5:
            return '\\';
        case vk::kOem6:
            return ']';
        case vk::kOem7:
            return '\'';
        default:
            break;
    }
    // Keypad digits run on from 0x90, so keypad 5 gives 0x95, the value the cases above leave out.
    if (key >= vk::kNumpad0 && key <= vk::kNumpad0 + 9) return 0x90u + (key - vk::kNumpad0);
    // For digits and letters the virtual key is the ASCII code, with letters in upper case
    // whatever the Shift state.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return key;
    // F1 to F12 become 0x81 to 0x8c.
    if (key >= vk::kF1 && key <= vk::kF12) return 0x81u + (key - vk::kF1);
    // An unknown key gives 0, but the caller still returns the modifiers and the upper bits of
    // wParam.
    return 0;
}

}  // namespace

TranslatedKey translateVirtualKey(std::uint64_t wParam, std::int64_t lParam) {
    const auto key = static_cast<std::uint8_t>(wParam & 0xFF);
    // Bits 8 to 31 of wParam pass through around the translated low byte: 0x10D without the
    // extended bit splits into 0x100 and Return, and comes out as 0x10a. Bits above 31 are cut
    // off.
    const auto high = static_cast<std::uint32_t>(wParam & ~std::uint64_t{0xFF});
    TranslatedKey out;
    // A plain assignment, so it has to come before the steps that add bits with |=.
    if ((lParam & platform::wm::kKeyPreviousDown) != 0) out.modifiers = keymod::kAutoRepeat;
    if ((lParam & platform::wm::kKeyExtended) != 0) {
        // Set for every extended key, including those that translateExtended declines.
        out.modifiers |= keymod::kExtended;
        std::uint32_t code = 0;
        if (translateExtended(key, code, out.modifiers)) {
            out.code = high | code;
            return out;
        }
    }
    out.code = high | translatePlain(key, out.modifiers);
    return out;
}
