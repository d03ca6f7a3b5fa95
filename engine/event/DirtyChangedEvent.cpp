/*
 * Registers the event type on first use and keeps its index.
 */
#include "engine/event/DirtyChangedEvent.h"

int DirtyChangedEvent::eventType() {
    static const int index = registerEventType("dirty changed");
    return index;
}
