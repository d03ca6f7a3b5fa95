/*
 * Creates spawn points and moves their fields through the text stream and the binary stream. Both
 * routes let Entity handle its part first and then add the four fields of this class. Since the
 * base part may bring in other flags, the pass-through flag is set again after each completed
 * transfer. Binary reading collects its values in locals and stores them only when all have
 * arrived.
 */
#include "game/entity/SpawnPoint.h"

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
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
    // Built once on the first call; the reference stays valid for callers that keep it.
    static const std::vector<String> list{String("Generic"), String("Specific Player"), String("Specific Team"),
                                          String("Flag"), String("Revisit")};
    return list;
}

SpawnPoint::SpawnPoint() { className = String("SpawnPoint"); }

void SpawnPoint::initDefaults() {
    // The base defaults come first, so the flag and the hidden state set below are not overwritten
    // by them.
    Entity::initDefaults();
    setPassThrough();
    hidden = 1;
    type = "Single Player";
    desiredTeam = 0;
    spawnCounter = 0;
    mainDudeOnly = false;
}

void SpawnPoint::describeFields(EntityStream& s) {
    s.beginGroup("Spawn Point");
    Entity::describeFields(s);
    s.beginSection("SpawnPoint");
    s.transferInt("spawnCounter", spawnCounter, 0, KindInt, 0);
    s.transferInt("desiredTeam", desiredTeam, 0, KindInt, 1);
    const std::vector<String>& choices = typeChoices();
    // The size argument follows the list: five choices give 18 * 5 + 5 = 95.
    s.transferChoice("Type", type, "Generic", choices, 18 * static_cast<std::int32_t>(choices.size()) + 5, 2);
    s.transferBool("Main Dude Only", mainDudeOnly, false, KindBool, 3);
    // Adds the ethereal bit to whatever flags the base fields left, keeping the other bits.
    setPassThrough();
}

void SpawnPoint::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        // A refused version ends the read before the base part or any field here is touched.
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
        Entity::serialise(pair);
        if (in.failed()) return;
        // Locals take the values in the order the output branch writes them; a change to one side
        // must be made on the other too.
        std::int32_t counter = 0, team = 0;
        String kind;
        std::uint8_t mainDude = 0;
        in.readInt(counter);
        in.readInt(team);
        in.readString(kind);
        in.readByte(mainDude);
        // A record cut short leaves the point as it was.
        if (!in.failed()) {
            // The four fields change together or not at all, though the base part has already been
            // read by now.
            spawnCounter = counter;
            desiredTeam = team;
            type = kind;
            mainDudeOnly = mainDude != 0;
        }
    } else if (pair.output != nullptr) {
        BOStream& out = *pair.output;
        // The version goes ahead of the base part, since the reader checks it before anything
        // else.
        out.writeInt(kBinaryVersion);
        Entity::serialise(pair);
        out.writeInt(spawnCounter);
        out.writeInt(desiredTeam);
        out.writeString(type);
        out.writeByte(mainDudeOnly ? 1 : 0);
    }
    // Reached after writing as well, and after a record cut short in its last fields; the early
    // returns above skip it.
    setPassThrough();
}
