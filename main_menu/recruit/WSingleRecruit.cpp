/*
 * Loads the campaign's pooled recruits as live entities that stand off the map, and moves them
 * between the candidate list and the viewing player's squad. The constructor fills the list
 * through bringInPool and offerRecruit; hire and dismiss then change the squad and the campaign's
 * pool at once, so finish has nothing to commit. A zero footprint means off the map, which is how
 * placeNewMembers finds the members still to be placed. onClose places those members before it
 * removes the leftover candidates, and the destructor restores the selection the player had on
 * entry.
 */
#include "main_menu/recruit/WSingleRecruit.h"

#include <algorithm>

#include "campaign/Campaign.h"
#include "engine/file/File.h"
#include "engine/stream/BIStream.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/SentryAI.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

constexpr const char* kStandingPosture = "Stand";

std::int32_t experienceOf(Entity& entity) { return entity.getAttributes().traits[Traits::Experience]; }

/// The sentry brain every squad member of a human player has.
void giveSentryBrain(Entity& candidate) {
    // A candidate that already has a sentry brain keeps it, so calling this again changes nothing.
    Entity* brain = liveEntity(candidate.attached);
    if (brain != nullptr && brain->isSentryAI()) return;
    if (brain != nullptr) {
        // The old brain names the candidate as attached: unhook it first, or
        // its removal would take the candidate along.
        brain->setAttached(EntityHandle());
        brain->remove();
    }
    // The link is set in both directions. When no brain could be created the candidate gets the
    // null handle, so it does not go on naming the brain just removed.
    SentryAI* sentry = SentryAI::createRegistered();
    candidate.setAttached(sentry != nullptr ? sentry->getHandle() : EntityHandle());
    if (sentry != nullptr) sentry->setAttached(candidate.getHandle());
}

/// Moves an entity that is on no map cell to the spot itself.
void putOffMapEntityAt(Entity& entity, const Vector3& spot) {
    entity.setWorldPosition(spot);
    // Map cells are a quarter of a world unit: a corner at x 10.6 gives 42.4, cut to cell 42.
    const Vector3 corner = spot + entity.drawingOffset;
    const Integer3 cell(static_cast<std::int32_t>(corner.x * 4.0f), static_cast<std::int32_t>(corner.y * 4.0f),
                        static_cast<std::int32_t>(corner.z * 4.0f));
    // The far corner moves by the same distance as the position, which keeps the entity's extent.
    // It has to come before the position is overwritten: going from cell 40 to 42 takes a far
    // corner of 43 to 45.
    entity.farCorner = entity.farCorner + (cell - entity.position);
    entity.position = cell;
    entity.updateScreenExtents();
}

}  // namespace

WSingleRecruit::WSingleRecruit(WWindow* parent, Client& client, EntityHandle recruiter)
    : WRecruit(parent, client, false, String(kBackground), kDefaultMaxMembers), recruiter(recruiter) {
    bringInPool();
    if (Player* player = viewingPlayer()) {
        addSelectedMembers(savedSelection, *player);
        // Members start out unmarked on this screen; savedSelection, filled just before, keeps
        // what the destructor puts back.
        for (EntityHandle member : player->squad) {
            if (Entity* entity = liveEntity(member)) markSelected(*entity, false);
        }
    }
    // Sorting comes first so that row 0 is the first candidate in the list's final order.
    sortCandidates();
    selectCandidate(0);
}

WSingleRecruit::~WSingleRecruit() {
    WGameMain* main = WGameMain::current();
    Player* player = viewingPlayer();
    if (main != nullptr && player != nullptr) {
        selectOnly(savedSelection, *player);
        // The tick reads the selection: the view shares every change of it.
        main->worldView->shareSelection();
    }
}

// Null without a game main window or its world view, so a non-null player also tells the
// destructor that worldView can be used.
Player* WSingleRecruit::viewingPlayer() {
    WGameMain* main = WGameMain::current();
    return main != nullptr && main->worldView != nullptr ? main->worldView->getPlayer() : nullptr;
}

void WSingleRecruit::bringInPool() {
    if (theWorld == nullptr || theCampaign == nullptr) return;
    const EntityHandle leader = theWorld->singlePlayerLeader();
    Entity* leading = liveEntity(leader);
    const std::int32_t leaderExperience = leading != nullptr ? experienceOf(*leading) : 0;
    for (RecruitPoolEntry& entry : theCampaign->recruitPool) {
        // A disabled recruit stays in the pool but is not offered.
        if (entry.state != RecruitPoolEntry::Available || !entry.entityData) continue;
        const EntityHandle candidate = offerRecruit(*entry.entityData, leader, leaderExperience);
        if (!candidate.isNull()) candidates.push_back(candidate);
    }
    // Every recruit in the loop catches up from the same total, so it is cleared only after the
    // last one.
    theCampaign->experienceTotal = 0;
}

EntityHandle WSingleRecruit::offerRecruit(File& data, EntityHandle leader, std::int32_t leaderExperience) {
    // The pool entry keeps its File between visits, so reading has to start from the beginning
    // each time.
    data.seek(0);
    BIStream in(true, &data);
    in.seek(0);
    const EntityHandle handle = readEntityFromStream(in, false);
    Entity* entity = liveEntity(handle);
    if (entity == nullptr) return EntityHandle();
    auto* actor = dynamic_cast<Actor*>(entity);
    // Only actors can be hired. Anything else was already brought into the World by the read, so
    // it is removed again here.
    if (actor == nullptr || !entity->isActor()) {
        entity->remove();
        return EntityHandle();
    }
    // The recruit catches up with the experience the leader earned since the
    // last visit; a leader without experience gives nothing to catch up with.
    const std::int32_t pooled = theCampaign->experienceTotal;
    const std::int32_t own = experienceOf(*entity);
    // The sum is taken in 64 bits so that it cannot overflow. With the leader at 1000 and 200
    // pooled, a recruit at 700 qualifies because 900 is below 1000, while one at 850 reaches 1050
    // and does not.
    if (leaderExperience > 0 && static_cast<std::int64_t>(own) + pooled < leaderExperience) {
        const float factor = std::min(1.5f - static_cast<float>(own / leaderExperience), 1.0f);
        const auto amount = static_cast<std::int32_t>(static_cast<float>(pooled) * factor);
        if (amount > 0) actor->gainExperience(amount);
    }
    auto* leaderActor = dynamic_cast<Actor*>(liveEntity(leader));
    // Compared after the experience gain, so the recruit is judged as he would join. One who is
    // turned down leaves the World but keeps his pool entry.
    if (leaderActor != nullptr && leaderActor->compareRankWith(handle) > 0) {
        entity->remove();
        return EntityHandle();
    }
    // Off the map until hired: closing places the new members.
    if (!entity->footprint.isZero()) theWorld->map.removeObject(entity);
    entity->playerIndex = 1;
    actor->wakeUp();
    actor->forcePosture(String(kStandingPosture));
    // The random offset keeps recruits loaded together from all thinking at the same moment.
    entity->nextEngineThink = theWorld->nextTickTime + static_cast<float>(theWorld->random.next()) / 32768.0f;
    giveSentryBrain(*entity);
    return handle;
}

// Counts living handles to actors only, so it can be lower than slotCount, which is the raw size
// of the squad list.
std::int32_t WSingleRecruit::memberCount() {
    Player* player = viewingPlayer();
    if (player == nullptr) return 0;
    std::int32_t count = 0;
    for (EntityHandle member : player->squad) {
        Entity* entity = liveEntity(member);
        if (entity != nullptr && entity->isActor()) ++count;
    }
    return count;
}

EntityHandle WSingleRecruit::memberAt(std::int32_t slot) {
    Player* player = viewingPlayer();
    if (player == nullptr || slot < 0) return EntityHandle();
    return player->getActorMemberHandle(slot);
}

std::int32_t WSingleRecruit::slotCount() {
    Player* player = viewingPlayer();
    return player != nullptr ? static_cast<std::int32_t>(player->squad.size()) : 0;
}

// A living member in the slot is exchanged for the candidate; otherwise the candidate joins as an
// additional member.
void WSingleRecruit::hire(std::int32_t slot) {
    Player* player = viewingPlayer();
    if (player == nullptr || theWorld == nullptr) return;
    // Nothing selected in the list: nobody to hire.
    const EntityHandle candidate = selectedCandidate();
    Entity* hired = liveEntity(candidate);
    if (hired == nullptr) return;
    const auto found = std::find(candidates.begin(), candidates.end(), candidate);
    if (found == candidates.end()) return;
    const EntityHandle member = memberAt(slot);
    Entity* replaced = liveEntity(member);
    if (replaced != nullptr && replaced->isAlive()) {
        // The leader keeps his place.
        if (slot == 0) return;
        // The newcomer takes over the squad position while the replaced member still has it.
        hired->setSquadPosition(replaced->getSquadPosition());
        player->replaceMemberHandle(member, candidate);
        *found = member;
        // The one replaced goes back to the pool as a dismissed member does, with all it has.
        leavePlay(*replaced);
        if (theCampaign != nullptr) theCampaign->storeRecruit(member, String("add"));
    } else {
        // Reached for an empty slot and for a dead member, who stays in the squad list. The
        // iterator is used up here, before anything else changes the candidates.
        candidates.erase(found);
        // A place kept from an earlier squad could put it ahead of the leader: new members join at the end.
        hired->setSquadPosition(0);
        player->addMember(candidate);
    }
    if (theCampaign != nullptr) theCampaign->setRecruitState(hired->entPath, String("remove"));
    sortCandidates();
}

void WSingleRecruit::leaveVehicle(Entity& member) {
    auto* vehicle = dynamic_cast<Vehicle*>(liveEntity(member.vehicle));
    if (vehicle == nullptr) return;
    const EntityHandle handle = member.getHandle();
    if (vehicle->isDriver(handle)) {
        // The first occupant the vehicle gives up becomes the driver; with nobody else aboard the
        // wheel stays empty.
        vehicle->removeDriver();
        // Another occupant takes the wheel, when there is one.
        const EntityHandle next = vehicle->removeOccupant();
        if (liveEntity(next) != nullptr) vehicle->setDriver(next);
    } else if (vehicle->isGunner(handle)) {
        vehicle->removeGunner();
    } else {
        for (std::int32_t seat = 0; seat < Vehicle::kSeatCount; ++seat) {
            if (vehicle->seats[seat] == handle) vehicle->removePassenger(seat);
        }
    }
    // Cleared last, since the handle was needed to find the vehicle. Left in place, it would make
    // placeNewMembers take the member for seated and skip him if he were hired again.
    member.vehicle = EntityHandle();
}

// Callers must have checked theWorld. A member riding in a vehicle may have no footprint, so the
// seat is given up whether or not the map part ran.
void WSingleRecruit::leavePlay(Entity& member) {
    MapManager& map = theWorld->map;
    if (!member.footprint.isZero()) {
        // The area is marked for redrawing while the map still holds the member.
        if (map.getRender() != nullptr) map.invalidateObject(&member);
        map.removeObject(&member);
    }
    leaveVehicle(member);
}

void WSingleRecruit::dismiss(std::int32_t slot) {
    Player* player = viewingPlayer();
    // Slot 0 is the leader, who cannot be dismissed.
    if (player == nullptr || slot < 1 || theWorld == nullptr) return;
    const EntityHandle member = memberAt(slot);
    Entity* entity = liveEntity(member);
    if (entity == nullptr) return;
    player->removeMember(member);
    leavePlay(*entity);
    candidates.push_back(member);
    if (theCampaign != nullptr) theCampaign->storeRecruit(member, String("add"));
    sortCandidates();
    // The row is looked up after sorting, because sorting moves the member away from the end where
    // he was added.
    list->selectIndex(rowOf(member), true);
    onCandidateSelected(member);
}

void WSingleRecruit::finish() {
    if (WGameMain* main = WGameMain::current()) main->openWindow(InGameWindow::kGameView);
}

void WSingleRecruit::placeNewMembers() {
    Player* player = viewingPlayer();
    if (player == nullptr || theWorld == nullptr) return;
    Entity* standing = liveEntity(recruiter);
    if (standing == nullptr) standing = liveEntity(theWorld->singlePlayerLeader());
    // The spot is the recruiter's, else the leader's, else the centre of the squad.
    const Vector3 spot = standing != nullptr ? standing->worldPosition() : player->getSquadCentre();
    for (EntityHandle member : player->squad) {
        Entity* entity = liveEntity(member);
        // Members already on the map or seated in a living vehicle stay where they are; the rest
        // were hired on this visit or are otherwise without a place.
        if (entity == nullptr || !entity->footprint.isZero() || liveEntity(entity->vehicle) != nullptr) continue;
        // Beside the recruiter; on the spot itself when nothing near is free,
        // rather than leave a member off the map.
        if (!theWorld->placeEntityNear(member, spot) && !theWorld->placeEntityAt(member, spot)) {
            putOffMapEntityAt(*entity, spot);
        }
        entity->updateMapCells();
    }
}

void WSingleRecruit::onClose() {
    // Placing goes first and touches only the squad; whoever is still a candidate afterwards,
    // dismissed members included, is removed from the World and lives on as pool data.
    placeNewMembers();
    for (EntityHandle candidate : candidates) {
        if (Entity* entity = liveEntity(candidate)) entity->remove();
    }
    candidates.clear();
    WRecruit::onClose();
}
