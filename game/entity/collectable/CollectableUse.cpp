// What an item does for its character: the effect it lends while equipped,
// and its repair.

#include <algorithm>

#include "game/entity/collectable/Collectable.h"
#include "game/entity/combat/ChanceRoll.h"

void Collectable::onEquipped(EntityHandle character, std::int32_t slot) {
    Entity* wearer = character.resolve();
    if (wearer == nullptr || !wearer->isActor() || effectApplied) return;
    if (wearer->checkItemAllowed(ownHandle, 0).code != 0) return;
    const bool counts = isArmour() ? slot == kArmourSlot : slot != kArmourSlot && getInventoryCategory() == "kits";
    if (counts) wearer->addModifiers(effect, 1.0f);
    effectAdded = counts;
    effectApplied = true;
}

void Collectable::onUnequipped(EntityHandle character) {
    Entity* wearer = character.resolve();
    if (wearer == nullptr || !wearer->isActor() || !effectApplied) return;
    // Only what was added comes off: armour in a hand or a kit in the armour
    // slot added nothing, and taking it off must not drift the wearer.
    if (effectAdded) wearer->removeModifiers(effect, 1.0f);
    effectAdded = false;
    effectApplied = false;
}

ActionResult Collectable::applySkill(EntityHandle user, const String& skill, std::int32_t) {
    ActionResult result;
    result.code = 0;
    result.subject = ownHandle;
    if (skill != "repair") {
        result.code |= ActionResult::kNothing;
        return result;
    }
    if (!isBroken()) {
        result.reason = "repairDoesntNeed";
        result.code |= 1;
        return result;
    }
    Entity* repairer = user.resolve();
    const Attributes& skills = repairer != nullptr ? repairer->getAttributes() : Attributes();
    const RollResult roll =
        rollChanceCheck(user, skills.skills[Skills::Repair], skills.derived[Derived::CriticalChance]);
    if (!roll.success()) {
        result.reason = "repairFail";
        result.code |= 1;
        return result;
    }
    repairItem();
    result.reason = "repair";
    if (!xpflag) {
        xpflag = true;
        result.value += std::clamp(kRepairExperience, 15, 150);
    }
    return result;
}
