/*
 * Runs one side of a mission: its squad list, its controller entity, the experience and kills it
 * earns, the quantities triggers ask for, and its stored record. The squad holds handles, not
 * pointers, so each walk looks its entities up in the global theWorld, which must be set for
 * nearly everything here. Control type decides the path: a human's squad is kept in squad-position
 * order and gets sentry brains, while a computer's units are handed to its controller. A stored
 * player is read first and then started; start settles the squad order before groups and character
 * records are built on it.
 */
#include "game/world/Player.h"

#include <algorithm>

#include "common/ToolBarValues.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/entity/Entity.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/ai/SentryAI.h"
#include "game/world/CampaignServices.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"
#include "game/world/WorldLog.h"
#include "game/world/Zone.h"

namespace {

/// The entity of a live handle (index not 0, serial current), else null.
Entity* liveHandleEntity(EntityHandle handle) {
    // A failed lookup gives the World's null entity, not nullptr. Both that and index 0 become
    // nullptr here, so callers have a single test to make.
    Entity* entity = theWorld->lookup(handle);
    return handle.index != 0 && entity != theWorld->getNullEntity() ? entity : nullptr;
}

void readHandle(BIStream& in, EntityHandle& h) { in.readUShort(h.index).readUShort(h.serial); }
void writeHandle(BOStream& out, EntityHandle h) { out.writeUShort(h.index).writeUShort(h.serial); }

void readVector3(BIStream& in, Vector3& v) { in.readFloat(v.x).readFloat(v.y).readFloat(v.z); }
void writeVector3(BOStream& out, const Vector3& v) { out.writeFloat(v.x).writeFloat(v.y).writeFloat(v.z); }

/// A u32 count checked against the cap and the bytes left; false sets fail.
bool readListCount(BIStream& in, std::uint32_t& count, std::uint64_t bytesEach) {
    // The count is checked before the caller loops on it, so a damaged record cannot ask for more
    // than 65536 entries or more than the stream still holds.
    in.readUInt(count);
    if (!in.failed() && streamlimits::countFits(in, count, bytesEach, Player::kMaxListCount)) return true;
    in.setState(Stream::kFail);
    return false;
}

// These are the quantities a player has no figure of its own for: getQuantity asks every squad
// member and adds up the answers. Kills, Deaths, Alive and Selected are dealt with before this
// test.
bool isEntityQuantity(const String& type) {
    static const char* const kTypes[] = {"Attribute",  "Trait",       "OptionalTrait",
                                         "Stat",       "DerivedStat", "Skill",
                                         "Perk",       "ItemsTagged", "ItemsTaggedEquipped",
                                         "Sneaking",   "Standing",    "Crouching",
                                         "Prone",      "Running",     "Moving",
                                         "Unconcious", "IsAlert",     "Reputation"};
    return std::any_of(std::begin(kTypes), std::end(kTypes), [&type](const char* t) { return type == t; });
}

// With anywhere set the zone is not looked at, and every recorded position counts.
std::int32_t countInside(const std::vector<Vector3>& positions, const Zone& zone, bool anywhere) {
    if (anywhere) return static_cast<std::int32_t>(positions.size());
    return static_cast<std::int32_t>(std::count_if(
        positions.begin(), positions.end(), [&zone](const Vector3& p) { return zone.containsPoint(p.x, p.y, p.z); }));
}

}  // namespace

// ---- Squad membership ---------------------------------------------------------

bool Player::addMember(EntityHandle h) {
    // A dead handle is turned away before the list is touched, so nothing is added for it.
    Entity* entity = liveHandleEntity(h);
    if (entity == nullptr) return false;
    if (isHuman()) {
        const std::int32_t p = entity->getSquadPosition();
        // A member that already has a position goes in front of the first one with an equal or
        // higher number: with 2, 4 and 6 in the list, a new 4 lands before the old 4. When no
        // member is that high, it falls through to the append below.
        if (p > 0) {
            for (auto it = squad.begin(); it != squad.end(); ++it) {
                if (it->resolve()->getSquadPosition() >= p) {
                    squad.insert(it, h);
                    return true;
                }
            }
        }
        squad.push_back(h);
        if (p <= 0) {
            // The newcomer is already in the list, but its own number is 0 or less and cannot
            // raise the maximum. Members at 2 and 5 give it 7; in an empty squad it gets 2.
            std::int32_t highest = 0;
            for (EntityHandle& member : squad) highest = std::max(highest, member.resolve()->getSquadPosition());
            entity->setSquadPosition(highest + 2);
        }
        return true;
    }
    squad.push_back(h);
    // A continued game's controller comes back with its units bound: binding
    // them again while it loads would redraw their schedules and change the game.
    if (isComputer() && !savedGameLoading()) controller.resolve()->addUnit(h);
    return false;
}

void Player::removeMember(EntityHandle h) {
    for (auto it = squad.begin(); it != squad.end(); ++it) {
        if (*it == h) {
            // Position 0 marks the entity as unplaced, so if it joins a human squad again
            // addMember numbers it after the highest member.
            h.resolve()->setSquadPosition(0);
            controller.resolve()->removeUnit(h);
            squad.erase(it);
            return;
        }
        // Dead handles passed on the way to the match are only logged; they stay in the list.
        if (liveHandleEntity(*it) == nullptr) worldLog("FIX ME: null member in player!!");
    }
    worldLog("Member was not in this players squad");
}

// Takes the member out and adds it again, so that a human squad's order follows a squad position
// changed since it was inserted. A handle that has died meanwhile is refused by addMember and so
// leaves the squad.
void Player::reinsertMember(std::int32_t i) {
    if (i < 0 || static_cast<std::size_t>(i) >= squad.size()) return;
    auto it = std::next(squad.begin(), i);
    const EntityHandle h = *it;
    squad.erase(it);
    addMember(h);
}

void Player::swapMembers(std::int32_t i, std::int32_t j) {
    const std::int32_t size = static_cast<std::int32_t>(squad.size());
    if (i < 0 || j < 0 || i >= size || j >= size || i == j) return;
    EntityHandle a = getMemberHandle(i);
    EntityHandle b = getMemberHandle(j);
    // Both numbers are read before either is written; otherwise the second member would get its
    // own number back.
    const std::int32_t positionA = a.resolve()->getSquadPosition();
    const std::int32_t positionB = b.resolve()->getSquadPosition();
    // Both members leave the list before either returns, because addMember finds the place by
    // comparing with the numbers still in it. In a human squad, members at 2 and 6 come back as 6
    // and 2 and so trade places.
    squad.remove(a);
    squad.remove(b);
    if (Entity* entity = liveHandleEntity(a)) entity->setSquadPosition(positionB);
    if (Entity* entity = liveHandleEntity(b)) entity->setSquadPosition(positionA);
    addMember(a);
    addMember(b);
}

EntityHandle Player::getMemberHandle(std::int32_t i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= squad.size()) return EntityHandle();
    return *std::next(squad.begin(), i);
}

// Here i counts actors, not list places: in a squad of vehicle, actor, actor, index 1 gives the
// third entry. The size test is only an early way out; an i beyond the last actor still ends in
// the empty handle.
EntityHandle Player::getActorMemberHandle(std::int32_t i) {
    if (i < 0 || static_cast<std::size_t>(i) >= squad.size()) return EntityHandle();
    std::int32_t seen = 0;
    for (EntityHandle& member : squad) {
        if (!member.resolve()->isActor()) continue;
        if (seen++ == i) return member;
    }
    return EntityHandle();
}

void Player::setMemberHandle(std::int32_t i, EntityHandle h) {
    if (i < 0 || static_cast<std::size_t>(i) >= squad.size()) return;
    *std::next(squad.begin(), i) = h;
}

// Overwrites the first match in place, so the list order stays as it was. Neither the squad
// position nor the controller is told of the change.
void Player::replaceMemberHandle(EntityHandle old, EntityHandle h) {
    const auto found = std::find(squad.begin(), squad.end(), old);
    if (found != squad.end()) *found = h;
}

// A missing handle in a squad of 4 gives 5, so any result not below the squad size means absent;
// getMemberHandle answers the empty handle for it.
std::int32_t Player::indexOfMember(EntityHandle h) const {
    const auto found = std::find(squad.begin(), squad.end(), h);
    if (found == squad.end()) return static_cast<std::int32_t>(squad.size()) + 1;
    return static_cast<std::int32_t>(std::distance(squad.begin(), found));
}

bool Player::hasLivingMember() {
    return std::any_of(squad.begin(), squad.end(), [](EntityHandle& member) {
        Entity* entity = member.resolve();
        return entity->isActor() && entity->isAlive();
    });
}

Vector3 Player::getSquadCentre() {
    Vector3 sum;
    std::int32_t count = 0;
    for (EntityHandle& member : squad) {
        Entity* entity = member.resolve();
        // Dead members and those that are not actors are left out of both the sum and the count,
        // so they do not pull the centre towards them.
        if (!entity->isActor() || !entity->isAlive()) continue;
        sum += entity->worldPosition();
        ++count;
    }
    // Without a living actor there is no centre; the origin stands for it.
    return count == 0 ? Vector3() : sum * (1.0f / static_cast<float>(count));
}

void Player::clearSelection() {
    for (EntityHandle& member : squad) {
        Entity* entity = liveHandleEntity(member);
        if (entity == nullptr) continue;
        // Only the marked bit is cleared; the other map flags keep their values. Each live member
        // gets a new change stamp, whether it was marked or not.
        entity->mapFlags = static_cast<std::uint8_t>(entity->mapFlags & ~MapObject::kMarked);
        entity->changeStamp = theWorld->nextChangeStamp();
    }
}

void Player::clearMemberLastUsers() {
    for (EntityHandle& member : squad) member.resolve()->setLastUser(EntityHandle());
}

// Appends to out without emptying it first. The same entity can appear more than once, for
// instance when two members share a vehicle.
void Player::collectSightSources(std::vector<Entity*>& out) {
    for (EntityHandle& member : squad) {
        Entity* entity = member.resolve();
        if (!entity->isActor() || !entity->isAlive()) continue;
        // A member riding in a vehicle sees from the vehicle, which is listed in its place. One
        // that is neither in a vehicle nor on the map adds nothing.
        if (Entity* vehicle = liveHandleEntity(entity->vehicle)) {
            out.push_back(vehicle);
        } else if (entity->isOnMap()) {
            out.push_back(entity);
        }
    }
    // The speech partner is added whether or not it belongs to the squad, and without the tests
    // for a living actor made above.
    Entity* partner = speechPartner.resolve();
    if (partner != theWorld->getNullEntity()) out.push_back(partner);
}

void Player::explodeSquad() {
    for (EntityHandle& member : squad) {
        Entity* entity = member.resolve();
        if (entity->isAlive()) entity->kill(String("Explode"));
    }
    // resetForNewRound reads this flag: with it at 0, the player's live squad members are removed
    // from the World.
    info.inUse = 0;
}

// ---- Control ----------------------------------------------------------------

void Player::setControlType(std::int32_t t) {
    // Asking for the type already set does nothing, not even creating a missing controller; start
    // works around this by going through Uncontrolled first.
    if (t == controlType || t > 3 || t < 0) return;
    if (t == Computer) {
        // A controller that is still alive is used again, since switching to another control type
        // leaves it in place.
        if (liveHandleEntity(controller) == nullptr) {
            Entity* created = worldEntityHooks().makeController();
            controller = created != nullptr ? created->getHandle() : EntityHandle();
        }
        Entity* entity = controller.resolve();
        // The controller carries this player's index, so index must be set before the player is
        // made a computer one.
        if (entity != theWorld->getNullEntity()) entity->playerIndex = index;
    }
    controlType = t;
}

void Player::clearController() {
    // The plain fields come first, so they are reset even when there is no controller or no World.
    controlType = Uncontrolled;
    name = String();
    startPosition = Vector3();
    pendingExperience = 0.0f;
    if (controller.isNull() || theWorld == nullptr) return;
    // A live controller is removed from the World; a handle that no longer leads to an entity is
    // emptied instead.
    if (Entity* entity = liveHandleEntity(controller)) {
        entity->remove();
    } else if (theWorld->lookup(controller) == theWorld->getNullEntity()) {
        controller.clear();
    }
}

// ---- Experience, kills, quantities ------------------------------------------

void Player::awardKillExperience(EntityHandle victim) {
    if (!isHuman()) return;
    if (theWorld->multiplayer != 0 && !theWorld->gameSettings.allowXP) return;
    Entity* entity = liveHandleEntity(victim);
    if (entity == nullptr) return;
    // For a vehicle, both the owner and the reward are taken from its driver.
    if (entity->isVehicle()) entity = entity->getDriverHandle().resolve();
    const std::int32_t owner = entity->playerIndex;
    // In a network game, killing a member of one's own team earns nothing. Team 0 is no team, so
    // two players without one do not count as allies. The owner's index is checked before it is
    // used on the player list.
    if (owner >= 0 && static_cast<std::size_t>(owner) < theWorld->players.size() && theWorld->multiplayer != 0 &&
        info.team != 0 && info.team == theWorld->players[static_cast<std::size_t>(owner)].info.team) {
        return;
    }
    pendingExperience += static_cast<float>(entity->getExperienceReward());
    // With turnMode 0 the experience is paid out at once; in any other mode it gathers in
    // pendingExperience until shareExperience is called.
    if (theWorld->turnMode == 0) shareExperience();
}

void Player::shareExperience() {
    if (!isHuman() || pendingExperience == 0.0f) return;
    if (theWorld->multiplayer != 0 && CampaignServices::get().isToughGuy()) {
        // Raises the pool to 130 percent, so 50 becomes 65. Storing the product as a float rounds
        // it before the whole number is taken below.
        pendingExperience = static_cast<float>(static_cast<long double>(pendingExperience) * 130.0L * 0.01L);
    }
    // The fraction is dropped, not carried over: 12.9 pays 12, and the pending amount goes back to
    // 0 at the end.
    const auto pool = static_cast<std::int32_t>(pendingExperience);
    // Every living member gets the whole pool; it is not divided.
    for (EntityHandle& member : squad) {
        Entity* entity = member.resolve();
        if (entity->isAlive()) entity->gainExperience(pool);
    }
    // One report is made for the whole squad, carrying the pool each member was given and not the
    // total handed out.
    ReasonInfo gained;
    gained.reason = "gainExperience";
    gained.amount = pool;
    gained.location = -1;
    worldEntityHooks().reportResult(gained, getMemberHandle(0));
    pendingExperience = 0.0f;
}

void Player::countKill(std::int32_t victimPlayer) {
    // The same limit as for reading a stored list, so the counts kept here never outgrow what read
    // accepts.
    if (victimPlayer < 0 || static_cast<std::uint32_t>(victimPlayer) >= kMaxListCount) return;
    // The list grows only as far as needed, with zeros in the gap: a first kill of player 3 leaves
    // 0, 0, 0, 1.
    if (static_cast<std::size_t>(victimPlayer) >= killCounts.size()) {
        killCounts.resize(static_cast<std::size_t>(victimPlayer) + 1, 0);
    }
    ++killCounts[static_cast<std::size_t>(victimPlayer)];
}

std::int32_t Player::getKillCount(std::int32_t victimPlayer) const {
    // A player past the end of the list has simply not been killed yet, so the answer is 0.
    if (victimPlayer < 0 || static_cast<std::size_t>(victimPlayer) >= killCounts.size()) return 0;
    return killCounts[static_cast<std::size_t>(victimPlayer)];
}

std::int32_t Player::getQuantity(const QuantityType& q, const Zone& zone) {
    // The zone named "Anywhere" is recognised by its name and spares the position tests. It still
    // goes on to each member in the entity quantities below.
    const bool anywhere = zone.name == "Anywhere";
    const String& type = q.quantity;
    if (type == "Kills") return countInside(killPositions, zone, anywhere);
    if (type == "Deaths") return countInside(deathPositions, zone, anywhere);
    if (type == "Alive" || type == "Selected") {
        const bool selected = type == "Selected";
        // Selected is always 0 in a network game; only a single-player game counts the ticked
        // members.
        if (selected && theWorld->multiplayer != 0) return 0;
        std::int32_t count = 0;
        for (EntityHandle& member : squad) {
            Entity* entity = liveHandleEntity(member);
            if (entity == nullptr) continue;
            const bool counts = selected ? entity->tickSelected : entity->isAlive();
            if (counts && (anywhere || zone.containsEntity(member))) ++count;
        }
        return count;
    }
    if (isEntityQuantity(type)) {
        // An empty squad has to leave here, as the average below divides by the squad size.
        if (squad.empty()) return 0;
        // Wraps in 32 bits the same on every machine; a member gone from the
        // table adds nothing but still counts in the average.
        std::uint32_t sum = 0;
        for (EntityHandle& member : squad) {
            Entity* entity = liveHandleEntity(member);
            if (entity != nullptr) sum += static_cast<std::uint32_t>(entity->getQuantity(q, zone));
        }
        // Hit points are averaged and everything else is summed. Members with 40 and 35 plus one
        // gone from the table give 75 / 3 = 25.
        if (q.second == "hitPoints") {
            // Signed: an unsigned division turns a negative total into a huge average.
            return static_cast<std::int32_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(sum)) /
                                             static_cast<std::int64_t>(squad.size()));
        }
        return static_cast<std::int32_t>(sum);
    }
    worldLog("Unknown quantity type %s", type.c_str());
    return 0;
}

// ---- Mission life --------------------------------------------------------------

void Player::start() {
    // A continued game's score came back with it.
    if (!saveGameMode) score = 0;
    // Neither count is part of the stored record, so both start from 0 in a continued game too.
    wins = 0;
    winsBefore = 0;
    // A mission may name a computer player without storing its controller;
    // every computer player commands its squad through one.
    if (isComputer() && !saveGameMode && liveHandleEntity(controller) == nullptr) {
        // setControlType ignores the type already set, so the type is dropped first to make it
        // create the controller.
        controlType = Uncontrolled;
        setControlType(Computer);
    }
    // The test is for a live controller, not for the control type. The squad is copied to a vector
    // because std::sort needs random access. This has to come before initController and
    // buildCharacterData, which then work with the final order.
    if (liveHandleEntity(controller) != nullptr) {
        std::vector<EntityHandle> sorted(squad.begin(), squad.end());
        std::sort(sorted.begin(), sorted.end(), lessByCharisma);
        squad.assign(sorted.begin(), sorted.end());
    }
    if (isComputer()) {
        // A continued game's controller comes back with its squad taken:
        // taking it again would reset what the saved game holds.
        if (!saveGameMode) controller.resolve()->initController();
    } else if (isHuman()) {
        for (EntityHandle& member : squad) {
            Entity* entity = liveHandleEntity(member);
            if (entity == nullptr) continue;
            Entity* brain = entity->attached.resolve();
            // A saved game's members keep the brains it stored: one who joined
            // during play kept its own, and the game never saved goes on so.
            if (!saveGameMode && !brain->isSentryAI()) {
                if (brain != theWorld->getNullEntity()) {
                    // The old brain names the member as attached: unhook it
                    // first, or its removal would take the member along.
                    brain->setAttached(EntityHandle());
                    brain->remove();
                }
                // The hook may give no sentry, and the member then goes on without a new one.
                // Otherwise the link is set from both sides, since member and brain each hold the
                // other's handle.
                Entity* sentry = worldEntityHooks().makeSentry();
                if (sentry != nullptr) {
                    entity->setAttached(sentry->getHandle());
                    sentry->setAttached(member);
                }
            }
            if (theWorld->multiplayer != 0) entity->updateNetworkState();
        }
    }
    for (SquadGroup& group : groups) group.rebuildFromMask(*this);
    buildCharacterData();
}

void Player::buildCharacterData() {
    std::int32_t i = 0;
    for (EntityHandle& member : squad) {
        Entity* entity = member.resolve();
        // The numbering stops at the first member that is not an actor: a squad of actor, actor,
        // vehicle, actor numbers the first two 0 and 1, and the last gets neither number nor
        // record.
        if (!entity->isActor()) break;
        // A saved game's members keep the numbers the mission's start gave
        // them: one who joined later has none, as in the game never saved.
        if (!saveGameMode) entity->setStartIndex(i);
        ++i;
        characterData.emplace_back();
    }
}

void Player::applyCharacterData(std::int32_t i) {
    if (theWorld->multiplayer == 0 || i < 0 || static_cast<std::size_t>(i) >= characterData.size()) return;
    const CharacterData& record = characterData[static_cast<std::size_t>(i)];
    for (EntityHandle& member : squad) {
        Entity* entity = liveHandleEntity(member);
        // The record is matched by the number given at the start, not by the place in the list, so
        // a squad reordered during play still gets the right changes.
        if (entity != nullptr && entity->isActor() && entity->getStartIndex() == i) {
            entity->checkCharacterDelta(record, 0);
        }
    }
}

// Only collects the changes; no entity is altered until applyCharacterData replays the record.
void Player::addCharacterChanges(const CharacterDelta& d, std::int32_t i) {
    if (i < 0 || static_cast<std::size_t>(i) >= characterData.size()) return;
    characterData[static_cast<std::size_t>(i)].appendAll(d);
}

void Player::clearCharacterChanges(std::int32_t i) {
    if (i < 0 || static_cast<std::size_t>(i) >= characterData.size()) return;
    // The record itself stays, emptied, so the numbers of the records after it do not shift.
    characterData[static_cast<std::size_t>(i)].changes.clear();
}

void Player::resetForNewRound() {
    score = 0;
    winner = 0;
    killPositions.clear();
    deathPositions.clear();
    killCounts.clear();
    info.observer = 0;
    // A player still in use keeps its squad for the next round. For the others the live members
    // are removed from the World. The wins are not touched in either case.
    if (info.inUse != 0) return;
    for (EntityHandle& member : squad) {
        if (Entity* entity = liveHandleEntity(member)) entity->remove();
    }
}

// ---- Stream form ----------------------------------------------------------------

bool Player::read(BIStream& in) {
    // The old controller has to go before its handle is overwritten further down. A record with
    // the wrong tag is refused only after this, so the player is left reset.
    clearController();
    StreamHeader header;
    header.read(in);
    if (header.tag != "<Player>") return false;
    const std::int32_t version = header.version;
    in.readString(name).readInt(controlType);
    readVector3(in, startPosition);
    in.readInt(score);
    if (version >= 2) readHandle(in, controller);
    // Only versions 3 and 4 store the team on its own; from version 5 on it is left to the info
    // record read below.
    if (version == 3 || version == 4) {
        std::uint16_t team = 0;
        in.readUShort(team);
        // Teams are 0..8; anything else would index past the relation tables.
        info.team = team <= 8 ? team : 0;
    }
    if (version >= 4) {
        // Versions 4 to 7 store ten groups and version 8 five. The older ones are read into a
        // scratch group and dropped, which is still necessary to reach the fields after them.
        const int stored = version >= 8 ? kGroupCount : 2 * kGroupCount;
        for (int i = 0; i < stored; ++i) {
            // Members are handed back at spawn; the stored masks are kept only
            // to write an unspawned level back as it was.
            SquadGroup scratch;
            SquadGroup& into = version >= 8 ? groups[static_cast<std::size_t>(i)] : scratch;
            if (!into.read(in)) return false;
        }
    }
    if (version >= 5) {
        in.readFloat(pendingExperience).readByte(slotTaken);
        // The start position is stored twice from version 5 on, and the second value wins; write
        // puts it out twice to match.
        readVector3(in, startPosition);
        std::uint32_t count = 0;
        killCounts.clear();
        // Each kill count takes 4 bytes; each position below takes 12, for three floats.
        if (!readListCount(in, count, 4)) return false;
        for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
            std::int32_t kills = 0;
            in.readInt(kills);
            killCounts.push_back(kills);
        }
        // Kill positions come first and death positions second, each with its own count, in the
        // order write uses.
        for (std::vector<Vector3>* positions : {&killPositions, &deathPositions}) {
            positions->clear();
            if (!readListCount(in, count, 12)) return false;
            for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
                Vector3 p;
                readVector3(in, p);
                positions->push_back(p);
            }
        }
        if (!info.read(in)) return false;
    }
    if (version >= 6) {
        readHandle(in, currentEntity);
        readHandle(in, speechPartner);
    }
    if (version >= 7) in.readInt(frequency);
    return !in.failed();
}

bool Player::write(BOStream& out) {
    // Writes the newest version only, so the fields must follow in exactly the order read expects
    // for version 8. A new field needs a higher kVersion and a version test in read, or older
    // records would be read out of step.
    StreamHeader(String("<Player>"), kVersion).write(out);
    out.writeString(name).writeInt(controlType);
    writeVector3(out, startPosition);
    out.writeInt(score);
    writeHandle(out, controller);
    for (SquadGroup& group : groups) group.write(out, *this);
    out.writeFloat(pendingExperience).writeByte(slotTaken);
    writeVector3(out, startPosition);
    out.writeUInt(static_cast<std::uint32_t>(killCounts.size()));
    for (std::int32_t kills : killCounts) out.writeInt(kills);
    for (const std::vector<Vector3>* positions : {&killPositions, &deathPositions}) {
        out.writeUInt(static_cast<std::uint32_t>(positions->size()));
        for (const Vector3& p : *positions) writeVector3(out, p);
    }
    info.write(out);
    writeHandle(out, currentEntity);
    writeHandle(out, speechPartner);
    out.writeInt(frequency);
    return !out.failed();
}
