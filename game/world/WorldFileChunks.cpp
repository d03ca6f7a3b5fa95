// The run of world chunks that missions and saved games share, read for
// every version from 1 to 70 and written as version 70. Each chunk's counts
// are checked against the bytes left before anything is made for them; a
// chunk that fails throws XMissionRead naming it.

#include <cstring>

#include "engine/exception/Exception.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamLimits.h"
#include "game/entity/EntityFiles.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"

namespace {

constexpr std::uint32_t kMaxPlayers = 1000;
// Legacy files before version 24 store no player count and hold exactly this many records.
constexpr std::uint32_t kLegacyPlayers = 32;
constexpr std::uint32_t kMaxZones = 1u << 16;
constexpr std::uint32_t kMaxStrings = 1u << 16;
/// The smallest stored record of each kind: a tag of a few letters, its NUL
/// and a version digit with its NUL.
constexpr std::uint64_t kSmallestZone = 16;
constexpr std::uint64_t kSmallestPlayer = 12;
constexpr std::uint64_t kSmallestObjective = 10;
constexpr std::uint64_t kSmallestEmitter = 18;

// Called after a group of reads: values taken from the stream are not to be relied on until this
// returns.
void ensure(BIStream& in, const char* chunk) {
    if (in.failed()) throwMissionRead(chunk);
}

// The count is tested before the caller resizes anything, so a corrupt one cannot force a huge
// allocation. For zones, a count of 100 needs room for at least 100 * 16 = 1600 bytes and must
// also respect the cap. A refused count marks the stream failed before throwing.
std::uint32_t readChunkCount(BIStream& in, std::uint64_t bytesEach, std::uint32_t cap, const char* chunk) {
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, bytesEach, cap)) {
        in.setState(Stream::kFail);
        throwMissionRead(chunk);
    }
    return count;
}

// The 81 entries form a 9 by 9 table of signed values stored as raw bytes, so 0xFE becomes -2. On
// a short read the table keeps its old contents and nothing is thrown here; the caller has to
// follow with ensure.
void readRelationTable(BIStream& in, std::array<std::int8_t, 81>& table) {
    std::uint8_t bytes[81];
    in.read(bytes, sizeof bytes);
    if (in.failed()) return;
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::int8_t>(bytes[i]);
}

void writeRelationTable(BOStream& out, const std::array<std::int8_t, 81>& table) {
    std::uint8_t bytes[81];
    for (std::size_t i = 0; i < table.size(); ++i) bytes[i] = static_cast<std::uint8_t>(table[i]);
    out.write(bytes, sizeof bytes);
}

// Moves past data that has no use any more, in pieces of at most 256 bytes: 1024 takes four reads.
// A failed stream ends the loop early, and ensure then throws.
void skipBytes(BIStream& in, std::uint32_t count, const char* chunk) {
    std::uint8_t buffer[256];
    while (count > 0 && !in.failed()) {
        const std::uint32_t step = count < sizeof buffer ? count : static_cast<std::uint32_t>(sizeof buffer);
        in.read(buffer, step);
        count -= step;
    }
    ensure(in, chunk);
}

// Reads into a local list first, so a failure leaves the caller's list as it was.
void readStrings(BIStream& in, std::vector<String>& out, const char* chunk) {
    std::vector<String> read;
    if (!readStringList(in, read, kMaxStrings)) throwMissionRead(chunk);
    out = std::move(read);
}

void readColour(BIStream& in, ColorVector& c) {
    in.readFloat(c.r);
    in.readFloat(c.g);
    in.readFloat(c.b);
}

void writeColour(BOStream& out, const ColorVector& c) {
    out.writeFloat(c.r);
    out.writeFloat(c.g);
    out.writeFloat(c.b);
}

}  // namespace

// Chunks carry no tags or lengths here, so the order of these reads is the file format itself:
// moving one, or getting its version range wrong, misreads everything after it. Modern versions
// must stay in step with writeCommonChunks. An exception can leave the World partly filled, since
// earlier chunks are already stored.
void World::readCommonChunks(BIStream& in, std::int32_t version, bool legacy, bool savedGame, Status& status) {
    // Versions of each chunk: the legacy reader (below 50) has its own limits.
    const auto since = [&](std::int32_t modern, std::int32_t old) {
        // A modern limit of 1 means every modern version has the chunk. since(1, 22) is false for
        // legacy version 21 and true for 22 and for 50.
        return legacy ? version >= old : version >= modern;
    };
    const auto readTriggers = [&] {
        if (!worldTriggerHooks().read(triggers, in)) throwMissionRead("Triggers");
    };

    {
        // Held until the end of this block, so it spans the entity read and is released before the
        // triggers are read.
        const std::shared_ptr<void> savedFields = worldEntityHooks().savedGameFields(savedGame);
        const bool applyTemplates = !savedGame && !openingForEditing(savedGame);
        if (since(1, 11) && !readEntities(in, applyTemplates, status)) throwMissionRead("Entities");
    }
    // Triggers sit here in legacy files and in version 50; from 51 on they follow the minimap. The
    // two conditions exclude each other, so they are read at most once.
    if (legacy ? version >= 13 : version == 50) readTriggers();
    if (since(1, 14)) {
        const std::uint32_t count = readChunkCount(in, kSmallestZone, kMaxZones, "Zones");
        zones.resize(count);
        for (Zone& zone : zones) zone.read(in);
        ensure(in, "Zones");
    }
    if (since(1, 15)) {
        std::uint32_t count = kLegacyPlayers;
        if (!legacy || version >= 24) {
            in.readUInt(count);
            if (in.failed() || count > kMaxPlayers) throwMissionRead("Players", 0);
        }
        // Also covers the fixed legacy count, which never passed through a count read: 32 players
        // need at least 32 * 12 = 384 bytes.
        if (!streamlimits::countFits(in, count, kSmallestPlayer, kMaxPlayers)) throwMissionRead("Players", 0);
        players.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!players[i].read(in)) throwMissionRead("Players", static_cast<std::int32_t>(i));
            // The index comes from the position in the list and is set after the read, so it
            // replaces whatever the record held.
            players[i].index = static_cast<std::int32_t>(i);
        }
        // No team count is stored; the size of teams decides how many records are read and
        // written.
        for (std::size_t i = 0; i < teams.size(); ++i) {
            if (!teams[i].read(in)) throwMissionRead("Teams", static_cast<std::int32_t>(i));
        }
    }
    if (since(1, 16)) {
        if (!timers.read(in)) throwMissionRead("Timer");
        if (!variables.read(in)) throwMissionRead("Vars");
    }
    if (since(1, 22)) {
        readRelationTable(in, defaultRelations);
        ensure(in, "Align");
    } else {
        // Versions 17 to 21 hold a 1024-byte block here instead of the table. It is skipped to
        // reach the next chunk, and defaults are built below.
        if (legacy && version >= 17) skipBytes(in, 1024, "Align");
        defaultRelations.fill(0);
        // Fills the diagonal, each side toward itself: side 3 is entry 3 * 9 + 3 = 30. Side 0 is
        // then put back to 0, so it has no such bond.
        for (std::size_t side = 0; side < 9; ++side) defaultRelations[side * 9 + side] = 10;
        defaultRelations[0] = 0;
    }
    if (since(1, 18) && !readSpeechList(in)) throwMissionRead("Speech");
    if (legacy ? version >= 19 : version <= 57) {
        in.readString(mplayerHeader.speechFilePath);
        ensure(in, "Speech");
    }
    if (!legacy || version >= 19) loadSpeechFile(String());
    if (since(1, 22)) {
        readRelationTable(in, relations);
        ensure(in, "Align");
    } else {
        // Only version 21 has this second block. By now defaultRelations is settled, whether read
        // or built.
        if (legacy && version == 21) skipBytes(in, 1024, "Align");
        resetRelations();
    }
    if (since(1, 23)) {
        const std::uint32_t count = readChunkCount(in, kSmallestObjective, MPlayerHeader::kMaxListCount, "Minimap");
        minimapObjectives.resize(count);
        for (MinimapObjective& objective : minimapObjectives) objective.read(in);
        ensure(in, "Minimap");
    }
    // Present in legacy files from 23 and in versions 50 and 51. A zero flag clears the image, so
    // one from an earlier load does not linger.
    if (legacy ? version >= 23 : version <= 51) {
        std::uint8_t hasImage = 0;
        in.readByte(hasImage);
        if (hasImage != 0) {
            Ref<ImageZAR> image = makeRef<ImageZAR>();
            image->read(in);
            mplayerHeader.minimapImage = image;
        } else {
            mplayerHeader.minimapImage = Ref<ImageZAR>();
        }
        ensure(in, "Minimap");
    }
    // Everything below exists only in modern files.
    if (legacy) return;

    if (version >= 51) readTriggers();
    if (version >= 53) {
        in.readByte(forceStartHour);
        in.readInt(startHour);
        ensure(in, "StartHour");
    }
    if (version == 55 || version == 56) {
        in.readInt(mplayerHeader.gameType);
        ensure(in, "GameType");
    }
    if (version >= 59) {
        const std::uint32_t count = readChunkCount(in, kSmallestEmitter, AmbientSound::kMaxListCount, "Ambient");
        ambientEmitters.resize(count);
        for (AmbientSound& emitter : ambientEmitters) emitter.read(in);
        ensure(in, "Ambient");
    }
    if (version >= 61) {
        in.readFloat(ambientMusicTimer);
        in.readString(ambientMusic);
        readStrings(in, ambientOverlays, "Music");
        // Derived from the list just read, so the two agree.
        ambientOverlayCount = static_cast<std::int32_t>(ambientOverlays.size());
    }
    // Two strings that only versions 61 to 65 carry, read just to step over them.
    if (version >= 61 && version <= 65) {
        String discarded;
        in.readString(discarded);
        in.readString(discarded);
        ensure(in, "Music");
    }
    if (version >= 63) {
        in.readByte(nukeTriggersOnExit);
        in.readByte(isBunker);
        in.readByte(allowVehicles);
        ensure(in, "Flags");
    }
    if (version >= 64) {
        readStrings(in, objectives, "Objectives");
        readStrings(in, completedObjectives, "Objectives");
    }
    if (version >= 65) {
        ColorVector light;
        ColorVector ambient;
        readColour(in, light);
        readColour(in, ambient);
        ensure(in, "Colours");
        // The map is touched only once all six floats have arrived. The flag tells initTimeOfDay
        // that the colours came from the file; it may keep them for a single-player saved game,
        // and clears the flag afterwards.
        map.setLightColor(light);
        map.setAmbientColor(ambient);
        missionHasLightColours = true;
    }
    if (version >= 68) in.readByte(kavdexPending);
    if (version >= 69) in.readByte(minimapActive);
    ensure(in, "Flags");
}

// Mirrors the version 70 path of readCommonChunks, so fields confined to older versions, such as
// the speech path, minimap image and game type, are not written. Every early return leaves ok
// false.
void World::writeCommonChunks(BOStream& out, Status& status, bool& ok) {
    ok = false;
    if (!writeEntities(out, status)) return;
    out.writeUInt(static_cast<std::uint32_t>(zones.size()));
    for (const Zone& zone : zones) zone.write(out);
    if (out.failed()) return;
    out.writeUInt(static_cast<std::uint32_t>(players.size()));
    for (Player& player : players) {
        if (!player.write(out)) return;
    }
    for (const Team& team : teams) {
        if (!team.write(out)) return;
    }
    if (!timers.write(out) || !variables.write(out)) return;
    writeRelationTable(out, defaultRelations);
    if (!writeSpeechList(out)) return;
    writeRelationTable(out, relations);
    out.writeUInt(static_cast<std::uint32_t>(minimapObjectives.size()));
    for (const MinimapObjective& objective : minimapObjectives) {
        if (!objective.write(out)) return;
    }
    if (!worldTriggerHooks().write(triggers, out)) return;
    out.writeByte(forceStartHour);
    out.writeInt(startHour);
    out.writeUInt(static_cast<std::uint32_t>(ambientEmitters.size()));
    for (const AmbientSound& emitter : ambientEmitters) {
        if (!emitter.write(out)) return;
    }
    out.writeFloat(ambientMusicTimer);
    out.writeString(ambientMusic);
    // The count written is the list's own: a reader takes it as both.
    writeStringList(out, ambientOverlays);
    out.writeByte(nukeTriggersOnExit);
    out.writeByte(isBunker);
    out.writeByte(allowVehicles);
    writeStringList(out, objectives);
    writeStringList(out, completedObjectives);
    writeColour(out, map.getLightColor());
    writeColour(out, map.getAmbientColor());
    out.writeByte(kavdexPending);
    out.writeByte(minimapActive);
    // Catches failures of the plain writes above, whose results are not tested one by one.
    ok = !out.failed();
}
