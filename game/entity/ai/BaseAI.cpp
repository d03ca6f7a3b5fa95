#include "game/entity/ai/BaseAI.h"

#include "game/entity/EntityStream.h"
#include "game/world/World.h"

Entity* BaseAI::ClassTypeBaseAI::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String BaseAI::ClassTypeBaseAI::getClassName() { return String("BaseAI"); }
std::int32_t BaseAI::ClassTypeBaseAI::getClassFlags() { return kInline | kBrain; }

BaseAI::ClassTypeBaseAI& BaseAI::classType() {
    static ClassTypeBaseAI type;
    return type;
}

BaseAI* BaseAI::createUnregistered() { return createOfClass<BaseAI>(classType(), false); }

BaseAI* BaseAI::createRegistered() { return createOfClass<BaseAI>(classType(), true); }

void BaseAI::describeFields(EntityStream& stream) {
    Entity::describeFields(stream);
    stream.transferBool("Hold Still", holdStill, false, KindBool, 3);
}

EntityHandle BaseAI::getController() {
    if (theWorld == nullptr) return EntityHandle();
    Entity* actor = theWorld->lookup(attached);
    if (actor == theWorld->getNullEntity()) return EntityHandle();
    const std::int32_t index = actor->playerIndex;
    if (index < 0 || static_cast<std::size_t>(index) >= theWorld->players.size()) return EntityHandle();
    return theWorld->players[static_cast<std::size_t>(index)].controller;
}
