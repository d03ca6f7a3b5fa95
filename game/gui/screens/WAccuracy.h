#pragma once
// The pop-up of the game bar in which the player picks the sentry accuracy of
// the selected members. It closes on the first press: a choice applies its
// value, any other press only closes.

#include <cstdint>

#include "engine/gui/WPicture.h"

class ButtonPressEvent;

class WAccuracy : public WPicture {
public:
    /// At the point in the parent's coordinates; captures the mouse.
    WAccuracy(WWindow* parent, const Point& position);
    ~WAccuracy() override;

    /// Any press off the choices closes the window and goes nowhere else.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    /// The button's window id is the value given to the selected living members.
    void onChoice(ButtonPressEvent* event);
};
