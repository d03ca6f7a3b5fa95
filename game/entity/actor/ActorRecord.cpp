// The actor's character record: action points, rolls and state queries.
// Every draw comes from the World's generator, in a fixed order, because
// each machine of a lockstep game replays the same decisions.

#include <algorithm>
#include <cstdint>

#include "common/CommandLine.h"
#include "engine/map/MapSearch.h"
#include "engine/math/Saturate.h"
#include "game/core/Appearance.h"
#include "game/core/GameTime.h"
#include "game/core/Tables.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorInternal.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/combat/Reason.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

// An actor with less than this cannot start any paid action.
constexpr float kLeastActionPoints = 1.0f;
constexpr float kDustActionPoints = 0.05f;
constexpr float kFailureSpend = -2.0f;
constexpr float kFailureChance = 0.02f;
constexpr int kBetaSoftwareTrait = 25;
constexpr int kGlowingTrait = 16;
// Compared with a strict greater-than, so the glow starts at 400 points, where radiation level 3
// begins.
constexpr std::int32_t kGlowingRadPoints = 399;
constexpr int kNightTrait = 13;
constexpr int kAdrenalinePerk = 43;
constexpr int kUnarmedEvasionPerk = 57;
constexpr int kRankBonusPerk = 83;
constexpr int kLastStandPerk = 84;
constexpr int kDrunkenFightingPerk = 85;
// Reputation is divided by this in whole numbers: 650 counts as 2, and anything from -299 to 299
// as 0.
constexpr std::int32_t kReputationPerRank = 300;
constexpr std::int32_t kHighestRank = 13;
/// Twilight this close to sunrise or sunset counts as night.
constexpr std::int32_t kTwilightMinutes = 15;
/// The fourth root of 2 in single precision: a kill's worth doubles every four levels.
constexpr float kLevelFactor = 1.1892069578f;

using actorinternal::turnBased;

/// The developer switch never changes a lockstep game.
bool actionPointsFrozen() {
    return startState().noActionPointCost && (theWorld == nullptr || theWorld->multiplayer == 0);
}

/// 15 random bits as a fraction of 1.
float drawFraction() { return static_cast<float>(theWorld->getRandom().next()) / 32768.0f; }

}  // namespace

// The ceiling for refills and recovery. Only the driver of a vehicle gives up points for it;
// passengers keep the full maximum.
float Actor::usableActionPoints() {
    float most = static_cast<float>(sheet.current.derived[Derived::MaxActionPoints]);
    Entity* ride = liveEntity(vehicle);
    if (ride != nullptr && ride->isDriver(ownHandle)) {
        most -= static_cast<float>(Tables::getActionCost(String("driver"), ownHandle));
    }
    return most;
}

// Measured against the full maximum, not the usable one: a driver with 10 points at most and a
// driving cost of 2 never shows more than 0.8 after a refill.
float Actor::getActionPointFraction() {
    const std::int32_t most = sheet.current.derived[Derived::MaxActionPoints];
    return most > 0 ? status.actionPoints / static_cast<float>(most) : 0.0f;
}

// Handles gains and spending alike and keeps the result between 0 and the usable maximum.
void Actor::addActionPoints(float amount) {
    if (actionPointsFrozen()) return;
    const float most = usableActionPoints();
    // Only spending more than 2 points can fail; a cost of exactly 2 does not. The draw sits
    // behind these tests, so they must come out alike on every machine to keep the generators in
    // step.
    if (amount < kFailureSpend && sheet.current.optionalTraits.has(kBetaSoftwareTrait) && theWorld != nullptr) {
        if (drawFraction() < kFailureChance) {
            // Taking off the usable maximum empties the actor, whatever the action would have
            // cost.
            amount = -most;
            reportReasonKey(ownHandle, String("betaSoftwareFail"));
        }
    }
    float points = std::max(std::min(status.actionPoints + amount, most), 0.0f);
    // Tiny remainders from fractional sums count as nothing.
    if (points < kDustActionPoints) points = 0.0f;
    status.actionPoints = points;
}

// Real-time recovery. Time first wears off unconsciousness, then pays an open skill cost, and only
// then becomes action points.
void Actor::applyPeriodicRecovery(float time) {
    // Negative time is a plain drain of that many points, unscaled by the recovery rate. It works
    // in turn-based play and while moving too.
    if (time < 0.0f) {
        status.actionPoints = std::max(std::min(status.actionPoints + time, usableActionPoints()), 0.0f);
        return;
    }
    // A moving actor gains nothing: its limit, far off in the sheet, is not read.
    if ((turnBased() && time > 0.0f) || isMoving()) return;
    const float most = usableActionPoints();
    if (unconsciousTime > 0.0f) {
        // Wakes faster with more action points: at 10 usable points, 30 units of unconsciousness
        // last 3 units of time.
        unconsciousTime -= most * time;
        if (unconsciousTime > 0.0f) return;
        unconscious = 0;
        // The overshoot must be reset to 0, since it could land on -1, the value that means down
        // until woken.
        unconsciousTime = 0.0f;
    }
    // Down until someone wakes the actor.
    if (unconsciousTime == -1.0f) return;
    // Recovery per unit of time runs from 1 to 10, so a maximum of 14 still recovers at 10.
    const std::int32_t rate = std::clamp(saturateFloatToInt32(most), 1, 10);
    const float gained = time * static_cast<float>(rate);
    if (liveEntity(pendingPickUpTarget) != nullptr && pendingSkillCost > 0.0f) {
        // The whole gain goes into the debt; what is left over from the last payment does not
        // become action points.
        pendingSkillCost -= gained;
        return;
    }
    status.actionPoints = std::max(std::min(status.actionPoints + gained, most), 0.0f);
}

// In turn-based play this also lets one turn's worth of unconsciousness pass. With full false the
// points are simply emptied in either mode.
void Actor::refillActionPoints(bool full) {
    const float most = usableActionPoints();
    if (turnBased()) {
        if (!full) {
            status.actionPoints = 0.0f;
            return;
        }
        if (unconsciousTime > 0.0f) {
            unconsciousTime -= most;
            // Still down: the stored action points stay as they were.
            if (unconsciousTime > 0.0f) return;
            // The overshoot is what remains of the turn: with 4 units left and 10 usable points,
            // the actor wakes with 6.
            status.actionPoints = -unconsciousTime;
            unconscious = 0;
            unconsciousTime = 0.0f;
        }
        // A conscious actor gets its full turn below.
        else {
            status.actionPoints = most;
        }
        return;
    }
    status.actionPoints = full ? most : 0.0f;
}

// Returns whether the action may go ahead, and takes its price in the same call, so it is not a
// mere query.
bool Actor::payActionCost(const String& name, EntityHandle target) {
    if (status.actionPoints < kLeastActionPoints || unconsciousTime > 0.0f || unconscious != 0) return false;
    std::int32_t cost = 0;
    const bool posture_ = name == actornames::kStand || name == actornames::kCrouch || name == actornames::kProne ||
                          name == actornames::kDeath;
    if (posture_) {
        // Changes of posture are free outside turn mode.
        if (theWorld == nullptr || theWorld->turnMode == 0) return true;
        cost = Tables::getActionCost(String("stance"), ownHandle);
    } else {
        Entity* used = liveEntity(target);
        if (used != nullptr) cost = used->getUseCost(ownHandle);
        // The target's own use cost takes precedence; 0 means it sets none and the table decides.
        if (cost == 0) cost = Tables::getActionCost(name, ownHandle);
    }
    // Between standing and lying the actor passes two postures, so the stance price is charged
    // twice.
    if (posture == actornames::kStand && name == actornames::kProne) cost *= 2;
    if (posture == actornames::kProne && name == actornames::kStand) cost *= 2;
    // Skill actions ignore the cost worked out above and use pendingSkillCost, which may be paid
    // in instalments. With 8 due and 5 points at hand, 3 stay owed, the points drop to 0 and the
    // action is still allowed.
    if (Tables::isSkillAction(name)) {
        if (pendingSkillCost <= status.actionPoints) {
            status.actionPoints -= pendingSkillCost;
        } else {
            pendingSkillCost -= status.actionPoints;
            status.actionPoints = 0.0f;
            // Later recovery pays the rest.
            if (turnBased()) theWorld->endTurn(ownHandle);
        }
        return true;
    }
    // Other actions are all or nothing; having exactly the cost is enough.
    if (static_cast<float>(cost) > status.actionPoints) return false;
    // Goes through addActionPoints, so the developer switch and the trait's failure roll apply
    // here, unlike in the skill branch above.
    addActionPoints(-static_cast<float>(cost));
    return true;
}

// Real-time play always allows acting. In turns the actor must be having its turn and its player
// must be the current one, compared by address within the World's player list.
bool Actor::canActInTurn() {
    if (!turnBased()) return true;
    if (havingTurn == 0) return false;
    const std::int32_t count = static_cast<std::int32_t>(theWorld->players.size());
    if (playerIndex < 0 || playerIndex >= count) return false;
    Player* current = theWorld->currentTurnPlayer();
    return current != nullptr && current == &theWorld->players[static_cast<std::size_t>(playerIndex)];
}

bool Actor::isOrganic() { return Tables::isOrganicRace(sheet.current.traits[Traits::Race]); }

// Reads the points directly rather than radLevel, so it does not depend on the level having been
// updated.
bool Actor::isGlowing() {
    return sheet.current.optionalTraits.has(kGlowingTrait) || status.radPoints > kGlowingRadPoints;
}

// The draw is made even if the minimum is already missed, so the generator advances the same way
// for every outcome. An unknown stat counts as 0.
bool Actor::rollStat(const String& stat, std::int32_t minimum) {
    const int index = Stats::findIndex(stat);
    const std::int32_t value = index >= 0 ? sheet.current.stats[index] : 0;
    // The range is never narrower than 10: a value of 7 is tried against 0 to 10, a value of 12
    // against 0 to 13. The 64-bit sum keeps the +1 from overflowing.
    const float ceiling = static_cast<float>(std::max<std::int64_t>(static_cast<std::int64_t>(value) + 1, 10));
    const float x = theWorld != nullptr ? theWorld->getRandom().range(0.0f, ceiling) : 0.0f;
    return value >= minimum && value >= saturateFloatToInt32(x);
}

// Only the returned value is limited; the stored reputation may lie outside the range.
std::int32_t Actor::getReputation() { return std::clamp(reputation, -1000, 1000); }

bool Actor::isOverloaded() {
    return saturateFloatToInt32(getWeight()) > sheet.current.derived[Derived::MaxCarryWeight];
}

bool Actor::isAddicted() {
    // The first eight slots of chems are addictions; slot 8 is withdrawal and slot 9 drunkenness,
    // each with its own query below.
    for (int i = 0; i < 8; ++i) {
        if (sheet.current.chems[i] != 0) return true;
    }
    return false;
}

bool Actor::isOverdosed() {
    // Endurance 5 sets the limit at 125, so 126 points are the first that count.
    return static_cast<std::int64_t>(status.overdosePoints) >
           static_cast<std::int64_t>(sheet.current.stats[Stats::Endurance]) * 15 + 50;
}

bool Actor::isInWithdrawal() { return sheet.current.chems[8] > 0; }

bool Actor::isDrunk() {
    return static_cast<std::int64_t>(sheet.current.chems[9]) >
           static_cast<std::int64_t>(sheet.current.stats[Stats::Endurance]) * 10;
}

bool Actor::isGunTurret() { return itemType == "GunTurret01" || itemType == "GunTurret02"; }

// Tells whether a skill has anything to work on here. Nothing works on the dead, and stealing
// works on anyone alive.
bool Actor::canUseSkillOn(const String& skill) {
    if (!isAlive()) return false;
    if (skill == "steal") return true;
    const bool organic = isOrganic();
    const bool hurt = status.hitPoints < sheet.current.derived[Derived::MaxHitPoints];
    // Doctor serves organic races and repair the others. Both also accept an actor at full health
    // who is unconscious, bandaged or injured, whereas first aid needs missing hit points.
    if ((skill == "doctor" && organic) || (skill == "repair" && !organic)) {
        if (hurt || isUnconscious() || status.bandageLevel > 0) return true;
        return std::any_of(injured.begin(), injured.end(), [](std::uint8_t flag) { return flag != 0; });
    }
    if (skill == "firstAid") return organic && hurt;
    return false;
}

bool Actor::holdsItem(EntityHandle item) {
    for (EntityHandle held : equipment) {
        if (held == item) return true;
    }
    if (Entity* holder = liveEntity(inventory); holder != nullptr && holder->holdsItem(item)) return true;
    return item == attached;
}

// Adds equipment and the inventory holder to the recruit value. The sum runs in 64 bits and is
// clamped once at the end.
std::int32_t Actor::getValueBase() {
    std::int64_t value = sheet.current.getRecruitValue();
    for (EntityHandle held : equipment) {
        if (Entity* entity = liveEntity(held)) value += entity->getValueBase();
    }
    if (Entity* holder = liveEntity(inventory)) value += holder->getValueBase();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

std::int32_t Actor::getExperienceReward() {
    if (theWorld != nullptr && theWorld->multiplayer != 0) {
        // Multiplayer pays a quarter of the victim's value, gear included, and ignores its level.
        return saturateFloatToInt32(static_cast<float>(getValueBase()) * 0.25f);
    }
    const bool editing = theWorld != nullptr && theWorld->editorOpen != 0;
    // While the editor is open the stored level field counts, otherwise the level that follows
    // from experience.
    const std::int32_t levelNow = editing ? level : getLevelFromExperience();
    // Repeated multiplication in single precision, as every machine does it.
    float power = 1.0f;
    // The factor is applied once per level above 1, so level 5 is worth about twice level 1. The
    // bound ends the loop early for absurd levels before the float overflows.
    for (std::int32_t i = 1; i < levelNow && power < 1.0e30f; ++i) power *= kLevelFactor;
    // Levels below 1 lower the reward in the same way: level 0 divides once.
    for (std::int32_t i = levelNow; i < 1 && power > 1.0e-30f; ++i) power /= kLevelFactor;
    return saturateFloatToInt32(static_cast<float>(std::max(xpReward, 1)) * power);
}

void Actor::setTurnArmourBonus() {
    // Points left unspent turn into armour class. The value is assigned, not added, so repeated
    // calls do not accumulate; startTurn clears it again.
    sheet.modifiers.traits[Traits::BonusAC] = saturateFloatToInt32(status.actionPoints);
    sheet.recalculateCurrent();
}

void Actor::clearTurnArmourBonus() {
    sheet.modifiers.traits[Traits::BonusAC] = 0;
    sheet.recalculateCurrent();
}

void Actor::startTurn() {
    Entity::startTurn();
    clearTurnArmourBonus();
}

bool Actor::isMainCharacter() { return theWorld != nullptr && theWorld->singlePlayerLeader() == ownHandle; }

// The main character's rank is computed afresh and stored in rank, while for others rank is only
// the starting point and is left unchanged. Storing their result would count the same missions
// again at the next call.
String Actor::getRankName() {
    std::int64_t title = 0;
    const std::int32_t bonus = sheet.current.perks[kRankBonusPerk];
    if (isMainCharacter()) {
        const std::int32_t standing = std::clamp(reputation / kReputationPerRank, -3, 3);
        const std::int32_t presence = sheet.current.stats[Stats::Charisma] / 2;
        // Charisma 6, four missions and reputation 650 give (3 + 4 + 2 - 1) / 2 = 4 before the
        // perk bonus.
        title = (static_cast<std::int64_t>(presence) + missionsCompleted + standing - 1) / 2 + bonus;
        // The lower bound of 1 and the upper of 13 also keep the table index valid, so a bad
        // reputation cannot push it below the first rank.
        title = std::clamp<std::int64_t>(title, 1, kHighestRank);
        rank = String(Tables::rankNames[title]);
        return rank;
    }
    const float index = static_cast<float>(Tables::findRankIndex(rank));
    // Two completed missions are worth one rank.
    title =
        static_cast<std::int64_t>(saturateFloatToInt32(index + 0.5f * static_cast<float>(missionsCompleted))) + bonus;
    title = std::clamp<std::int64_t>(title, 1, kHighestRank);
    return String(Tables::rankNames[title]);
}

// Goes through the name, so for the main character it also refreshes the stored rank.
std::int32_t Actor::getRank() { return Tables::findRankIndex(getRankName()); }

String Actor::getReputationTitle() { return Tables::getReputationTitle(reputation); }

void Actor::onMissionComplete(std::int32_t) {
    if (!isAlive()) return;
    if (isMainCharacter()) {
        ++missionsCompleted;
        return;
    }
    // Companions learn from roughly one mission in four. No draw is made for the dead or for the
    // main character.
    if (theWorld != nullptr && drawFraction() > 0.75f) ++missionsCompleted;
}

namespace {

/// The groups of a modifier set that reach a record; traits, optional traits and perks do not.
void applySet(Attributes& target, const Attributes& set, float factor, bool add) {
    if (add) {
        target.stats.addScaled(set.stats, factor);
        target.derived.addScaled(set.derived, factor);
        target.skills.addScaled(set.skills, factor);
        target.chems.addScaled(set.chems, factor);
    } else {
        target.stats.subtractScaled(set.stats, factor);
        target.derived.subtractScaled(set.derived, factor);
        target.skills.subtractScaled(set.skills, factor);
        target.chems.subtractScaled(set.chems, factor);
    }
}

Attributes blindnessSet() {
    Attributes set;
    set.stats[Stats::Perception] = -5;
    set.skills[Skills::Pilot] = -80;
    return set;
}

Attributes concussionSet() {
    Attributes set;
    set.stats[Stats::Perception] = -2;
    set.stats[Stats::Agility] = -2;
    set.stats[Stats::Intelligence] = -4;
    set.skills[Skills::Pilot] = -50;
    return set;
}

}  // namespace

// The set's temporaryEffect decides where it lands: temporary sets go into sheet.modifiers,
// lasting ones into sheet.base, each followed by the matching recalculation.
void Actor::addModifiers(const Attributes& set, float factor) {
    // Kept from before the change, because the report shows how the current stats really moved,
    // not what the set asked for.
    const Stats before = sheet.current.stats;
    if (set.temporaryEffect != 0) {
        applySet(sheet.modifiers, set, factor, true);
        sheet.recalculateCurrent();
    } else {
        applySet(sheet.base, set, factor, true);
        sheet.recalculate();
    }
    // Needed after the recalculation, as the maximums that bound the status may have shrunk.
    status.clampToAttributes(sheet.current);
    Stats changes;
    changes.assignClampedDifference(sheet.current.stats, before);
    reportStatChanges(ownHandle, changes);
}

// Mirrors addModifiers. It undoes a set only if values, factor and temporaryEffect are the same as
// when it was added.
void Actor::removeModifiers(const Attributes& set, float factor) {
    const Stats before = sheet.current.stats;
    if (set.temporaryEffect != 0) {
        applySet(sheet.modifiers, set, factor, false);
        sheet.recalculateCurrent();
    } else {
        applySet(sheet.base, set, factor, false);
        sheet.recalculate();
    }
    status.clampToAttributes(sheet.current);
    Stats changes;
    changes.assignClampedDifference(sheet.current.stats, before);
    reportStatChanges(ownHandle, changes);
}

// The set is built anew for adding and for removing, and nothing counts the calls, so each add
// needs exactly one remove.
void Actor::addBlindness() { addModifiers(blindnessSet(), 1.0f); }
void Actor::removeBlindness() { removeModifiers(blindnessSet(), 1.0f); }
void Actor::addConcussion() { addModifiers(concussionSet(), 1.0f); }
void Actor::removeConcussion() { removeModifiers(concussionSet(), 1.0f); }

// Adds a random amount to the named status value and returns the amount rolled. The clamp
// afterwards may let less of it take effect.
std::int32_t Actor::addStatusRandom(std::int32_t minimum, std::int32_t maximum, const String& name) {
    const bool health = name == "hitPoints";
    std::int64_t low = minimum;
    std::int64_t high = maximum;
    if (health) {
        // Each point of heal rate above 1 adds 10 percent to both limits: at rate 3 a range of 10
        // to 20 becomes 12 to 24. Lower rates give no reduction.
        const std::int64_t boost = std::max<std::int64_t>(10LL * sheet.current.derived[Derived::HealRate] - 10, 0);
        low += low * boost / 100;
        high += high * boost / 100;
    }
    low = std::clamp<std::int64_t>(low, INT32_MIN, INT32_MAX);
    high = std::clamp<std::int64_t>(high, INT32_MIN, INT32_MAX);
    const float x = theWorld != nullptr
                        ? theWorld->getRandom().clampedNormal(static_cast<float>(low), static_cast<float>(high), 4.0f)
                        : static_cast<float>(low);
    std::int64_t value = saturateFloatToInt32(x);
    // Brings the converted draw back within the limits; if they are reversed, low wins.
    value = std::max(std::min(value, high), low);
    const auto amount = static_cast<std::int32_t>(value);
    status.addToValue(name, amount);
    status.clampToAttributes(sheet.current);
    if (health) updateSituationalStates();
    return amount;
}

// Collects the active states as bits and rewrites the sheet only when they differ from the last
// call. A lost perk clears its bit in the same way.
void Actor::updateSituationalStates() {
    const Attributes& now = sheet.current;
    const std::int64_t health = status.hitPoints;
    const std::int64_t most = now.derived[Derived::MaxHitPoints];
    std::int32_t bits = 0;
    // Whole-number division rounds the limit down: with a maximum of 45 it is 22, so the state
    // begins at 21 hit points.
    if (now.perks[kAdrenalinePerk] != 0 && health < most * 50 / 100) bits |= 1;
    if (now.perks[kLastStandPerk] != 0 && health < most * 20 / 100) bits |= 2;
    if (now.perks[kUnarmedEvasionPerk] != 0) {
        Entity* first = theWorld != nullptr ? theWorld->lookup(getHandItem(0)) : nullptr;
        Entity* second = theWorld != nullptr ? theWorld->lookup(getHandItem(1)) : nullptr;
        if (first != nullptr && second != nullptr && first->isUnarmedWeapon() && second->isUnarmedWeapon()) bits |= 4;
    }
    if (now.perks[kDrunkenFightingPerk] != 0 && isDrunk()) bits |= 8;
    if (now.optionalTraits.has(kNightTrait) && theWorld != nullptr) {
        GameTime time;
        time.fromMilliseconds(theWorld->gameClock, true);
        time.toCalendar();
        const std::int32_t toSunset = time.minutesUntilSunset();
        const std::int32_t fromSunrise = time.minutesSinceSunrise();
        // Both comparisons exclude 0, so twilight covers minutes 1 to 14 before sunset and after
        // sunrise.
        if (time.isNight() || (toSunset > 0 && toSunset < kTwilightMinutes) ||
            (fromSunrise > 0 && fromSunrise < kTwilightMinutes)) {
            bits |= 16;
        }
    }
    // heal and addStatusRandom call this often, and the full recalculation is worth doing only
    // after a change.
    if (bits == situationFlags) return;
    situationFlags = bits;
    for (int i = 0; i < 5; ++i) {
        // Bits 0 to 4 fill five consecutive flags starting at AdrenalineState, so the order of the
        // bits above must match the order of those traits.
        sheet.base.optionalTraits.flags[static_cast<std::size_t>(OTraits::AdrenalineState + i)] =
            static_cast<std::uint8_t>((bits >> i) & 1);
    }
    sheet.recalculate();
}

void Actor::setAttributes(const Attributes& attributes) {
    sheet.base = attributes;
    sheet.recalculate();
}

std::int32_t Actor::getDrivingSkill() {
    if (unconscious != 0 || !isAlive()) return 0;
    std::int64_t n = 0;
    for (bool hurt : {isWinded(false), isLeftArmCrippled(false), isRightArmCrippled(false), isLeftLegCrippled(false),
                      isRightLegCrippled(false)}) {
        n += hurt ? 1 : 0;
    }
    // The penalty grows with the square of the number of injuries: one costs 10, two 40, three 90.
    // The result may be negative.
    return static_cast<std::int32_t>(sheet.current.skills[Skills::Pilot] - 10 * n * n);
}

float Actor::getInjuryFraction() {
    const std::int32_t most = sheet.current.derived[Derived::MaxHitPoints];
    if (most <= 0) return 0.0f;
    // Exceeds 1 when hit points are below zero.
    return 1.0f - static_cast<float>(status.hitPoints) / static_cast<float>(most);
}

// Reaches its cap of 90 at 6 poison points; the radiation counterpart below needs 900.
float Actor::getPoisonSeverity() { return std::min(90.0f, 15.0f * static_cast<float>(status.poisonPoints)); }

float Actor::getRadiationSeverity() { return std::min(90.0f, 0.1f * static_cast<float>(status.radPoints)); }

// Rates everything in the pack and both hands with the given method, then uses the winner at once.
// The return value is its rating, or 0 if nothing was used.
float Actor::useBestItem(float (Entity::*rate)(EntityHandle)) {
    float best = 0.0f;
    EntityHandle chosen;
    auto consider = [&](EntityHandle item) {
        Entity* entity = liveEntity(item);
        if (entity == nullptr) return;
        const float value = (entity->*rate)(ownHandle);
        // The strict comparison leaves items rated 0 or less untouched, and among equals the first
        // one found wins.
        if (value > best) {
            best = value;
            chosen = item;
        }
    };
    for (EntityHandle item : getInventory(false)) consider(item);
    consider(getHandItem(0));
    consider(getHandItem(1));
    if (liveEntity(chosen) != nullptr) useItem(chosen, ownHandle, 0);
    return best;
}

// Like the three below, this consults and acts in one step: calling it merely to compare ratings
// already uses an item.
float Actor::rateHealingItems() { return useBestItem(&Entity::rateHealing); }
// Despite their names these two are the boost and the antidote searches.
float Actor::ratePoisonCureItems() { return useBestItem(&Entity::rateStatBoost); }
float Actor::rateAddictionCureItems() { return useBestItem(&Entity::ratePoisonCure); }
float Actor::rateRadiationCureItems() { return useBestItem(&Entity::rateRadiationCure); }

// Only looks and uses nothing. It searches the pack but not the hands, and answers 1 or 0 instead
// of a rating.
float Actor::ratePoisonCureInPack() {
    for (EntityHandle item : getInventory(false)) {
        Entity* entity = liveEntity(item);
        if (entity != nullptr && entity->rateStatBoost(ownHandle) != 0.0f) return 1.0f;
    }
    return 0.0f;
}

// Bit 1 of option refuses experience and bit 2 asks for validation. The delta is tried by
// appending it to the pending changes.
bool Actor::checkCharacterDelta(const CharacterDelta& delta, std::int32_t option) {
    const bool refuseExperience = (option & 1) != 0;
    const bool validate = (option & 2) != 0;
    const bool wasEmpty = characterDelta.changes.empty();
    const bool ok = characterDelta.appendValidated(sheet, delta, refuseExperience, validate);
    // Accepted changes reach the player's record only with the first bit set, and only for an
    // actor whose playerIndex is in range.
    if (ok && refuseExperience && theWorld != nullptr && playerIndex >= 0 &&
        static_cast<std::size_t>(playerIndex) < theWorld->players.size()) {
        theWorld->players[static_cast<std::size_t>(playerIndex)].addCharacterChanges(delta, rosterIndex);
    }
    // If nothing was pending before, the list is emptied again, so the check leaves no trace in
    // it. Otherwise the appended changes remain with the earlier ones.
    if (wasEmpty) characterDelta.changes.clear();
    status.goneUpLevel = 0;
    return ok;
}

// Takes the actor out of the map but keeps the object; activate enters it into the map cells
// again.
void Actor::deactivate() {
    if (theWorld != nullptr) {
        MapManager& map = theWorld->map;
        if (map.getRender() != nullptr) map.invalidateObject(this);
        map.removeObject(this);
    }
    deactivated = 1;
}

void Actor::activate() {
    updateMapCells();
    deactivated = 0;
}

// A deactivated actor still counts as on the map, although deactivate has removed it from there.
bool Actor::isOnMap() { return Entity::isOnMap() || deactivated != 0; }

bool Actor::canGamble() { return gambleRole != 0 && !isHoldingStill(); }

bool Actor::canBarter() { return (barterRole != 0 || quarterMasterRole != 0) && !isHoldingStill(); }

bool Actor::isIronMarshal() { return spritePath.findText("IronMarshal") >= 0; }

bool Actor::isPopupTurret() { return spritePath.findText("PopupTurret") >= 0; }

void Actor::setActive(bool on) {
    // Does nothing for other actors, for a turret already in the wanted state, or out of turn.
    if (!isGunTurret() || (turretArmed != 0) == on || !canActInTurn()) return;
    turretArmed = on ? 1 : 0;
    setTurretArmed(on);
}

// Starts only the matching action; callers set turretArmed themselves beforehand.
void Actor::setTurretArmed(bool armed) { setAction(String(armed ? "Arming" : "Unarming")); }

// Carries out the default action rather than just naming it: it may knock the actor over or switch
// a turret. The result has code 0 in every case.
ActionResult Actor::getDefaultAction(EntityHandle user, std::int32_t option) {
    if (isTippable != 0) {
        // Pushed away from the user.
        const Entity* pusher = liveEntity(user);
        // Without a live user the push has no direction and stays a zero vector.
        const Vector3 push = pusher != nullptr ? worldPosition() - pusher->worldPosition() : Vector3();
        knockBack(push, 10, true, true);
    }
    if (isGunTurret()) {
        // For a turret, option carries the raw handle of the tool in use, and only a switch
        // toggles it.
        Entity* tool = liveEntity(EntityHandle::fromRaw(static_cast<std::uint32_t>(option)));
        if (tool != nullptr && tool->isSwitch()) {
            turretArmed = turretArmed != 0 ? 0 : 1;
            setTurretArmed(turretArmed != 0);
        }
    }
    ActionResult result;
    result.code = 0;
    result.subject = ownHandle;
    return result;
}

// Width and depth come from the actor's present box and only the height depends on the posture, so
// the three sizes differ in y alone.
Integer3 Actor::getStandSize() { return Integer3(farCorner.x - position.x, standHeight, farCorner.z - position.z); }

Integer3 Actor::getCrouchSize() {
    // Five ninths of the standing height, with a half added before the conversion; lying uses two
    // ninths.
    const float height = static_cast<float>(standHeight) * 0.5555556f + 0.5f;
    return Integer3(farCorner.x - position.x, saturateFloatToInt32(height), farCorner.z - position.z);
}

Integer3 Actor::getProneSize() {
    const float height = static_cast<float>(standHeight) * 0.2222222f + 0.5f;
    return Integer3(farCorner.x - position.x, saturateFloatToInt32(height), farCorner.z - position.z);
}

namespace {

/// Anything but the actor itself touching the box.
bool touchedByOthers(Actor* actor, const Box3& box) {
    TouchSearch search;
    search.setBox(box);
    search.includeTrellis = 1;
    search.includeEntities = 1;
    // Giving the actor the stamp of this search makes the search pass over it, so it does not
    // collide with its own body. It must be set before the search runs.
    actor->searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    return search.done != 0;
}

}  // namespace

// The position is the middle of the base, and the size is in map cells, four to a world unit. True
// means the box is free and, if needFloor is set, that something lies directly beneath it.
bool Actor::bodyFitsAt(const Vector3& at, const Integer3& size, bool needFloor) {
    if (theWorld == nullptr) return false;
    // Moves from the centre to the corner: a size of 4 cells is one world unit, so a centre at 10
    // gives 9.5, and the box spans cells 38 to 42.
    const float x0 = at.x - 0.5f * static_cast<float>(size.x) * 0.25f;
    const float z0 = at.z - 0.5f * static_cast<float>(size.z) * 0.25f;
    auto boxAt = [&](float y0) {
        const std::int32_t cx = saturateFloatToInt32(4.0f * x0);
        const std::int32_t cy = saturateFloatToInt32(4.0f * y0);
        const std::int32_t cz = saturateFloatToInt32(4.0f * z0);
        // The far edges are added in 64 bits, since a saturated corner plus the size could
        // overflow; low and high then order and clamp them.
        const std::int64_t ex = static_cast<std::int64_t>(cx) + size.x;
        const std::int64_t ey = static_cast<std::int64_t>(cy) + size.y;
        const std::int64_t ez = static_cast<std::int64_t>(cz) + size.z;
        auto low = [](std::int64_t a, std::int64_t b) {
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::min(a, b), INT32_MIN, INT32_MAX));
        };
        auto high = [](std::int64_t a, std::int64_t b) {
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::max(a, b), INT32_MIN, INT32_MAX));
        };
        return Box3(low(cx, ex), low(cy, ey), low(cz, ez), high(cx, ex), high(cy, ey), high(cz, ez));
    };
    if (touchedByOthers(this, boxAt(at.y))) return false;
    if (!needFloor) return true;
    // A quarter unit is one cell. The same box lowered by that much must touch something, which
    // then serves as the floor.
    return touchedByOthers(this, boxAt(at.y - 0.25f));
}

bool Actor::canStandAt(const Vector3& at, std::int32_t needFloor) {
    return bodyFitsAt(at, getStandSize(), needFloor != 0);
}
bool Actor::canCrouchAt(const Vector3& at, std::int32_t needFloor) {
    return bodyFitsAt(at, getCrouchSize(), needFloor != 0);
}
bool Actor::canLieAt(const Vector3& at, std::int32_t needFloor) {
    return bodyFitsAt(at, getProneSize(), needFloor != 0);
}

String Actor::getSizeClass() { return getAppearanceSizeClass(itemType); }

std::int32_t Actor::compareRankWith(EntityHandle other) {
    Entity* entity = theWorld != nullptr ? theWorld->lookup(other) : nullptr;
    // If the other entity is not found, the comparison runs against an empty rank name.
    const String theirs = entity != nullptr ? entity->getRankName() : String();
    return Tables::compareRanks(getRankName(), theirs);
}

void Actor::setCorpseItem(EntityHandle item) {
    // There is room for one corpse item, so a previous one that is still live is removed from the
    // game before the handle is replaced.
    if (Entity* old = liveEntity(corpseItem)) old->remove();
    corpseItem = item;
}
