// The vehicle being hit, broken down and destroyed, the damage it deals when
// it runs something over, and its repair with kits and spare parts.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/map/MapObjectCore.h"
#include "engine/map/Tile.h"
#include "engine/math/Saturate.h"
#include "game/core/Appearance.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/combat/ChanceRoll.h"
#include "game/entity/combat/Critical.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/entity/vehicle/VehicleSounds.h"
#include "game/world/Player.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

/// A tile this many map cells high is a wall; lower ones are junk.
constexpr std::int32_t kWallHeight = 12;

/// Sets the material's name unless it holds exactly that already: the drive
/// step notes the material of what it meets at every step.
void noteMaterialName(String& material, const char* name) {
    // The length test comes first, so memcmp never reads past the end of either text.
    const std::size_t length = std::strlen(name);
    if (material.length() == length && std::memcmp(material.c_str(), name, length) == 0) return;
    material = String(name);
}

// The result comes in by value, so the subject and value gathered so far survive; only the code
// and reason change.
ActionResult refused(ActionResult result, const char* reason) {
    result.code = 1;
    result.reason = String(reason);
    return result;
}

/// Experience of a repair: never less than a token, never a windfall.
std::int32_t repairExperience(std::int64_t amount) {
    // A chance of -20 still earns 15, and an amount of 400 earns 150.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(amount, 15, 150));
}

/// The tool itself, or one split off a stack the character carries, so that
/// using one part or kit never spends the whole stack.
EntityHandle oneOf(Entity& character, EntityHandle tool) {
    // The tool's own handle comes back for a user that is no Actor, a single item, an item not in
    // the inventory, or a split that fails.
    auto* carrier = dynamic_cast<Actor*>(&character);
    Entity* item = liveEntity(tool);
    if (carrier == nullptr || item == nullptr || item->getCount() <= 1 || !carrier->inventoryHas(tool)) return tool;
    EntityHandle one;
    if (carrier->removeFromInventory(tool, one, 1).code == 0 && liveEntity(one) != nullptr) return one;
    return tool;
}

}  // namespace

// ---- Hits ------------------------------------------------------------------------------------

void Vehicle::takeDamage(const CombatMessage& hit) {
    // A dead vehicle ignores further hits, so the death steps and the kill reward below run once
    // per death.
    if (!isAlive()) return;
    CombatMessage m = hit;
    // What the effects add does not count: a vehicle takes the message's damage only.
    restrictToTarget(m.critical, ownHandle, m.bodyLocation);
    // With a driver seated, a hit on location 2 goes whole to the driver: the vehicle loses no hit
    // points and lastHit stays as it was. With the seat empty, the vehicle takes the hit itself.
    if (m.bodyLocation == 2 && resolveSeat(driver) != nullptr) {
        m.bodyLocation = 0;
        m.target = driver;
        driver.resolve()->takeDamage(m);
        // The seat is resolved again because the damage may have removed the driver entity.
        if (Entity* still = resolveSeat(driver); still != nullptr && !still->isAlive()) ejectDriver();
        return;
    }
    // Kept before the death action is set, since getDeathEffect reads the weapon from it.
    lastHit = m;
    // Read before the subtraction, so "Broken" is set only by the hit that crosses into
    // immobility. A hit that also kills goes on to set "Death" after it.
    const bool wasImmobile = isImmobile(false);
    status.hitPoints = saturateToInt32(static_cast<std::int64_t>(status.hitPoints) - m.damage);
    if (isImmobile(false) && !wasImmobile) {
        vehicleSoundOutput().stop(engineVoiceKey());
        setAction(String("Broken"), String());
    }
    const bool died = !isAlive();
    if (died) {
        vehicleSoundOutput().stop(engineVoiceKey());
        setAction(String("Death"), String());
        // Of the bits 0x04 and 0x08 exactly one is left set: 0x08 if 0x08 or 0x10 was set before,
        // else 0x04. Flags of 0x10 become 0x18, while 0x04 stays 0x04.
        const std::uint8_t level = (mapFlags & 0x18) != 0 ? 0x08 : 0x04;
        mapFlags = static_cast<std::uint8_t>((mapFlags & ~0x0C) | level);
        unloadAll();
    }
    m.post();
    if (!died) return;
    if (Player* killer = playerOf(liveEntity(m.attacker))) {
        killer->awardKillExperience(ownHandle);
        // A full list drops the position, but the experience has already been awarded.
        if (killer->killPositions.size() < Player::kMaxListCount) killer->killPositions.push_back(worldPosition());
    }
}

void Vehicle::kill(const String& cause) {
    if (!isAlive()) return;
    status.hitPoints = 0;
    setAction(String("Death"), cause);
}

String Vehicle::getDeathEffect() {
    Entity* weapon = liveEntity(lastHit.weapon);
    // A weapon that no longer exists counts as not electrical, giving "Explode".
    return String(weapon != nullptr && weapon->getDamageBaseType() == "electrical" ? "Electrify" : "Explode");
}

// ---- Run-over damage ---------------------------------------------------------------------------

float Vehicle::getDriverFactor() {
    if (liveEntity(driver) == nullptr) return 1.0f;
    return static_cast<float>(pilotRating(driver)) * 0.005f + 0.5f;
}

// Against others, a driver rated 0 (factor 0.5) gives 5 when running, and one rated 100 gives 10.
// Against the vehicle itself the factor is turned round: rating 0 gives 2 * 1.5 = 3, rating 100
// gives 2. The clamp bites only for ratings above 200 or below -100.
std::int32_t Vehicle::getMinDamage(EntityHandle target) {
    const float f = getDriverFactor();
    // A crash hurts a vehicle the more, the worse its driver.
    if (target == ownHandle) return saturateFloatToInt32(2.0f * std::clamp(2.0f - f, 0.5f, 2.0f));
    return saturateFloatToInt32(f * (run ? 10.0f : 5.0f));
}

std::int32_t Vehicle::getMaxDamage(EntityHandle target) {
    const float f = getDriverFactor();
    if (target == ownHandle) return saturateFloatToInt32(5.0f * std::clamp(2.0f - f, 0.5f, 2.0f));
    return saturateFloatToInt32(f * (run ? 20.0f : 10.0f));
}

void Vehicle::recordCollisionMaterial(MapObjectCore* object) {
    if (object == nullptr) return;
    if (object->isTileInstance()) {
        // Tile id 0 and ids beyond the tile count are not looked up; the material is then -1 and
        // the height below decides.
        const Tile* tile = theWorld != nullptr && object->tileId != 0 && object->tileId < theWorld->map.getTileCount()
                               ? theWorld->map.getLoadedTile(object->tileId)
                               : nullptr;
        const std::int32_t material = tile != nullptr ? tile->material : -1;
        if (material == 2) {
            noteMaterialName(collisionMaterial, "Metal");
        } else if (material == 3) {
            noteMaterialName(collisionMaterial, "Wood");
        } else {
            const bool wall = static_cast<std::int64_t>(object->farCorner.y) - object->position.y == kWallHeight;
            noteMaterialName(collisionMaterial, wall ? "Wall" : "Junk");
        }
        return;
    }
    // Whatever is no actor, including a map object without an entity, sounds as metal.
    Entity* entity = entityOfMapObject(object);
    if (entity == nullptr || !entity->isActor()) {
        noteMaterialName(collisionMaterial, "Metal");
        return;
    }
    const std::int32_t race = entity->getAttributes().traits[Traits::Race];
    if (isRobotRaceIndex(race)) {
        noteMaterialName(collisionMaterial, "Metal");
    } else if (isCreatureRaceIndex(race)) {
        noteMaterialName(collisionMaterial, "Critter");
    } else {
        noteMaterialName(collisionMaterial, "Human");
    }
}

// ---- Repair ------------------------------------------------------------------------------------

bool Vehicle::canUseSkillOn(const String& skill) {
    // A vehicle waiting for its spare part takes the part whatever its hit points.
    const bool needsRepair = status.hitPoints < attributes.derived[Derived::MaxHitPoints] || requiresRepairObject;
    return skill == "repair" && isAlive() && needsRepair;
}

std::int32_t Vehicle::applyRandomStatusChange(std::int32_t minimum, std::int32_t maximum, const String& name) {
    const float drawn = theWorld != nullptr ? theWorld->getRandom().clampedNormal(static_cast<float>(minimum),
                                                                                  static_cast<float>(maximum), 4.0f)
                                            : static_cast<float>(minimum);
    std::int64_t value = saturateFloatToInt32(drawn);
    // The minimum is applied last, so it wins if the maximum is below it.
    value = std::max<std::int64_t>(std::min<std::int64_t>(value, maximum), minimum);
    // The shift by one means a range of 0 to 0 still adds 1.
    const std::int32_t amount = saturateToInt32(value + 1);
    status.addToValue(name, amount);
    status.clampToAttributes(attributes);
    // The drawn amount is answered, not what remained of it after the clamp to the attributes.
    return amount;
}

ActionResult Vehicle::applySkill(EntityHandle user, const String& skill, std::int32_t option) {
    ActionResult result;
    if (skill != "repair") return result;
    result.code = 0;
    result.subject = ownHandle;
    const std::int32_t maximum = attributes.derived[Derived::MaxHitPoints];
    if (status.hitPoints >= maximum && !requiresRepairObject) return refused(result, "repairDoesntNeed");
    Entity* character = liveEntity(user);
    if (character == nullptr) return withCode(ActionResult::kNothing);
    const Attributes& skills = character->getAttributes();
    const std::int32_t r = skills.skills[Skills::Repair];
    const std::int32_t c = skills.derived[Derived::CriticalChance];
    const EntityHandle toolHandle = optionHandle(option);
    Entity* tool = liveEntity(toolHandle);

    // If the required part's handle no longer resolves, the repair goes on below as one with a
    // kit.
    if (Entity* part = requiresRepairObject ? liveEntity(requiredRepairObject) : nullptr) {
        // The part is matched by tag name, so another item with the same tag will do.
        if (tool == nullptr || !(tool->getTagName() == part->getTagName()))
            return refused(result, "repairRequiresItem");
        // Skill 70 against difficulty 25 leaves a chance of 45, which on success is also the
        // experience earned.
        const std::int64_t chance = static_cast<std::int64_t>(r) - part->getDifficulty();
        if (!rollChanceCheck(user, saturateToInt32(chance), c).success()) return refused(result, "repairFail");
        // The part is spent only once the roll has succeeded; a failed attempt keeps it.
        if (Entity* fitted = liveEntity(oneOf(*character, toolHandle))) fitted->remove();
        requiresRepairObject = false;
        result.value += repairExperience(chance);
        result.reason = String("repaired");
        return result;
    }

    if (tool == nullptr) return refused(result, "repairRequiresItem");
    const RollResult roll = rollChanceCheck(user, r, c);
    // The kit's use is spent whether the repair works or not.
    const EntityHandle used = oneOf(*character, toolHandle);
    if (Entity* kit = liveEntity(used)) {
        kit->applySkill(user, String(), handleOption(ownHandle));
        // Looked up again because using the kit may have removed it.
        if ((kit = liveEntity(used)) != nullptr && kit->getAmmoCount() == 0) kit->remove();
    }
    if (roll.success()) {
        // A margin of 40 gives m = 14, a range of 28 to 49 and so 29 to 50 hit points. The
        // division truncates, so a margin of 2 gives m = 0 and restores 1.
        const std::int32_t m = saturateToInt32(static_cast<std::int64_t>(roll.margin) * 35 / 100);
        const std::int32_t amount = applyRandomStatusChange(
            saturateToInt32(2LL * m), saturateFloatToInt32(3.5f * static_cast<float>(m)), String("hitPoints"));
        // Reaching the maximum reports "repairFull" with no experience or amount set here.
        if (status.hitPoints >= attributes.derived[Derived::MaxHitPoints]) {
            result.reason = String("repairFull");
        } else {
            result.value += repairExperience(amount);
            result.amount = amount;
            result.reason = String("repair");
        }
    } else {
        result = refused(result, "repairFail");
    }
    // Reached after a kit was tried, whether it worked or not; the part branch and the refusals
    // return earlier.
    onSequenceFinished();
    return result;
}
