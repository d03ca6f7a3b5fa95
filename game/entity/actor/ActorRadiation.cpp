// Radiation, poison and overdose as they run their course, natural healing
// over game time, the fruit grown from what the actor absorbed, and the
// radiation glow with its neighbourhood effects.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "engine/math/Saturate.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/combat/Reason.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

// Trait numbers index optionalTraits and perk numbers index perks, so the two sequences are
// separate.
constexpr int kGlowTrait = 16;
constexpr int kDisturberTrait = 19;
constexpr int kAloneSkillPerk = 78;
constexpr int kTogetherSkillPerk = 79;
constexpr int kLeaderPerk = 80;
constexpr int kRadiationHealsPerk = 87;
constexpr int kCuresInjuriesPerk = 88;
constexpr int kFruitPerk = 89;
/// Situational sets within this many world units of an ally.
constexpr float kNeighbourRadius = 10.0f;

// Flags of perkEffectApplied, by declaration order 1-4.
constexpr std::size_t kAloneSkillFlag = 0;
constexpr std::size_t kLeaderFlag = 1;
constexpr std::size_t kTogetherSkillFlag = 2;
constexpr std::size_t kDisturberFlag = 3;

/// Strength, perception, endurance, charisma, intelligence, agility, "healRate".
constexpr std::array<std::array<std::int32_t, 7>, 6> kRadiationRows = {{
    {0, 0, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, -1, -3},
    {-2, 0, -1, 0, 0, -2, -5},
    {-4, -3, -3, -3, -1, -5, -10},
    {-6, -5, -5, -5, -3, -6, -10},
}};

// A sign of 1 gives the penalties of a level and -1 the exact opposite, which undoes them. Level 3
// with sign -1 yields strength +2, endurance +1, agility +2 and HealRate +5. The clamp keeps the
// table index in range.
Attributes radiationRow(std::int32_t level, std::int32_t sign) {
    const auto& row = kRadiationRows[static_cast<std::size_t>(std::clamp(level, 0, 5))];
    Attributes set;
    // The order here must match the first six columns of kRadiationRows; the seventh column is the
    // heal rate.
    const int stats[] = {Stats::Strength, Stats::Perception,   Stats::Endurance,
                         Stats::Charisma, Stats::Intelligence, Stats::Agility};
    for (int i = 0; i < 6; ++i) set.stats[stats[i]] = sign * row[static_cast<std::size_t>(i)];
    set.derived[Derived::HealRate] = sign * row[6];
    return set;
}

// The sum is formed in single precision, so totals above 16,777,216 can no longer hold every whole
// point.
std::int32_t truncAdd(float amount, std::int32_t points) {
    return saturateFloatToInt32(static_cast<float>(points) + amount);
}

// Without a world the 0 lies below every positive chance, so each test against it succeeds.
float drawUnit() { return theWorld != nullptr ? theWorld->getRandom().unit() : 0.0f; }

Attributes skillSet() {
    Attributes set;
    for (int i = 0; i < Skills::kCount; ++i) set.skills[i] = 10;
    return set;
}

}  // namespace

// Each bound belongs to the upper level: 399 points are level 2 and 400 are level 3. Anything
// below 100, negative values included, is level 0.
std::int32_t Actor::radiationLevelOf(std::int32_t points) {
    if (points < 100) return 0;
    if (points < 200) return 1;
    if (points < 400) return 2;
    if (points < 600) return 3;
    if (points < 1000) return 4;
    return 5;
}

// Positive amounts are doses, negative ones cures. Every later step reads change, the dose left
// after resistance and fruit, rather than the amount passed in.
void Actor::applyRadiation(float amount) {
    float change = amount;
    if (amount > 0.0f) {
        // Resistance is a percentage and applies to doses only: 40 points at resistance 25 become
        // 30. At 100 the change is 0, so fruit, healing and messages for a rise are all skipped.
        change = amount - amount * static_cast<float>(sheet.current.derived[Derived::RadiationResist]) / 100.0f;
    }
    // The draw is made only when its preconditions hold, alike on every machine.
    if (sheet.current.perks[kFruitPerk] > 0 && status.radPoints > 50 && change > 0.0f) {
        // The chance in percent equals the dose after resistance, so 30 points give 0.3.
        if (drawUnit() < change * 0.01f) {
            // The fruit takes 50 points with it. A dose of 30 becomes -20, so the actor ends with
            // less radiation than before and the tests below treat the event as relief.
            change -= 50.0f;
            keepGrownFruit(growFruit(true));
        }
    }
    // Kept so that the message test below can see whether the total moved into another block of
    // 50.
    const std::int32_t old = status.radPoints;
    status.radPoints = std::max(0, truncAdd(change, status.radPoints));
    if (sheet.current.perks[kRadiationHealsPerk] > 0 && change > 0.0f) {
        // A fifth of the absorbed dose returns as hit points, up to the maximum.
        status.hitPoints =
            std::min(sheet.current.derived[Derived::MaxHitPoints], truncAdd(change * 0.2f, status.hitPoints));
    }
    // Rising from 45 to 55 reports, from 55 to 65 does not. Whether the new total is odd or even
    // picks between the two texts, without a random draw.
    if (status.radPoints / 50 != old / 50 && change > 0.0f) {
        reportCondition(String(status.radPoints % 2 != 0 ? "radAdded1" : "radAdded2"));
    }
    if (change < 0.0f) reportCondition(String("feelBetter1"));
    // The active hand is looked at first and the loop stops at one counter, so two armed counters
    // still click once.
    for (EntityHandle hand : {getActiveHandSlot(), getHandItem(getOtherHand())}) {
        Entity* item = liveEntity(hand);
        // A Geiger counter is switched on when armed.
        if (item != nullptr && item->isGeiger() && item->isArmed()) {
            reportCondition(String(change > 5.0f ? "geigerClick2" : "geigerClick1"));
            break;
        }
    }
    // Comes last because it derives the level from the final point total.
    updateRadiationLevel();
}

void Actor::updateRadiationLevel() {
    const std::int32_t level = radiationLevelOf(status.radPoints);
    // Without this return the modifiers would be taken off and put back, and the message repeated,
    // on every small dose.
    if (level == status.radLevel) return;
    char key[32];
    std::snprintf(key, sizeof key, "radDamage%d", static_cast<int>(level));
    reportCondition(String(key));
    // Removal must come first: it reads the old level from status.radLevel, which applying the new
    // level overwrites.
    removeRadiationModifiers();
    applyRadiationModifiers(level);
}

void Actor::applyRadiationModifiers(std::int32_t level) {
    // The clamped level is also the one stored, so removal later finds the very row that was
    // added.
    level = std::clamp(level, 0, 5);
    addModifiers(radiationRow(level, 1), 1.0f);
    status.radLevel = level;
}

// Adds the negated row of the stored level. The reset to 0 makes a second call harmless, since row
// 0 is all zeros.
void Actor::removeRadiationModifiers() {
    addModifiers(radiationRow(status.radLevel, -1), 1.0f);
    status.radLevel = 0;
}

// Works like applyRadiation, with resistance on doses only, but also sets the time of the next
// poison tick. The dead are left as they are.
void Actor::addPoison(float amount, bool quiet) {
    if (!isAlive()) return;
    float change = amount;
    if (amount > 0.0f) {
        change = amount - amount * static_cast<float>(sheet.current.derived[Derived::PoisonResist]) / 100.0f;
    }
    if (sheet.current.perks[kFruitPerk] > 0 && status.poisonPoints > 20 && change > 0.0f) {
        // Each point of the dose adds 2.5 percent: 10 points give a chance of 0.25, and the 20
        // taken off below then turn them into -10.
        if (drawUnit() < change * 0.025f) {
            change -= 20.0f;
            keepGrownFruit(growFruit(false));
        }
    }
    status.poisonPoints = std::max(0, truncAdd(change, status.poisonPoints));
    if (status.poisonPoints > 0 && theWorld != nullptr) {
        // More poison means shorter waits: 10 points give 43500, 62 give 7100, and from 63 on the
        // floor of 7000 holds. The 64-bit product cannot overflow.
        const std::int64_t wait =
            std::max<std::int64_t>(50500 - 700 * static_cast<std::int64_t>(status.poisonPoints), 7000);
        nextPoisonThink = theWorld->gameClock + wait;
    } else {
        nextPoisonThink = 0;
    }
    // The flag quiet silences only partial relief; new poison and a complete cure are reported
    // regardless.
    if (change > 0.0f) {
        reportCondition(String("poison"));
    } else if (status.poisonPoints <= 0 && change < 0.0f) {
        reportCondition(String("poisonCured"));
    } else if (status.poisonPoints > 0 && change < 0.0f && !quiet) {
        reportCondition(String("feelBetter1"));
    }
}

void Actor::poisonTick() {
    // Taken before addPoison lowers the points. The tick removes as much poison as it deals
    // damage: 35 points cost 3 hit points and leave 32. The minimum of 1 lets small amounts run
    // out.
    const std::int32_t damage = std::max(status.poisonPoints / 10, 1);
    // A negative amount bypasses resistance, and the call also schedules the next tick.
    addPoison(static_cast<float>(-damage), true);
    applyDamage(EntityHandle(), 0, damage, 0, String("normal"), nullptr);
    ActionResult record;
    record.code = 0;
    record.amount = damage;
    record.reason = String("poisonDamage");
    record.report(ownHandle);
    if (!isAlive()) reportCondition(String("poisonDeath"));
}

void Actor::overdoseTick() {
    // The points are lowered before the test, so the tick that ends the overdose does no damage.
    applyOverdose(-1.0f);
    if (!isOverdosed()) return;
    // The overdose alone never takes the last hit point.
    if (status.hitPoints > 1) applyDamage(EntityHandle(), 0, 1, 0, String("normal"), nullptr);
    reportCondition(String(isAlive() ? "overdoseDamage" : "overdoseDeath"));
}

// Heals for a stretch of time given by amount. A negative heal rate, as radiation can cause, takes
// hit points instead, which is why death is checked near the end.
void Actor::heal(float amount) {
    if (!isAlive() || amount < 0.0f || hasBrain()) return;
    const std::int32_t rate = sheet.current.derived[Derived::HealRate];
    // No cap is applied yet: rate 3 over an amount of 2 adds 7 points, and the clamp at the end of
    // the method trims any excess.
    status.hitPoints =
        saturateFloatToInt32((static_cast<float>(rate) + 0.5f) * amount + static_cast<float>(status.hitPoints));
    updateSituationalStates();
    if (status.bandageLevel > 0) {
        status.bandageLevel = std::max(0, status.bandageLevel - saturateFloatToInt32(amount + 0.5f));
    }
    if (amount > 0.5f) {
        // These three locations mend without luck or perk once amount exceeds 0.5.
        for (std::int32_t location : {1, 2, 6}) {
            if (!injured[static_cast<std::size_t>(location)]) continue;
            ActionResult result;
            healLocation(location, result);
            result.report(ownHandle);
        }
    }
    const bool perk = sheet.current.perks[kCuresInjuriesPerk] > 0;
    // A rate of 5 over an amount of 201 gives 1005 and cures for certain.
    bool cure = perk || static_cast<float>(rate) * amount > 1000.0f;
    // Luck counts as a percentage, so 7 gives a 7 percent chance. The draw is made only if nothing
    // else has granted the cure.
    if (!cure) cure = static_cast<float>(sheet.current.stats[Stats::Luck]) * 0.01f > drawUnit();
    // From here amount counts injuries. Without the perk one at most is cured; with it an amount
    // of 2.5 cures up to three, lowest location first.
    if (!perk) amount = 1.0f;
    if (cure) {
        for (std::int32_t location = 0; location <= 8 && amount > 0.0f; ++location) {
            if (!injured[static_cast<std::size_t>(location)]) continue;
            ActionResult result;
            healLocation(location, result);
            result.report(ownHandle);
            amount -= 1.0f;
        }
    }
    if (!isAlive()) {
        reportCondition(String(status.radLevel > 0 ? "radiationDeath" : "genericHealDeath"));
        die(EntityHandle(), 0, rate, String("normal"));
    }
    status.clampToAttributes(sheet.current);
}

// Returns an empty handle if the entity could not be created; keepGrownFruit accepts that and does
// nothing.
EntityHandle Actor::growFruit(bool radiation) {
    const EntityHandle handle = createEntityFromFile(String("entities/items/food/fruitFood.ent"), 0);
    Entity* fruit = liveEntity(handle);
    if (fruit == nullptr) return EntityHandle();
    if (radiation) {
        fruit->setRadiationPoints(10, 30);
        fruit->setTagName(String("Thornel_RadFruit"));
    } else {
        fruit->setPoisonLevel(5, 10);
        fruit->setTagName(String("Thornel_PoisonFruit"));
    }
    return handle;
}

void Actor::keepGrownFruit(EntityHandle fruit) {
    if (liveEntity(fruit) == nullptr) return;
    // Carried if it fits, else it falls at the grower's feet: a fruit nobody holds would be lost.
    EntityHandle added;
    // Code 0 means the inventory took the fruit.
    if (addToInventory(fruit, added, 1, true).code == 0) return;
    if (theWorld != nullptr) theWorld->dropItemAt(fruit, 1, worldPosition());
}

// Brings the light in line with isGlowing, then surveys the neighbours and switches the four
// situational sets. It can be called repeatedly, because perkEffectApplied records which sets are
// on.
void Actor::updateRadiationGlow() {
    if (theWorld == nullptr) return;
    const bool glowing = isGlowing();
    Entity* light = liveEntity(glowLight);
    if (glowing && light == nullptr) {
        glowLight = createEntityFromFile(String("entities/lights/radiationGlow.ent"), 0);
        // The light follows what it is attached to.
        if (Entity* made = liveEntity(glowLight)) made->attached = ownHandle;
    } else if (!glowing && light != nullptr) {
        light->remove();
    }

    bool leaderNear = false;
    bool disturberNear = false;
    bool allyNear = false;
    const bool irradiates = sheet.current.optionalTraits.has(kGlowTrait);
    NearbyEntityQuery query(ownHandle, worldPosition(), kNeighbourRadius, 1, 4);
    const EntityHandleList near = query.results;
    // Handles, not pointers: irradiating a neighbour may kill it.
    for (EntityHandle handle : near) {
        Entity* other = liveEntity(handle);
        // Skipping the actor itself means its own leader perk or disturber trait brings it
        // nothing.
        if (other == nullptr || other == this) continue;
        // Neighbours of every side are irradiated, but only until they glow themselves, and their
        // own resistance applies.
        if (irradiates && !other->isGlowing()) other->applyRadiation(2);
        other = liveEntity(handle);
        if (other == nullptr || other->playerIndex != playerIndex) continue;
        if (other->isActor()) allyNear = true;
        const Attributes& attributes = other->getAttributes();
        if (attributes.perks[kLeaderPerk] > 0) leaderNear = true;
        if (attributes.optionalTraits.has(kDisturberTrait)) disturberNear = true;
    }

    // Acts only when the condition differs from the recorded flag, so a set is never stacked. The
    // same set must be passed for switching on and off, or a remainder would stay in the sheet.
    auto toggle = [this](std::size_t flag, bool condition, const Attributes& set) {
        if (condition && perkEffectApplied[flag] == 0) {
            addModifiers(set, 1.0f);
            perkEffectApplied[flag] = 1;
        } else if (!condition && perkEffectApplied[flag] != 0) {
            removeModifiers(set, 1.0f);
            perkEffectApplied[flag] = 0;
        }
    };
    const Attributes skills = skillSet();
    // The second half lets an actor that has lost the perk in once more, so that the bonus is
    // taken away.
    if (sheet.current.perks[kAloneSkillPerk] > 0 || perkEffectApplied[kAloneSkillFlag] != 0) {
        toggle(kAloneSkillFlag, sheet.current.perks[kAloneSkillPerk] > 0 && !allyNear, skills);
    }
    if (sheet.current.perks[kTogetherSkillPerk] > 0 || perkEffectApplied[kTogetherSkillFlag] != 0) {
        toggle(kTogetherSkillFlag, sheet.current.perks[kTogetherSkillPerk] > 0 && allyNear, skills);
    }
    Attributes disturber;
    disturber.stats[Stats::Perception] = -2;
    toggle(kDisturberFlag, disturberNear, disturber);
    Attributes leader;
    leader.stats[Stats::Agility] = 1;
    leader.derived[Derived::ArmorClass] = 10;
    toggle(kLeaderFlag, leaderNear, leader);
}
