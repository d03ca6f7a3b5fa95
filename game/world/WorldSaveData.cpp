// The saved-game state chunk "<sgd>": the World's clocks, counters, random
// state, turn order, view origin and readable entries, followed by the
// continuation block "<sgc>" and the hosted server's timing block "<SSG>".
//
// "<sgd>" is written as version 5. What an exact continuation after a reload
// needs beyond it (the wind, the next relation relaxation, the multiplayer
// countdown's end, the sky state and the line-of-sight cache) goes into
// "<sgc>", found by its tag as "<SSG>" is, so a reader of version 5 skips
// nothing it knows, and a chunk of any later version reads as version 5.
// Files of an earlier build carry version 6 with those fields inline and no
// cache; they still read, told apart by what follows the version-5 fields.
//
// "<sgc>" version 2 adds every entity's map presence and the orders of the
// light list, the tag index and the armed traps: an entity's stored form
// rebuilds its box only from its sprite, the map's cells list entities in the
// order they were last filed, which searches follow, and the lists are in the
// order entities registered (light sums, the first entity of a tag, the order
// traps go off), not in table order as a reload would rebuild them. Version 1
// blocks still read, without them. Version 3 adds the brain extraction's
// subject and whether it is done, which a switch sets while a game runs.
// Version 4 adds the exit grids' flag, version 5 the triggers' debrief list,
// version 6 the triggers a developer's live view forced to fire at their next
// check (missions and trigger files never store the flag), version 7 the
// orders given that no tick has run yet (queued, sent and pending at the
// host), as one sized record a reader without a client passes over, version 8
// the minimap's jam, which an item action sets while a game runs.

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <set>
#include <unordered_set>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/map/MapRegion.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sound/SoundManager.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "engine/time/Clock.h"
#include "game/core/GameTime.h"
#include "game/entity/Entity.h"
#include "game/net/Client.h"
#include "game/world/HandleMerge.h"
#include "game/world/VariableSet.h"
#include "game/world/World.h"
#include "game/world/WorldServerHooks.h"
#include "game/world/WorldTriggerHooks.h"

namespace {

/// The clocks and counts of "<sgd>", held aside until they are checked.
struct SavedClocks {
    float tickTimeAccumulator = 0.0f;
    std::int32_t tickCount = 0;
    std::int32_t frameCount = 0;
    float nextTickTime = 0.0f;
    std::int64_t gameClock = 0;
    std::int64_t lastPeriodicUpdate = 0;
};

/// The longer of the periodic update's two periods.
constexpr std::int64_t kLongestUpdatePeriod = 3600000;

/// What a running game reaches, every bound taken from the clock: a date the
/// game can show, counts up to the last tick (a game at the last tick would
/// load and never tick again: no game to go on with), the next tick time within one
/// tick of the ticks run (as the frame works it out), the last periodic
/// update within one period of the clock. Anything else adds past its range
/// in the ticks after a load.
bool savedClocksFit(const SavedClocks& c, float tickLength) {
    if (!GameTime::isShownClock(c.gameClock)) return false;
    const auto countFits = [](std::int32_t count) { return count >= 0 && count <= World::kLastTickCount; };
    if (!countFits(c.tickCount) || c.tickCount == World::kLastTickCount || !countFits(c.frameCount)) return false;
    const float ticksRun = static_cast<float>(c.tickCount) * tickLength;
    if (!(std::fabs(c.nextTickTime - ticksRun) <= tickLength)) return false;
    const float latestTime = static_cast<float>(World::kLastTickCount) * tickLength;
    if (!(std::fabs(c.tickTimeAccumulator) <= latestTime)) return false;
    return c.lastPeriodicUpdate >= -kLongestUpdatePeriod && c.lastPeriodicUpdate <= c.gameClock + kLongestUpdatePeriod;
}

constexpr std::int32_t kSaveDataVersion = 5;
/// The earlier build's version with the continuation fields inline.
constexpr std::int32_t kInlineContinuationVersion = 6;
/// Wind, wind speed, three clocks and the sky state.
constexpr std::uint64_t kInlineContinuationBytes = 4 * 4 + 3 * 8 + 2;
constexpr const char* kContinuationTag = "<sgc>";
constexpr std::int32_t kContinuationVersion = 8;
/// The first version with the entities' map presence.
constexpr std::int32_t kPresenceVersion = 2;
/// The first version with the brain extraction.
constexpr std::int32_t kExtractionVersion = 3;
/// The continuation version that added the exit grids' flag.
constexpr std::int32_t kExitGridVersion = 4;
/// The continuation version that added the debrief list.
constexpr std::int32_t kDebriefVersion = 5;
/// The continuation version that added the forced triggers.
constexpr std::int32_t kForcedTriggersVersion = 6;
/// The continuation version that added the orders in flight.
constexpr std::int32_t kOrdersInFlightVersion = 7;
/// The continuation version that added the minimap's jam.
constexpr std::int32_t kMinimapJamVersion = 8;
/// A record of orders: far more than a client ever holds between two ticks.
constexpr std::uint64_t kMaxOrdersBytes = 1u << 28;
/// A debrief entry: its position and at least a string's length.
constexpr std::uint64_t kDebriefEntryBytes = 4 + 4;
/// Slot, box corners, drawing offset and footprint.
constexpr std::uint64_t kPresenceBytes = 2 + 12 + 12 + 12 + 16;
/// A footprint wider than any sprite's box (255 map units) is damage; the
/// cap also bounds the cells one record can make the map link.
constexpr std::int64_t kMaxFootprintExtent = 256;
/// A handle; registrations can repeat, so a list may be longer than the table.
constexpr std::uint64_t kHandleBytes = 4;
constexpr std::uint64_t kMaxListEntries = 1u << 20;
/// A tag's length word and a handle.
constexpr std::uint64_t kTagEntryBytes = 8;
/// Map units of the farthest position an entity may take.
constexpr std::int64_t kFarthestMapUnit = static_cast<std::int64_t>(BaseEntity::kFarthestPosition) * 4;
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

/// A tag in angle brackets, as every block and chunk header has.
bool looksLikeTag(const String& tag) {
    const std::uint32_t length = tag.length();
    return length >= 2 && tag[0] == '<' && tag[length - 1] == '>';
}

/// Whether a version-6 chunk is the earlier build's, its continuation fields
/// inline. A chunk read as version 5 is followed by nothing, the continuation
/// block, the server's block or the saved game's entities; the inline fields
/// are followed by one of the last two.
bool inlineContinuationFollows(BIStream& in) {
    if (in.failed() || !streamlimits::countFits(in, 1, kInlineContinuationBytes, 1)) return false;
    const String here = peekTag(in);
    if (here == kContinuationTag || here == "<SSG>" || here == "<entity_file>") return false;
    if (!looksLikeTag(here)) return true;
    // Wind bytes that happen to spell a tag: the blocks after the fields decide.
    const std::int32_t at = in.tell();
    in.seekRelative(static_cast<std::int32_t>(kInlineContinuationBytes));
    const bool inlineFields = !in.failed() && looksLikeTag(peekTag(in));
    in.clearState(0);
    in.seek(at);
    return inlineFields;
}

void writeHandles(BOStream& out, const EntityHandleList& handles) {
    out.writeUInt(static_cast<std::uint32_t>(handles.size()));
    for (const EntityHandle& handle : handles) {
        out.writeUShort(handle.index);
        out.writeUShort(handle.serial);
    }
}

/// A handle list; false (the stream failed) when its count cannot be right.
bool readHandles(BIStream& in, EntityHandleList& handles) {
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, kHandleBytes, kMaxListEntries)) {
        in.setState(Stream::kFail);
        return false;
    }
    handles.assign(count, EntityHandle());
    for (EntityHandle& handle : handles) {
        in.readUShort(handle.index);
        in.readUShort(handle.serial);
    }
    return !in.failed();
}

}  // namespace

namespace worldsave {

EntityHandleList mergedAfter(const EntityHandleList& saved, const EntityHandleList& registered) {
    EntityHandleList order = saved;
    std::unordered_set<std::uint32_t> listed;
    for (const EntityHandle& handle : saved) listed.insert(handle.raw());
    for (const EntityHandle& handle : registered) {
        if (listed.insert(handle.raw()).second) order.push_back(handle);
    }
    return order;
}

}  // namespace worldsave

void World::writeContinuation(BOStream& out, Client* client) {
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
    const std::vector<Entity*> entities = entitiesInFilingOrder();
    out.writeUInt(static_cast<std::uint32_t>(entities.size()));
    for (Entity* entity : entities) {
        out.writeUShort(entity->getHandle().index);
        for (const Integer3* corner : {&entity->position, &entity->farCorner}) {
            out.writeInt(corner->x);
            out.writeInt(corner->y);
            out.writeInt(corner->z);
        }
        out.writeFloat(entity->drawingOffset.x);
        out.writeFloat(entity->drawingOffset.y);
        out.writeFloat(entity->drawingOffset.z);
        out.writeInt(entity->footprint.x0);
        out.writeInt(entity->footprint.z0);
        out.writeInt(entity->footprint.x1);
        out.writeInt(entity->footprint.z1);
    }
    writeHandles(out, lights);
    out.writeUInt(static_cast<std::uint32_t>(tagIndex.entries().size()));
    for (const auto& [tag, handle] : tagIndex.entries()) {
        out.writeString(tag);
        out.writeUShort(handle.index);
        out.writeUShort(handle.serial);
    }
    writeHandles(out, armedTraps);
    out.writeUShort(brainExtractionSubject.index);
    out.writeUShort(brainExtractionSubject.serial);
    out.writeByte(brainExtractionComplete);
    // Missions derive it once their triggers are done; a continuation keeps it.
    out.writeByte(exitGridsOn);
    // Triggers add to it over the mission; a reload must show the same debriefing.
    out.writeUInt(static_cast<std::uint32_t>(debriefList.size()));
    for (const DebriefEntry& entry : debriefList) {
        out.writeInt(entry.position);
        out.writeString(entry.key);
    }
    // The places in the list of the triggers forced to fire at their next check.
    const std::vector<std::uint32_t> forced = worldTriggerHooks().forcedPlaces(triggers);
    out.writeUInt(static_cast<std::uint32_t>(forced.size()));
    for (const std::uint32_t place : forced) out.writeUInt(place);
    // A move clicked just before the save runs after the load at the tick it would have.
    const Ref<StringFile> orders = makeRef<StringFile>();
    const WorldServerHooks& serverHooks = worldServerHooks();
    if (client != nullptr && serverHooks.writeOrdersInFlight != nullptr) {
        BOStream ordersOut(true, orders.get());
        serverHooks.writeOrdersInFlight(*client, ordersOut);
    }
    const String& bytes = orders->text();
    out.writeUInt(bytes.length());
    if (bytes.length() != 0) out.write(bytes.c_str(), static_cast<std::int32_t>(bytes.length()));
    // A jammed minimap stays jammed until the mission clears it, across a reload too.
    out.writeByte(minimapJammed);
}

bool World::readOrdersInFlight(BIStream& in, Client* client) {
    std::uint32_t length = 0;
    in.readUInt(length);
    if (in.failed() || !streamlimits::countFits(in, length, 1, kMaxOrdersBytes)) {
        in.setState(Stream::kFail);
        return false;
    }
    std::vector<std::uint8_t> bytes(length);
    if (length != 0) in.read(bytes.data(), length);
    if (in.failed()) return false;
    const WorldServerHooks& serverHooks = worldServerHooks();
    if (client == nullptr || length == 0 || serverHooks.readOrdersInFlight == nullptr) return true;
    const Ref<RamFile> record = makeRef<RamFile>();
    record->openReadOnly(bytes.data(), static_cast<std::int32_t>(length));
    BIStream ordersIn(true, record.get());
    // A count one too high would take bytes the record does not hold; a
    // record the client did not read to its end was not the client's.
    if (serverHooks.readOrdersInFlight(*client, ordersIn) && !ordersIn.failed() &&
        ordersIn.tell() == static_cast<std::int32_t>(length))
        return true;
    reportWarning("game/world/save-data", __LINE__, "saved game: damaged orders in flight");
    in.setState(Stream::kFail);
    return false;
}

std::vector<Entity*> World::entitiesInFilingOrder() {
    // Each region lists its entities in the order they were last filed, and
    // filing an entity files it in all its regions at once: the lists agree,
    // and a topological merge of them gives one order for the whole map.
    const std::size_t size = entityTable.size();
    std::vector<std::vector<std::size_t>> after(size);
    std::vector<std::uint32_t> before(size, 0);
    std::vector<std::uint8_t> listed(size, 0);
    const auto addList = [&](const std::vector<MapEntity*>& list) {
        std::size_t previous = 0;
        for (MapEntity* object : list) {
            Entity* entity = entityOfMapObject(object);
            if (entity == nullptr || entity == nullEntity) continue;
            const std::size_t slot = entity->getHandle().index;
            listed[slot] = 1;
            if (previous != 0 && previous != slot) {
                after[previous].push_back(slot);
                ++before[slot];
            }
            previous = slot;
        }
    };
    for (const auto& region : map.regions()) {
        if (region != nullptr) addList(region->entities());
    }
    addList(map.unboundObjects());

    std::vector<Entity*> order;
    std::vector<std::uint8_t> taken(size, 0);
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t slot = 1; slot < size; ++slot) {
        if (listed[slot] != 0 && before[slot] == 0) ready.push(slot);
    }
    while (!ready.empty()) {
        const std::size_t slot = ready.top();
        ready.pop();
        taken[slot] = 1;
        order.push_back(entityTable[slot].entity);
        for (std::size_t next : after[slot]) {
            if (--before[next] == 0) ready.push(next);
        }
    }
    // Whatever no list orders (entities off the map, or lists that disagree)
    // follows in table order.
    for (std::size_t slot = 1; slot < size; ++slot) {
        Entity* entity = entityTable[slot].entity;
        if (taken[slot] == 0 && entity != nullEntity && entity != nullptr && !entity->deleted) {
            order.push_back(entity);
        }
    }
    return order;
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

namespace {

bool withinMap(std::int64_t v) { return v >= -kFarthestMapUnit && v <= kFarthestMapUnit; }

/// A record whose numbers no running game could have made.
bool plausible(const World::SavedPresence& p) {
    for (const Integer3* c : {&p.position, &p.farCorner}) {
        if (!withinMap(c->x) || !withinMap(c->y) || !withinMap(c->z)) return false;
    }
    for (float f : {p.drawingOffset.x, p.drawingOffset.y, p.drawingOffset.z}) {
        if (!(std::fabs(f) <= BaseEntity::kFarthestPosition)) return false;
    }
    const Box3& f = p.footprint;
    if (!withinMap(f.x0) || !withinMap(f.z0) || !withinMap(f.x1) || !withinMap(f.z1)) return false;
    const std::int64_t width = std::int64_t{f.x1} - f.x0;
    const std::int64_t depth = std::int64_t{f.z1} - f.z0;
    return width >= 0 && depth >= 0 && width <= kMaxFootprintExtent && depth <= kMaxFootprintExtent;
}

}  // namespace

bool World::readContinuation(BIStream& in, Client* client) {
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
    if (in.failed() || header.version < kPresenceVersion) return !in.failed();
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, kPresenceBytes, kMaxTableSize)) {
        in.setState(Stream::kFail);
        return false;
    }
    savedPresence_.reserve(count);
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        SavedPresence p;
        in.readUShort(p.slot);
        for (Integer3* corner : {&p.position, &p.farCorner}) {
            in.readInt(corner->x);
            in.readInt(corner->y);
            in.readInt(corner->z);
        }
        in.readFloat(p.drawingOffset.x);
        in.readFloat(p.drawingOffset.y);
        in.readFloat(p.drawingOffset.z);
        in.readInt(p.footprint.x0);
        in.readInt(p.footprint.z0);
        in.readInt(p.footprint.x1);
        in.readInt(p.footprint.z1);
        if (in.failed()) break;
        if (p.slot == 0 || !plausible(p)) {
            reportWarning("game/world/save-data", __LINE__, "saved game: impossible map presence of entity %u",
                          static_cast<unsigned>(p.slot));
            in.setState(Stream::kFail);
            break;
        }
        savedPresence_.push_back(p);
    }
    if (in.failed()) {
        savedPresence_.clear();
        return false;
    }
    EntityHandleList lightOrder;
    EntityHandleList traps;
    std::vector<std::pair<String, EntityHandle>> tags;
    if (readHandles(in, lightOrder)) {
        in.readUInt(count);
        if (in.failed() || !streamlimits::countFits(in, count, kTagEntryBytes, kMaxListEntries)) {
            in.setState(Stream::kFail);
        }
        for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
            std::pair<String, EntityHandle> entry;
            in.readString(entry.first);
            in.readUShort(entry.second.index);
            in.readUShort(entry.second.serial);
            tags.push_back(std::move(entry));
        }
    }
    if (in.failed() || !readHandles(in, traps)) {
        savedPresence_.clear();
        return false;
    }
    if (header.version >= kExtractionVersion) {
        EntityHandle subject;
        std::uint8_t complete = 0;
        in.readUShort(subject.index);
        in.readUShort(subject.serial);
        in.readByte(complete);
        if (in.failed()) {
            savedPresence_.clear();
            return false;
        }
        brainExtractionSubject = subject;
        brainExtractionComplete = complete != 0 ? 1 : 0;
    }
    if (header.version >= kExitGridVersion) {
        std::uint8_t exitGrids = 0;
        in.readByte(exitGrids);
        if (in.failed()) {
            savedPresence_.clear();
            return false;
        }
        exitGridsOn = exitGrids != 0 ? 1 : 0;
    }
    if (header.version >= kDebriefVersion) {
        std::uint32_t entries = 0;
        in.readUInt(entries);
        if (in.failed() || !streamlimits::countFits(in, entries, kDebriefEntryBytes, kMaxListEntries)) {
            in.setState(Stream::kFail);
            savedPresence_.clear();
            return false;
        }
        std::vector<DebriefEntry> debrief;
        for (std::uint32_t i = 0; i < entries && !in.failed(); ++i) {
            DebriefEntry entry;
            in.readInt(entry.position);
            in.readString(entry.key);
            debrief.push_back(std::move(entry));
        }
        if (in.failed()) {
            savedPresence_.clear();
            return false;
        }
        debriefList = std::move(debrief);
    }
    std::vector<std::uint32_t> forced;
    if (header.version >= kForcedTriggersVersion) {
        std::uint32_t count = 0;
        in.readUInt(count);
        if (in.failed() || !streamlimits::countFits(in, count, 4, kMaxStoredTriggers)) {
            in.setState(Stream::kFail);
            savedPresence_.clear();
            return false;
        }
        forced.resize(count);
        for (std::uint32_t& place : forced) in.readUInt(place);
        if (in.failed()) {
            savedPresence_.clear();
            return false;
        }
    }
    if (header.version >= kOrdersInFlightVersion && !readOrdersInFlight(in, client)) {
        savedPresence_.clear();
        return false;
    }
    if (header.version >= kMinimapJamVersion) {
        std::uint8_t jammed = 0;
        in.readByte(jammed);
        if (in.failed()) {
            savedPresence_.clear();
            return false;
        }
        minimapJammed = jammed != 0 ? 1 : 0;
    }
    savedForcedTriggers_ = std::move(forced);
    savedLights_ = std::move(lightOrder);
    savedTags_ = std::move(tags);
    savedTraps_ = std::move(traps);
    return true;
}

void World::restoreMapPresence() {
    std::vector<std::pair<Entity*, const SavedPresence*>> found;
    found.reserve(savedPresence_.size());
    bool missing = false;
    for (const SavedPresence& p : savedPresence_) {
        Entity* entity = p.slot < entityTable.size() ? entityTable[p.slot].entity : nullptr;
        if (entity == nullptr || entity == nullEntity || entity->deleted) {
            missing = true;
            continue;
        }
        found.emplace_back(entity, &p);
    }
    if (missing) reportWarning("game/world/save-data", __LINE__, "saved game: map presence of a missing entity");
    // Every listed entity leaves the map first, so that filing them again in
    // the saved order lists them in every cell as the saved game had them.
    for (const auto& [entity, p] : found) {
        if (!entity->footprint.isZero()) map.removeObject(entity);
    }
    for (const auto& [entity, p] : found) {
        entity->drawingOffset = p->drawingOffset;
        entity->position = p->position;
        entity->farCorner = p->farCorner;
        entity->updateScreenExtents();
        const Box3& f = p->footprint;
        if (f.x0 != 0 || f.z0 != 0 || f.x1 != 0 || f.z1 != 0) map.moveObject(entity, f);
    }
    savedPresence_.clear();
}

void World::finishContinuation() {
    restoreMapPresence();
    if (savedLights_) {
        lights = worldsave::mergedAfter(*savedLights_, lights);
        lightCount = static_cast<std::int32_t>(lights.size());
    }
    if (savedTraps_) armedTraps = worldsave::mergedAfter(*savedTraps_, armedTraps);
    if (savedTags_) {
        const std::vector<std::pair<String, EntityHandle>> registered(tagIndex.entries().begin(),
                                                                      tagIndex.entries().end());
        tagIndex.clear();
        // A set of the saved pairs: a search of the list for every registered
        // pair took the product of their counts.
        std::set<std::pair<String, std::uint32_t>> saved;
        for (const auto& [tag, handle] : *savedTags_) {
            tagIndex.add(tag, handle);
            saved.emplace(tag, handle.raw());
        }
        for (const auto& [tag, handle] : registered) {
            if (saved.count({tag, handle.raw()}) == 0) tagIndex.add(tag, handle);
        }
    }
    // The saved game's triggers were read after its continuation block.
    worldTriggerHooks().forcePlaces(triggers, savedForcedTriggers_);
    savedForcedTriggers_.clear();
    savedLights_.reset();
    savedTags_.reset();
    savedTraps_.reset();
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
    writeContinuation(out, client);
    const WorldServerHooks& serverHooks = worldServerHooks();
    if (client == nullptr || client->server == nullptr || serverHooks.writeSaveState == nullptr) return false;
    serverHooks.writeSaveState(*client->server, out);
    return !out.failed();
}

bool World::readSaveData(BIStream& in, Client* client) {
    StreamHeader header;
    header.read(in);
    if (header.tag != "<sgd>") return false;
    const std::int32_t version = header.version;
    // Read aside and checked whole before the World takes any of it: a
    // refused chunk leaves nothing of itself behind.
    SavedClocks clocks;
    in.readFloat(clocks.tickTimeAccumulator);
    in.readInt(clocks.tickCount);
    in.readInt(clocks.frameCount);
    std::int32_t seed = 0;
    std::uint32_t randomSeed = 0;
    in.readInt(seed);
    in.readUInt(randomSeed);
    in.readFloat(clocks.nextTickTime);
    in.readInt64(clocks.gameClock);
    std::int32_t mode = 0;
    std::uint8_t early = 0;
    std::uint16_t turnGroup = 0;
    float inverseDuration = 0.0f;
    float recovery = 0.0f;
    in.readInt(mode);
    in.readByte(early);
    in.readUShort(turnGroup);
    in.readFloat(inverseDuration);
    in.readFloat(recovery);
    in.readInt64(clocks.lastPeriodicUpdate);
    if (in.failed() || !savedClocksFit(clocks, tickLength)) {
        in.setState(Stream::kFail);
        return false;
    }
    tickTimeAccumulator = clocks.tickTimeAccumulator;
    tickCount = clocks.tickCount;
    frameCount = clocks.frameCount;
    baseSeed = seed;
    random.seed = randomSeed;
    nextTickTime = clocks.nextTickTime;
    gameClock = clocks.gameClock;
    turnMode = mode;
    earlyCampaign = early;
    currentTurnGroup = turnGroup;
    inverseTurnDuration = inverseDuration;
    recoveryFraction = recovery;
    lastPeriodicUpdate = clocks.lastPeriodicUpdate;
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
    savedPresence_.clear();
    savedForcedTriggers_.clear();
    savedLights_.reset();
    savedTags_.reset();
    savedTraps_.reset();
    if (version == kInlineContinuationVersion && inlineContinuationFollows(in)) {
        readContinuationFields(in);
        continuationRestored_ = !in.failed();
    } else if (!in.failed() && peekTag(in) == kContinuationTag) {
        if (!readContinuation(in, client)) return false;
        continuationRestored_ = true;
    }
    if (client == nullptr) return false;
    lastFrameTime = currentTimeMs();
    const WorldServerHooks& serverHooks = worldServerHooks();
    if (client->server == nullptr || serverHooks.readSaveState == nullptr) return false;
    // A game saved without a hosted server has no timing block; the host's
    // own timing stands.
    if (!in.failed() && peekTag(in) == "<SSG>") client->nextFrameTick = serverHooks.readSaveState(*client->server, in);
    resumedFromSave_ = !in.failed();
    return resumedFromSave_;
}
