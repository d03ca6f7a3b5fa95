#pragma once
// The key-binding vocabulary of the game window: key strings built from a key
// and its modifiers, the bound action names, and the scroll keys found in a
// binding table.

#include <array>
#include <cstdint>

#include "engine/dictionary/Dictionary.h"
#include "engine/string/String.h"

/// The first code whose binding name is the name; 0 when none is (codes 0 to 159).
std::uint8_t keyCodeFromName(const String& name);

/// "<alt>", "<ctrl>", "<shift>" for the held modifiers (either side), in that
/// order, then the key's name; empty for a key without a name.
String bindingKeyString(std::uint8_t key, std::uint16_t modifiers);

/// The key action names in the order runKeyAction compares them.
const std::array<const char*, 76>& keyActionNames();

/// The scroll keys' slots: up, down, left, right (WMapWindow's order).
using ScrollKeys = std::array<std::uint8_t, 4>;

/// Walks the bindings' keys in sorted order to the fourth scroll binding; the
/// later key of one action wins and a key string with prefixes gives 0.
ScrollKeys findScrollKeys(const Dictionary& bindings);
