/*
 * Each event class registers its type once, on first use, and then returns the kept index.
 */
#include "engine/window/KeyEvent.h"

int KeyPressEvent::eventType() {
    static const int index = registerEventType("key press");
    return index;
}

int KeyReleaseEvent::eventType() {
    static const int index = registerEventType("key release");
    return index;
}
