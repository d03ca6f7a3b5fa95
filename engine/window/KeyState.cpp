/*
 * Tracks the last reported state of each 8-bit key code and turns codes into characters and names.
 * updateKeyState is the entry point for key changes: it stores the state, then either updates the
 * caller's modifier word or returns the character the key types. The key states are shared by the
 * whole program, while the modifier word belongs to the caller and must be passed back in on each
 * call for shift and the toggles to carry over.
 */
#include "engine/window/KeyState.h"

#include <array>

namespace {

// Holds the state byte as reported, not just a flag. Its 256 entries cover every value of an 8-bit
// code, so lookups need no range check.
constinit std::array<std::uint8_t, 256> keyStates{};

// Built at compile time and indexed by key code. The last entry written is 144 + 15 = 159, so
// key::kNameCount must be at least 160 or the build fails.
constexpr std::array<const char*, key::kNameCount> kKeyNames = [] {
    std::array<const char*, key::kNameCount> names{};
    // Codes without a name must yield an empty string; value initialization alone would leave null
    // pointers.
    for (const char*& name : names) name = "";
    const char* const low[] = {"null",   "lbutton", "rbutton", "mbutton", "apps",     "scroll",   "printscr",
                               "pause",  "back",    "tab",     "return",  "escape",   "caps",     "insert",
                               "delete", "clear",   "lshift",  "rshift",  "lcontrol", "rcontrol", "lalt",
                               "ralt",   "lwin",    "rwin",    "left",    "right",    "up",       "down",
                               "pgup",   "pgdn",    "home",    "end",     "space",    "numlock"};
    // The position in the list is the key code, so the order matters: "space" must stay at 32, the
    // code typedCharacter tests for.
    for (int i = 0; i < 34; ++i) names[i] = low[i];
    names[39] = "apostrophe";
    names[44] = "comma";
    names[45] = "minus";
    names[46] = "period";
    names[47] = "slash";
    const char* const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (int i = 0; i < 10; ++i) names[48 + i] = digits[i];
    names[59] = "semicolon";
    names[61] = "equals";
    const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                   "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    for (int i = 0; i < 26; ++i) names[65 + i] = letters[i];
    names[91] = "lbracket";
    names[92] = "backslash";
    names[93] = "bracket";
    names[96] = "grave";
    const char* const functions[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    for (int i = 0; i < 12; ++i) names[129 + i] = functions[i];
    const char* const pad[] = {"numpad0", "numpad1", "numpad2", "numpad3", "numpad4", "numpad5",  "numpad6",  "numpad7",
                               "numpad8", "numpad9", "decimal", "npenter", "divide",  "multiply", "subtract", "add"};
    for (int i = 0; i < 16; ++i) names[144 + i] = pad[i];
    return names;
}();

void setBit(std::uint16_t& word, std::uint16_t mask, bool on) {
    word = static_cast<std::uint16_t>(on ? (word | mask) : (word & ~mask));
}

/// The characters of the US layout's symbol keys: without and with shift.
struct Symbol {
    std::uint8_t code;
    char plain;
    char shifted;
};
// The codes must not overlap the letters 65 to 90, which typedCharacter handles before it searches
// this table.
constexpr Symbol kSymbols[] = {
    {39, '\'', '"'}, {44, ',', '<'}, {45, '-', '_'}, {46, '.', '>'}, {47, '/', '?'},  {48, '0', ')'}, {49, '1', '!'},
    {50, '2', '@'},  {51, '3', '#'}, {52, '4', '$'}, {53, '5', '%'}, {54, '6', '^'},  {55, '7', '&'}, {56, '8', '*'},
    {57, '9', '('},  {59, ';', ':'}, {61, '=', '+'}, {91, '[', '{'}, {92, '\\', '|'}, {93, ']', '}'}, {96, '`', '~'},
};

// Returns 0 for keys that type nothing. Code 65 gives 'A' with shift and 65 + 32 = 97, 'a',
// without.
std::uint8_t typedCharacter(std::uint8_t code, bool shift) {
    if (code == 32) return ' ';
    if (code >= 65 && code <= 90) return shift ? code : static_cast<std::uint8_t>(code + 32);
    for (const Symbol& symbol : kSymbols) {
        if (symbol.code == code) return static_cast<std::uint8_t>(shift ? symbol.shifted : symbol.plain);
    }
    // Keypad digits ignore shift: code 150 gives '0' + 6, which is '6'.
    if (code >= 144 && code <= 153) return static_cast<std::uint8_t>('0' + (code - 144));
    switch (code) {
        case 154:
            return '.';
        case 156:
            return '/';
        case 157:
            return '*';
        case 158:
            return '-';
        case 159:
            return '+';
        default:
            return 0;
    }
}

}  // namespace

std::uint8_t updateKeyState(int code, std::uint8_t down, std::uint16_t& modifiers) {
    // Only the low byte counts, so 0x141 is handled as 0x41, the A key.
    const auto keyCode = static_cast<std::uint8_t>(code & 0xFF);
    keyStates[keyCode] = down;
    // Shift, control and alt follow bit 0 of the state, while the lock keys below react to any
    // nonzero value.
    const bool held = (down & 1) != 0;
    switch (keyCode) {
        case key::kLeftShift:
            setBit(modifiers, keymod::kLeftShift, held);
            break;
        case key::kRightShift:
            setBit(modifiers, keymod::kRightShift, held);
            break;
        case key::kLeftControl:
            setBit(modifiers, keymod::kLeftControl, held);
            break;
        case key::kRightControl:
            setBit(modifiers, keymod::kRightControl, held);
            break;
        case key::kLeftAlt:
            setBit(modifiers, keymod::kLeftAlt, held);
            break;
        case key::kRightAlt:
            setBit(modifiers, keymod::kRightAlt, held);
            break;
        case key::kCapsLock:
            // A press flips the bit and a release leaves it, so the lock lasts until the next
            // press.
            if (down != 0) modifiers ^= keymod::kCapsLock;
            break;
        case key::kNumLock:
            if (down != 0) modifiers ^= keymod::kNumLock;
            break;
        default:
            // Other keys leave the modifiers alone. The character is returned for releases as well
            // as presses.
            return typedCharacter(keyCode, (modifiers & keymod::kShift) != 0);
    }
    // Worked out from both sides after the switch, so releasing left shift while right shift is
    // held keeps the combined bit set.
    setBit(modifiers, keymod::kShift, (modifiers & (keymod::kLeftShift | keymod::kRightShift)) != 0);
    setBit(modifiers, keymod::kControl, (modifiers & (keymod::kLeftControl | keymod::kRightControl)) != 0);
    setBit(modifiers, keymod::kAlt, (modifiers & (keymod::kLeftAlt | keymod::kRightAlt)) != 0);
    return 0;
}

std::uint8_t keyState(std::uint8_t code) { return keyStates[code]; }

const char* keyCodeName(std::uint8_t code) { return code < key::kNameCount ? kKeyNames[code] : ""; }

// Prefixes come in a fixed order whichever side is held: A with left control and right shift gives
// "<shift><ctrl>A".
String keyName(int code, std::uint16_t modifiers) {
    String name;
    if ((modifiers & (keymod::kLeftShift | keymod::kRightShift)) != 0) name += String("<shift>");
    if ((modifiers & (keymod::kLeftControl | keymod::kRightControl)) != 0) name += String("<ctrl>");
    if ((modifiers & (keymod::kLeftAlt | keymod::kRightAlt)) != 0) name += String("<alt>");
    const auto keyCode = static_cast<std::uint8_t>(code & 0xFF);
    // Code 0 adds nothing, so a call with modifiers alone does not end in "null".
    if (keyCode != 0) name += String(keyCodeName(keyCode));
    return name;
}

// Clears the stored states only; a modifier word kept by a caller is not touched.
void resetKeyStateForTests() { keyStates.fill(0); }
