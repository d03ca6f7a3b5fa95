// The entity snapshot that restarts each game of a multiplayer series, the
// developer's reports over the entity table, and the state checksum that
// tells two runs of the same mission apart.

#include "engine/file/ChecksumFile.h"
#include "engine/file/RamFile.h"
#include "engine/report/ErrorReporter.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/Entity.h"
#include "game/entity/combat/CombatText.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"

namespace {

/// Sets saveGameMode for a scope and puts the previous value back.
class SaveGameModeScope {
public:
    // The member initializer saves the old value before the body sets the flag, so nested scopes
    // unwind to what each one found.
    SaveGameModeScope() : previous_(saveGameMode) { saveGameMode = true; }
    ~SaveGameModeScope() { saveGameMode = previous_; }
    SaveGameModeScope(const SaveGameModeScope&) = delete;
    SaveGameModeScope& operator=(const SaveGameModeScope&) = delete;

private:
    bool previous_;
};

// The text goes through "%s", so a percent sign in an entity name or path prints as it is and is
// not read as a format.
void reportLine(const String& line) { reportWarning("game/world/world-entities", 1900, "%s", line.c_str()); }

}  // namespace

// An existing snapshot is never overwritten: a second call returns true and keeps the first state.
// Only a failed write or a failed restore drops it, after which the next call writes a new one.
bool World::takeSnapshot() {
    if (snapshotFile) return true;
    snapshotFile = makeRef<StringFile>();
    BOStream out(true, snapshotFile.get());
    Status silent;
    bool written = false;
    {
        const SaveGameModeScope mode;
        written = writeEntities(out, silent);
    }
    saveGameMode = false;
    if (!written) {
        // Drop the partial file, or the next call would take it for a finished snapshot and
        // restoreSnapshot() would read it.
        snapshotFile = Ref<StringFile>();
        return false;
    }
    return true;
}

// Without a snapshot this returns false with the entities untouched, though endTick and
// multiplayerTimedOut are already reset. A failed read also returns false, but by then the old
// entities have been destroyed and the snapshot is dropped, so the caller can't simply try again.
bool World::restoreSnapshot() {
    endTick = -1;
    multiplayerTimedOut = 0;
    if (!snapshotFile) return false;
    destroyAllEntities();
    if (turnMode == 1 || turnMode == 2) {
        turnGroups.clear();
        turnMode = 0;
    }
    // The snapshot's text is read in place: keep it while the read runs.
    const String bytes = snapshotFile->text();
    Ref<RamFile> memory = makeRef<RamFile>();
    memory->openReadOnly(bytes.c_str(), static_cast<std::int32_t>(bytes.length()));
    BIStream in(true, memory.get());
    in.seek(0);
    Status silent;
    {
        // The scope spans startAllEntities() as well as the read, and closes before players, teams
        // and triggers are reset.
        const WorldStateReadScope reading;
        saveGameMode = true;
        if (!readEntities(in, false, silent)) {
            saveGameMode = false;
            snapshotFile = Ref<StringFile>();
            return false;
        }
        startAllEntities(true);
    }
    saveGameMode = false;
    respawnRestoredPlayers();
    // Starts at 1: team 0 is left out of the round reset.
    for (std::size_t team = 1; team < teams.size(); ++team) teams[team].resetForNewRound();
    for (Player& player : players) player.resetForNewRound();
    worldTriggerHooks().resetAll(triggers);
    // The limit is scaled by 1000 to the clock's units: 90.5 ends the countdown 90500 past
    // gameClock. A limit of zero or less leaves countdownEnd as it was.
    if (gameSettings.gameTimeLimit > 0.0f) {
        countdownEnd = gameClock + static_cast<std::int64_t>(gameSettings.gameTimeLimit * 1000.0f);
    }
    return true;
}

// Slot 12 with a count of 3 gives "12. Class (name) x 3 path"; a count of 1 is left out. The index
// isn't checked, so it must lie inside the table.
String World::entityReportLine(std::size_t index) {
    Entity* entity = entityTable[index].entity;
    String name;
    if (entity->isController()) {
        // A negative index turns into a huge unsigned value, so the single bound check below
        // rejects it too and the name stays empty.
        const auto owner = static_cast<std::size_t>(entity->playerIndex);
        if (owner < players.size()) name = players[owner].name;
    } else {
        name = worldEntityHooks().displayName(entity);
    }
    String detail;
    if (entity->getCount() > 1) detail.format("x %d ", static_cast<int>(entity->getCount()));
    if (entity->deleted) detail += "- *destroyed* ";
    detail += entity->entPath;
    String line;
    line.format("%d. %s (%s) %s", static_cast<int>(index), entity->getClassType().getClassName().c_str(), name.c_str(),
                detail.c_str());
    return line;
}

void World::printEntities() {
    reportLine(String("=== printing entities ==="));
    for (std::size_t i = 0; i < entityTable.size(); ++i) {
        if (entityTable[i].entity != nullEntity) reportLine(entityReportLine(i));
    }
    reportLine(String("========================="));
}

namespace {

// Clearing needs its own pass: in a joint loop, a mark set from an early slot would be wiped on
// reaching a later one. Slots are dereferenced unchecked, since an empty one points to nullEntity.
void markReachableEntities(const std::vector<EntityTableSlot>& table) {
    for (const EntityTableSlot& slot : table) slot.entity->reachable = false;
    for (const EntityTableSlot& slot : table) {
        if (slot.entity->isOnMap()) worldEntityHooks().markReachable(*slot.entity);
    }
}

}  // namespace

void World::printLeakedEntities() {
    markReachableEntities(entityTable);
    reportLine(String("=== printing leaked entities ==="));
    for (std::size_t i = 1; i < entityTable.size(); ++i) {
        if (entityTable[i].entity != nullEntity && !entityTable[i].entity->reachable) reportLine(entityReportLine(i));
    }
    reportLine(String("========================="));
}

// Removes what the marking didn't reach from entities on the map, plus every CombatFX, reachable
// or not. Marks are taken once, before the first removal.
void World::deleteLeakedEntities() {
    markReachableEntities(entityTable);
    reportLine(String("=== deleting leaked entities ==="));
    for (std::size_t i = 1; i < entityTable.size(); ++i) {
        EntityHandle handle = handleOfSlot(i);
        Entity* entity = lookup(handle);
        if (entity == nullEntity) continue;
        if (!entity->reachable) {
            reportLine(entityReportLine(i));
            entity->remove();
        }
        // Look the handle up again, as remove() may have ended the entity and left the old pointer
        // unusable.
        entity = lookup(handle);
        if (entity != nullEntity && entity->getClassType().getClassName() == "CombatFX") {
            reportLine(String("deleting CombatFX aswell"));
            entity->remove();
        }
    }
    reportLine(String("========================="));
}

// Two runs compare equal only if they write the same values in the same order, so reordering or
// adding a field changes every checksum.
std::uint32_t World::stateChecksum() {
    Ref<ChecksumFile> sum = makeRef<ChecksumFile>();
    BOStream out(true, sum.get());
    out.writeInt(tickCount);
    out.writeInt64(gameClock);
    out.writeUInt(random.seed);
    out.writeInt(baseSeed);
    out.writeUInt(static_cast<std::uint32_t>(entityTable.size()));
    for (std::size_t i = 0; i < entityTable.size(); ++i) {
        const EntityTableSlot& slot = entityTable[i];
        // Written for empty slots too, so runs whose entities match but whose slot reuse differs
        // still get different input.
        out.writeUShort(slot.serial);
        out.writeUShort(slot.nextFree);
        if (slot.entity == nullEntity) continue;
        out.writeString(slot.entity->getClassType().getClassName());
        worldEntityHooks().writeFieldValues(*slot.entity, out);
    }
    for (std::int8_t value : relations) out.writeSignedByte(value);
    for (std::int8_t value : defaultRelations) out.writeSignedByte(value);
    timers.write(out);
    variables.write(out);
    out.writeFloat(windDirection.x);
    out.writeFloat(windDirection.y);
    out.writeFloat(windDirection.z);
    out.writeFloat(windSpeed);
    out.writeInt64(nextWindChange);
    out.writeInt64(nextRelationRelax);
    return sum->checksum();
}
