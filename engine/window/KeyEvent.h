#pragma once
// Keyboard events as the native window posts them: the time stamp on the
// engine clock, the typed character (0 for keys without one), the engine key
// code and the modifier word.

#include <cstdint>

#include "engine/event/Event.h"

/// The fields both keyboard events carry.
template <typename Derived>
class KeyEventOf : public EventOf<Derived> {
public:
    KeyEventOf(std::int64_t time, std::uint8_t character, std::uint8_t key, std::uint16_t modifiers)
        : time(time), character(character), key(key), modifiers(modifiers) {}

    std::int64_t time;
    std::uint8_t character;
    std::uint8_t key;
    std::uint16_t modifiers;
};

class KeyPressEvent final : public KeyEventOf<KeyPressEvent> {
public:
    using KeyEventOf::KeyEventOf;

    /// The type "key press".
    static int eventType();
};

class KeyReleaseEvent final : public KeyEventOf<KeyReleaseEvent> {
public:
    using KeyEventOf::KeyEventOf;

    /// The type "key release".
    static int eventType();
};
