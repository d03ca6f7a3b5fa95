#pragma once
// The event a window posts about itself through its callback records (hover
// and focus transitions), and the base of the controls' change events.

#include "engine/event/Event.h"

class WWindow;

class WindowEvent : public Event {
public:
    explicit WindowEvent(WWindow* window) : window(window) {}

    /// The type "window event".
    static int eventType();
    int type() const override { return eventType(); }
    std::unique_ptr<Event> clone() const override { return std::make_unique<WindowEvent>(*this); }

    WWindow* window;
};
