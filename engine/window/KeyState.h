#pragma once
// The engine's own key codes (0 to 159), the table of keys held down, the
// modifier word and the key names used by key bindings.

#include <cstdint>

#include "engine/string/String.h"

namespace key {

// Codes the keyboard state treats specially.
inline constexpr std::uint8_t kCapsLock = 12;
inline constexpr std::uint8_t kLeftShift = 16;
inline constexpr std::uint8_t kRightShift = 17;
inline constexpr std::uint8_t kLeftControl = 18;
inline constexpr std::uint8_t kRightControl = 19;
inline constexpr std::uint8_t kLeftAlt = 20;
inline constexpr std::uint8_t kRightAlt = 21;
inline constexpr std::uint8_t kNumLock = 33;

/// The number of named codes; codes from here to 255 have no name.
inline constexpr int kNameCount = 160;

}  // namespace key

/// Bits of the modifier word.
namespace keymod {

inline constexpr std::uint16_t kShift = 0x0001;  ///< either shift key
inline constexpr std::uint16_t kLeftShift = 0x0002;
inline constexpr std::uint16_t kRightShift = 0x0004;
inline constexpr std::uint16_t kControl = 0x0008;  ///< either control key
inline constexpr std::uint16_t kLeftControl = 0x0010;
inline constexpr std::uint16_t kRightControl = 0x0020;
inline constexpr std::uint16_t kAlt = 0x0040;  ///< either alt key
inline constexpr std::uint16_t kLeftAlt = 0x0080;
inline constexpr std::uint16_t kRightAlt = 0x0100;
inline constexpr std::uint16_t kCapsLock = 0x0200;
inline constexpr std::uint16_t kNumLock = 0x0400;
inline constexpr std::uint16_t kExtended = 0x1000;    ///< the key is an extended key
inline constexpr std::uint16_t kAutoRepeat = 0x2000;  ///< the press repeats a held key

}  // namespace keymod

/// Records the key (low 8 bits of code) as down or up, keeps the modifier
/// word up to date for the modifier and lock keys, and answers the character
/// the key types on a US layout (only shift matters), or 0.
std::uint8_t updateKeyState(int code, std::uint8_t down, std::uint16_t& modifiers);

/// The last down value given for the key (1 down, 0 up).
std::uint8_t keyState(std::uint8_t code);
inline bool isKeyDown(std::uint8_t code) { return keyState(code) != 0; }

/// The key's name in the binding vocabulary; empty for codes without one.
const char* keyCodeName(std::uint8_t code);

/// "<shift>", "<ctrl>", "<alt>" for the held sides, then the key's name
/// (none for code 0).
String keyName(int code, std::uint16_t modifiers);

/// All keys up.
void resetKeyStateForTests();
