#pragma once
// What the sprite editor's sequence commands share: typed entry lists, the
// standard sequence names the game's characters play and the dodge rows made
// from get-up sequences.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/string/String.h"

namespace spritesequences {

/// A number typed into a prompt: leading white space, an optional sign, then
/// the decimal digits up to the first other character (0 when there are
/// none), held to the 16-bit range instead of wrapping.
std::int16_t decimalEntry(const String& text);
/// The text split at every ","; an empty text gives no entry, an empty field 0.
std::vector<std::int16_t> entryList(const String& text);
/// The entries in decimal joined by "," without spaces.
String entryListText(const std::vector<std::int16_t>& entries);

inline constexpr std::size_t kStandardNameCount = 161;
/// "default" first, then the names in alphabetical order.
const std::array<const char*, kStandardNameCount>& standardSequenceNames();

/// One get-up sequence and the dodge sequence made from it.
struct DodgeRow {
    const char* getUp;
    const char* dodge;
};
const std::array<DodgeRow, 6>& dodgeRows();

}  // namespace spritesequences
