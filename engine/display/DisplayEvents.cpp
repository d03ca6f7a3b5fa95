/*
 * Registers the two display event types by name, each once on first use.
 */
#include "engine/display/DisplayEvents.h"

int DisplayChangeEvent::eventType() {
    static const int index = registerEventType("display change");
    return index;
}

int DisplayCloseEvent::eventType() {
    static const int index = registerEventType("display close");
    return index;
}
