/*
 * Carries one group of units through its turns in turn-based combat. beginCycle drops the dead,
 * refills action points and recomputes the key that orders the groups; startTurn then opens the
 * turn for the members, and endMemberTurn or endAllTurns closes it. Members are kept as handles,
 * which can go stale between calls, so most methods pass them through liveMember or aliveMember
 * before using the entity. Players, the viewer and the multiplayer flag come from theWorld, which
 * must exist before a group is built or used.
 */
#include "game/world/TurnGroup.h"

#include <vector>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/combat/Reason.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"

namespace {

constexpr const char* kTurnGroupTag = "CT";
/// More members than any map holds entities: a record claiming more is damaged.
constexpr std::uint32_t kMaxMembers = 65536;

/// The member's entity when the handle is live (a stale handle is cleared).
Entity* liveMember(EntityHandle& handle) {
    Entity* entity = handle.resolve();
    // The handle is tested after resolve, which may have just cleared it. Turning the World's null
    // entity into nullptr gives callers a single test for a missing member.
    return entity == theWorld->getNullEntity() || handle.isNull() ? nullptr : entity;
}

// A live handle can still name a dead entity, so this asks for both. Methods that deal with
// existing but dead members use liveMember instead.
bool aliveMember(EntityHandle& handle) {
    Entity* entity = liveMember(handle);
    return entity != nullptr && entity->isAlive();
}

// The map flag and tickSelected describe the same selection and have to change together. The other
// bits of mapFlags are kept.
void setSelected(Entity* entity, bool selected) {
    const std::uint8_t flags = entity->mapFlags;
    entity->mapFlags = static_cast<std::uint8_t>(selected ? flags | MapObject::kMarked : flags & ~MapObject::kMarked);
    entity->tickSelected = selected;
    entity->changeStamp = theWorld->nextChangeStamp();
}

/// The view follows a member whose turn starts when it is a human player's
/// actor, a computer unit that has finished, or an empty vehicle, and only
/// when the viewer sees it but it is off screen. Whether it is seen comes
/// from the fog of war, not from the drawing's marks: a run that is not drawn
/// must follow the same members (the follow sets the saved current entity).
bool viewShouldFollow(Entity* entity, Player* player) {
    bool wanted = false;
    if (entity->isActor() && player != nullptr && player->isHuman()) wanted = true;
    Entity* brain = entity->attached.resolve();
    if (entity->hasBrain() && brain->isTurnFinished()) wanted = true;
    if (entity->isVehicle() && entity->isVehicleEmpty()) wanted = true;
    if (!wanted) return false;
    Player* viewer = theWorld->handler->getViewingPlayer();
    std::vector<Entity*> sources;
    theWorld->collectTeamSightSources(viewer, sources);
    // Only sight is decided here; selectAndFocus makes the off-screen test.
    return theWorld->isVisibleToPlayer(viewer, sources, entity->getHandle(), false) != 0;
}

}  // namespace

// A player index out of range gives an empty group with key 0. The loop works on copies of the
// squad's handles, so clearing a stale one does not alter the squad.
TurnGroup::TurnGroup(std::int32_t playerIndex, EntityHandle initiator) {
    if (playerIndex >= 0 && static_cast<std::size_t>(playerIndex) < theWorld->players.size()) {
        for (EntityHandle member : theWorld->players[static_cast<std::size_t>(playerIndex)].squad) {
            Entity* entity = liveMember(member);
            if (entity != nullptr && !entity->isVehicle()) addMember(member);
        }
    }
    computeKey();
    bool initiatorIsMember = false;
    for (EntityHandle member : members) initiatorIsMember = initiatorIsMember || member == initiator;
    // The bonus is meant to put the group that began the fight ahead, as higher keys act first: a
    // mean of 4 becomes 104. It lasts until computeKey next runs, which beginCycle does.
    if (initiatorIsMember && liveMember(initiator) != nullptr) key += 100.0f;
}

TurnGroup::TurnGroup(EntityHandle unit, EntityHandle initiator) {
    addMember(unit);
    Entity* entity = liveMember(unit);
    Entity* starter = initiator.resolve();
    // A unit with a brain and full action points starts on overwatch when the initiator has no
    // brain.
    if (entity != nullptr && entity->hasBrain() && !starter->hasBrain() && entity->getActionPointFraction() >= 1.0f) {
        entity->setOverwatch(true);
    }
    computeKey();
    if (unit == initiator && liveMember(initiator) != nullptr) key += 100.0f;
}

void TurnGroup::addMember(EntityHandle handle) {
    Entity* entity = liveMember(handle);
    if (entity != nullptr && (entity->isActor() || entity->isVehicle())) members.push_back(handle);
}

// Two members at full points with perception 6 and half points with perception 8 give (6 + 4) / 2
// = 5. The empty case returns early to avoid dividing by zero. Members are resolved here without a
// liveness test.
void TurnGroup::computeKey() {
    if (members.empty()) {
        key = 0.0f;
        return;
    }
    float sum = 0.0f;
    for (EntityHandle& member : members) {
        Entity* entity = member.resolve();
        sum += entity->getActionPointFraction() * static_cast<float>(entity->getAttributes().stats[Stats::Perception]);
    }
    key = sum / static_cast<float>(members.size());
}

void TurnGroup::selectAndFocus(EntityHandle member, bool select) {
    Entity* entity = liveMember(member);
    if (entity == nullptr) return;
    if (select) setSelected(entity, true);
    // Selection is done before this check, so a missing viewer only costs the camera move.
    if (theWorld->multiplayer != 0 || theWorld->handler == nullptr) return;
    Player* player = getPlayer();
    if (viewShouldFollow(entity, player) && !theWorld->handler->isEntityOnScreen(player, member)) {
        theWorld->handler->focusEntity(player, member);
    }
}

// The members are all put into their turn first, and only then is one picked for the view.
// Overwatch is lifted here because a member on overwatch does not count as current and adds
// nothing to remainingActionPoints.
void TurnGroup::startTurn(float now) {
    turnStartTime = now;
    for (EntityHandle& member : members) {
        Entity* entity = liveMember(member);
        if (entity == nullptr) continue;
        entity->setOverwatch(false);
        entity->startTurn();
        entity->setHavingTurn(true);
        entity->clearQueuedActions(false);
        if (entity->isActor()) entity->stopMoving(true);
    }
    EntityHandle firstSelected;
    // A member that is already selected stays the focus; the first one in member order wins.
    for (EntityHandle& member : members) {
        Entity* entity = liveMember(member);
        if (entity != nullptr && entity->tickSelected) {
            firstSelected = member;
            break;
        }
    }
    // Only the front member is tried as a fallback. If its handle is stale, nothing is selected
    // and the view stays where it is.
    if (firstSelected.isNull() && !members.empty()) {
        Entity* first = liveMember(members.front());
        if (first != nullptr) {
            setSelected(first, true);
            firstSelected = members.front();
        }
    }
    if (theWorld->multiplayer != 0) {
        if (Player* player = getPlayer()) player->shareExperience();
    } else if (!firstSelected.isNull()) {
        // The member is already marked as selected by now, so only the view is moved.
        selectAndFocus(firstSelected, false);
    }
    if (theWorld->handler != nullptr)
        theWorld->handler->playPlayerSound(getPlayer(), String("sound/game/yourTurn.wav"));
}

// With skipEndTurn set, members are still deselected, stopped and taken out of their turn, but
// their own endTurn is not called. Unlike endMemberTurn, this puts nobody on overwatch.
void TurnGroup::endAllTurns(bool skipEndTurn) {
    for (EntityHandle& member : members) {
        Entity* entity = liveMember(member);
        if (entity == nullptr) continue;
        setSelected(entity, false);
        entity->clearQueuedActions(false);
        entity->stopMoving(true);
        entity->setHavingTurn(false);
        if (!skipEndTurn) entity->endTurn();
    }
}

void TurnGroup::endMemberTurn(EntityHandle unit, bool skipEndTurn) {
    // A unit that is null or stale ends the turn of every live member, as the loop then skips
    // nobody.
    const bool unitLive = liveMember(unit) != nullptr;
    for (EntityHandle& member : members) {
        if (unitLive && !(member == unit)) continue;
        Entity* entity = liveMember(member);
        if (entity == nullptr) continue;
        setSelected(entity, false);
        entity->clearQueuedActions(false);
        if (entity->isActor()) entity->stopMoving(true);
        entity->setHavingTurn(false);
        // A unit with a brain that still has all its action points goes on overwatch.
        if (entity->hasBrain() && entity->getActionPointFraction() >= 1.0f) entity->setOverwatch(true);
        if (!skipEndTurn) entity->endTurn();
    }
    if (members.size() < 2 || !unitLive) return;
    std::size_t at = 0;
    while (at < members.size() && !(members[at] == unit)) ++at;
    if (at == members.size()) return;
    // The members after the unit first, then from the start up to it.
    for (std::size_t step = 1; step < members.size(); ++step) {
        EntityHandle& member = members[(at + step) % members.size()];
        Entity* entity = liveMember(member);
        // The next member must still be having its turn and not be on overwatch. The search ends
        // at the first match, even in multiplayer, where nothing is selected.
        if (entity == nullptr || !entity->isHavingTurn() || entity->isOnOverwatch()) continue;
        if (theWorld->multiplayer == 0) selectAndFocus(member, true);
        return;
    }
}

// The dead go first, because the refill and computeKey use the resolved entity without checking
// it. The key comes last so that it is built from the refilled points, and any initiator bonus is
// lost here.
void TurnGroup::beginCycle() {
    EntityHandleList living;
    for (EntityHandle& member : members) {
        if (aliveMember(member)) living.push_back(member);
    }
    members = living;
    for (EntityHandle& member : members) member.resolve()->refillActionPoints(true);
    computeKey();
}

// A lone unit needs a valid owner, and one owned by a computer player also needs a brain. Larger
// groups skip these checks, and an empty group cannot act.
bool TurnGroup::canAct() {
    if (members.size() == 1) {
        Entity* entity = members.front().resolve();
        const std::int32_t owner = entity->playerIndex;
        if (owner < 0 || static_cast<std::size_t>(owner) >= theWorld->players.size()) return false;
        if (theWorld->players[static_cast<std::size_t>(owner)].isComputer() && !entity->hasBrain()) return false;
    }
    for (EntityHandle& member : members) {
        if (aliveMember(member) && member.resolve()->isHavingTurn()) return true;
    }
    return false;
}

bool TurnGroup::hasLivingMember() {
    for (EntityHandle& member : members) {
        if (aliveMember(member)) return true;
    }
    return false;
}

bool TurnGroup::hasFightingMember() {
    for (EntityHandle& member : members) {
        if (isFightingMember(member)) return true;
    }
    return false;
}

bool TurnGroup::isFightingMember(EntityHandle unit) {
    if (!aliveMember(unit)) return false;
    Entity* entity = unit.resolve();
    if (!entity->hasBrain()) return true;
    // A brain that cannot be asked is taken to fight, as a unit without one.
    EntityHandle brainHandle = entity->attached;
    Entity* brain = liveMember(brainHandle);
    return brain == nullptr || brain->isTurnFinished();
}

// The group's player is the owner of its first live member, so a member with another owner is not
// current even while having its turn. The owner index is range-checked before it is used.
bool TurnGroup::isCurrentMember(EntityHandle unit) {
    if (!aliveMember(unit)) return false;
    Entity* entity = unit.resolve();
    Player* player = getPlayer();
    const std::int32_t owner = entity->playerIndex;
    const bool ownedByGroupPlayer = player != nullptr && owner >= 0 &&
                                    static_cast<std::size_t>(owner) < theWorld->players.size() &&
                                    &theWorld->players[static_cast<std::size_t>(owner)] == player;
    return ownedByGroupPlayer && entity->isHavingTurn() && !entity->isOnOverwatch();
}

// When no member is current, the front member is returned anyway, so the result alone does not
// prove that the entity can act. An empty group gives a null handle.
EntityHandle TurnGroup::currentEntity() {
    for (EntityHandle& member : members) {
        if (isCurrentMember(member)) return member;
    }
    return members.empty() ? EntityHandle() : members.front();
}

// The first live member decides. If its owner index is out of range the answer is nullptr, and
// later members are not tried. The pointer leads into theWorld->players.
Player* TurnGroup::getPlayer() {
    for (EntityHandle& member : members) {
        Entity* entity = liveMember(member);
        if (entity == nullptr) continue;
        const std::int32_t owner = entity->playerIndex;
        if (owner < 0 || static_cast<std::size_t>(owner) >= theWorld->players.size()) return nullptr;
        return &theWorld->players[static_cast<std::size_t>(owner)];
    }
    return nullptr;
}

// Dead members and those without a brain hold nothing up, so a group with no living brains is done
// at once.
bool TurnGroup::brainsDone() {
    for (EntityHandle& member : members) {
        if (!aliveMember(member)) continue;
        Entity* entity = member.resolve();
        if (!entity->hasBrain()) continue;
        if (!entity->attached.resolve()->isReadyForTurn()) return false;
    }
    return true;
}

void TurnGroup::resumeRealTime() {
    for (EntityHandle& member : members) {
        Entity* entity = liveMember(member);
        if (entity == nullptr) continue;
        // Units with a brain keep their overwatch state through the change to real time.
        if (!entity->hasBrain()) entity->setOverwatch(false);
        entity->startTurn();
    }
}

float TurnGroup::remainingActionPoints() {
    float sum = 0.0f;
    for (EntityHandle& member : members) {
        if (!aliveMember(member)) continue;
        Entity* entity = member.resolve();
        if (entity->isHavingTurn() && !entity->isOnOverwatch()) sum += entity->getActionPoints();
    }
    return sum;
}

// Counts every living member, whereas remainingActionPoints leaves out those on overwatch or not
// having their turn. The two sums can therefore cover different members.
float TurnGroup::maxActionPoints() {
    float sum = 0.0f;
    for (EntityHandle& member : members) {
        if (!aliveMember(member)) continue;
        sum += static_cast<float>(member.resolve()->getAttributes().derived.values[Derived::kMaxActionPoints]);
    }
    return sum;
}

// Uses liveMember, so a dead member whose entity still exists gets the report too.
void TurnGroup::reportToMembers(const String& reasonKey, bool onlyHavingTurn) {
    for (EntityHandle& member : members) {
        Entity* entity = liveMember(member);
        if (entity == nullptr || (onlyHavingTurn && !entity->isHavingTurn())) continue;
        worldEntityHooks().reportReasonKey(member, reasonKey);
    }
}

// turnStartTime is not saved. Each member takes 4 bytes, two unsigned shorts, which is the size
// read multiplies the count by.
bool TurnGroup::write(BOStream& out) const {
    StreamHeader(String(kTurnGroupTag), kVersion).write(out);
    out.writeFloat(key);
    out.writeUInt(static_cast<std::uint32_t>(members.size()));
    for (const EntityHandle& member : members) out.writeUShort(member.index).writeUShort(member.serial);
    return !out.failed();
}

bool TurnGroup::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (header.tag != kTurnGroupTag || header.version != kVersion) return false;
    float readKey = 0.0f;
    std::uint32_t count = 0;
    in.readFloat(readKey).readUInt(count);
    const std::int64_t left = in.bytesLeft();
    // A count of 100 needs 400 bytes. When bytesLeft is negative the size test is skipped and only
    // kMaxMembers limits the count.
    if (in.failed() || count > kMaxMembers || (left >= 0 && static_cast<std::int64_t>(count) * 4 > left)) return false;
    // Members are read into a local list and taken over only after the last failure check, so a
    // failed read leaves the group unchanged.
    EntityHandleList readMembers(count);
    for (EntityHandle& member : readMembers) in.readUShort(member.index).readUShort(member.serial);
    if (in.failed()) return false;
    key = readKey;
    members = readMembers;
    return true;
}
