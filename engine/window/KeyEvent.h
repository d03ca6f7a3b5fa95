#pragma once
// Keyboard events as the native window posts them: the time stamp on the
// engine clock, the typed character (0 for keys without one), the engine key
// code and the modifier word.

#include <cstdint>

#include "engine/event/Event.h"

class KeyPressEvent final : public EventOf<KeyPressEvent> {
public:
    KeyPressEvent(std::int64_t time, std::uint8_t character, std::uint8_t key, std::uint16_t modifiers)
        : time(time), character(character), key(key), modifiers(modifiers) {}

    /// The type "key press".
    static int eventType();

    std::int64_t time;
    std::uint8_t character;
    std::uint8_t key;
    std::uint16_t modifiers;
};

class KeyReleaseEvent final : public EventOf<KeyReleaseEvent> {
public:
    KeyReleaseEvent(std::int64_t time, std::uint8_t character, std::uint8_t key, std::uint16_t modifiers)
        : time(time), character(character), key(key), modifiers(modifiers) {}

    /// The type "key release".
    static int eventType();

    std::int64_t time;
    std::uint8_t character;
    std::uint8_t key;
    std::uint16_t modifiers;
};
