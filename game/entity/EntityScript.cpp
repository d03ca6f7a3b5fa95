// Entity defaults: script state, speech, turns, persistence and end of life.

#include "game/entity/Entity.h"

// ---- Script state, speech, turns, persistence and end of life
bool Entity::isActivated() { return true; }
void Entity::activate() {}
void Entity::deactivate() {}
void Entity::useFood(EntityHandle) {}
void Entity::useDrug(EntityHandle) {}
void Entity::useFruit(const String&) {}
bool Entity::isOnMap() { return !footprint.isZero(); }
std::int32_t Entity::getQuantity(const QuantityType&, const Zone&) { return 0; }
void Entity::kill(const String&) {}
void Entity::setActive(bool) {}
bool Entity::isActive() { return false; }
bool Entity::areScriptEventsEnabled() { return false; }
void Entity::setLocked(bool) {}
void Entity::showStatus() {}
String Entity::getRandomSpeech() { return String(); }
String Entity::getClickSpeech() { return String(); }
void Entity::setRandomSpeech(const String&) {}
void Entity::setClickSpeech(const String&) {}
void Entity::executeCommand(const NetCommand&) {}
bool Entity::canActInTurn() { return false; }
void Entity::setHavingTurn(bool) {}
bool Entity::isHavingTurn() { return false; }
void Entity::setOverwatch(bool) {}
bool Entity::isOnOverwatch() { return false; }
void Entity::startTurn() {}
void Entity::endTurn() {}
bool Entity::isSneakLinked() { return false; }
// The entity's stored forms are in EntityFields.cpp.
