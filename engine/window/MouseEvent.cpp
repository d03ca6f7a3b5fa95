/*
 * Hands out the type numbers of the mouse events: the function-local static registers the name on
 * the first call and keeps the index, so later calls return the same number.
 */
#include "engine/window/MouseEvent.h"

int MouseMoveEvent::eventType() {
    static const int index = registerEventType("mouse move");
    return index;
}

int MousePressEvent::eventType() {
    static const int index = registerEventType("mouse press");
    return index;
}

int MouseReleaseEvent::eventType() {
    static const int index = registerEventType("mouse release");
    return index;
}

int MouseDoubleEvent::eventType() {
    static const int index = registerEventType("mouse double");
    return index;
}

int MouseWheelEvent::eventType() {
    static const int index = registerEventType("mouse wheel");
    return index;
}
