// Experience and levels, the checksum record, the quantities mission
// triggers ask of an actor, and the healing and repair skills used on it.
// Draws are steps of the World's generator in the order written.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/CommandLine.h"
#include "common/ToolBarValues.h"
#include "engine/math/Saturate.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/combat/ChanceRoll.h"
#include "game/entity/combat/Reason.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/CampaignServices.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "game/world/Zone.h"

namespace {

// Raises an actor's experience and level, answers mission queries about it, and resolves first
// aid, doctoring and repair used on it. The three ways to gain experience meet in onLevelUp, which
// rescales hit points, rebuilds the natural weapons and may let autoSpendLevelUp spend the points.
// Earned values are written to sheet.base, while sheet.current holds the values the rules read, so
// spending ends with a recalculation. In the skill code the refusals come first, then the kit is
// used, then the roll decides, so a failed roll still costs the kit.
constexpr int kDeathWishTrait = 18;
constexpr int kHardToRepairTrait = 23;
constexpr int kHealerPerk = 17;
constexpr std::int32_t kHead = 2;
constexpr std::int32_t kEyes = 3;
constexpr std::int32_t kLevelUpDamageRounds = 100;
/// The most perks one level-up takes: above what fifty levels earn.
constexpr std::int32_t kMostPerksAtOnce = 256;

bool isMultiplayer() { return theWorld != nullptr && theWorld->multiplayer != 0; }

// The amount stays -1 unless the failure has a number to show, such as the injured location or the
// damage taken.
ActionResult failed(const char* key, std::int32_t amount = -1) {
    ActionResult r;
    r.code = 1;
    r.reason = key;
    r.amount = amount;
    return r;
}

/// Random's own generator on a seed the caller keeps.
std::int32_t nextDraw(std::uint32_t& seed) {
    // The unsigned product wraps at 32 bits, which the sequence relies on. Bits 16 to 30 become
    // the draw, so it lies in 0 to 32767 and can be used with % directly: seed 0 becomes 2531011
    // and yields 38.
    seed = seed * 214013u + 2531011u;
    return static_cast<std::int32_t>((seed >> 16) & 0x7fffu);
}

// Pays for the hit points that were really missing, held between 15 and 150: healing 40 with 12
// missing gives 15, healing 200 with 180 missing gives 150.
std::int32_t healExperience(std::int32_t healed, std::int32_t missing) {
    return std::min(std::max(std::min(healed, missing), 15), 150);
}

}  // namespace

// ---- Experience and levels --------------------------------------------------------

bool Actor::gainExperience(std::int32_t amount) {
    // A negative gain would be recorded as wrapped change words.
    if (theWorld == nullptr || amount <= 0) return false;
    // Single player asks the start state whether experience is switched off; multiplayer asks the
    // game settings instead.
    if (!isMultiplayer() && startState().noExperience) return false;
    if (isMultiplayer() && !theWorld->gameSettings.allowXP) return false;

    // The campaign total grows only through the first living member of players[1], so a gain made
    // by another member leaves it alone. The size test must come before the index.
    if (!isMultiplayer() && theWorld->players.size() > 1 && theWorld->players[1].isHuman() &&
        firstLivingMember(theWorld->players[1]) == ownHandle) {
        CampaignServices::get().addExperienceTotal(amount);
    }
    // Level and maximum are read before the gain is added, because adding it changes the sheet
    // both come from.
    const std::int32_t oldLevel = levelForExperience(sheet.base.traits[Traits::Experience]);
    const std::int32_t oldMaximum = sheet.current.derived[Derived::MaxHitPoints];
    // Only a delta that already records changes keeps the gain.
    const bool wasEmpty = characterDelta.changes.empty();
    characterDelta.addExperience(sheet, amount, true);
    if (wasEmpty) characterDelta.changes.clear();
    // In multiplayer the same gain also goes to the owning player as a delta under this actor's
    // roster index.
    if (isMultiplayer()) {
        if (Player* player = playerOf(this)) player->addCharacterChanges(CharacterDelta(amount), rosterIndex);
    }
    // Levels are compared, not counted: a gain that crosses two levels at once still calls
    // onLevelUp once.
    if (levelForExperience(sheet.base.traits[Traits::Experience]) != oldLevel) onLevelUp(oldMaximum);
    return false;
}

// Expects the new experience to be on the sheet already and previousMaximum to be the maximum from
// before it. The World must exist.
void Actor::onLevelUp(std::int32_t previousMaximum) {
    if (Player* player = playerOf(this); theWorld->handler != nullptr && player != nullptr) {
        theWorld->handler->playPlayerSound(player, String("sound/game/levelup.wav"));
    }
    // With this trait a level-up can hurt. The draw d lies between 0 and x, the hit points plus
    // one, and counts only above half of x: at 59 hit points x is 60, a draw of 20 does nothing
    // and a draw of 45 applies 45 energy damage and a knock-back. It comes before the rescaling
    // below, which therefore works on what is left.
    if (sheet.current.optionalTraits.has(kDeathWishTrait)) {
        // Taken wide: a damaged file may hold the most hit points there are.
        const float x = static_cast<float>(std::int64_t{status.hitPoints} + 1);
        const float d = theWorld->getRandom().range(0.0f, x);
        if (2.0f * d > x) {
            const std::int32_t damage = saturateFloatToInt32(d);
            const Vector3 facing = orientation.row(2);
            applyDamage(EntityHandle(), kLevelUpDamageRounds, damage, 0, String("energy"), &facing);
            knockBack(facing, damage, false, true);
            reportReasonKey(ownHandle, String(OTraits::names[kDeathWishTrait]));
        }
    }
    status.goneUpLevel = 1;
    // The old maximum divides: without one the hit points stay as they are.
    if (previousMaximum > 0) {
        // Keeps the share of health across the level: 45 of 90 becomes 60 of 120. Multiplying
        // before dividing keeps the fraction, and 64 bits hold the product.
        const std::int64_t scaled = static_cast<std::int64_t>(sheet.current.derived[Derived::MaxHitPoints]) *
                                    status.hitPoints / previousMaximum;
        status.hitPoints = saturateToInt32(scaled);
    }
    // The punch and kick are looked up for the actor again, now that its sheet has changed.
    createNaturalWeapons();
    // A unit with a brain, or one still being raised to its start level, spends its points by
    // itself; others keep them. The draws advance a copy of the seed, so the member stays
    // unchanged and the World's generator is not stepped.
    if (hasBrain() || level > 0) {
        auto copy = static_cast<std::uint32_t>(seed);
        autoSpendLevelUp(copy);
    }
}

// Spends skill points in three rounds (tagged skills, up to four drawn skills, the rest on one
// drawn skill) and then takes perks. Since the draws come from one seed, changing the order or
// number of them changes the whole build.
void Actor::autoSpendLevelUp(std::uint32_t& draws) {
    Attributes& base = sheet.base;
    const Skills& tags = sheet.current.skills;
    const std::int32_t levelNow = levelForExperience(base.traits[Traits::Experience]);
    // Shares of a fixed total would overspend once several skills take one:
    // no spend asks for more than is left.
    auto upTo = [&](std::int32_t share) { return std::min(share, std::max(base.traits[Traits::SkillPoints], 0)); };
    // Five eighteenths, taken wide: a file may hold any count of points.
    auto shareOf = [](std::int32_t points) { return static_cast<std::int32_t>(std::int64_t{points} * 5 / 18); };
    // Fixed before the loop, so tagged skills ask for equal shares: with 18 points each asks for
    // 5, and after three full spends a fourth gets the 3 that are left.
    const std::int32_t p = base.traits[Traits::SkillPoints];
    for (int skill = 0; skill < Skills::kCount; ++skill) {
        if (tags.tags[static_cast<std::size_t>(skill)] != 0) sheet.spendSkillPoints(skill, upTo(shareOf(p)));
    }
    const std::int32_t q = base.traits[Traits::SkillPoints];
    // The share is taken from q, the points left after the tagged skills. A round whose skill i is
    // tagged spends nothing but still uses up a draw.
    for (int i = 0; i < 4 && base.traits[Traits::SkillPoints] > 0; ++i) {
        const std::int32_t value = nextDraw(draws);
        // The loop's own skill decides, not the drawn one.
        if (tags.tags[static_cast<std::size_t>(i)] == 0)
            sheet.spendSkillPoints(value % Skills::kCount, upTo(shareOf(q)));
    }
    // Whatever the shares left over goes into a single skill. The draw is made even when no points
    // remain.
    sheet.spendSkillPoints(nextDraw(draws) % Skills::kCount, base.traits[Traits::SkillPoints]);
    if (base.traits[Traits::PerksToTake] > 0) {
        // Requirements are tested once, against the sheet as it was before this spending; the list
        // is not rebuilt between picks.
        std::vector<int> open;
        for (int perk = 0; perk < Perks::kCount; ++perk) {
            if (Perks::meetsRequirements(sheet.current, perk, levelNow)) open.push_back(perk);
        }
        // With no perk open the picks stay on the sheet, and the modulo below is kept from
        // dividing by zero.
        if (!open.empty()) {
            // More picks than a character earns from the first level to the
            // cap come only from a damaged file: those stay to be taken
            // rather than hold the game in this loop for billions of rounds.
            for (std::int32_t taken = 0; base.traits[Traits::PerksToTake] > 0 && taken < kMostPerksAtOnce; ++taken) {
                const std::int32_t value = nextDraw(draws);
                takePerk(base, open[static_cast<std::size_t>(value) % open.size()]);
            }
        }
    }
    // The spending above went into base, so current is brought up to date once at the end.
    sheet.recalculate();
}

// Lifts an actor to the level it was placed with. Experience is topped up to that level's
// threshold and is never lowered.
void Actor::applyStartLevel() {
    // The opponent offset applies to actors with a brain. The sum is written back to level, so
    // another call would add the offset again; level 3 with an offset of -3 gives 0 and ends at
    // the next test.
    if (hasBrain())
        level = saturateToInt32(static_cast<std::int64_t>(level) + theWorld->gameSettings.opponentLevelOffset);
    if (level < 1) return;
    const std::int32_t experience = sheet.base.traits[Traits::Experience];
    const std::int32_t wanted = experienceForLevel(level);
    if (experience >= wanted) return;
    const std::int32_t before = levelForExperience(experience);
    sheet.addExperience(saturateToInt32(static_cast<std::int64_t>(wanted) - experience), false);
    if (levelForExperience(sheet.base.traits[Traits::Experience]) == before) return;
    // The actor starts with full health. Passing that same value as the old maximum makes the
    // rescaling in onLevelUp neutral: 80 * 80 / 80 stays 80, and 35 left after trait damage stays
    // 35.
    status.hitPoints = sheet.current.derived[Derived::MaxHitPoints];
    onLevelUp(status.hitPoints);
    // Cleared after onLevelUp, not before: for an actor without a brain, level > 0 is what allows
    // the automatic spending there.
    level = 0;
}

void Actor::gainOneLevel() {
    const std::int32_t experience = sheet.current.traits[Traits::Experience];
    const std::int32_t levelNow = levelForExperience(experience);
    // The gap to the next threshold: with 1200 experience and a next level at 3000, 1800 is added.
    // This path does not go through gainExperience, so its switches for experience are not
    // consulted.
    const std::int32_t missing =
        saturateToInt32(static_cast<std::int64_t>(experienceForLevel(levelNow + 1)) - experience);
    const std::int32_t oldMaximum = sheet.current.derived[Derived::MaxHitPoints];
    if (sheet.addExperience(missing, false)) onLevelUp(oldMaximum);
}

// ---- The checksum record ----------------------------------------------------------

bool Actor::writeSyncState(BOStream& out) {
    // The base class writes first and the hit points follow. A checksum depends on order and
    // width, so a change to either changes the result.
    Entity::writeSyncState(out);
    out.writeInt(status.hitPoints);
    return true;
}

// ---- Script quantities ------------------------------------------------------------

std::int32_t Actor::getQuantity(const QuantityType& query, const Zone& zone) {
    const String& type = query.quantity;
    const String& name = query.second;
    const bool anywhere = zone.name == "Anywhere";
    // The zone named "Anywhere" skips the containment test. The flag helper gives 1 only when the
    // state holds and the actor is inside the zone.
    auto inZone = [&] { return anywhere || zone.containsEntity(ownHandle); };
    auto flag = [&](bool holds) { return holds && inZone() ? 1 : 0; };

    // Kills are counted by the recorded positions, not by where the actor stands now: of three
    // records with two inside the zone the answer is 2, and 3 for "Anywhere".
    if (type == "Kills") {
        if (anywhere) return static_cast<std::int32_t>(quantityRecords.size());
        std::int32_t count = 0;
        for (const Vector3& at : quantityRecords) {
            if (zone.containsPoint(at.x, at.y, at.z)) ++count;
        }
        return count;
    }
    // Unlike "Alive", this answer does not depend on the zone.
    if (type == "Deaths") return isAlive() ? 0 : 1;
    if (type == "Alive") return flag(isAlive());
    if (type == "Selected") return flag(!isMultiplayer() && tickSelected);
    if (type == "Sneaking") return flag(isSneaking());
    if (type == "Attribute") {
        if (!inZone()) return 0;
        // Hit points are given as a percentage of the maximum, so 30 of 40 is 75; a maximum of
        // zero answers 0 instead of dividing. Other names return the plain status value.
        if (name == "hitPoints") {
            const std::int32_t maximum = sheet.current.derived[Derived::MaxHitPoints];
            if (maximum == 0) return 0;
            return saturateFloatToInt32(static_cast<float>(status.hitPoints) / static_cast<float>(maximum) * 100.0f);
        }
        return status.getValue(name);
    }
    const Attributes& a = sheet.current;
    if (type == "Trait") return inZone() ? a.traits.getByName(name) : 0;
    if (type == "OptionalTrait") {
        const int index = OTraits::findIndex(name);
        return inZone() && a.optionalTraits.has(index) ? 1 : 0;
    }
    if (type == "Stat") return inZone() ? a.stats.getByName(name) : 0;
    if (type == "DerivedStat") return inZone() ? a.derived.getByName(name) : 0;
    if (type == "Skill") return inZone() ? a.skills.getByName(name) : 0;
    if (type == "Perk") return inZone() ? a.perks.getByName(name) : 0;
    // Both types count the equipment slots, and "ItemsTagged" adds the inventory: one item in hand
    // and a matching stack of 12 carried give 1 and 13. The sum is kept in 64 bits and saturated
    // on return.
    if (type == "ItemsTagged" || type == "ItemsTaggedEquipped") {
        if (!inZone()) return 0;
        std::int64_t total = 0;
        auto count = [&](EntityHandle handle) {
            Entity* item = liveEntity(handle);
            if (item != nullptr && item->getTagName().compareNoCase(name) == 0) total += item->getCount();
        };
        for (EntityHandle slot : equipment) count(slot);
        if (type == "ItemsTagged") {
            for (EntityHandle item : getInventory(false)) count(item);
        }
        return saturateToInt32(total);
    }
    if (type == "Standing") return flag(isStanding());
    if (type == "Crouching") return flag(isCrouching());
    if (type == "Prone") return flag(isProne());
    if (type == "Running") return flag(running != 0 && isMoving());
    if (type == "Moving") return flag(isMoving());
    // Queries are matched against this exact spelling; another one would end in the unknown-type
    // line below.
    if (type == "Unconcious") return flag(isUnconscious());
    if (type == "IsAlert") {
        Entity* brain = liveEntity(attached);
        return flag(brain != nullptr && brain->isInCombat());
    }
    if (type == "Reputation") return reputation;
    print("Unknown quantity type %s", type.c_str());
    return 0;
}

// ---- Healing and repair -----------------------------------------------------------

bool Actor::healLocation(std::int32_t location, ActionResult& result) {
    // Entry 0 is not a treatable location. The result is true only if a wound was really cleared,
    // which lets applySkill pass over healthy locations.
    if (location < 1 || location >= static_cast<std::int32_t>(injured.size())) return false;
    std::uint8_t& wound = injured[static_cast<std::size_t>(location)];
    if (wound == 0) return false;
    wound = 0;
    // Wounds to the eyes and head carry a lasting effect of their own, which has to end together
    // with the wound.
    if (location == kEyes) removeBlindness();
    if (location == kHead) removeConcussion();
    result.reason = "healLocation";
    result.location = location;
    return true;
}

namespace {

/// Splits one use off a stack the user carries, applies it and removes a spent kit.
void useKit(Actor& patient, Entity& user, EntityHandle kit) {
    EntityHandle used = kit;
    auto* carrier = dynamic_cast<Actor*>(&user);
    Entity* kitEntity = liveEntity(kit);
    // From a stack of five, one unit is split off and applied while four stay in the inventory. If
    // the split fails, the given item itself is used.
    if (carrier != nullptr && carrier->inventoryHas(kit) && kitEntity->getCount() > 1) {
        EntityHandle one;
        if (carrier->removeFromInventory(kit, one, 1).code == 0 && liveEntity(one) != nullptr) used = one;
    }
    Entity* item = liveEntity(used);
    if (item == nullptr) return;
    ActionResult r = item->applySkill(patient.getHandle(), String(), Entity::handleOption(user.getHandle()));
    r.report(user.getHandle());
    // Looked up again because applying the item may already have removed it.
    if ((item = liveEntity(used)) != nullptr && item->getAmmoCount() == 0) item->remove();
}

}  // namespace

// The option carries the kit's handle. A dead patient, a missing user or a skill that does not
// suit the patient returns the untouched result, before a kit is spent.
ActionResult Actor::applySkill(EntityHandle userHandle, const String& skill, std::int32_t option) {
    ActionResult result;
    if (!isAlive()) return result;
    Entity* user = liveEntity(userHandle);
    if (user == nullptr) return result;
    const EntityHandle kit = optionHandle(option);
    const Attributes& u = user->getAttributes();
    const bool organic = isOrganic();
    const std::int32_t maximum = sheet.current.derived[Derived::MaxHitPoints];
    // Measured before the kit is applied, so experience is capped by the damage the patient had at
    // the start.
    const std::int32_t missing = maximum - status.hitPoints;
    const std::int32_t healerRank = u.perks[kHealerPerk];
    const std::int32_t healerBonus = healerRank > 0 ? 4 * healerRank : 0;

    // Shared ending of both healing paths: adds a random amount of hit points, credits experience,
    // and reports either full health or the amount healed.
    auto healWithin = [&](std::int32_t low, std::int32_t high) {
        const std::int32_t healed = addStatusRandom(low, high, String("hitPoints"));
        result.value += healExperience(healed, missing);
        if (status.hitPoints >= sheet.current.derived[Derived::MaxHitPoints]) {
            result.reason = "healFull";
        } else {
            result.reason = "heal";
            result.amount = healed;
        }
    };

    if (skill == "firstAid" && organic) {
        if (missing <= 0) return failed("healDoesntNeed");
        if (isFullyBandaged()) return failed("healBandaged");
        if (liveEntity(kit) == nullptr) return failed("healRequiresFirstAid");
        useKit(*this, *user, kit);
        const RollResult roll =
            rollChanceCheck(userHandle, u.skills[Skills::FirstAid], u.derived[Derived::CriticalChance]);
        if (roll.success()) {
            result.code = 0;
            status.bandageLevel += 1;
            status.clampToAttributes(sheet.current);
            // With skill 100, t is 35 and the range is 26 to 43. One healer rank adds 4 to both
            // ends, giving 30 to 47, and a critical success doubles that to 60 to 94.
            const std::int32_t t = u.skills[Skills::FirstAid] * 35 / 100;
            std::int32_t low = t * 75 / 100 + healerBonus;
            std::int32_t high = t * 125 / 100 + healerBonus;
            if (roll.critical()) {
                low *= 2;
                high *= 2;
            }
            healWithin(low, high);
            return result;
        }
        // A critical failure injures a drawn location between 1 and 8. If that injury does not
        // take, the answer is the plain failure.
        if (roll.critical()) {
            const auto location = saturateFloatToInt32(theWorld->getRandom().range(1.0f, 8.0f));
            std::int32_t extra = 0;
            if (injureLocation(location, extra).code == 0) return failed("healCriticalFail", location);
        }
        return failed("healFail");
    }

    std::int32_t s = 0;
    if (skill == "doctor" && organic) {
        s = u.skills[Skills::Doctor];
    } else if (skill == "repair" && !organic) {
        s = u.skills[Skills::Repair];
        // A skill of 75 counts as 37 on a patient with this trait, both for waking it and for the
        // roll.
        if (sheet.current.optionalTraits.has(kHardToRepairTrait)) s /= 2;
    } else {
        return result;
    }

    // Taken before treatment, since the full-heal case below asks whether the patient came in
    // without injuries. Entry 0 is skipped, as in healLocation.
    const bool anyInjury = std::any_of(injured.begin() + 1, injured.end(), [](std::uint8_t w) { return w != 0; });
    if (!(missing > 0 || unconscious != 0 || status.bandageLevel > 0 || anyInjury)) return failed("healDoesntNeed");
    if (liveEntity(kit) == nullptr) return failed(organic ? "healRequiresDoctor" : "repairRequiresItem");
    useKit(*this, *user, kit);
    result.code = 0;
    // Waking happens before the roll, so it stands even if the treatment then fails. The 15
    // experience does not, because failed() builds a fresh result.
    if (unconscious != 0 && s > 50) {
        unconscious = 0;
        unconsciousTime = 0.0f;
        if (!mustStayDown()) {
            setAction(String(currentAction == "Fallenforward" ? "Getupforward" : "Getupback"));
            applyPostureBox(false);
        }
        result.value += 15;
    }
    const RollResult roll = rollChanceCheck(userHandle, s, u.derived[Derived::CriticalChance]);
    if (roll.success()) {
        // A normal success cures the first wounded location in index order. A critical one goes
        // through all eight, and three wounds cured earn 45.
        for (std::int32_t location = 1; location <= 8; ++location) {
            if (!healLocation(location, result)) continue;
            result.value += 15;
            if (!roll.critical()) break;
            result.reason = "healAllCripples";
        }
        // A reason is set here only when a wound was cured; that uses up the treatment and no hit
        // points are added.
        if (!result.reason.empty()) return result;
        if (roll.critical() && !anyInjury && status.bandageLevel <= 0) {
            status.bandageLevel -= 1;
            status.clampToAttributes(sheet.current);
            status.hitPoints = sheet.current.derived[Derived::MaxHitPoints];
            result.value += 30;
            result.reason = "healFull";
            return result;
        }
        status.bandageLevel -= 1;
        status.overdosePoints -= 15;
        status.clampToAttributes(sheet.current);
        const std::int32_t t = s * 35 / 100;
        // With skill 100 and no healer rank the range is 35 to 58.
        healWithin(t + healerBonus, t * 166 / 100 + healerBonus);
        return result;
    }
    if (roll.critical()) {
        // The remainder plus one gives 1 to 9 damage: a draw of 17 leaves 8 and deals 9.
        const std::int32_t damage = theWorld->getRandom().next() % 9 + 1;
        applyDamage(userHandle, 1, damage, 0, String("normal"), nullptr);
        return failed("tookDamage", damage);
    }
    return failed("healFail");
}

String Actor::getCurrentSkillName() { return isSneaking() ? String("sneak") : String(); }

void Actor::sayRandomSpeech() {
    if (theWorld != nullptr) theWorld->sayRandomSpeech(ownHandle);
}
