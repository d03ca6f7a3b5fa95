#include "game/entity/actor/Actor.h"

#include <algorithm>

#include "game/core/Tables.h"
#include "game/entity/EntityStream.h"
#include "game/world/CampaignServices.h"
#include "game/world/World.h"

namespace {

const char* const kSlotNames[Actor::kSlotCount] = {"Hand1", "Hand2", "Armour"};
const char* const kOverrideFlagNames[Actor::kSlotCount] = {"Hand1_override", "Hand2_override", "Armour_override"};
const char* const kOverrideNames[Actor::kSlotCount] = {"Hand1_", "Hand2_", "Armour_"};

/// The entity a handle names when it is live and not the null entity.
Entity* liveEntity(EntityHandle handle) {
    if (handle.index == 0 || theWorld == nullptr) return nullptr;
    Entity* entity = theWorld->lookup(handle);
    return entity == theWorld->getNullEntity() || entity->deleted ? nullptr : entity;
}

ActionResult done(EntityHandle subject) {
    ActionResult result;
    result.code = 0;
    result.subject = subject;
    return result;
}

}  // namespace

Entity* Actor::ClassTypeActor::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Actor::ClassTypeActor::getClassName() { return String("Actor"); }
std::int32_t Actor::ClassTypeActor::getClassFlags() { return kPlaceable; }

Actor::ClassTypeActor& Actor::classType() {
    static ClassTypeActor type;
    return type;
}

Actor* Actor::createUnregistered() { return createOfClass<Actor>(classType(), false); }

Actor* Actor::createRegistered() { return createOfClass<Actor>(classType(), true); }

std::uint8_t& Actor::characterLoading() {
    static std::uint8_t flag = 0;
    return flag;
}

void Actor::start() {
    if (theWorld != nullptr && theWorld->multiplayer == 0) CampaignServices::get().assignCampaignId(getHandle());
    Entity::start();
}

void Actor::initDefaults() {
    Entity::initDefaults();
    level = 0;
    rosterIndex = -1;
    characterDelta = CharacterData();
    equipmentOverrideSet.fill(false);
}

void Actor::describeFields(EntityStream& s) {
    s.transferInt("Level", level, 0, KindInt, 3);
    s.transferInt("startIndex", rosterIndex, -1, KindInt, 0);
    Entity::describeFields(s);
    for (std::int32_t i = 0; i < kSlotCount; ++i) s.transferEntityPath(kSlotNames[i], equipment[i], 2);
    for (std::int32_t i = 0; i < kSlotCount; ++i) {
        s.transferBool(kOverrideFlagNames[i], equipmentOverrideSet[i], false, KindBool, 1);
        s.transferEntityPath(kOverrideNames[i], equipmentOverride[i], 1);
    }
}

void Actor::collectAttached(EntityHandleList& list) {
    Entity::collectAttached(list);
    const auto add = [&](EntityHandle handle) {
        if (liveEntity(handle) != nullptr && std::find(list.begin(), list.end(), handle) == list.end()) {
            list.push_back(handle);
        }
    };
    for (EntityHandle handle : equipment) add(handle);
    for (EntityHandle handle : equipmentOverride) add(handle);
    add(inventory);
}

bool Actor::isOrganic() { return Tables::isOrganicRace(sheet.current.traits[Traits::Race]); }

bool Actor::applyCharacterDelta(const CharacterDelta& delta, std::int32_t option) {
    // The replay only changes the copy's level-up allowances.
    CharacterDelta replay = delta;
    if (!replay.applyTo(this, sheet, option != 0)) return false;
    static_cast<CharacterDelta&>(characterDelta) = delta;
    return true;
}

EntityHandle Actor::getHandItem(std::int32_t slot) {
    if (slot < 0 || slot >= kSlotCount) return EntityHandle();
    return equipment[static_cast<std::size_t>(slot)];
}

ActionResult Actor::equipItem(EntityHandle item, std::int32_t slot, std::int32_t) {
    if (slot < 0 || slot >= kSlotCount || liveEntity(item) == nullptr || item == ownHandle) return ActionResult();
    EntityHandle& held = equipment[static_cast<std::size_t>(slot)];
    if (liveEntity(held) != nullptr) return ActionResult();
    for (EntityHandle other : equipment) {
        if (other == item) return ActionResult();
    }
    held = item;
    return done(item);
}

EntityHandleList Actor::getInventory(bool all) {
    Entity* holder = liveEntity(inventory);
    return holder != nullptr ? holder->getInventory(all) : EntityHandleList();
}

ActionResult Actor::addToInventory(EntityHandle item, std::int32_t count, std::int32_t option) {
    Entity* holder = liveEntity(inventory);
    return holder != nullptr ? holder->addToInventory(item, count, option) : ActionResult();
}

void Actor::removeEquipmentOverrides() {
    for (std::int32_t i = 0; i < kSlotCount; ++i) {
        if (Entity* entity = liveEntity(equipmentOverride[i]); entity != nullptr) entity->remove();
        equipmentOverrideSet[i] = false;
    }
}
