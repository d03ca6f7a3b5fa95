/*
 * The type is registered on the first call; later calls reuse its index.
 */
#include "engine/gui/WindowEvent.h"

int WindowEvent::eventType() {
    static const int index = registerEventType("window event");
    return index;
}
