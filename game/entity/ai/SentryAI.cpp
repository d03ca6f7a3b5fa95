#include "game/entity/ai/SentryAI.h"

#include "game/world/World.h"

Entity* SentryAI::ClassTypeSentryAI::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String SentryAI::ClassTypeSentryAI::getClassName() { return String("SentryAI"); }
std::int32_t SentryAI::ClassTypeSentryAI::getClassFlags() { return kInline | kBrain; }

SentryAI::ClassTypeSentryAI& SentryAI::classType() {
    static ClassTypeSentryAI type;
    return type;
}

SentryAI* SentryAI::createUnregistered() { return createOfClass<SentryAI>(classType(), false); }

SentryAI* SentryAI::createRegistered() { return createOfClass<SentryAI>(classType(), true); }
