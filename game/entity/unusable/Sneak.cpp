#include "game/entity/unusable/Sneak.h"

Entity* Sneak::ClassTypeSneak::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Sneak::ClassTypeSneak::getClassName() { return String("Sneak"); }
std::int32_t Sneak::ClassTypeSneak::getClassFlags() { return kInline; }

Sneak::ClassTypeSneak& Sneak::classType() {
    static ClassTypeSneak type;
    return type;
}

Sneak* Sneak::createUnregistered() { return createOfClass<Sneak>(classType(), false); }

Sneak* Sneak::createRegistered() { return createOfClass<Sneak>(classType(), true); }
