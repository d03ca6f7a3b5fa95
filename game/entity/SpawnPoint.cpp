#include "game/entity/SpawnPoint.h"

#include "game/world/World.h"

Entity* SpawnPoint::ClassTypeSpawnPoint::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String SpawnPoint::ClassTypeSpawnPoint::getClassName() { return String("SpawnPoint"); }
std::int32_t SpawnPoint::ClassTypeSpawnPoint::getClassFlags() { return kPlaceable; }

SpawnPoint::ClassTypeSpawnPoint& SpawnPoint::classType() {
    static ClassTypeSpawnPoint type;
    return type;
}

SpawnPoint* SpawnPoint::createUnregistered() { return createOfClass<SpawnPoint>(classType(), false); }

SpawnPoint* SpawnPoint::createRegistered() { return createOfClass<SpawnPoint>(classType(), true); }

const std::vector<String>& SpawnPoint::typeChoices() {
    static const std::vector<String> list{String("Generic"), String("Specific Player"), String("Specific Team"),
                                          String("Flag"), String("Revisit")};
    return list;
}

void SpawnPoint::initDefaults() {
    Entity::initDefaults();
    type = "Single Player";
    desiredTeam = 0;
    spawnCounter = 0;
    mainDudeOnly = false;
}

void SpawnPoint::describeFields(EntityStream& stream) {
    Entity::describeFields(stream);
    stream.transferChoice("Type", type, "Generic", typeChoices(), 0, 3);
    stream.transferInt("desiredTeam", desiredTeam, 0, KindInt, 3);
    stream.transferInt("spawnCounter", spawnCounter, 0, KindInt, 0);
    stream.transferBool("Main Dude Only", mainDudeOnly, false, KindBool, 3);
}
