#pragma once
// What a display tells its listeners: the screen image changed (delivered at
// once, while the change is under way), or the user asked to close the
// window (queued to the next flush).

#include "engine/event/Event.h"

class Display;

class DisplayChangeEvent final : public EventOf<DisplayChangeEvent> {
public:
    explicit DisplayChangeEvent(Display* display) : display(display) {}

    /// The type "display change".
    static int eventType();
    bool isImmediate() const override { return true; }

    Display* display;  ///< not retained
};

class DisplayCloseEvent final : public EventOf<DisplayCloseEvent> {
public:
    explicit DisplayCloseEvent(Display* display, bool endProgram = false) : display(display), endProgram(endProgram) {}

    /// The type "display close".
    static int eventType();

    Display* display;  ///< not retained
    /// A request to end the whole program as Exit does, not only the current screen.
    bool endProgram;
};
