#pragma once
// Mouse events as the native window posts them: the time stamp on the engine
// clock, the button (1 left, 2 right, 3 middle) or wheel notches, the
// modifier word and the position in client-area pixels, which are the root
// window's coordinates.

#include <cstdint>

#include "engine/event/Event.h"

class MouseMoveEvent final : public EventOf<MouseMoveEvent> {
public:
    MouseMoveEvent(std::int32_t x, std::int32_t y, std::uint16_t modifiers, std::int64_t time)
        : time(time), modifiers(modifiers), x(x), y(y) {}
    /// The type "mouse move".
    static int eventType();

    std::int64_t time;
    std::uint16_t modifiers;
    std::int32_t x;
    std::int32_t y;
};

/// The fields of the three button events.
template <typename Derived>
class MouseButtonEventOf : public EventOf<Derived> {
public:
    MouseButtonEventOf(std::int32_t x, std::int32_t y, std::uint8_t button, std::uint16_t modifiers,
                       std::int64_t time)
        : time(time), button(button), modifiers(modifiers), x(x), y(y) {}

    std::int64_t time;
    std::uint8_t button;
    std::uint16_t modifiers;
    std::int32_t x;
    std::int32_t y;
};

class MousePressEvent final : public MouseButtonEventOf<MousePressEvent> {
public:
    using MouseButtonEventOf::MouseButtonEventOf;
    /// The type "mouse press".
    static int eventType();
};

class MouseReleaseEvent final : public MouseButtonEventOf<MouseReleaseEvent> {
public:
    using MouseButtonEventOf::MouseButtonEventOf;
    /// The type "mouse release".
    static int eventType();
};

class MouseDoubleEvent final : public MouseButtonEventOf<MouseDoubleEvent> {
public:
    using MouseButtonEventOf::MouseButtonEventOf;
    /// The type "mouse double".
    static int eventType();
};

class MouseWheelEvent final : public EventOf<MouseWheelEvent> {
public:
    MouseWheelEvent(std::int32_t x, std::int32_t y, float delta, std::uint16_t modifiers, std::int64_t time)
        : time(time), delta(delta), modifiers(modifiers), x(x), y(y) {}
    /// The type "mouse wheel".
    static int eventType();

    std::int64_t time;
    float delta;  ///< wheel notches
    std::uint16_t modifiers;
    std::int32_t x;
    std::int32_t y;
};
