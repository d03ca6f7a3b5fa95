// The saved-game state chunk "<sgd>": the World's clocks, counters, random
// state, turn order, view origin and readable entries, followed by the
// continuation block "<sgc>" and the hosted server's timing block "<SSG>".
//
// "<sgd>" is written as version 5. What an exact continuation after a reload
// needs beyond it (the wind, the next relation relaxation, the multiplayer
// countdown's end, the sky state and the line-of-sight cache) goes into
// "<sgc>", found by its tag as "<SSG>" is, so a reader of version 5 skips
// nothing it knows. Files of an earlier build carry version 6 with those
// fields inline and no cache; they still read.

#include "engine/sound/SoundManager.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "engine/time/Clock.h"
#include "game/net/Client.h"
#include "game/world/VariableSet.h"
#include "game/world/World.h"

namespace {

constexpr std::int32_t kSaveDataVersion = 5;
/// The earlier build's version with the continuation fields inline.
constexpr std::int32_t kInlineContinuationVersion = 6;
constexpr const char* kContinuationTag = "<sgc>";
constexpr std::int32_t kContinuationVersion = 1;
/// Key, answer and tick flag.
constexpr std::uint64_t kSightEntryBytes = 6;
/// Pairs of 16-bit table indexes; far more than any mission keeps.
constexpr std::uint64_t kMaxSightEntries = 1u << 22;
constexpr std::uint32_t kMaxTurnGroups = 65535;
constexpr std::uint32_t kMaxEntries = 1u << 16;
/// "CT", NUL, "1", NUL, the key and the member count.
constexpr std::uint64_t kSmallestTurnGroup = 12;

/// The tag of the next header, the stream left where it was.
String peekTag(BIStream& in) {
    const std::int32_t at = in.tell();
    StreamHeader header;
    header.read(in);
    const String tag = header.tag;
    in.clearState(0);
    in.seek(at);
    return tag;
}

}  // namespace

void World::writeContinuation(BOStream& out) {
    StreamHeader(String(kContinuationTag), kContinuationVersion).write(out);
    out.writeFloat(windDirection.x);
    out.writeFloat(windDirection.y);
    out.writeFloat(windDirection.z);
    out.writeFloat(windSpeed);
    out.writeInt64(nextWindChange);
    out.writeInt64(nextRelationRelax);
    out.writeInt64(countdownEnd);
    out.writeUShort(skyState);
    // The cache answers for up to five ticks: a continuation must find the
    // same answers, stale ones included, that the running game would.
    out.writeUInt(static_cast<std::uint32_t>(losCache.entries.size()));
    for (const auto& [key, entry] : losCache.entries) {
        out.writeUInt(key);
        out.writeByte(entry.visible);
        out.writeByte(entry.computedInTick);
    }
}

void World::readContinuationFields(BIStream& in) {
    in.readFloat(windDirection.x);
    in.readFloat(windDirection.y);
    in.readFloat(windDirection.z);
    in.readFloat(windSpeed);
    in.readInt64(nextWindChange);
    in.readInt64(nextRelationRelax);
    in.readInt64(countdownEnd);
    in.readUShort(skyState);
}

bool World::readContinuation(BIStream& in) {
    StreamHeader header;
    header.read(in);
    readContinuationFields(in);
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, kSightEntryBytes, kMaxSightEntries)) {
        in.setState(Stream::kFail);
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t key = 0;
        LosEntry entry;
        in.readUInt(key);
        in.readByte(entry.visible);
        in.readByte(entry.computedInTick);
        if (in.failed()) break;
        losCache.entries[key] = entry;
    }
    return !in.failed();
}

bool World::writeSaveData(BOStream& out, Client* client) {
    StreamHeader(String("<sgd>"), kSaveDataVersion).write(out);
    out.writeFloat(tickTimeAccumulator);
    out.writeInt(tickCount);
    out.writeInt(frameCount);
    out.writeInt(baseSeed);
    out.writeUInt(random.seed);
    out.writeFloat(nextTickTime);
    out.writeInt64(gameClock);
    out.writeInt(turnMode);
    out.writeByte(earlyCampaign);
    out.writeUShort(currentTurnGroup);
    out.writeFloat(inverseTurnDuration);
    out.writeFloat(recoveryFraction);
    out.writeInt64(lastPeriodicUpdate);
    out.writeUInt(static_cast<std::uint32_t>(turnGroups.size()));
    for (const TurnGroup& group : turnGroups) group.write(out);
    const Vector3& origin = map.projection().origin();
    out.writeFloat(origin.x);
    out.writeFloat(origin.y);
    out.writeFloat(origin.z);
    out.writeByte(map.isEncounter() ? 1 : 0);
    writeStringList(out, dataEntryTitles);
    out.writeUInt(static_cast<std::uint32_t>(dataEntryLines.size()));
    for (const std::vector<String>& lines : dataEntryLines) writeStringList(out, lines);
    writeContinuation(out);
    if (client == nullptr || client->server == nullptr) return false;
    client->server->writeSaveState(out);
    return !out.failed();
}

bool World::readSaveData(BIStream& in, Client* client) {
    StreamHeader header;
    header.read(in);
    if (header.tag != "<sgd>") return false;
    const std::int32_t version = header.version;
    in.readFloat(tickTimeAccumulator);
    in.readInt(tickCount);
    in.readInt(frameCount);
    in.readInt(baseSeed);
    in.readUInt(random.seed);
    in.readFloat(nextTickTime);
    in.readInt64(gameClock);
    in.readInt(turnMode);
    in.readByte(earlyCampaign);
    in.readUShort(currentTurnGroup);
    in.readFloat(inverseTurnDuration);
    in.readFloat(recoveryFraction);
    in.readInt64(lastPeriodicUpdate);
    if (version >= 3) {
        std::uint32_t count = 0;
        in.readUInt(count);
        if (in.failed() || !streamlimits::countFits(in, count, kSmallestTurnGroup, kMaxTurnGroups)) {
            in.setState(Stream::kFail);
            return false;
        }
        turnGroups.resize(count);
        for (TurnGroup& group : turnGroups) group.read(in);
    }
    if (version >= 2) {
        Vector3 origin;
        in.readFloat(origin.x);
        in.readFloat(origin.y);
        in.readFloat(origin.z);
        map.projection().setOrigin(origin);
        soundManager().setListenerPosition(origin.x, origin.y, origin.z);
    }
    if (version >= 4) {
        std::uint8_t encounter = 0;
        in.readByte(encounter);
        map.setEncounter(encounter != 0);
    }
    if (version >= 5) {
        std::vector<String> titles;
        if (!readStringList(in, titles, kMaxEntries)) return false;
        dataEntryTitles = std::move(titles);
        std::uint32_t entries = 0;
        in.readUInt(entries);
        if (in.failed() || !streamlimits::countFits(in, entries, 4, kMaxEntries)) {
            in.setState(Stream::kFail);
            return false;
        }
        dataEntryLines.assign(entries, std::vector<String>());
        for (std::vector<String>& lines : dataEntryLines) {
            if (!readStringList(in, lines, kMaxEntries)) return false;
        }
    }
    // A cache from before the save would answer for another game.
    losCache.entries.clear();
    continuationRestored_ = false;
    if (version == kInlineContinuationVersion) {
        readContinuationFields(in);
        continuationRestored_ = !in.failed();
    } else if (!in.failed() && peekTag(in) == kContinuationTag) {
        if (!readContinuation(in)) return false;
        continuationRestored_ = true;
    }
    if (client == nullptr) return false;
    lastFrameTime = currentTimeMs();
    if (client->server == nullptr) return false;
    // A game saved without a hosted server has no timing block; the host's
    // own timing stands.
    if (!in.failed() && peekTag(in) == "<SSG>") client->nextFrameTick = client->server->readSaveState(in);
    return !in.failed();
}
