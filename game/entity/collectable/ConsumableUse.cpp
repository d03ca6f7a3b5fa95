// A consumable's use on a character, its stages, the fruit rule and the
// scores the computer-controlled characters choose items by.

#include <algorithm>
#include <cstdint>

#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/collectable/Consumable.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"

namespace {

/// Halves the dose's effect on addiction.
constexpr int kPerkAddictionResistance = 34;
/// Doubles the chance of addiction and shortens the withdrawal.
constexpr int kTraitChemReliant = 11;
/// Halves the chance of addiction and every stage.
constexpr int kTraitChemResistant = 12;
/// A character with this trait wastes every consumable but food.
constexpr int kTraitWastesChems = 22;
/// Strengthens the first stage and weakens the later ones of a chem that addicts.
constexpr int kPerkChemBoost = 91;
/// Fruit gives or ends the "bramblewise" effect.
constexpr int kPerkFruitLore = 97;
/// The addiction counter that perk kPerkChemBoost looks for.
constexpr int kBoostedChem = 3;

// One text serves twice: a good fruit sets it as this item's tag, and a bad fruit passes it as the
// name of the effect links to remove.
const char* const kFruitTag = "bramblewise";

bool attributesHavePerk(const Attributes& a, int perk) { return a.perks[perk] != 0; }
bool hasTrait(const Attributes& a, int trait) { return a.optionalTraits.has(trait); }

// Copying temporaryEffect into the blank set first keeps that field from deciding the comparison,
// so a set that differs from the defaults only there still counts as empty.
bool isEmpty(const Attributes& set) {
    Attributes none;
    none.temporaryEffect = set.temporaryEffect;
    return set == none;
}

ActionResult resultFor(EntityHandle subject, std::int32_t code) {
    ActionResult result;
    result.code = code;
    result.subject = subject;
    return result;
}

}  // namespace

// The result is in seconds, and callers multiply by 1000 for the game clock. A duration of 2 gives
// 120 with "Minutes" and 7200 with "Hours". Widening before the multiplication keeps large
// durations from overflowing.
std::int64_t Consumable::stageSeconds(const Stage& stage) {
    const std::int64_t unit = stage.durationUnit == "Minutes" ? 60 : 3600;
    return static_cast<std::int64_t>(stage.duration) * unit;
}

std::int64_t Consumable::gameClock() { return theWorld != nullptr ? theWorld->gameClock : 0; }

// The three halvings add up: an hour of 3600 seconds becomes 450 for a character with the perk and
// both traits. Each division drops the remainder.
std::int64_t Consumable::addictionSeconds(const Attributes& character) const {
    std::int64_t seconds = stageSeconds(stages[Addiction]);
    if (attributesHavePerk(character, kPerkAddictionResistance)) seconds /= 2;
    if (hasTrait(character, kTraitChemReliant)) seconds /= 2;
    if (hasTrait(character, kTraitChemResistant)) seconds /= 2;
    return seconds;
}

// The steps run in a fixed order with whole numbers, so the order shows in the result: 25 is
// halved to 12 by the perk and then doubled to 24, not 25. The result is not limited to 100; 60
// doubled gives 120. The 64-bit value leaves room for the doubling before the clamp.
std::int32_t Consumable::addictionChance(const Attributes& character) const {
    std::int64_t chance = chanceOfAddiction;
    if (attributesHavePerk(character, kPerkAddictionResistance)) chance /= 2;
    if (hasTrait(character, kTraitChemReliant)) chance *= 2;
    if (hasTrait(character, kTraitChemResistant)) chance /= 2;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(chance, INT32_MIN, INT32_MAX));
}

// Starts a stage but does not set its timer; callers set nextGameThink themselves. The index is
// not checked, so it must lie between Primary and Addiction.
void Consumable::beginStage(Entity& character, std::int32_t index) {
    const Stage& stage = stages[static_cast<std::size_t>(index)];
    const EntityHandle handle = character.getHandle();
    character.addModifiers(stage.modifiers, stage.multiplier);
    // Adding modifiers reports changes and may end the character: look it up again.
    if (Entity* still = liveEntity(handle)) still->applyConsumable(stage.statusChange, stage.multiplier);
    // The stage is recorded even when the character is gone by now, because onTimer uses state to
    // know which modifiers to take off and where to go on.
    state = index;
}

// Uses the item up on the target. Refusals at the top leave the item in place; after them it is
// either removed as spent or stays on as the carrier of the first enabled stage, with onTimer
// running the rest. The target is looked up again after steps that may end it, so a pointer from
// before such a step must not be used after it.
ActionResult Consumable::getDefaultAction(EntityHandle userHandle, std::int32_t option) {
    ActionResult result = resultFor(ownHandle, 0);
    const EntityHandle targetHandle = optionHandle(option);
    Entity* user = liveEntity(userHandle);
    Entity* target = liveEntity(targetHandle);
    if (user == nullptr || target == nullptr || !user->isActor() || !target->isActor() || !user->isAlive() ||
        !target->isAlive()) {
        result.code = ActionResult::kNothing;
        return result;
    }
    const std::int32_t race = target->getAttributes().traits[Traits::Race];
    if (race >= kFirstRefusingRace && race <= kLastRefusingRace) {
        result.code = ActionResult::kNothing;
        return result;
    }

    // The parts join into one file name: food gives "sound/game/usefood.wav". The hit point sound
    // is reached only by categories other than food and chems, and anything else plays
    // "sound/game/use.wav".
    String sound("sound/game/use");
    if (category == "food") {
        sound += "food";
    } else if (category == "chems") {
        sound += "DrugBoxed";
    } else if (effectedAttribute == "hitPoints") {
        sound += "vitagel";
    }
    sound += ".wav";
    if (theWorld != nullptr && theWorld->handler != nullptr) theWorld->handler->playPlayerSound(playerOf(user), sound);

    // Unlike the refusals above, this one costs the item, although the result also says that
    // nothing happened.
    if (hasTrait(target->getAttributes(), kTraitWastesChems) && category != "food") {
        remove();
        result.code = ActionResult::kNothing;
        return result;
    }
    // Overdose points come first. A target that they end or push into an overdose gets no status
    // change and no stage, yet the item is spent and the result keeps code 0.
    target->applyOverdose(static_cast<float>(overdosePoints));
    target = liveEntity(targetHandle);
    if (target == nullptr || target->isOverdosed()) {
        remove();
        return result;
    }
    // onTimer, onExpired and applyConsumableEffect find the character through this handle, so it
    // has to be set before a stage starts.
    setAttached(targetHandle);
    // This has to come before the stages start, because a good fruit rewrites the first stage's
    // modifiers and duration.
    if (attributesHavePerk(target->getAttributes(), kPerkFruitLore)) applyFruitRule(targetHandle);

    std::int32_t amount = 0;
    if (auto* actor = dynamic_cast<Actor*>(liveEntity(targetHandle))) {
        amount = actor->addStatusRandom(minimum, maximum, effectedAttribute);
    }
    target = liveEntity(targetHandle);
    // Only a real gain in hit points is reported. The lookup above comes after the change, so
    // "healFull" is judged on the new hit points.
    if (target != nullptr && effectedAttribute == "hitPoints" && maximum > 0 && amount > 0) {
        ActionResult healed = resultFor(targetHandle, 0);
        healed.amount = amount;
        const std::int32_t most = target->getAttributes().derived[Derived::MaxHitPoints];
        healed.reason = target->getStatus().hitPoints >= most ? "healFull" : "heal";
        healed.report(userHandle);
    }

    const std::int32_t roll = getRandom().next() % 100;
    target = liveEntity(targetHandle);
    if (target == nullptr) {
        // Nothing left to act on: the dose is spent.
        remove();
        return result;
    }
    // This is a copy, so the addiction roll and the stage lengths below rest on the values from
    // before any stage's modifiers are added.
    const Attributes traits = target->getAttributes();
    // The comparison is strict: at a chance of 25 a roll of 24 addicts and a roll of 25 does not.
    // The flag stays on the carrier until onTimer reaches the end of the ordinary stages.
    if (roll < addictionChance(traits)) {
        addicted = true;
        result.reason = "addicted";
    }

    const bool boosted =
        attributesHavePerk(traits, kPerkChemBoost) && stages[Addiction].modifiers.chems[kBoostedChem] > 0;
    for (std::int32_t i = Primary; i <= Final; ++i) {
        if (boosted) {
            if (i == Primary) {
                stages[Primary].multiplier = 2.0f;
            } else {
                stages[static_cast<std::size_t>(i)].multiplier = 0.5f;
            }
        }
        const Stage& stage = stages[static_cast<std::size_t>(i)];
        if (!stage.enabled) continue;
        // A 30 minute stage is 1800 seconds, or 1800000 milliseconds, and a third of that sets the
        // timer 600000 ahead. With the resistant trait it is 300000.
        std::int64_t seconds = stageSeconds(stage);
        if (hasTrait(traits, kTraitChemResistant)) seconds /= 2;
        // The first stage of a use runs a third of its length.
        const std::int64_t milliseconds = static_cast<std::int64_t>(static_cast<double>(seconds) * 1000.0) / 3;
        nextGameThink = gameClock() + milliseconds;
        beginStage(*target, i);
        // The link is added only if the character outlived the start of the stage.
        if (Entity* still = liveEntity(targetHandle)) still->addEffectLink(ownHandle);
        // Only the first enabled stage starts here; the later ones wait for onTimer.
        return result;
    }
    // Reached only when none of the three ordinary stages is enabled. The addiction then starts at
    // once and runs its full length, not a third.
    if (addicted && stages[Addiction].enabled) {
        const std::int64_t seconds = addictionSeconds(traits);
        nextGameThink = gameClock() + static_cast<std::int64_t>(static_cast<double>(seconds) * 1000.0);
        beginStage(*target, Addiction);
        if (Entity* still = liveEntity(targetHandle)) still->addEffectLink(ownHandle);
        return result;
    }
    // With no stage to carry, the immediate change was the whole effect and the item is spent.
    remove();
    return result;
}

// Ends the stage named by state, then starts the next enabled one up to Final. After those comes
// the addiction stage if the character became addicted, and when that is over or does not apply,
// the carrier unlinks and removes itself.
void Consumable::onTimer() {
    const std::int32_t running = state;
    Entity* character = liveEntity(attached);
    // A state no stage has (a damaged file) ends the carrier.
    const bool known = running >= Primary && running < kStageCount;
    if (known) {
        const Stage& stage = stages[static_cast<std::size_t>(running)];
        if (character != nullptr && stage.enabled && !isEmpty(stage.modifiers)) {
            // This must mirror what beginStage added, so a stage's modifiers and multiplier may
            // not change while it runs, or the character keeps the difference.
            character->removeModifiers(stage.modifiers, stage.multiplier);
        }
    }
    character = liveEntity(attached);
    const Attributes traits = character != nullptr ? character->getAttributes() : Attributes();
    // The next stage is timed from when this one was due, not from the current clock, so late
    // calls do not pile up. A stage due at 600000 followed by one of an hour ends at 4200000, even
    // if this call comes at 600050.
    const std::int64_t due = nextGameThink;
    for (std::int32_t i = running + 1; known && i <= Final; ++i) {
        const Stage& stage = stages[static_cast<std::size_t>(i)];
        if (!stage.enabled) continue;
        std::int64_t seconds = stageSeconds(stage);
        if (hasTrait(traits, kTraitChemResistant)) seconds /= 2;
        nextGameThink = due + seconds * 1000;
        if (character != nullptr) {
            beginStage(*character, i);
        } else {
            // Without a character the stages still advance, but only in state and timer.
            state = i;
        }
        return;
    }
    if (!known || !addicted || !stages[Addiction].enabled || running == Addiction) {
        if (character != nullptr) character->removeEffectLink(ownHandle);
        nextGameThink = 0;
        remove();
        return;
    }
    nextGameThink = due + addictionSeconds(traits) * 1000;
    if (character != nullptr) {
        beginStage(*character, Addiction);
    } else {
        state = Addiction;
    }
}

void Consumable::onExpired() {
    if (liveEntity(attached) == nullptr) remove();
}

// Acts only on items whose sprite path contains "Fruit"; others pass through unchanged and nothing
// is reported.
void Consumable::applyFruitRule(EntityHandle targetHandle) {
    if (spritePath.find("Fruit") < 0) return;
    Entity* target = liveEntity(targetHandle);
    if (target == nullptr) return;
    const float roll = target->getRandom().unit();
    ActionResult told = resultFor(targetHandle, 0);
    if (roll < 0.25f) {
        setTagName(String(kFruitTag));
        // The roll already drawn picks the stat: a good fruit lies in the first quarter.
        const int stat = std::clamp(static_cast<int>(roll * 4.0f * Stats::kCount), 0, Stats::kCount - 1);
        // This sets the stat to 1 and does not add to what the stage held. The 15 minutes are cut
        // to a third by getDefaultAction, or 5 minutes for a character without the resistant
        // trait.
        stages[Primary].modifiers.stats[stat] = 1;
        stages[Primary].duration = 15;
        stages[Primary].durationUnit = "Minutes";
        told.reason = "goodFruit";
    } else {
        target->removeEffectLinksByName(String(kFruitTag));
        told.reason = "badFruit";
    }
    told.report(targetHandle);
}

// Goes over all four stages, the addiction stage included, whatever the addicted flag says. It
// needs the attached character to be set already. No timer, state or link is touched, and the
// character is looked up afresh for each stage because the one before may have ended it.
void Consumable::applyConsumableEffect() {
    for (const Stage& stage : stages) {
        Entity* character = liveEntity(attached);
        if (character == nullptr) return;
        if (!stage.enabled) continue;
        character->addModifiers(stage.modifiers, stage.multiplier);
        if (Entity* still = liveEntity(attached)) still->applyConsumable(stage.statusChange, stage.multiplier);
    }
}

// The attribute name is the one rateRadiationCure looks for, so the item is scored as a radiation
// cure from here on.
void Consumable::setRadiationPoints(std::int32_t low, std::int32_t high) {
    effectedAttribute = "radPoints";
    minimum = low;
    maximum = high;
}

void Consumable::setPoisonLevel(std::int32_t low, std::int32_t high) {
    effectedAttribute = "poisonLevel";
    minimum = low;
    maximum = high;
}

// ---- Scores ---------------------------------------------------------------------------------

float Consumable::rateHealing(EntityHandle characterHandle) {
    Entity* character = liveEntity(characterHandle);
    if (effectedAttribute != "hitPoints" || character == nullptr) return 0.0f;
    const std::int32_t most = character->getAttributes().derived[Derived::MaxHitPoints];
    const std::int32_t points = character->getStatus().hitPoints;
    if (most == 0) return 0.0f;
    const std::int32_t average = (minimum + maximum) / 2;
    const std::int32_t missing = most - points;
    // The score is the share of full health after an average dose: 40 of 100 points with a dose of
    // 10 to 20 gives 0.55.
    if (missing >= average) return static_cast<float>(points + average) / static_cast<float>(most);
    // Waste lowers the score by at most 0.1. With 8 points missing of 100 and an average of 15,
    // the 7 wasted points give 0.93.
    return 1.0f - std::min(static_cast<float>(average - missing) / static_cast<float>(most), 0.1f);
}

// The member pointer picks which status value is read, so one body serves both cures. The name
// must be the exact text held in effectedAttribute.
float Consumable::rateCure(EntityHandle characterHandle, const char* attribute, std::int32_t ActorStatus::*value) {
    Entity* character = liveEntity(characterHandle);
    if (effectedAttribute != attribute || character == nullptr) return 0.0f;
    const std::int32_t points = character->getStatus().*value;
    // Nothing to cure scores 0, and the divisions below need a value other than 0.
    if (points == 0) return 0.0f;
    const std::int32_t average = (minimum + maximum) / 2;
    if (points >= average) return static_cast<float>(points - average) / static_cast<float>(points);
    return 1.0f - std::min(static_cast<float>(average - points) / static_cast<float>(points), 0.1f);
}

float Consumable::ratePoisonCure(EntityHandle character) {
    return rateCure(character, "poisonPoints", &ActorStatus::poisonPoints);
}

float Consumable::rateRadiationCure(EntityHandle character) {
    return rateCure(character, "radPoints", &ActorStatus::radPoints);
}

// The score is yes or no and does not depend on the character. Gains and losses cancel out:
// Strength +2 with Agility -2 sums to 0 and scores 0, as does a first stage whose modifiers touch
// none of these five stats.
float Consumable::rateStatBoost(EntityHandle) {
    const Attributes& boost = stages[Primary].modifiers;
    if (isEmpty(boost)) return 0.0f;
    const Stats& s = boost.stats;
    const std::int64_t sum = static_cast<std::int64_t>(s[Stats::Strength]) + s[Stats::Perception] +
                             s[Stats::Endurance] + s[Stats::Agility] + s[Stats::Luck];
    return sum > 0 ? 1.0f : 0.0f;
}
