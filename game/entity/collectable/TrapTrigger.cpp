// The remote trigger: it fires every armed trigger mine of a frequency.

#include "game/core/Tables.h"
#include "game/entity/collectable/Trap.h"
#include "game/world/World.h"

Entity* TrapTrigger::ClassTypeTrapTrigger::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String TrapTrigger::ClassTypeTrapTrigger::getClassName() { return String("TrapTrigger"); }
std::int32_t TrapTrigger::ClassTypeTrapTrigger::getClassFlags() { return kPlaceable; }

TrapTrigger::ClassTypeTrapTrigger& TrapTrigger::classType() {
    static ClassTypeTrapTrigger type;
    return type;
}

TrapTrigger* TrapTrigger::createUnregistered() { return createOfClass<TrapTrigger>(classType(), false); }
TrapTrigger* TrapTrigger::createRegistered() { return createOfClass<TrapTrigger>(classType(), true); }

TrapTrigger::TrapTrigger() { className = String("TrapTrigger"); }

std::int32_t TrapTrigger::getActionCost(EntityHandle user) {
    return Tables::getActionCost(String("Set Trap"), user);
}

void TrapTrigger::setTrapCounter(std::int32_t actor, std::int32_t value) {
    if (theWorld == nullptr) return;
    // A command reaches only a trigger its actor holds; whose mines go off
    // does not matter.
    Entity* holder = theWorld->lookup(optionHandle(actor));
    if (holder == theWorld->getNullEntity() || holder->deleted || !holder->hasItem(ownHandle)) return;
    theWorld->checkTrapList(value);
}
