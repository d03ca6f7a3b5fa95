#pragma once
// Virtual keys of key messages to the engine's key codes.

#include <cstdint>

struct TranslatedKey {
    /// The engine key code (0 for keys it has none for), with the bits of
    /// wParam above the low byte kept.
    std::uint32_t code = 0;
    /// The key's own modifier bits: its side of shift, ctrl or alt, the
    /// extended-key bit and the repeat bit.
    std::uint16_t modifiers = 0;
};

/// wParam is the virtual key; lParam bit 24 marks an extended key and bit 30
/// a key that was already down.
TranslatedKey translateVirtualKey(std::uint64_t wParam, std::int64_t lParam);
