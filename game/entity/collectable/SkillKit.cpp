// Lock picks, repair objects and kits with a limited number of uses.

#include "game/entity/collectable/SkillKit.h"

#include <cstdint>
#include <limits>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/Tables.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"

namespace {

/// The frame of the three kits' use: a living or acting user, an optional
/// sound, then the target's own answer to the skill with the kit as its tool.
ActionResult useKitOn(Entity& kit, EntityHandle userHandle, std::int32_t option, const String& skill,
                      const char* sound) {
    // Being an actor or being alive is enough; only a user that is neither, or that no longer
    // resolves, is refused. The refusal comes before the sound and the target lookup, so it has no
    // side effects.
    Entity* user = liveEntity(userHandle);
    if (user == nullptr || (!user->isActor() && !user->isAlive())) {
        ActionResult refused;
        // Refusal is flagged with 32 here, and the kit is named as the subject.
        refused.code = 32;
        refused.subject = kit.getHandle();
        return refused;
    }
    // Played before the target is looked up, so a use without a target is still heard. A null
    // sound or a missing world or handler skips this step without stopping the use.
    if (sound != nullptr && theWorld != nullptr && theWorld->handler != nullptr) {
        theWorld->handler->playPlayerSound(playerOf(user), String(sound));
    }
    Entity* target = liveEntity(Entity::optionHandle(option));
    // No target: nothing to apply the skill to.
    if (target == nullptr) return ActionResult();
    // The target decides the outcome; the kit's handle travels in the option so that the target
    // can find the tool. No use is spent at this point: a SkillConsumable counts down in its own
    // applySkill, which is a separate call.
    return target->applySkill(userHandle, skill, Entity::handleOption(kit.getHandle()));
}

// Answer of a kit whose use has been counted. The reason "itemUsedUp" is set only when nothing is
// left; otherwise it stays as ActionResult creates it. The kit is not removed here, so acting on
// the reason is up to the caller.
ActionResult usedUp(EntityHandle subject, bool none) {
    ActionResult result;
    result.code = 0;
    result.subject = subject;
    if (none) result.reason = "itemUsedUp";
    return result;
}

}  // namespace

// ---- Lockpick -------------------------------------------------------------------------------

Entity* Lockpick::ClassTypeLockpick::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Lockpick::ClassTypeLockpick::getClassName() { return String("Lockpick"); }
std::int32_t Lockpick::ClassTypeLockpick::getClassFlags() { return kPlaceable; }

Lockpick::ClassTypeLockpick& Lockpick::classType() {
    static ClassTypeLockpick type;
    return type;
}

Lockpick* Lockpick::createUnregistered() { return createOfClass<Lockpick>(classType(), false); }
Lockpick* Lockpick::createRegistered() { return createOfClass<Lockpick>(classType(), true); }

Lockpick::Lockpick() { className = String("Lockpick"); }

void Lockpick::initDefaults() {
    Collectable::initDefaults();
    electronic = false;
}

void Lockpick::describeFields(EntityStream& s) {
    s.beginSection("Lockpick");
    s.transferBool("Electronic", electronic, false, KindBool, 2);
    Collectable::describeFields(s);
}

// The version check comes first, then the base, then one byte for the flag. Loading and saving
// must keep this order.
void Lockpick::serialise(EntityBinaryStream& pair) {
    if (!streamClassVersion(pair)) return;
    Collectable::serialise(pair);
    if (pair.input != nullptr) {
        // Read into a temporary so that a failed read leaves the flag as it was. Any value other
        // than 0 loads as true, while saving writes just 0 or 1.
        std::uint8_t byte = 0;
        pair.input->readByte(byte);
        if (!pair.input->failed()) electronic = byte != 0;
        return;
    }
    pair.output->writeByte(electronic ? 1 : 0);
}

// Plays no sound of its own. The skill name is "lockpick" for electronic and plain picks alike;
// the target gets the pick's handle and can tell them apart from that.
ActionResult Lockpick::getDefaultAction(EntityHandle user, std::int32_t option) {
    return useKitOn(*this, user, option, String("lockpick"), nullptr);
}

// ---- RepairObject ---------------------------------------------------------------------------

Entity* RepairObject::ClassTypeRepairObject::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String RepairObject::ClassTypeRepairObject::getClassName() { return String("RepairObject"); }
std::int32_t RepairObject::ClassTypeRepairObject::getClassFlags() { return kPlaceable; }

RepairObject::ClassTypeRepairObject& RepairObject::classType() {
    static ClassTypeRepairObject type;
    return type;
}

RepairObject* RepairObject::createUnregistered() { return createOfClass<RepairObject>(classType(), false); }
RepairObject* RepairObject::createRegistered() { return createOfClass<RepairObject>(classType(), true); }

RepairObject::RepairObject() { className = String("RepairObject"); }

void RepairObject::initDefaults() {
    Collectable::initDefaults();
    difficulty = 0;
}

void RepairObject::describeFields(EntityStream& s) {
    s.transferInt("Difficulty", difficulty, 0, KindInt, 2);
    Collectable::describeFields(s);
}

// The difficulty follows the base data in both directions, so a field added later must take the
// same place in the read and the write branch.
void RepairObject::serialise(EntityBinaryStream& pair) {
    if (!streamClassVersion(pair)) return;
    Collectable::serialise(pair);
    if (pair.input != nullptr) {
        pair.input->readInt(difficulty);
        return;
    }
    pair.output->writeInt(difficulty);
}

// The skill is fixed to "repair", unlike SkillConsumable, which takes its skill from a field.
ActionResult RepairObject::getDefaultAction(EntityHandle user, std::int32_t option) {
    return useKitOn(*this, user, option, String("repair"), "sound/game/UseRepairkit.wav");
}

// Holds no count: the first use is also the last, so each call answers "itemUsedUp". User, skill
// and option play no part.
ActionResult RepairObject::applySkill(EntityHandle, const String&, std::int32_t) { return usedUp(ownHandle, true); }

// ---- SkillConsumable ------------------------------------------------------------------------

Entity* SkillConsumable::ClassTypeSkillConsumable::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String SkillConsumable::ClassTypeSkillConsumable::getClassName() { return String("SkillConsumable"); }
std::int32_t SkillConsumable::ClassTypeSkillConsumable::getClassFlags() { return kPlaceable; }

SkillConsumable::ClassTypeSkillConsumable& SkillConsumable::classType() {
    static ClassTypeSkillConsumable type;
    return type;
}

SkillConsumable* SkillConsumable::createUnregistered() { return createOfClass<SkillConsumable>(classType(), false); }
SkillConsumable* SkillConsumable::createRegistered() { return createOfClass<SkillConsumable>(classType(), true); }

SkillConsumable::SkillConsumable() { className = String("SkillConsumable"); }

// The names after "None" double as skill names: the chosen one is passed to the target as the
// skill and used to look up the action cost. Renaming an entry therefore affects both, as well as
// stored items.
const std::vector<String>& SkillConsumable::skillTypes() {
    static const std::vector<String> types{"None", "firstAid", "doctor", "repair"};
    return types;
}

// One use in total and one left, matching the defaults given in describeFields; keep the two in
// step.
void SkillConsumable::initDefaults() {
    Collectable::initDefaults();
    numberOfUses = 1;
    remainingUses = 1;
}

// The base fields come first here, while Lockpick and RepairObject put their own fields ahead of
// the base.
void SkillConsumable::describeFields(EntityStream& s) {
    Collectable::describeFields(s);
    s.beginSection("Skill Consumable Type");
    // Stored under both "Item Type" and "skillType".
    s.transferChoice("skillType", itemType, "None", skillTypes(), 100, 2);
    s.transferInt("Number of uses", numberOfUses, 1, KindInt, 2);
    s.transferInt("Remaining uses", remainingUses, 1, KindInt, 2);
}

// Type, total uses and remaining uses follow the base data in that order. The remaining count is
// stored separately, so a half-used kit loads with what it had left.
void SkillConsumable::serialise(EntityBinaryStream& pair) {
    if (!streamClassVersion(pair)) return;
    Collectable::serialise(pair);
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        in.readString(itemType);
        in.readInt(numberOfUses);
        in.readInt(remainingUses);
        return;
    }
    BOStream& out = *pair.output;
    out.writeString(itemType);
    out.writeInt(numberOfUses);
    out.writeInt(remainingUses);
}

// The item type is the skill, so a kit of type "doctor" asks the target to apply "doctor". The
// same sound is played for each type.
ActionResult SkillConsumable::getDefaultAction(EntityHandle user, std::int32_t option) {
    return useKitOn(*this, user, option, itemType, "sound/game/UseMedkit.wav");
}

// Spends one use and says whether it was the last. Only the remaining count changes; the total
// stays as it was set.
ActionResult SkillConsumable::applySkill(EntityHandle, const String&, std::int32_t) {
    // Decided before the count drops. With 3 left the call leaves 2 and gives no reason; with 1
    // left it leaves 0 and reports "itemUsedUp". A kit already at 0 reports it again.
    const bool lastOne = remainingUses <= 1;
    // Held at the bottom of the range: a kit asked again and again never wraps round.
    if (remainingUses > std::numeric_limits<std::int32_t>::min()) --remainingUses;
    return usedUp(ownHandle, lastOne);
}

// The cost follows the kit's skill: a "firstAid" kit is looked up under "firstAid".
std::int32_t SkillConsumable::getActionCost(EntityHandle user) { return Tables::getActionCost(itemType, user); }
