// Finding and disarming traps: the scan of an armed pressure mine (seen, or
// stepped on), the search of a character who handles a trapped object, and
// the skills used on a trap.

#include <algorithm>
#include <cmath>

#include "engine/math/Saturate.h"
#include "engine/sound/SoundManager.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/collectable/CollectableInternal.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/combat/ChanceRoll.h"
#include "game/world/MissionTally.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

// Turns a handle into an entity that can be used, or nullptr. An empty handle, a world that is not
// there, the world's null entity and a deleted entity all give nullptr, so callers have one test
// to make.
Entity* live(EntityHandle handle) {
    if (handle.index == 0 || theWorld == nullptr) return nullptr;
    Entity* entity = theWorld->lookup(handle);
    return entity == nullptr || entity == theWorld->getNullEntity() || entity->deleted ? nullptr : entity;
}

using collectableinternal::hasPerk;

std::int32_t skill(Entity& character, const char* name) {
    return character.getAttributes().skills.getByName(String(name));
}

/// A box's x plus z extent in map units.
std::int32_t boxSpan(const Entity& entity) {
    return (entity.farCorner.x - entity.position.x) + (entity.farCorner.z - entity.position.z);
}

float unitDraw() { return static_cast<float>(theWorld->getRandom().next()) / 32767.0f; }

}  // namespace

// Scans for characters near an armed pressure mine. Each candidate first gets a chance to notice a
// hidden mine and, failing that, may set it off by moving on it. Another scan is booked only at
// the end, so a disarmed trap, another kind of trap or one that has just gone off books none here.
void Trap::think() {
    if (theWorld == nullptr) return;
    const float now = theWorld->nextTickTime;
    float delay = 1.25f;
    bool alert = false;
    // An alert scan comes at most once in two seconds. It reaches 11 units further and lets a mine
    // be noticed from a distance; between alerts only someone close and not running can notice it.
    if (trapHidden && now - lastAlertTime > 2.0f) {
        alert = true;
        lastAlertTime = now;
    }
    // Box corners count quarter units and x plus z is about four half widths, hence the two
    // quarters. A box of 4 by 4 has a span of 8, which gives 0.5 + 4 = 4.5 units, or 15.5 on an
    // alert.
    float radius = static_cast<float>(boxSpan(*this)) * 0.25f * 0.25f + 4.0f;
    if (alert) radius += 11.0f;
    if (!activated || !isKind("Pressure Mine")) return;
    const EntityHandle self = ownHandle;
    NearbyEntityQuery query(self, worldPosition(), radius, 1, 3);
    for (const EntityHandle handle : query.results) {
        Entity* candidate = live(handle);
        if (candidate == nullptr || !candidate->canActInTurn()) continue;
        delay = 0.25f;
        // The distance between the two boxes rather than their centres: each span times 0.0625 is
        // about half a width. Overlapping boxes give a negative gap, raised to 0.001, and the
        // negated test catches a value that is not a number as well.
        float gap = (worldPosition() - candidate->worldPosition()).length() -
                    static_cast<float>(boxSpan(*this) + boxSpan(*candidate)) * 0.0625f;
        if (!(gap > 0.001f)) gap = 0.001f;
        const bool close = gap <= 0.1f;
        const bool moving = candidate->isMoving();
        auto* character = dynamic_cast<Actor*>(candidate);
        const bool running = character != nullptr && moving && character->running != 0;
        if (trapHidden && (alert || (close && !running))) {
            // Missing skill costs one point of perception per five, but spare skill adds nothing.
            // With skill 60, difficulty 30 and skillRoll 50 the shortfall is -20, so perception 6
            // becomes 2 and the mine is seen only from less than 2 units away.
            std::int32_t shortfall = skill(*candidate, "traps") - difficulty - skillRoll;
            if (shortfall > 0) shortfall = 0;
            std::int32_t sight = candidate->getAttributes().stats.getByName(String("perception")) + shortfall / 5;
            if (sight < 0) sight = 0;
            if (static_cast<float>(sight) > gap && lineOfSightTo(handle)) {
                trapHidden = false;
                tallyMissionEvent(MissionEvent::TrapFound);
                changeStamp = theWorld->tickCount + 1;
                ReasonInfo found;
                found.code = 0;
                found.subject = self;
                found.reason = String("trapFound");
                found.report(handle);
                // The candidate is looked up again because the report may have led to its removal.
                if (Entity* still = live(handle);
                    still != nullptr && still->isActor() && still->isMoving() && !still->hasBrain()) {
                    still->stopMoving(true);
                }
                if (close) {
                    soundManager().play(entityVoiceKey(self), String("sound/game/mineTrigger.wav"), false, 6);
                }
                // Whoever has just found the mine is not tested for stepping on it in this scan.
                continue;
            }
        }
        if (close && moving && lineOfSightTo(handle)) {
            Entity* stepper = live(handle);
            if (stepper == nullptr) continue;
            // Standing still on the mine does not set it off, moving does. Perk 58 cuts the chance
            // to about one in five; without it no number is drawn and the mine goes off at once.
            if (!hasPerk(*stepper, 58) || unitDraw() <= 0.2f) {
                detonate();
                return;
            }
        }
    }
    // The trap may have been removed during the loop, so it is looked up before its own field is
    // written. With a candidate near, the next scan follows after 0.25 instead of 1.25.
    if (live(self) == this) nextEngineThink = now + delay;
}

// Returns true when the handler comes to no harm: friends pass without a roll, others need a
// successful check. On a failure the trap goes off before false is returned, so the caller must
// expect it to be gone.
bool Trap::detectTrap(EntityHandle actorHandle) {
    if (isFriendlyTo(actorHandle)) return true;
    Entity* actor = live(actorHandle);
    const std::int32_t chance = (actor != nullptr ? skill(*actor, "traps") : 0) + skillRoll - difficulty;
    if (rollChanceCheck(actorHandle, chance, 0).success()) return true;
    // A trap that is not on the map is put where the actor stands, so that the blast is centred
    // there.
    if (!isOnMap() && actor != nullptr) takePlacementOf(*actor, true);
    detonate();
    return false;
}

// Decides how an attempt ends but does not disarm the trap: applySkill does that when the reason
// is "trapDisarm".
ActionResult Trap::rollDisarm(EntityHandle actorHandle) {
    ActionResult result;
    result.code = 0;
    result.subject = ownHandle;
    Entity* actor = live(actorHandle);
    if (actor == nullptr) {
        result.code |= kNotApplicable;
        return result;
    }
    // How far a roll may fail before the trap goes off: 50 at perk rank 0, 75 at rank 1, 100 at
    // rank 2.
    const std::int32_t allowance = (actor->getAttributes().perks[kSureHandsPerk] + 2) * 25;
    std::int32_t d = difficulty;
    if (!isFriendlyTo(actorHandle)) d += skillRoll;
    const std::int32_t chance = skill(*actor, "traps") - d;
    const bool safe = hasPerk(*actor, kSafeFailurePerk);
    auto* character = dynamic_cast<Actor*>(actor);
    const EntityHandle lastTarget = character != nullptr ? character->lastSkillTarget : EntityHandle();
    // A risky attempt is refused with a warning and no roll, unless this trap is already the
    // actor's last skill target. At rank 0 that means any chance below 50.
    if (!safe && chance + allowance < 100 && lastTarget != ownHandle) {
        result.code |= kFailed;
        result.reason = String("trapFailWarning");
        return result;
    }
    const RollResult roll = rollChanceCheck(actorHandle, chance, 0);
    const bool blowUp = (!roll.success() && roll.critical()) || roll.margin < -allowance;
    if (blowUp && !safe) {
        detonate();
        result.code |= kFailed | kWentOff;
        result.reason = String("trapCritical");
        return result;
    }
    // A failed roll that did not set the trap off still counts as disarming when trap and actor
    // share a playerIndex.
    if (!roll.success() && playerIndex != actor->playerIndex) {
        result.code |= kFailed;
        result.reason = String("trapFailDisarm");
        return result;
    }
    if (isKind("Item Trap")) takePlacementOf(*actor, true);
    result.reason = String("trapDisarm");
    // Paid once per trap, and only if skillRoll raised the difficulty, which it never does for
    // friends. The value is held within 15 to 150: d = 8 pays 15, d = 200 pays 150.
    if (roll.success() && d > difficulty && !xpflag) {
        xpflag = true;
        result.value += std::min(std::max(d, 15), 150);
    }
    return result;
}

ActionResult Trap::applySkill(EntityHandle actorHandle, const String& skillName, std::int32_t) {
    ActionResult result;
    result.code = 0;
    result.subject = ownHandle;
    if (!activated) {
        if (skillName == "traps") {
            result.code |= kFailed;
            result.reason = String("trapAlreadyDisarm");
        } else {
            result.code |= kNotApplicable;
        }
        return result;
    }
    if (isKind("Deadboy")) {
        result.code |= kNotApplicable;
        return result;
    }
    if (skillName == "science" && isKind("Trigger Mine")) {
        Entity* actor = live(actorHandle);
        if (actor == nullptr) {
            result.code |= kNotApplicable;
            return result;
        }
        std::int32_t d = difficulty;
        const bool friendly = isFriendlyTo(actorHandle);
        if (!friendly) d += skillRoll;
        const RollResult roll = rollChanceCheck(actorHandle, skill(*actor, "science") - d, 0);
        // Friends learn the frequency whatever the roll says, yet a critical failure still sets
        // the mine off and replaces the reason.
        if (friendly) {
            result.amount = getFrequency();
            result.reason = String("trapScience");
        }
        if (!roll.success() && roll.critical()) {
            detonate();
            result.code |= kWentOff | kFailed;
            result.reason = String("trapCritical");
        } else if (!roll.success()) {
            if (!friendly) {
                result.code |= kFailed;
                result.reason = String("trapFailScience");
            }
        } else if (!friendly) {
            result.amount = getFrequency();
            // The flag is shared with rollDisarm, so one mine pays for reading its frequency or
            // for disarming it, not both.
            if (!xpflag) {
                xpflag = true;
                result.value += std::min(std::max(d, 15), 150);
            }
            result.reason = String("trapScience");
        }
        return result;
    }
    if (skillName != "traps") {
        result.code |= kNotApplicable;
        return result;
    }
    result = rollDisarm(actorHandle);
    // The reason text doubles as the success signal; changing it in rollDisarm alone would leave
    // the trap armed.
    if (result.reason == "trapDisarm") disarm();
    return result;
}
