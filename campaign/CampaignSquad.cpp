// The campaign's characters: campaign ids, the squad's member groups, the
// carried squad, and the quartermaster's stock and the recruit pool.

#include <algorithm>

#include "campaign/Campaign.h"
#include "campaign/CampaignInternal.h"
#include "engine/file/StringFile.h"
#include "engine/stream/BOStream.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

using campaigninternal::sameNoCase;

/// The live entity the handle names; null for the null entity or a stale handle.
Entity* liveEntity(EntityHandle handle) {
    // The order matters: the world is needed for the null entity, and the handle must resolve
    // before its deleted mark can be read.
    if (theWorld == nullptr) return nullptr;
    Entity* entity = handle.resolve();
    return entity == nullptr || entity == theWorld->getNullEntity() || entity->deleted ? nullptr : entity;
}

}  // namespace

// ---- Campaign ids and member groups -------------------------------------------------

void Campaign::assignCampaignId(EntityHandle actor) {
    Entity* entity = liveEntity(actor);
    // An id of 1 or more is final. Groups refer to members by it, so giving a second one would cut
    // a member off from its stored group.
    if (entity == nullptr || entity->gsid >= 1) return;
    entity->gsid = nextCampaignId++;
}

// Keeps campaign ids instead of handles, so that the groups can be matched to the squad's entities
// later. Each group is rebuilt from nothing and the dead drop out. The player must have at least
// as many groups as squadGroups.
void Campaign::storeSquadGroups(Player& player) {
    for (std::size_t n = 0; n < squadGroups.size(); ++n) {
        std::vector<std::int32_t>& ids = squadGroups[n];
        ids.clear();
        for (EntityHandle handle : player.groups[n].members) {
            Entity* member = liveEntity(handle);
            if (member != nullptr && !member->isDead()) ids.push_back(member->gsid);
        }
    }
}

// The squad must already be in player.squad with its campaign ids. Members keep their stored
// order, and an id nobody in the squad carries is skipped: stored 3 and 7 with only 7 present
// gives a group of one.
void Campaign::restoreSquadGroups(Player& player) {
    for (std::size_t n = 0; n < squadGroups.size(); ++n) {
        EntityHandleList& members = player.groups[n].members;
        members.clear();
        for (std::int32_t id : squadGroups[n]) {
            for (EntityHandle handle : player.squad) {
                Entity* member = liveEntity(handle);
                if (member != nullptr && member->gsid == id) {
                    members.push_back(handle);
                    break;
                }
            }
        }
    }
}

// Writes the entity into a file held in memory. The result is null when writing fails, so a caller
// must check it before giving up the entity.
Ref<File> Campaign::writeEntityData(EntityHandle handle) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    if (!writeEntityFile(out, handle) || out.failed()) return nullptr;
    return file;
}

void Campaign::removeOnExitItem(Entity& owner, EntityHandle item) {
    Entity* thing = liveEntity(item);
    if (thing == nullptr || !thing->isRemovedOnExit()) return;
    // A count below 1 is raised to 1, so that an item without a stack is taken as well. The result
    // may name a different entity from the one asked for, and then that one is removed.
    const ActionResult taken = owner.removeFromInventory(item, std::max(thing->getCount(), 1), 0);
    // The whole stack leaves; what the owner let go of goes from the World.
    Entity* split = liveEntity(taken.subject);
    (split != nullptr ? split : thing)->remove();
}

// These values only ever rise or switch on, so storeCarriedEntity has to reset them before the
// first entity of a new departure.
void Campaign::countInCarriedActor(Entity& actor) {
    if (actor.isSquadLeader()) leaderLevel = actor.getLevelFromExperience();
    const Attributes& attributes = actor.getAttributes();
    bestOutdoorsman = std::max(bestOutdoorsman, attributes.skills[Skills::Outdoorsman]);
    if (attributes.perks[kRevealBonusPerk] > 0) revealBonus = true;
    if (attributes.perks[kTravelBonusPerk] > 0) travelBonus = true;
    if (attributes.perks[kEncounterBonusPerk] > 0) encounterBonus = true;
}

// The order is fixed: strip what may not leave, write the data, count the bonuses, then remove the
// entity. A stale handle does nothing, which covers riders already taken along with their vehicle.
void Campaign::storeCarriedEntity(EntityHandle handle) {
    Entity* entity = liveEntity(handle);
    if (entity == nullptr) return;
    // Dead, not "not alive": vehicles and items are never alive.
    if (entity->isDead()) {
        // The body stays behind, nobody's.
        entity->playerIndex = 0;
        return;
    }
    // Carried standing: a member still walking when the squad left would walk
    // the old place's way on in the next one.
    entity->clearQueuedActions(true);
    entity->returnToIdle();
    for (EntityHandle item : entity->getInventory(false)) removeOnExitItem(*entity, item);
    for (std::int32_t hand = 0; hand < 3; ++hand) {
        const EntityHandle held = entity->getHandItem(hand);
        Entity* item = liveEntity(held);
        if (item == nullptr || !item->isRemovedOnExit()) continue;
        entity->unequipHand(hand);
        // If the hand still holds the item after unequipping, it is removed directly; otherwise it
        // is taken out through the inventory.
        if (entity->getHandItem(hand) == held) {
            item->remove();
        } else {
            removeOnExitItem(*entity, held);
        }
    }
    // Written after the stripping, so the stored copy lacks the removed items. If this fails, the
    // entity stays in the world and the totals are untouched.
    Ref<File> data = writeEntityData(handle);
    if (!data) return;
    // An empty list means this is the first entity carried, so the totals of an earlier journey
    // end here.
    if (carriedEntities.empty()) {
        bestOutdoorsman = 0;
        revealBonus = travelBonus = encounterBonus = false;
        travelFactor = 1.0f;
    }
    if (entity->isActor()) {
        countInCarriedActor(*entity);
    } else if (entity->isVehicle()) {
        auto* vehicle = dynamic_cast<Vehicle*>(entity);
        if (vehicle == nullptr) return;
        EntityHandleList occupants;
        vehicle->collectOccupants(occupants);
        // leaveMission hands over the vehicle in place of its riders, so their skills and perks
        // have to be counted here.
        for (EntityHandle occupant : occupants) {
            Entity* rider = liveEntity(occupant);
            if (rider != nullptr && rider->isActor()) countInCarriedActor(*rider);
        }
        const float factor = vehicle->getTravelSpeedFactor();
        // 1.0 stands for no vehicle so far; taking the minimum at once would hold a first factor
        // of 1.5 down to 1.0. After that the slowest decides: 1.5 and then 1.2 gives 1.2.
        travelFactor = travelFactor == 1.0f ? factor : std::min(travelFactor, factor);
    }
    // Added only after the totals, because the reset above tests whether the list is empty.
    carriedEntities.push_back(std::move(data));
    entity->remove();
}

// ---- Quartermaster stock -------------------------------------------------------------

void Campaign::addQuarterMasterItems(const String& itemTag, std::int32_t count) {
    for (std::size_t i = 0; i < stockTags.size() && i < stockCounts.size(); ++i) {
        // A negative count takes stock away, but never below zero: 5 and -8 leaves 0, and the tag
        // stays listed.
        if (sameNoCase(stockTags[i], itemTag)) {
            // Widened: a count from a table must not overflow the sum.
            stockCounts[i] =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{stockCounts[i]} + count, 0, INT32_MAX));
            return;
        }
    }
    // Tags and counts are matched by index, so both lists must grow together. A negative count for
    // a new tag starts it at 0.
    stockTags.push_back(itemTag);
    stockCounts.push_back(std::max(count, 0));
}

// ---- Recruit pool ----------------------------------------------------------------------

std::int32_t Campaign::recruitStateOfWord(const String& word) {
    if (word == "add") return RecruitPoolEntry::Available;
    if (word == "remove") return RecruitPoolEntry::Removed;
    if (word == "disabled") return RecruitPoolEntry::Disabled;
    if (word == "dead") return RecruitPoolEntry::Dead;
    // Tells the caller that the word names no state: a recruit already in the pool then keeps its
    // state, while a new one becomes disabled.
    return -1;
}

// The entity's path is the key of the pool, compared without regard to case.
std::int32_t Campaign::findRecruit(const String& templatePath) const {
    for (std::size_t i = 0; i < recruitPool.size(); ++i) {
        if (sameNoCase(recruitPool[i].name, templatePath)) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// For a recruit already in the pool only the state changes and the stored data stays as it is. An
// unknown one is created from its template just long enough to be written.
void Campaign::setRecruitState(const String& templatePath, const String& word) {
    const std::int32_t index = findRecruit(templatePath);
    if (index >= 0) {
        const std::int32_t state = recruitStateOfWord(word);
        if (state >= 0) recruitPool[static_cast<std::size_t>(index)].state = state;
        return;
    }
    const EntityHandle created = createEntityFromFile(templatePath, -1);
    // addRecruit removes the entity itself when writing fails, so the handle is checked again
    // before the removal below.
    addRecruit(created, word);
    // The pool keeps the recruit as a file; the entity itself is not in play.
    if (Entity* entity = liveEntity(created)) entity->remove();
}

// Unlike setRecruitState this also replaces the stored data with the entity as it is now. The
// entity stays in the world when it is written successfully.
void Campaign::storeRecruit(EntityHandle handle, const String& word) {
    Entity* entity = liveEntity(handle);
    if (entity == nullptr) return;
    const std::int32_t index = findRecruit(entity->entPath);
    if (index < 0) {
        addRecruit(handle, word);
        return;
    }
    RecruitPoolEntry& entry = recruitPool[static_cast<std::size_t>(index)];
    const std::int32_t state = recruitStateOfWord(word);
    if (state >= 0) entry.state = state;
    entry.entityData = writeEntityData(handle);
}

// Does not look for duplicates; both callers search the pool first. After a success the entity is
// left for the caller to keep or remove.
void Campaign::addRecruit(EntityHandle handle, const String& word) {
    Entity* entity = liveEntity(handle);
    // Without a path the recruit could not be found in the pool again.
    if (entity == nullptr || entity->entPath.empty()) return;
    Ref<File> data = writeEntityData(handle);
    if (!data) {
        entity->remove();
        return;
    }
    RecruitPoolEntry entry;
    entry.entityData = std::move(data);
    entry.name = entity->entPath;
    const std::int32_t state = recruitStateOfWord(word);
    // A word none of the four keeps a new recruit in the pool but not offered.
    entry.state = state >= 0 ? state : RecruitPoolEntry::Disabled;
    recruitPool.push_back(std::move(entry));
}
