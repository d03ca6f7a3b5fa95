/*
 * Each event class registers its type name on the first eventType() call and keeps the returned
 * number in a function-local static, so later calls, and type() on instances, answer the same
 * value.
 */
#include "game/gui/widgets/ParamEvents.h"

int PlayerChangedEvent::eventType() {
    static const int type = registerEventType("player change");
    return type;
}

int NumberChangedEvent::eventType() {
    static const int type = registerEventType("number change");
    return type;
}

int RandomChangedEvent::eventType() {
    static const int type = registerEventType("random change");
    return type;
}

int ModifierChangedEvent::eventType() {
    static const int type = registerEventType("modifier change");
    return type;
}

int TypeChangedEvent::eventType() {
    static const int type = registerEventType("type change");
    return type;
}
