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
