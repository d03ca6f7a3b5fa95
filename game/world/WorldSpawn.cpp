// Spawning: the game settings of a mission start, player slots and teams,
// the spawn-point rotation, placing squads around their spawn point and
// handing the pre-placed units to their players. Every random draw comes
// from the World's generator in a fixed order, so every machine builds the
// same world.

#include <algorithm>
#include <array>
#include <cmath>

#include "common/colours/PlayerColours.h"
#include "engine/exception/Exception.h"
#include "engine/file/File.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sound/SoundManager.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/CampaignServices.h"
#include "game/world/MissionFile.h"
#include "game/world/SpawnInternal.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"
#include "game/world/WorldLog.h"

namespace {

/// A squad member from a character file or an entity file.
EntityHandle readSquadMember(File& file) {
    // The header is read once just to learn the tag. A header that fails to read leaves this
    // false, so the file is then read as an entity file.
    bool characterFile = false;
    {
        file.seek(0);
        BIStream in(true, &file);
        StreamHeader head;
        head.read(in);
        characterFile = !in.failed() && head.tag == String("<character>");
    }
    // The probe has moved the file past its header, so the real read has to start again from
    // offset 0.
    file.seek(0);
    BIStream in(true, &file);
    in.seek(0);
    return worldEntityHooks().readFile(in, characterFile);
}

using spawninternal::kSpawnSource;
using spawninternal::resolvedEntity;

/// The spawn-point fields of an entity; null when it is no SpawnPoint.
SpawnPoint* asSpawnPoint(Entity* entity) {
    // Takes null, so callers can pass a lookup result straight in; the hook is asked only once the
    // entity itself says it is a spawn point.
    return entity != nullptr && entity->isSpawnPoint() ? worldEntityHooks().asSpawnPoint(entity) : nullptr;
}

/// Offsets on the ring of radius 1.5 around the spawn point, by squad order.
constexpr std::array<std::array<float, 2>, 6> kRingOffsets{{
    {1.5f, 0.0f},
    {0.75f, -1.299f},
    {-0.75f, -1.299f},
    {-1.5f, 0.0f},
    {-0.75f, 1.299f},
    {0.75f, 1.299f},
}};

/// Keeps the entity with the campaign (as an entity file) and takes it out of the world.
void storeWithCampaign(EntityHandle handle) {
    Entity* entity = resolvedEntity(handle);
    if (entity == nullptr) return;
    // The campaign is given just the handle, so it has to be called while the entity is still in
    // the world, before remove().
    CampaignServices::get().storeCarriedEntity(handle);
    entity->remove();
}

/// Puts the member exactly at p when no free spot was found near it.
void putAt(Entity* entity, const Vector3& p) {
    entity->setWorldPosition(p);
    // With a footprint the hook brings the map cells up to date; without one the cell position is
    // worked out by hand below.
    if (!entity->footprint.isZero()) {
        worldEntityHooks().updateMapCells(*entity);
        return;
    }
    const Vector3 corner = p + entity->drawingOffset;
    // There are four cells to a world unit: a corner at x = 2.6 gives 10.4 and so cell 10. The
    // cast cuts toward zero, so -0.1 lands in cell 0 as well.
    const Integer3 c(static_cast<std::int32_t>(corner.x * 4.0f), static_cast<std::int32_t>(corner.y * 4.0f),
                     static_cast<std::int32_t>(corner.z * 4.0f));
    // The far corner moves by the same step as the position, which keeps the extent: position 10
    // and far corner 13 moved to 14 give 17. It must be computed before position is overwritten.
    entity->farCorner = entity->farCorner + (c - entity->position);
    entity->position = c;
    entity->updateScreenExtents();
}

}  // namespace

// Has to come before beginSpawning, which reads both the multiplayer flag and the settings stored
// here.
bool World::setGameSettings(const GameSettings& settings, bool multiplayerGame) {
    // A saved game goes on from the seed it stored; a new one starts from zero.
    if (!saveGameMode) random.seed = 0;
    multiplayer = multiplayerGame ? 1 : 0;
    // The settings come with the game (from its host or its recording), never
    // from this machine's settings file: a replay or a joiner plays the same game.
    gameSettings = settings;
    // The overrides are applied to the World's own copy, so the caller's settings stay as they
    // were.
    if (!multiplayerGame) gameSettings.applySinglePlayerOverrides();
    loadSelectionSprite();
    return true;
}

bool World::acceptPlayer(const PlayerInfoHeader&) { return true; }

// An unknown id counts as success, so removing a player twice does no harm. Neither slotTaken nor
// inUse is cleared here.
bool World::removeNetworkPlayer(std::int32_t networkId) {
    Player* player = findPlayerByNetworkId(networkId);
    if (player == nullptr) return true;
    player->explodeSquad();
    player->info.leaveWord = 0;
    return true;
}

// Rebuilds the cache in entity table order. pickSpawnPoint turns a random draw into an index over
// this order, so it has to be the same on every machine.
void World::collectSpawnPoints() {
    spawnCache.clear();
    for (std::size_t i = 0; i < entityTable.size(); ++i) {
        Entity* entity = entityTable[i].entity;
        if (entity != nullptr && entity != nullEntity && entity->isSpawnPoint()) spawnCache.push_back(handleOfSlot(i));
    }
}

// Returns false and adds nothing as soon as one live spawn point has a type other than "Single
// Player". Otherwise it returns true, even when the hook made fewer points than wanted.
bool World::addNetworkSpawnPoints(std::int32_t players) {
    for (const EntityTableSlot& slot : entityTable) {
        const SpawnPoint* point = asSpawnPoint(slot.entity);
        if (point != nullptr && !slot.entity->deleted && point->type != String("Single Player")) return false;
    }
    // Across the centre, then across it the other way, then the corners:
    // however many squads enter, none starts beside another.
    static constexpr std::array<std::array<float, 2>, 8> kOffsets{{
        {-48.0f, 0.0f},
        {48.0f, 0.0f},
        {0.0f, -48.0f},
        {0.0f, 48.0f},
        {-48.0f, -48.0f},
        {48.0f, 48.0f},
        {48.0f, -48.0f},
        {-48.0f, 48.0f},
    }};
    // At least two points and at most eight: one player still gets 2, twelve players get 8.
    const auto wanted = static_cast<std::size_t>(std::clamp(players, 2, static_cast<std::int32_t>(kOffsets.size())));
    const Vector3 centre = map.getCameraPosition();
    std::size_t added = 0;
    for (; added < wanted; ++added) {
        Vector3 at = centre;
        at.x += kOffsets[added][0];
        at.z += kOffsets[added][1];
        // A refused point ends the loop, so the count logged below is the number really made.
        if (worldEntityHooks().makeSpawnPoint(String("Generic"), at) == nullptr) break;
    }
    worldLog("The mission has no spawn points: %d generic ones added", static_cast<int>(added));
    return true;
}

bool World::beginSpawning(std::int32_t players) {
    // Every machine adds the same points as it spawns, however its player
    // came into the game (the menus, the command line): squads enter instead
    // of watching, and nobody falls out of step.
    if (multiplayer != 0) addNetworkSpawnPoints(players);
    // Runs after the generic points were added, because spawnPlayer finds its points through this
    // cache and never searches the entity table for them.
    collectSpawnPoints();
    CampaignServices& campaign = CampaignServices::get();
    if (!campaign.encounterForces().empty()) {
        spawnRandomEncounter();
        // Cleared once spawned, so the next call does not bring the same forces in again.
        campaign.clearEncounterForces();
    }
    // A setting of 0 keeps the mission's own hour. A negative one draws an hour up to 22, 13.5
    // gives hour 13, and 24 or more gives hour 0. The draw is taken only in the negative case,
    // which the shared settings decide alike for all machines.
    if (gameSettings.timeOfDay != 0.0f && multiplayer != 0) {
        forceStartHour = 1;
        std::int32_t hour = 0;
        if (gameSettings.timeOfDay < 0.0f) {
            hour = random.next() % 23;
        } else if (gameSettings.timeOfDay < 24.0f) {
            hour = static_cast<std::int32_t>(gameSettings.timeOfDay);
        }
        startHour = hour > 23 ? 0 : hour;
    }
    return true;
}

// Returns 0 for "none", which works because slot 0 is never handed out. With exact set, only the
// requested slot is considered; otherwise the lowest free slot of the same team is the fallback.
std::int32_t World::findFreePlayerSlot(std::int32_t slot, std::int32_t team, bool exact) {
    const auto isFree = [&](std::int32_t s) {
        if (s <= 0 || static_cast<std::size_t>(s) >= players.size()) return false;
        const Player& p = players[static_cast<std::size_t>(s)];
        // The team must match exactly: asking for team 0 finds slots without a team, not slots of
        // any team.
        return p.slotTaken == 0 && p.isHuman() && p.info.team == team;
    };
    if (slot != 0 && isFree(slot)) return slot;
    if (exact) return 0;
    for (std::size_t s = 1; s < players.size(); ++s) {
        if (isFree(static_cast<std::int32_t>(s))) return static_cast<std::int32_t>(s);
    }
    return 0;
}

// Widens the search step by step: the requested slot, another slot of the team, a slot without a
// team, and last a newly made player. With exact set it stops after the first step and may return
// 0.
std::int32_t World::allocatePlayerSlot(std::int32_t slot, std::int32_t team, bool exact) {
    std::int32_t found = findFreePlayerSlot(slot, team, exact);
    if (found != 0 || exact) return found;
    if (slot != 0 && (found = findFreePlayerSlot(0, team, false)) != 0) return found;
    // A slot without a team will do, since spawnPlayer writes the chosen team into it afterwards.
    if (team != 0 && (found = findFreePlayerSlot(0, 0, false)) != 0) return found;
    Player generated;
    generated.clearController();
    generated.name = "generated player";
    generated.controlType = Player::Human;
    // The returned index relies on addPlayer appending at the end. The player list changes here,
    // so spawnPlayer takes its Player reference only after the slot is settled.
    addPlayer(generated);
    return static_cast<std::int32_t>(players.size() - 1);
}

// Returns false when a team is required but missing, or when no slot could be given. Entering as
// an observer counts as success, and a slot already in use throws.
bool World::spawnPlayer(const PlayerInfoHeader& entry, SquadList& squad, bool exactSlot, bool requireTeam) {
    const std::int32_t requestedSlot = entry.slot;
    std::int32_t team = entry.team;
    if (multiplayer != 0 && mplayerHeader.isTeamGame() && team == 0) {
        if (requireTeam) return false;
        std::array<std::int32_t, 9> counts{};
        // Counts every entry of the player list by its team, whether or not its slot is taken yet.
        for (const Player& p : players) {
            if (p.info.team >= 1 && p.info.team <= 8) ++counts[p.info.team];
        }
        team = 0;
        for (std::int32_t t = 1; t <= 8; ++t) {
            if (teams[static_cast<std::size_t>(t)].mpEnabled == 0) continue;
            // Picks the enabled team with the fewest players, the lowest number winning a tie:
            // teams 1 and 3 with 2 and 1 players give 3, with 2 each they give 1.
            if (team == 0 || counts[static_cast<std::size_t>(t)] < counts[static_cast<std::size_t>(team)]) team = t;
        }
        // With no team enabled, the player still needs one in a team game, so team 1 is used.
        if (team == 0) team = 1;
    }
    std::int32_t slot = 0;
    // The single player's own slot skips the search for a free one: slot 1 and team 1 are fixed,
    // whatever team the entry names.
    if (multiplayer == 0 && requestedSlot == 1) {
        slot = 1;
        team = 1;
        // A mission always has its human side; a list cut short still gets one.
        if (players.size() < 2) resizePlayers(2);
    } else {
        slot = allocatePlayerSlot(requestedSlot, team, exactSlot);
        if (slot == 0) return false;
    }
    Player& player = players[static_cast<std::size_t>(slot)];
    // Checked before the entry is copied in, because the copy overwrites inUse.
    if (player.info.inUse != 0) throw XRuntime(String("world_spawnp_already"));
    player.info = entry;
    // The copy brought the slot and team that were asked for; the ones really given have to
    // replace them.
    player.info.slot = static_cast<std::uint8_t>(slot);
    player.info.team = static_cast<std::uint16_t>(team);
    player.info.inUse = 1;
    // From here on findFreePlayerSlot passes this slot over.
    player.slotTaken = 1;

    // A resumed game's squad was read with it: drawing a point here would
    // move the generator off the saved seed and count the point once more.
    // Its start position came with it too; only the view goes to the squad.
    if (resumedFromSave_ && squad.empty()) {
        Entity* member = firstMemberOf(slot);
        if (member != nullptr && player.info.viewFlag != 0 && handler != nullptr)
            handler->centreViewOn(&player, member->worldPosition());
        return true;
    }
    EntityHandle point;
    // A forced index replaces the search and takes no random draw. An index past the end of the
    // cache leaves the point empty, which leads to the fallbacks below.
    if (forcedSpawnIndex >= 0) {
        if (static_cast<std::size_t>(forcedSpawnIndex) < spawnCache.size()) point = spawnCache[forcedSpawnIndex];
    } else {
        // Outside multiplayer team 0 is passed although the player is on team 1, so the points
        // that match there are those with no desired team.
        findSpawnPoint(point, slot, multiplayer != 0 ? team : 0, false);
    }
    if (Entity* spawn = resolvedEntity(point)) {
        const SpawnPoint* sp = asSpawnPoint(spawn);
        placeSquad(point, slot, squad, spawn->tagName, sp != nullptr && sp->mainDudeOnly);
        return true;
    }
    if (multiplayer == 0 && players.size() >= 2) {
        // Without a spawn point, a single-player mission can still start at the first entity
        // already owned by player 1. The squad files are not placed in that case.
        if (Entity* member = firstMemberOf(1)) {
            Player& human = players[1];
            human.startPosition = member->worldPosition();
            if (human.info.viewFlag != 0 && handler != nullptr) handler->centreViewOn(&human, member->worldPosition());
            return true;
        }
    }
    reportWarning(kSpawnSource, 620, "could not spawn player - entering mission in observer mode");
    players[static_cast<std::size_t>(slot)].info.observer = 1;
    return true;
}

// Gives the lowest table slot owned by the player. Any kind of entity counts, not just actors.
Entity* World::firstMemberOf(std::int32_t slot) {
    for (std::size_t i = 0; i < entityTable.size(); ++i) {
        Entity* entity = entityTable[i].entity;
        if (entity != nullptr && entity != nullEntity && entity->playerIndex == slot) return entity;
    }
    return nullptr;
}

// Rotates through the points. A point can be drawn while its spawnCounter equals spawnCycle, and
// placing a squad raises the counter. With three points at 0 and cycle 0, three squads use them
// up; the fourth search finds none, moves to cycle 1 and has all three again.
EntityHandle& World::findSpawnPoint(EntityHandle& out, std::int32_t player, std::int32_t team, bool nearest) {
    chooseSpawnPoint(out, player, team, nearest);
    if (resolvedEntity(out) == nullptr) {
        ++spawnCycle;
        chooseSpawnPoint(out, player, team, nearest);
    }
    return out;
}

EntityHandle& World::chooseSpawnPoint(EntityHandle& out, std::int32_t player, std::int32_t team, bool nearest) {
    // A revisited mission (a saved state of the campaign) starts at its "Revisit" points.
    if (CampaignServices::get().isRevisit()) {
        pickSpawnPoint(out, player, team, String("Revisit"), nearest);
        // A revisited mission without a matching "Revisit" point goes on to the ordinary order
        // below.
        if (resolvedEntity(out) != nullptr) return out;
    }
    pickSpawnPoint(out, player, team, String("Specific Player"), nearest);
    if (resolvedEntity(out) != nullptr) return out;
    // Player 0 is passed on purpose: pickSpawnPoint compares owners exactly, so team points must
    // belong to player 0, and generic points to player 0 and team 0.
    pickSpawnPoint(out, 0, team, String("Specific Team"), nearest);
    if (resolvedEntity(out) != nullptr) return out;
    return pickSpawnPoint(out, 0, 0, String("Generic"), nearest);
}

EntityHandle& World::pickSpawnPoint(EntityHandle& out, std::int32_t player, std::int32_t team, const String& type,
                                    bool nearest) {
    std::vector<std::pair<EntityHandle, Entity*>> candidates;
    for (EntityHandle& handle : spawnCache) {
        Entity* entity = resolvedEntity(handle);
        if (entity == nullptr) continue;
        const SpawnPoint* sp = asSpawnPoint(entity);
        if (sp == nullptr || entity->playerIndex != player || sp->desiredTeam != team || !(sp->type == type)) continue;
        // The nearest search ignores the rotation, so a point already used in this cycle can be
        // chosen again.
        if (!nearest && sp->spawnCounter != spawnCycle) continue;
        candidates.emplace_back(handle, entity);
    }
    // An earlier choice must not survive in out, since chooseSpawnPoint tests it to decide whether
    // to try the next type.
    out.clear();
    if (candidates.empty()) return out;
    if (nearest) {
        float best = 0.0f;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            // Squared distances order the points just as distances would. On a tie the earlier
            // point in the cache stays.
            const float d2 = (candidates[i].second->worldPosition() - spawnTarget).lengthSquared();
            if (i == 0 || d2 < best) {
                best = d2;
                out = candidates[i].first;
            }
        }
        return out;
    }
    // The draw is taken only when there is something to choose from. A draw of 7 with three
    // candidates picks index 1.
    const auto r = static_cast<std::size_t>(random.next());
    out = candidates[r % candidates.size()].first;
    return out;
}

EntityHandle& World::findSpawnPointNear(EntityHandle& out, std::int32_t player, std::int32_t team,
                                        const Vector3& target) {
    // Must be set before the search, as pickSpawnPoint measures its distances from this field.
    spawnTarget = target;
    return findSpawnPoint(out, player, team, true);
}

// The spawn point handle must resolve, as spawnPlayer has made sure before calling. Reads the
// squad files, sorts out who may enter, then orders the members and places them one by one.
void World::placeSquad(EntityHandle spawnPoint, std::int32_t player, SquadList& squad, String tag, bool mainDudeOnly) {
    if (player < 0 || static_cast<std::size_t>(player) >= players.size()) return;
    Entity* point = spawnPoint.resolve();
    const Vector3 centre = point->worldPosition();
    players[static_cast<std::size_t>(player)].startPosition = centre;
    // Takes the point out of the current cycle, so the next squad is sent to another one while any
    // is left.
    if (SpawnPoint* sp = asSpawnPoint(point)) ++sp->spawnCounter;
    if (players[static_cast<std::size_t>(player)].info.viewFlag != 0 && handler != nullptr) {
        handler->centreViewOn(&players[static_cast<std::size_t>(player)], centre);
    }
    std::size_t count = squad.size();
    const std::int32_t limit = gameSettings.maxSquadMembers;
    // The limit cuts the list from the end and applies to multiplayer alone; a limit of 0 or less
    // means none.
    if (multiplayer != 0 && limit > 0 && static_cast<std::size_t>(limit) < count)
        count = static_cast<std::size_t>(limit);

    EntityHandleList placement;
    EntityHandleList stored;
    for (std::size_t i = 0; i < count; ++i) {
        File* file = squad[i];
        if (file == nullptr) continue;
        // Multiplayer squads travel as character files; a campaign's carried
        // members are entity files.
        EntityHandle handle = readSquadMember(*file);
        Entity* member = resolvedEntity(handle);
        if (member == nullptr) continue;
        if (multiplayer != 0) {
            // Each member is priced by itself, not the squad as a whole: a value of 1200 with a
            // count of 2 costs 240, and is turned away when the game allows 200.
            const auto points = static_cast<std::int32_t>(static_cast<float>(member->getValueBase() / 10) *
                                                          static_cast<float>(member->getCount()));
            if (points > gameSettings.gamePoints) {
                member->remove();
                continue;
            }
        }
        if (member->isVehicle()) {
            EntityHandleList crew;
            // When the hook refuses the crew, the vehicle is dropped and no crew is placed.
            if (!worldEntityHooks().vehicleCrew(*member, allowVehicles != 0, crew)) {
                member->remove();
                continue;
            }
            if (allowVehicles != 0) {
                // The crew keeps its seats and rides in; it is placed before the vehicle.
                for (EntityHandle occupant : crew) resolvedEntity(occupant)->vehicle = handle;
                placement.insert(placement.begin(), crew.begin(), crew.end());
                placement.push_back(handle);
            } else {
                // Without vehicles the crew enters on foot: no vehicle link is set here, so
                // assignToPlayer gives each of them a place, while the vehicle itself goes back to
                // the campaign.
                placement.insert(placement.begin(), crew.begin(), crew.end());
                stored.push_back(handle);
            }
        } else if (member->isActor()) {
            placement.push_back(handle);
        } else {
            member->remove();
        }
    }
    // Must come before the storing below, or the members and vehicles kept there would be wiped
    // again.
    CampaignServices::get().clearCarriedEntities();
    // Stable: members with equal squad positions keep their file order on every machine.
    std::stable_sort(placement.begin(), placement.end(), [](EntityHandle a, EntityHandle b) {
        return a.resolve()->getSquadPosition() < b.resolve()->getSquadPosition();
    });
    for (std::size_t i = 0; i < placement.size(); ++i) {
        // After the sort, index 0 holds the lowest squad position, so that member enters alone and
        // the others stay with the campaign.
        if (mainDudeOnly && i > 0) {
            storeWithCampaign(placement[i]);
        } else {
            assignToPlayer(placement[i], centre, player, static_cast<std::int32_t>(i), tag);
        }
    }
    for (EntityHandle handle : stored) storeWithCampaign(handle);
}

void World::assignToPlayer(EntityHandle handle, const Vector3& centre, std::int32_t player, std::int32_t position,
                           String tag) {
    Entity* member = resolvedEntity(handle);
    if (member == nullptr) return;
    // Positions are stored from 1 for members, while vehicles get a fixed 100, which puts them
    // behind a squad of ordinary size in later sorting.
    member->setSquadPosition(member->isVehicle() ? 100 : position + 1);
    member->playerIndex = player;
    member->tagName = tag;
    if (!tag.empty()) addTagName(tag, handle);
    member->returnToIdle();
    // Spreads the first thinking of the members over time: a draw of 16384 adds 0.5. The draw
    // comes before the early return for passengers, so each member assigned costs one.
    member->nextEngineThink = nextTickTime + static_cast<float>(random.next()) / 32768.0f;
    float dx = 0.0f;
    float dz = 0.0f;
    // Position 1 gives (0.75, -1.299), a distance of 1.5 from the centre. From position 6 on the
    // offset stays zero, and placeEntityNear has to find room around the centre.
    if (position >= 0 && static_cast<std::size_t>(position) < kRingOffsets.size()) {
        dx = kRingOffsets[static_cast<std::size_t>(position)][0];
        dz = kRingOffsets[static_cast<std::size_t>(position)][1];
    }
    // A passenger needs no place on the ground; placeSquad has linked it to its vehicle before
    // this call.
    if (!member->isVehicle() && resolvedEntity(member->vehicle) != nullptr) return;
    const Vector3 p = centre + Vector3(dx, 0.0f, dz);
    if (!placeEntityNear(handle, p)) putAt(member, p);
    worldEntityHooks().updateMapCells(*member);
    // Members look outward from the centre. The real position is used and not p, because the
    // search for a free spot may have moved the member.
    const Vector3 facing = member->worldPosition() - centre;
    // On the centre itself there is no direction from it: keep the heading.
    if (facing.lengthSquared() > 0.0f) member->orientation.setLookAlong(facing);
    worldEntityHooks().updateDirectionFrame(*member);
}

void World::respawnRestoredPlayers() {
    for (std::size_t p = 0; p < players.size(); ++p) {
        Player& player = players[p];
        player.buildCharacterData();
        for (std::size_t i = 0; i < player.squad.size(); ++i) player.applyCharacterData(static_cast<std::int32_t>(i));
        // Cleared before the search, so a player without a spawn point is no observer either; the
        // squad then stays where it is.
        player.info.observer = 0;
        const auto index = static_cast<std::int32_t>(p);
        EntityHandle spawn;
        findSpawnPoint(spawn, index, player.info.team, false);
        Entity* point = resolvedEntity(spawn);
        if (point == nullptr) continue;
        if (SpawnPoint* sp = asSpawnPoint(point)) ++sp->spawnCounter;
        if (handler != nullptr) handler->focusEntity(&player, spawn);
        const Vector3 centre = point->worldPosition();
        std::int32_t position = 0;
        for (EntityHandle& member : player.squad) {
            Entity* entity = resolvedEntity(member);
            if (entity == nullptr) continue;
            // The member keeps its own tag: entered once, not once per game.
            const String tag = entity->tagName;
            removeTagName(tag, member);
            // The position advances only for members that resolve, so a lost member leaves no gap
            // in the ring or the numbering.
            assignToPlayer(member, centre, index, position++, tag);
        }
    }
}

// Runs after the spawnPlayer calls: units of a human slot not yet in use are removed here, so a
// player entered later would find them gone.
bool World::spawnWorld() {
    for (EntityHandle& handle : spawnCache) {
        Entity* entity = handle.resolve();
        if (SpawnPoint* sp = asSpawnPoint(entity)) {
            sp->spawnCounter = 0;
        } else {
            reportWarning(kSpawnSource, 870, "spawn world - entity in spawn cache not a spawn point");
        }
    }
    if (CampaignServices::get().isEncounterMission()) exitGridsOn = 1;
    if (multiplayer != 0 && mplayerHeader.gameType != 0) {
        for (std::int32_t r = 0; r < 9; ++r) {
            for (std::int32_t c = 0; c < 9; ++c) {
                // Each table is 9 by 9 with index 9 * r + c: index 20 (2, 2) gets 10 and index 21
                // (2, 3) gets -10. Both tables are filled, so the defaults agree with the current
                // values.
                const std::int8_t value = r == c ? 10 : -10;
                defaultRelations[static_cast<std::size_t>(9 * r + c)] = value;
                relations[static_cast<std::size_t>(9 * r + c)] = value;
            }
        }
    }
    initTimeOfDay();
    for (std::size_t i = 0; i < entityTable.size(); ++i) {
        Entity* entity = entityTable[i].entity;
        if (entity == nullptr || entity == nullEntity) continue;
        EntityHandle handle = handleOfSlot(i);
        const std::int32_t owner = entity->playerIndex;
        const bool ownerValid = owner >= 0 && static_cast<std::size_t>(owner) < players.size();
        bool addedToSquad = false;
        if ((entity->isActor() || entity->isVehicle()) && ownerValid) {
            Player& player = players[static_cast<std::size_t>(owner)];
            if (player.isHuman() && player.info.inUse == 0) {
                entity->remove();
                continue;
            }
            if (multiplayer != 0) {
                // Only the fourth draw varies the colour; all four are taken so
                // every machine's sequence stays the same.
                float variation = 0.0f;
                for (int k = 0; k < 4; ++k) variation = random.range(-1.0f, 1.0f);
                TintEntry tint = playerColours(player.info.colourIndex);
                // One factor between 0.8 and 1.2 scales all three channels, so units of a player
                // differ in brightness: a variation of 0.5 gives 1.1.
                tint.color.r *= 1.0f + 0.2f * variation;
                tint.color.g *= 1.0f + 0.2f * variation;
                tint.color.b *= 1.0f + 0.2f * variation;
                entity->tints[BaseEntity::Team] = tint;
            }
            if (saveGameMode && player.isComputer()) {
                // A saved game's controller kept its units' orders and routes:
                // handing a unit over again would reset them and draw anew.
                player.squad.push_back(handle);
            } else {
                player.addMember(handle);
            }
            addedToSquad = true;
        } else if (entity->isController() && ownerValid) {
            players[static_cast<std::size_t>(owner)].controller = handle;
        }
        // These start-up calls are for a new mission; entities from a saved game skip them. Items
        // are equipped before onSpawned, so it meets a unit with its hands already set up.
        if (!saveGameMode) {
            if (addedToSquad) {
                for (std::int32_t hand = 0; hand < 3; ++hand)
                    entity->getHandItem(hand).resolve()->onEquipped(handle, hand);
            }
            entity->onSpawned();
        }
    }
    // Waits until the whole table has been handed out, so each player starts with its full squad
    // and its controller known.
    for (Player& player : players) player.start();
    if (CampaignServices::get().isRunning() && players.size() > 1)
        CampaignServices::get().restoreSquadGroups(players[1]);
    soundManager().stopMusic(false);
    return true;
}
