#pragma once
// The World: the state of the running mission. One instance exists from the
// application's start-up to its shutdown, reached through theWorld; between
// missions it is reset in place (reset) or replaced (recreate).
//
// It owns the map and the entity table: every entity lives in a table slot
// and is named elsewhere by EntityHandle. Time advances in fixed ticks of
// tickLength simulated seconds, run by frame only when the game client has
// the command frame of the tick; every machine of a game therefore runs the
// same ticks with the same commands and random numbers.
//
// The operations are implemented by concern: World.cpp (construction, reset,
// teardown), WorldEntities.cpp (the entity table), WorldFrame.cpp (frame and
// tick), WorldLog.cpp (the world log and entity texts), and for the mission
// records WorldRecords.cpp (zones, traps, players, score table, countdown),
// WorldRelations.cpp and WorldSpeech.cpp.

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Options.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/StringFile.h"
#include "engine/map/EntityHandle.h"
#include "engine/map/MapLightManager.h"
#include "engine/map/MapManager.h"
#include "engine/math/Random.h"
#include "engine/math/Vector3.h"
#include "engine/object/Ref.h"
#include "engine/string/String.h"
#include "game/world/AmbientSound.h"
#include "game/world/MPlayerHeader.h"
#include "game/world/MissionTally.h"
#include "game/world/Player.h"
#include "game/world/SpatialSearch.h"
#include "game/world/SpeechNode.h"
#include "game/world/TimerSet.h"
#include "game/world/TurnGroup.h"
#include "game/world/VariableSet.h"
#include "game/world/WorldTriggerHooks.h"
#include "game/world/Zone.h"

class BIStream;
class BOStream;
class Client;
class Entity;
class File;
class SaveHeader;
class StreamHeader;
class StringFile;
class ScoreTable;
class Status;
class Server;
class TriggerManager;
class WorldHandler;

/// One slot of the entity table; two to a cache line.
struct alignas(32) EntityTableSlot {
    /// The entity, or the null entity while the slot is free.
    Entity* entity = nullptr;
    /// The next slot of the free list (0 at its end); 0 while in use.
    std::uint16_t nextFree = 0;
    /// Bumped whenever the occupant is deleted, so old handles go stale.
    std::uint16_t serial = 0;
    /// The slot is free, or its occupant's update had nothing to do and nothing
    /// has been scheduled on it since: the tick skips it without touching the entity.
    bool asleep = false;
    /// The occupant's isActor() as of its arrival (kNotActor while free), so
    /// the periodic recovery visits actors without reading the others.
    std::uint8_t actorKind = 0;
    /// The occupant's world position, kept equal to it by every write
    /// (MapEntity::setWorldPosition), so walks over squads decide distances
    /// without touching the entity. Derived: never saved.
    Vector3 position;
    /// position.x when the nearby query last filed the squads by x; kUnfiled
    /// for an occupant that arrived since, which only the handles every query
    /// reads can name. Derived: never saved.
    float filedX = 0.0f;
    static constexpr float kUnfiled = std::numeric_limits<float>::infinity();

    static constexpr std::uint8_t kNotActor = 0;
    static constexpr std::uint8_t kActor = 1;
    /// Its answer may change: it is asked at every walk.
    static constexpr std::uint8_t kAskActor = 2;
    static std::uint8_t actorKindOf(Entity& entity);
};

/// One text of the debriefing: where it stands and its mission text key.
struct DebriefEntry {
    std::int32_t position = 0;
    String key;
    bool operator==(const DebriefEntry&) const = default;
};

/// Entities by tag name; tags compare exactly.
class EntityTagIndex {
public:
    using Entries = std::multimap<String, EntityHandle>;

    EntityTagIndex() = default;
    // The position index holds iterators into entries_, which a copy would not carry over.
    EntityTagIndex(const EntityTagIndex&) = delete;
    EntityTagIndex& operator=(const EntityTagIndex&) = delete;

    /// Appends the pair after any with the same tag; an empty tag is ignored.
    void add(const String& tag, EntityHandle handle);
    /// Erases every pair of that tag and handle; an empty tag is ignored.
    void remove(const String& tag, EntityHandle handle);
    /// The handles under the tag, as stored (stale ones included).
    void findAll(const String& tag, EntityHandleList& out) const;
    void clear() {
        entries_.clear();
        positions_.clear();
    }
    /// Every pair: by tag, and within a tag in the order added.
    const Entries& entries() const { return entries_; }

private:
    Entries entries_;
    using Position = std::pair<String, std::uint32_t>;
    struct PositionHash {
        std::size_t operator()(const Position& p) const noexcept {
            return std::hash<String>()(p.first) ^ (std::size_t{p.second} * 0x9E3779B97F4A7C15ull);
        }
    };
    // Where each (tag, raw handle) pair sits in entries_, so that removing an
    // entity's tag does not walk every other entity of the tag. Only looked
    // up, never walked: hashed, as a clear removes every entity's pair.
    std::unordered_map<Position, std::vector<Entries::iterator>, PositionHash> positions_;
};

class World : public MapLightManager {
public:
    /// The table never grows past this many slots (16-bit indexes).
    static constexpr std::size_t kMaxTableSize = 65535;
    /// The first growth of an empty table.
    static constexpr std::size_t kInitialTableSize = 1000;

    /// An empty world; loads nothing. The generator is seeded from the calendar time.
    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    /// Tears the mission down, then deletes the null entity.
    ~World() override;

    /// Replaces the global World by a fresh, reset one, keeping the playing
    /// flags and the map's render. Nothing without a World.
    static void recreate();
    /// Prepares the world for a new mission: empty map, one-slot table, clocks at their start.
    void reset();
    /// Tears down what a running mission holds: sounds, entities, map contents, triggers.
    void endMission();

    /// The game's generator; every game-rule draw comes from it.
    Random& getRandom() { return random; }
    /// Loads the selection circle's sprite through the map.
    void loadSelectionSprite();
    /// Shows a text in the world's message display (the game bar's list), through the handler.
    void postMessage(const String& text, std::int32_t level);

    // ---- Entity table (WorldEntities.cpp) ---------------------------------
    /// Gives the entity a free slot, growing the table when none is free.
    /// False (with a warning) when the table is full; null does nothing.
    bool registerEntity(Entity* entity);
    /// Removal request: the entity is marked deleted, its handles go stale at
    /// once and it is destroyed at the next flush. Stale, null and repeated
    /// requests do nothing.
    void queueEntityDeletion(EntityHandle& handle);
    /// Destroys everything queued, oldest first.
    void flushDeletedEntities();
    /// Destroys one entity and puts its slot at the head of the free list.
    void releaseEntitySlot(Entity* entity);
    /// The table's size and its free list, head first, each slot with its serial.
    struct FreeSlots {
        std::size_t tableSize = 0;
        std::vector<EntityHandle> list;
    };
    FreeSlots freeSlots() const;
    /// Gives the free slots the order and serials of an earlier free list
    /// (a slot taken since stays taken; one freed since follows them) and
    /// the table its size (cut back only when every slot past it is free);
    /// answers what it replaced, to be given back the same way. The level
    /// editor writes a level so, its preview's passing use of slots unseen.
    FreeSlots replaceFreeSlots(const FreeSlots& wanted);
    /// Defaults the null entity and puts it back into slot 0.
    void resetNullEntity();
    /// The table becomes slot 0 alone (other entities are not destroyed).
    void clearEntityTable();
    /// Removes every entity, reports those still alive as leaks, destroys
    /// them all and leaves a table with no slots.
    void destroyAllEntities();
    /// Every entity gone and the table cleared; each computer player gets its
    /// controller made again (the level editor's "Delete Entities").
    void resetEntities();
    std::int32_t countEntities() const;
    void collectAllEntities(EntityHandleList& out) const;
    EntityHandle findEntityById(std::int32_t id) const;
    /// The main character: player 1's first living actor member when the game
    /// is single player and that player is human; else the null handle.
    EntityHandle singlePlayerLeader() const;
    /// The player's first squad member that is a living actor of this World;
    /// a null handle without one.
    EntityHandle firstLivingMember(const Player& player) const;
    EntityHandle findNextEntityWithSameName(EntityHandle handle) const;
    /// True when something with collision bit 0 and object flag 0x100 shares
    /// the entity's cells (down to 3 cells below).
    bool isEntityObstructed(EntityHandle handle);
    /// The point (world units) lies on an exit grid tile while the exit grids are on.
    bool isExitGridPoint(const Vector3& point);
    /// Something of the exit grid shares the box's cells (map units); the
    /// search's stamp goes to the stamp given, so its owner is passed over.
    bool boxOnExitGrid(const Box3& box, std::int32_t* stamp);
    // ---- Floor for a unit's roaming (WorldFloor.cpp)
    /// The entity could stand at the position: there is floor and room for it.
    bool isFloorFree(EntityHandle handle, const Vector3& position);
    /// Every tag name once, compared without regard to case.
    void collectTagNames(std::vector<String>& out) const;
    EntityHandle lookupStreamEntity(std::int32_t number) const;
    void addStreamEntity(EntityHandle handle);
    std::int32_t nextStreamEntityId() { return nextSaveNumber++; }
    void addTagName(const String& tag, EntityHandle handle) { tagIndex.add(tag, handle); }
    void removeTagName(const String& tag, EntityHandle handle) { tagIndex.remove(tag, handle); }

    /// The handle of the entity in a slot, null outside the table.
    EntityHandle handleOfSlot(std::size_t index) const;
    /// The entity of the slot when the serial matches and the index is in the table, else the null entity.
    Entity* lookup(EntityHandle handle) const {
        const EntityTableSlot* slot = slotOf(handle);
        return slot != nullptr ? slot->entity : nullEntity;
    }
    /// The slot a handle names while its serial matches; null outside the table or when stale.
    const EntityTableSlot* slotOf(EntityHandle handle) const {
        if (handle.index >= entityTable.size()) return nullptr;
        const EntityTableSlot& slot = entityTable[handle.index];
        return slot.serial == handle.serial ? &slot : nullptr;
    }
    const std::vector<EntityTableSlot>& table() const { return entityTable; }
    Entity* getNullEntity() const { return nullEntity; }
    std::size_t pendingDeletionCount() const { return pendingDeletions.size(); }

    // ---- Entity chunk of missions and saved games (WorldEntityChunk.cpp) ----
    /// Writes the whole entity table ("<entity_file>" version 3).
    bool writeEntities(BOStream& out, Status& status);
    /// Reads an entity chunk of any version in place of the table; templates
    /// are applied again when a mission (not a saved game) is read.
    bool readEntities(BIStream& in, bool applyTemplates, Status& status);
    /// The reference form of versions 4 and above.
    bool readEntityReferences(BIStream& in, Status& status);
    /// Starts a numbered save: save numbers from 1, every entity unnumbered.
    void beginStreamNumbering();
    std::uint16_t getFreeSlotHead() const { return freeSlotHead; }

    // ---- Frame and tick (WorldFrame.cpp) -----------------------------------
    /// Turns the real time since the last frame into whole ticks, run only
    /// while the client has their command frames.
    void frame(std::int64_t nowMs, Client& client, Server* server);
    /// Nested pause requests; answers the new count.
    std::int32_t setPaused(bool pause);
    /// A number no World has had before in this process.
    static std::uint64_t nextPauseEra();
    /// No tick may run now: paused outside multiplayer, or the game window holds the ticks.
    bool holdsTicks();
    /// Seeds the generator with baseSeed + tick; empties the line-of-sight cache every 5 ticks.
    void reseedRandom();
    /// One tick's work after the commands: recovery, healing, entity updates,
    /// deferred deletions, ambient sound, triggers, relations, wind.
    void tickStep();
    /// Updates every entity in table order, then flushes the deletions.
    void tick();
    /// Keeps the slot's copy of its occupant's position; an entity that is not
    /// the slot's occupant (outside this table) changes nothing.
    void followPosition(std::size_t index, const Entity* entity, const Vector3& at) {
        if (index < entityTable.size() && entityTable[index].entity == entity) keepSlotPosition(entityTable[index], at);
    }
    /// Writes the slot's copy of the position and keeps the bound of every
    /// slot's drift on x since the squads were filed for the nearby query.
    void keepSlotPosition(EntityTableSlot& slot, const Vector3& at) {
        slot.position = at;
        if (slot.filedX == EntityTableSlot::kUnfiled) return;
        const float moved = std::fabs(at.x - slot.filedX);
        // A position that is no number leaves no bound: the drift becomes one too.
        if (moved > nearbyDrift || std::isnan(moved)) nearbyDrift = moved;
    }
    /// Wakes the entity's slot: its schedule changed (ScheduleField writes).
    void wakeSlot(std::size_t index, const Entity* entity) {
        if (index < entityTable.size() && entityTable[index].entity == entity) entityTable[index].asleep = false;
    }
    /// Off: every tick updates every entity, the plain loop the sleeping one
    /// is checked against.
    bool sleepIdleEntities = true;

    // ---- The squads filed by x for the nearby query (WorldNearby.cpp) ------------
    /// Off: every nearby query walks every member of every side, the plain walk
    /// the filing is checked against.
    bool fileNearby = true;
    /// The side's members filed by x, filing every side anew when a squad
    /// changed, the table was replaced or a position drifted too far; null
    /// when the query must walk the side whole.
    const NearbySide* nearbySide(std::size_t player);
    /// Every slot's position on x is within this of its filedX (not a number
    /// once one was not). Derived: never saved.
    float nearbyDrift = 0.0f;
    /// How often the squads were filed (tests and the benchmark).
    std::uint64_t nearbyFilings = 0;

    /// The data files whose fault this game has already named: a missing or
    /// damaged file is said once, not at every use. Never saved.
    std::set<std::string> namedFileFaults;

    // ---- Space and sight (WorldSpace.cpp, WorldFog.cpp) ----------------------
    /// Whether the two entities see each other, through the line-of-sight cache.
    bool checkLOS(EntityHandle a, EntityHandle b);
    /// The nearest spot with room and floor in rings around pos; pos is
    /// replaced on success and unchanged on failure.
    bool findFreeSpot(EntityHandle entity, Vector3& pos);
    /// Moves the entity to a free spot near pos; false leaves it untouched.
    bool placeEntityNear(EntityHandle entity, const Vector3& pos);
    /// Puts count of the item down at pos, joining a stack within 1 unit when one takes it.
    EntityHandle dropItemAt(EntityHandle item, std::int32_t count, const Vector3& pos);
    /// Takes count of the item off the map.
    EntityHandle takeItemFromMap(EntityHandle item, std::int32_t count);
    /// 0 not visible, 1 visible, 2 close by but not seen. The rule the tick
    /// and the triggers use: it reads nothing local to one machine.
    std::uint8_t isVisibleToPlayer(Player* player, const std::vector<Entity*>& sources, EntityHandle target,
                                   bool requireLiving);
    /// What this machine's view shows: the rule, or everything under the
    /// local reveal-all switch (-d). Drawing only; the tick never asks it.
    std::uint8_t isVisibleInView(Player* player, const std::vector<Entity*>& sources, EntityHandle target,
                                 bool requireLiving);
    void collectTeamSightSources(Player* player, std::vector<Entity*>& out);

    // ---- Trigger actions on units and the minimap (WorldSpace.cpp) -------------
    /// Moves the entity to exactly pos when it can stand there (room and
    /// floor) and refiles it in the map; false changes nothing.
    bool placeEntityAt(EntityHandle entity, const Vector3& pos);
    /// Written only by the game window's minimap; outlives the minimap window.
    std::uint8_t minimapJammed = 0;

    // ---- Spawning (WorldSpawn.cpp) --------------------------------------------
    using SquadList = std::vector<File*>;
    bool setGameSettings(const GameSettings& settings, bool multiplayerGame);
    bool acceptPlayer(const PlayerInfoHeader& entry);
    bool removeNetworkPlayer(std::int32_t networkId);
    /// Collects the spawn points (a network game's mission without any for
    /// squads gets one for each of the players the game spawns, at least
    /// two, see addNetworkSpawnPoints), then places a campaign's encounter
    /// and the start hour.
    bool beginSpawning(std::int32_t players = 2);
    void collectSpawnPoints();
    /// Generic spawn points around the camera's start, one for each player
    /// (two to eight), each 48 or more from every other, when no point but a
    /// single player's is on the map; false when there were some.
    bool addNetworkSpawnPoints(std::int32_t players = 2);
    /// False asks the caller to try again later with weaker flags.
    bool spawnPlayer(const PlayerInfoHeader& entry, SquadList& squad, bool exactSlot, bool requireTeam);
    /// The first entity of the player's side on the map, in table order.
    Entity* firstMemberOf(std::int32_t slot);
    std::int32_t allocatePlayerSlot(std::int32_t slot, std::int32_t team, bool exact);
    std::int32_t findFreePlayerSlot(std::int32_t slot, std::int32_t team, bool exact);
    EntityHandle& findSpawnPoint(EntityHandle& out, std::int32_t player, std::int32_t team, bool nearest);
    EntityHandle& chooseSpawnPoint(EntityHandle& out, std::int32_t player, std::int32_t team, bool nearest);
    EntityHandle& pickSpawnPoint(EntityHandle& out, std::int32_t player, std::int32_t team, const String& type,
                                 bool nearest);
    EntityHandle& findSpawnPointNear(EntityHandle& out, std::int32_t player, std::int32_t team, const Vector3& target);
    void placeSquad(EntityHandle spawnPoint, std::int32_t player, SquadList& squad, String tag, bool mainDudeOnly);
    void assignToPlayer(EntityHandle member, const Vector3& centre, std::int32_t player, std::int32_t position,
                        String tag);
    bool spawnWorld();
    /// The campaign's queued encounter groups around a spawn point near the squad's (WorldEncounter.cpp).
    void spawnRandomEncounter();

    // ---- Turn-based combat and the players list (WorldTurns.cpp) ---------------
    void beginTurnBasedCombat(EntityHandle initiator, bool force);
    bool endTurnBasedCombat(EntityHandle requester);
    bool canActNow(EntityHandle unit);
    void endTurn(EntityHandle unit);
    /// Takes a unit that leaves the fight (a dying actor) out of every turn
    /// group; the groups stay, so one left empty is skipped like the dead.
    /// When no hostile sides are left in the fight, real time returns.
    void leaveTurnOrder(EntityHandle unit);
    /// Two turn groups with fighting members (TurnGroup::hasFightingMember)
    /// belong to players hostile to each other: the squad may not leave turns.
    bool hostilesInCombat();
    /// In turns, a computer unit in the fight whose brain keeps the fight
    /// open: the squad cannot leave while it does, so the minimap shows it
    /// wherever it stands. A player's own units are never told this way.
    bool holdsFightOpen(EntityHandle unit);
    void endGroupTurn();
    float turnTimeLeft();
    void checkTurnTimeout();
    void checkTurnGroups();
    Player* currentTurnPlayer();
    EntityHandle& currentTurnEntity(EntityHandle& out);
    float turnFractionFor(Player* player);
    void announce(const String& text, std::int32_t level);
    Player* findPlayerByNetworkId(std::int32_t id);
    void addPlayer(const Player& player);
    void removePlayer(std::int32_t index);
    void resizePlayers(std::int32_t count);

    // ---- Mission records (WorldRecords.cpp, WorldRelations.cpp, WorldSpeech.cpp)
    /// A copy of the first zone of that exact name; "Anywhere" (and an unknown
    /// name) gives the play area from height 0 to 64.
    Zone findZone(const String& name) const;
    /// -10 hostile .. 10 allied; 0 for a missing player or player 0.
    std::int8_t getRelation(std::int32_t playerA, std::int32_t playerB) const;
    void setRelation(std::int8_t value, std::int32_t playerA, std::int32_t playerB);
    /// Halves a friendly relation of second to first, then lowers it by the amount.
    void worsenRelation(std::int32_t first, std::int32_t second, std::int8_t amount);
    /// Every relaxation interval, moves each relation one step toward a non-zero default.
    void relaxRelations(std::int32_t unused);
    void resetRelations();
    /// Moves the trap to the end of the armed list.
    void addTrapHandle(EntityHandle handle);
    void removeTrapHandle(EntityHandle handle);
    /// Sets off every armed trap on the frequency, purging stale and disarmed entries.
    bool checkTrapList(std::int32_t frequency);
    /// Seconds left of a multiplayer time limit; -1 without one.
    float countdownRemaining() const;
    /// The score table, built afresh on every request before the first tick.
    ScoreTable& getPlayerStats();
    /// "<speechList>" (or "<speachList>"): replaces the speech nodes.
    bool readSpeechList(BIStream& in);
    bool writeSpeechList(BOStream& out) const;
    /// The generic mission texts and the mission's speech file; an empty path keeps the current one.
    void loadSpeechFile(const String& path);
    /// The current mission's tutorial text: its speech file (the first
    /// tutorial's names "locale/missions/tutorial1/tutorial1.txt").
    const String& tutorialTextPath() const { return mplayerHeader.speechFilePath; }
    void setTextFilter(const Dictionary* table);
    void sayClickSpeech(EntityHandle listener, EntityHandle speaker);
    bool sayRandomSpeech(EntityHandle speaker);
    /// Floating speech: a random line with a text over the speaker.
    bool sayRandomLine(const SpeechNode& node, EntityHandle speaker);
    /// Windowed speech: a random line in the dialogue window, with its voice.
    bool playSpeech(const SpeechNode& node, EntityHandle listener, EntityHandle speaker);
    void collectSpeechEventNames(std::vector<String>& out) const;
    /// Names of the "Windowed" nodes.
    void collectSpeechNamesKind1(std::vector<String>& out) const;
    /// Names of the "Floating" nodes.
    void collectSpeechNamesKind0(std::vector<String>& out) const;
    void addDataEntry(const String& title, const String& line);
    bool isObjectiveComplete(const String& name) const;

    // ---- Mission and saved-game files (WorldFile.cpp, WorldFileChunks.cpp) --
    /// Opens and reads a mission or saved game (a ".sav" extension or a
    /// "<saveh>" header), then looks up the briefing. full false stops after
    /// the map. Throws XMissionRead naming the chunk that failed.
    void loadMission(const String& path, bool full, Status* status, Client* client);
    /// Reads an open file; false without throwing when a mission's
    /// multiplayer header or a saved game's state chunk fails.
    bool readWorldFile(File* file, bool full, Status* status, Client* client);
    /// Versions 1 to 49, after the header.
    bool readLegacyWorldFile(const StreamHeader& header, File* file, BIStream& stream, bool full, Status* status,
                             bool savedGame, Client* client);
    /// Writes the World ("<world>" 70); a save header makes it a saved game.
    /// The body is built first and the file replaced only when all of it was
    /// written, so a failed save leaves the previous file as it was.
    bool save(const String& path, Status* status, SaveHeader* saveHeader, Client* client);
    /// The same container written to an open file (generators, tests, benchmarks).
    bool writeWorldFile(File* file, Status* status, SaveHeader* saveHeader, Client* client);
    /// Only the multiplayer header of a mission file; false for saved games.
    static bool readMissionInfo(const String& path, MPlayerHeader& out);
    bool readMissionHeader(BIStream& in, MPlayerHeader& out) { return out.read(in); }
    /// Refreshes the World's own multiplayer header from its teams and players, then writes it.
    bool writeMissionHeader(BOStream& out);

    // ---- Saved-game state chunk (WorldSaveData.cpp) -------------------------
    /// "<sgd>" version 5, the continuation block "<sgc>", then the hosted
    /// server's "<SSG>"; false without a client that hosts a server.
    bool writeSaveData(BOStream& out, Client* client);
    /// Reads "<sgd>" of any version, then "<sgc>" and "<SSG>" when their tags
    /// follow; false when the tag differs, without a client, or when the stream failed.
    bool readSaveData(BIStream& in, Client* client);
    /// "<sgc>": the continuation fields, the line-of-sight cache and (since
    /// version 2) every entity's map presence and the orders of the light
    /// list, the tag index and the armed traps; since version 7 the client's
    /// orders that no tick has run yet (none without a client); since
    /// version 8 the minimap's jam.
    void writeContinuation(BOStream& out, Client* client = nullptr);
    /// false (the stream failed) when the block is damaged; the orders go
    /// back to the client, when one is given.
    bool readContinuation(BIStream& in, Client* client = nullptr);
    /// The sized record of orders in flight, handed to the client when one is given.
    bool readOrdersInFlight(BIStream& in, Client* client);
    /// Once a saved game's entities are read and started: gives them the
    /// boxes, drawing offsets and footprints they had when the game was
    /// saved, filed again in the order the map had listed them.
    void restoreMapPresence();
    /// Once a saved game's entities are read and started: their map presence,
    /// and the light list, tag index and armed traps in the saved order.
    void finishContinuation();

    /// Where an entity was in the map when the game was saved.
    struct SavedPresence {
        std::uint16_t slot = 0;
        Integer3 position;
        Integer3 farCorner;
        Vector3 drawingOffset;
        Box3 footprint;
    };

    // ---- Lights and time of day (WorldLights.cpp) --------------------------
    void addLight(EntityHandle handle);
    void removeLight(EntityHandle handle);
    /// The map's pre-render pass: the shining lights whose screen bounds meet
    /// the render's view, with "Use Fog" lights among the tint lights.
    void collectLights(Render* render, std::vector<MapEntity*>& pointLights, std::vector<MapEntity*>& tintLights,
                       std::int32_t frame) override;
    /// The point light reaching a place (world units).
    ColorVector lightAt(const Vector3& point);
    /// How well lit an entity is, 0..1; stored in its light level.
    float getLightIndex(Entity* entity);
    /// The sky of a game clock: sets skyState, answers the sun and ambient colours.
    void computeSky(std::int64_t clock, ColorVector& sun, ColorVector& ambient);
    /// Eases the map's colours toward the sky's (every 120 ticks).
    void updateTimeOfDay(std::int64_t clock, MapManager& target);
    /// Mission start: start hour, countdown, early campaign flag, sky.
    void initTimeOfDay();
    /// Whether a light entity shines now.
    bool lightShines(Entity* light) const;

    // ---- Snapshot and reports (WorldSnapshot.cpp) --------------------------
    /// The entity table at tick 1, once per mission.
    bool takeSnapshot();
    /// Every entity back as the snapshot holds it; players respawned.
    bool restoreSnapshot();
    void printEntities();
    void printLeakedEntities();
    void deleteLeakedEntities();
    /// The report line of one slot.
    String entityReportLine(std::size_t index);

    // ---- Mission sound table and music (WorldMusic.cpp) -----------------------
    /// Replaces missionSoundTable by the file; an empty path does nothing.
    void loadMissionSoundFile(const String& path);
    /// The emitters named by "ambientSoundTable", owner keys 5000 + position.
    void readAmbientSoundTable();
    /// The ambient music and its overlays from the sound table.
    void readAmbientMusic();
    /// The per-tick music controller: ambient tracks, overlays and battle music.
    void updateMusic();
    /// All nine threat levels 0.
    void clearMusicState();
    /// The threat levels summed from class 0 to 8.
    float getTotalThreat() const;
    /// The battle-music class with the strictly highest threat; 7 wins ties, 0 is never chosen.
    std::int32_t getDominantThreatClass() const;
    void collectSoundZoneNames(std::vector<String>& out) const;
    void removeSoundZones();

    // ---- Multiplayer series, time limit and victory (WorldVictory.cpp) ----------
    /// The last step of every tick: decides victory and the end of each game.
    void updateCountdown();
    /// side >= 0 marks that side's players as winners first; -1 keeps the flags set.
    void declareVictory(std::int32_t side);
    /// At endTick: the next game of the series, or the end of the series.
    void endGame();
    /// The player of the network identifier won that many games of its
    /// session before this one: its win count and score table go on from
    /// them, while this game's winners are decided by its own wins.
    void carryGamesWon(std::int32_t networkId, std::int32_t games);
    bool checkLastTeamConnected();
    void checkLastSideStanding();
    void checkPointsLimit();
    void endGameOnTimeLimit();

    /// A checksum of the running state: entity fields, tick, clock, random
    /// state, relations, timers and variables.
    std::uint32_t stateChecksum();

    // ---- State -------------------------------------------------------------
    MapManager map;
    /// The game window's interface; null without one.
    WorldHandler* handler = nullptr;
    /// A replay is playing: what waits on the player here finishes at once.
    /// Set by the client for the run; neither saved nor checksummed.
    bool replaying = false;
    /// A developer's live view changed the game outside the commands: the
    /// client records no more of this game, whose replay would differ.
    /// Neither saved nor checksummed; a new mission clears it.
    bool recordingStopped = false;
    float maxFrameTime = 0.1f;
    float tickLength = 0.07f;
    float turnDuration = 7.0f;
    std::int32_t gamesPlayed = 0;
    std::int32_t endTick = -1;
    std::uint8_t multiplayerTimedOut = 0;
    std::uint8_t paused = 0;
    std::int32_t pauseCount = 0;
    /// New at construction and at every reset, which drops all pauses: a
    /// pause holder gives its pause back only to the era it took it from.
    std::uint64_t pauseEra = nextPauseEra();
    std::int64_t lastFrameTime = 0;
    float tickTimeAccumulator = 0.0f;
    /// The clock's last date lies further in ticks than a count holds: the
    /// tick and frame counts stop here, with room left for what is added to
    /// them (an end tick, a send tick), and a saved count past it is damage.
    static constexpr std::int32_t kLastTickCount = std::numeric_limits<std::int32_t>::max() - 1000;
    /// Ticks run in this mission; the number of the next tick.
    std::int32_t tickCount = 0;
    std::int32_t frameCount = 0;
    /// The change stamp of an entity whose shown state changes now: the map
    /// redraws an entity whose stamp equals the tick counter, so every stamp
    /// comes from the tick counter (frames differ between machines, ticks do not).
    std::int32_t nextChangeStamp() const { return tickCount + 1; }
    /// The seed of the last executed command frame.
    std::int32_t baseSeed = 0;
    /// Simulated second at which the next tick is due.
    float nextTickTime = 0.0f;
    /// Mission game clock, milliseconds.
    std::int64_t gameClock = 0;
    std::int64_t countdownEnd = 0;
    std::uint8_t playing = 0;
    std::uint8_t singlePlayerSetup = 0;
    /// Made and destroyed through the script library's hooks.
    OwnedWorldTriggers triggerStore = makeWorldTriggers();
    TriggerManager& triggers = *triggerStore;
    /// 0 real time; 1 and 2 turn-based.
    std::int32_t turnMode = 0;
    /// Time runs five times as fast in the current turn.
    std::uint8_t turnFastForward = 0;
    float inverseTurnDuration = 0.0f;
    /// Fraction of a turn's action points regained per recovery step.
    float recoveryFraction = 0.0f;
    std::int32_t recoveryInterval = 3;
    std::int64_t lastPeriodicUpdate = 0;
    Vector3 windDirection{1.0f, 0.0f, 1.0f};
    float windSpeed = 1.0f;
    /// Simulated second of the next wind change.
    std::int64_t nextWindChange = 0;
    /// The actor a brain-extractor switch names.
    EntityHandle brainExtractionSubject;
    std::uint8_t brainExtractionComplete = 0;
    LosCache losCache;
    EntityTagIndex tagIndex;
    Random random;
    std::int16_t selectionSprite = 0;
    GameSettings gameSettings;
    std::uint8_t multiplayer = 0;
    /// Set while a single-player game is in its first three game days:
    /// critical hits spare the player's side.
    std::uint8_t earlyGame = 0;
    std::int32_t nextSaveNumber = 1;
    std::vector<std::uint32_t> streamEntities;

    // ---- Mission records ---------------------------------------------------
    /// Game-clock milliseconds between two relation relaxations.
    std::int32_t relationRelaxInterval = 30000;
    std::int64_t nextRelationRelax = 0;
    /// 9 x 9 by team, row-major: [r][c] at 9 r + c.
    std::array<std::int8_t, 81> defaultRelations{};
    std::array<std::int8_t, 81> relations{};
    TimerSet timers{gameClock};
    VariableSet variables;
    SpeechNodeList speechNodes;
    /// The mission's line texts (generic and speech file).
    Dictionary speechTexts;
    std::vector<String> dataEntryTitles;
    std::vector<std::vector<String>> dataEntryLines;
    std::vector<String> objectives;
    std::vector<String> completedObjectives;
    /// The debriefing's texts, in the order added until Display Debrief sorts them.
    std::vector<DebriefEntry> debriefList;
    std::vector<MinimapObjective> minimapObjectives;
    std::array<Team, 9> teams;
    std::unique_ptr<ScoreTable> scoreTable;
    ZoneList zones;
    /// Armed traps, the most recently armed last.
    EntityHandleList armedTraps;
    std::vector<AmbientSound> ambientEmitters;
    MPlayerHeader mplayerHeader;
    /// Player 0 is "Scenery", 1 "Human".
    std::vector<Player> players;

    // ---- Mission file fields -------------------------------------------------
    std::uint8_t forceStartHour = 0;
    /// -1 to 23; negative keeps the sky dark.
    std::int32_t startHour = 9;
    std::uint8_t nukeTriggersOnExit = 0;
    std::uint8_t isBunker = 0;
    std::uint8_t allowVehicles = 0;
    std::uint8_t minimapActive = 0;
    /// The squad may leave the map through its exit grids (set when every
    /// trigger has finished, in encounter missions, and by the triggers).
    std::uint8_t exitGridsOn = 0;
    /// An objective was added that the wrist computer has not shown yet.
    std::uint8_t kavdexPending = 0;
    float ambientMusicTimer = 0.0f;
    String ambientMusic;
    std::int32_t ambientOverlayCount = 0;
    std::vector<String> ambientOverlays;

    // ---- Mission music ---------------------------------------------------------------
    Dictionary missionSoundTable;
    /// World time at which the next overlay may play.
    float nextOverlayTime = 0.0f;
    /// 0 no battle music, 1 battle music playing, 2 end sting playing.
    std::int32_t battleMusicState = 0;
    /// World time until which battle music is held.
    float battleHoldTime = 0.0f;
    /// Threat per battle-music class, refilled every tick by the world handler.
    std::array<float, 9> threatLevels{};

    // ---- Saved-game state ------------------------------------------------------
    std::uint8_t earlyCampaign = 0;
    std::uint16_t currentTurnGroup = 0;
    std::vector<TurnGroup> turnGroups;

    // ---- Lights and time of day -------------------------------------------------
    EntityHandleList lights;
    std::int32_t lightCount = 0;
    /// Bit 0 night; 1-4 moon 0..4; 5 dawn; 6 dusk; 7 overcast; 8 and 9 weather.
    std::uint16_t skyState = 0;
    std::uint8_t alwaysDark = 0;
    /// Set while the level editor is open.
    std::uint8_t editorOpen = 0;

    // Session start mode
    /// 1 for a game this program starts by itself (single player, editor,
    /// campaign, a mission started directly); cleared for a network game.
    std::uint8_t startMode = 0;

    /// The entity chunk of tick 1 (multiplayer series); null when none.
    Ref<StringFile> snapshotFile;

    // ---- Spawning ------------------------------------------------------------------
    /// Every SpawnPoint of the mission, in table order.
    EntityHandleList spawnCache;
    std::int32_t forcedSpawnIndex = -1;
    std::int32_t spawnCycle = 0;
    Vector3 spawnTarget;

    // ---- What happened in the running mission (MissionTally.h) -----------------------
    /// Counted for the run's log and the tests; never read by the simulation.
    MissionTally tally;

private:
    void resetRecords();
    /// Wind, relation relaxation, countdown end and sky state.
    void readContinuationFields(BIStream& in);
    /// Spawn cache, rotation and turn groups back to a fresh mission.
    void resetSpawningAndTurns();
    /// The turn advance after a group or its last unit ended its turn.
    void advanceTurn();
    // Steps of the mission file reader (WorldFileChunks.cpp).
    void readCommonChunks(BIStream& in, std::int32_t version, bool legacy, bool savedGame, Status& status);
    void writeCommonChunks(BOStream& out, Status& status, bool& ok);
    void readLegacyPreamble(BIStream& in);
    bool buildWorldBody(String& body, Status* status, bool savedGame, Client* client);
    bool writeWorldContainer(File* file, const String& body, SaveHeader* saveHeader);
    /// Starts every entity; restored: they were read back from a saved game.
    void startAllEntities(bool restored);
    /// A mission opened in the level editor is kept as stored: no template is
    /// laid over it and nothing is started, only tags and trap links are filed.
    bool openingForEditing(bool savedGame) const { return editorOpen != 0 && !savedGame; }
    void fileEntitiesForEditing();
    /// The next game of a series: character records replayed and every
    /// player's squad placed again at a spawn point.
    void respawnRestoredPlayers();
    void lookUpBriefing();
    /// Saved games' missions are read one level deep: set while one is.
    bool readingNestedMission_ = false;
    /// Set when a saved game's continuation state was read; the next
    /// initTimeOfDay then keeps the clock-derived state it restored.
    bool continuationRestored_ = false;
    /// Set when this World was read from a saved game: its players' squads
    /// came with it and are not spawned again.
    bool resumedFromSave_ = false;
    /// Read with "<sgc>", applied by finishContinuation.
    std::vector<SavedPresence> savedPresence_;
    std::optional<std::vector<EntityHandle>> savedLights_;
    std::optional<std::vector<std::pair<String, EntityHandle>>> savedTags_;
    std::optional<std::vector<EntityHandle>> savedTraps_;
    /// Places in the trigger list of the triggers forced to fire.
    std::vector<std::uint32_t> savedForcedTriggers_;
    /// The filed entities in the order they were last filed (the order every
    /// region lists them in), then the others in table order.
    std::vector<Entity*> entitiesInFilingOrder();
    // Steps of tickStep.
    void updateTurnFastForward();
    void applyPeriodicRecovery();
    void periodicUpdate();
    void updateAmbientSounds();
    void updateWind();
    // Updates of tick: every entity, or only those whose slots are awake.
    void updateAllEntities();
    void updateAwakeEntities();
    /// Makes the table grow; false when it is at its cap.
    bool growTable();
    /// Chunk reading: the free list checked and, when it cannot be right, rebuilt.
    void repairFreeList();

    std::vector<EntityTableSlot> entityTable;
    /// The nearby query's filing of each side, good while nearbyFiled_ and nothing it was made from changed.
    std::vector<NearbySide> nearbySides_;
    bool nearbyFiled_ = false;
    void fileNearbySides();
    std::uint16_t freeSlotHead = 0;
    Entity* nullEntity = nullptr;
    std::deque<Entity*> pendingDeletions;
};

/// The countdown sound's pacing counter back to its start (tests).
void resetCountdownBeep();

/// The one World; null before start-up and after shutdown.
extern World* theWorld;

/// True when a's charisma is below b's (stale handles stand for the null entity).
bool lessByCharisma(EntityHandle a, EntityHandle b);

/// Orders handles by the squared distance of their entities from a point.
struct lessByDistanceTo {
    Vector3 point;
    bool operator()(EntityHandle a, EntityHandle b) const;
};
