// The rules of character deltas: recording changes on a scratch sheet,
// replaying a delta into a sheet, and the level-up phase.
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/math/Saturate.h"
#include "game/core/CharacterDelta.h"
#include "game/core/CharacterSheet.h"
#include "game/core/CoreInternal.h"
#include "game/core/GameData.h"
#include "game/entity/Entity.h"

namespace {

constexpr int kInstantLevelPerk = 56;
using coreinternal::kExtraTagPerk;
constexpr int kTraitSwapPerk = 42;
constexpr std::uint32_t kMaxName = 11;

// Keeps kind and index and swaps the value. applyChangeWord uses it to write a clamped value back
// into the word, and undoChange to lower a step count.
std::uint32_t withValue(std::uint32_t word, std::uint32_t value) {
    return packChangeWord(changeKind(word), changeIndex(word), value);
}

/// The sheet without temporary modifiers for as long as it lives.
class ModifiersAside {
public:
    // The rules below test sheet.current, which includes the temporary modifiers, so without this
    // a passing bonus could satisfy a perk requirement or shift a skill price. saved_ is filled
    // before the body clears the modifiers.
    explicit ModifiersAside(CharacterSheet& sheet) : sheet_(sheet), saved_(sheet.modifiers) {
        sheet_.modifiers = Attributes();
        sheet_.recalculate();
    }
    // Runs on each way out of the enclosing function, early returns included. The recalculation
    // also carries into current whatever the rules changed in base, such as a point counter
    // written after their own last recalculation.
    ~ModifiersAside() {
        sheet_.modifiers = saved_;
        sheet_.recalculate();
    }
    ModifiersAside(const ModifiersAside&) = delete;
    ModifiersAside& operator=(const ModifiersAside&) = delete;

private:
    // A reference, not a copy: the sheet has to outlive the guard, because the destructor writes
    // to it.
    CharacterSheet& sheet_;
    Attributes saved_;
};

// Switches one optional trait in base. Validation asks that the race may have the trait, that the
// state really changes and, when switching on, that a pick is left. Without validation the index
// range is the sole condition.
bool applyTrait(std::uint32_t word, CharacterSheet& sheet, bool validate) {
    const int index = static_cast<int>(changeIndex(word));
    if (index >= OTraits::kCount) return false;
    const bool on = changeValue(word) != 0;
    Attributes& base = sheet.base;
    if (validate && (!isOptionalTraitAllowed(base, index) || on == base.optionalTraits.has(index) ||
                     (on && base.optionalTraits.remainingPicks() < 1))) {
        return false;
    }
    base.optionalTraits.flags[static_cast<std::size_t>(index)] = on ? 1 : 0;
    sheet.recalculate();
    return true;
}

bool applyTag(std::uint32_t word, CharacterSheet& sheet, bool validate) {
    const int index = static_cast<int>(changeIndex(word));
    if (index >= Skills::kCount) return false;
    const bool tag = changeValue(word) != 0;
    std::uint8_t& flag = sheet.base.skills.tags[static_cast<std::size_t>(index)];
    std::int32_t& available = sheet.base.traits[Traits::TagsAvailable];
    // The test reads the picks from current while the charge goes to base, because trait 25 adds a
    // pick in the effective record alone. With 3 in base, current shows 4: four tags pass, after
    // which base holds -1 and current 0.
    if (validate && !(tag != (flag != 0) && (!tag || sheet.current.traits[Traits::TagsAvailable] > 0))) return false;
    // The counter moves only together with the flag, so an unvalidated word that repeats the
    // present state costs and refunds nothing.
    if (tag && flag == 0) {
        flag = 1;
        available = saturateToInt32(static_cast<std::int64_t>(available) - 1);
    } else if (!tag && flag != 0) {
        flag = 0;
        available = saturateToInt32(static_cast<std::int64_t>(available) + 1);
    }
    sheet.recalculate();
    return true;
}

// Checks against current but writes to base. Validation wants a perk waiting in base and the
// requirements met at the level that base experience gives; without it, an existing perk record is
// enough.
bool applyPerk(std::uint32_t word, CharacterSheet& sheet, bool validate) {
    const int perk = static_cast<int>(changeIndex(word));
    if (Perks::getRecord(perk) == nullptr) return false;
    const std::int32_t level = levelForExperience(sheet.base.traits[Traits::Experience]);
    if (validate &&
        (sheet.base.traits[Traits::PerksToTake] < 1 || !Perks::meetsRequirements(sheet.current, perk, level))) {
        return false;
    }
    takePerk(sheet.base, perk);
    if (perk == kInstantLevelPerk) {
        // Adds just what is missing to the next level: at 1500 experience the level is 2, level 3
        // starts at 2000, so 500 is added. At level 50 the target is the threshold of level 51;
        // once experience has passed that, the gain is not positive and addExperience ignores it.
        const std::int32_t now = sheet.current.traits[Traits::Experience];
        const std::int64_t gain = static_cast<std::int64_t>(experienceForLevel(levelForExperience(now) + 1)) - now;
        sheet.addExperience(saturateToInt32(gain), false);
    }
    sheet.recalculate();
    return true;
}

// The word's value counts steps, not points. Each step raises the skill by 1, or by 2 if tagged,
// and is priced at the value before the step. A tagged skill at 99 goes to 101 for 1 point, and
// the next step costs 2.
bool applySkillSteps(std::uint32_t word, CharacterSheet& sheet, bool validate) {
    const int skill = static_cast<int>(changeIndex(word));
    if (skill >= Skills::kCount) return false;
    const std::uint32_t steps = changeValue(word);
    for (std::uint32_t i = 0; i < steps; ++i) {
        const std::int32_t step = sheet.current.skills.tags[static_cast<std::size_t>(skill)] != 0 ? 2 : 1;
        const std::int32_t price = skillPointCost(sheet.current.skills[skill]);
        // 300 itself can be reached but not passed: an untagged skill at 299 may take one more
        // step, a tagged one would land on 301 and is refused. This holds without validation too.
        if (static_cast<std::int64_t>(sheet.current.skills[skill]) + step > 300) return false;
        if (validate && sheet.base.traits[Traits::SkillPoints] < price) return false;
        // Base and current move together so that the next pass sees the new price without a full
        // recalculation per step.
        sheet.base.skills[skill] += step;
        sheet.current.skills[skill] += step;
        sheet.base.traits[Traits::SkillPoints] =
            saturateToInt32(static_cast<std::int64_t>(sheet.base.traits[Traits::SkillPoints]) - price);
    }
    return true;
}

}  // namespace

// ---- Free helpers -------------------------------------------------------------------------

bool isPlayableRace(const String& race) {
    for (const char* name : {"QEL", "Sereth", "Brakka", "Vorrak", "Gearframe", "Dog"}) {
        if (race == name) return true;
    }
    return false;
}

// Returns null for a race without a set of its own, such as "QEL" or "Dog"; callers have to read
// that as no special rules, not as nothing allowed.
const RaceTraitPermissions* raceTraitPermissions(const String& race) {
    // Each set refuses some of the first sixteen traits and opens a few racial ones.
    struct RaceSet {
        const char* race;
        std::initializer_list<int> refused;
        std::initializer_list<int> opened;
    };
    static const RaceSet sets[] = {
        {"Brakka", {2, 4}, {19, 20}},
        {"Vorrak", {7, 10}, {21, 22}},
        {"Sereth", {0, 1, 6}, {16, 17, 18}},
        {"Gearframe", {0, 10, 11, 12, 13, 14, 15}, {23, 24, 25, 26}},
    };
    // Built on the first call and never changed afterwards, so the pointers handed out below stay
    // valid for the rest of the run.
    static const std::vector<std::pair<String, RaceTraitPermissions>> built = [] {
        std::vector<std::pair<String, RaceTraitPermissions>> out;
        for (const RaceSet& set : sets) {
            RaceTraitPermissions flags{};
            for (int i = 0; i < 16; ++i) flags[static_cast<std::size_t>(i)] = true;
            for (int i : set.refused) flags[static_cast<std::size_t>(i)] = false;
            for (int i : set.opened) flags[static_cast<std::size_t>(i)] = true;
            out.emplace_back(String(set.race), flags);
        }
        return out;
    }();
    for (const auto& [name, flags] : built) {
        if (name == race) return &flags;
    }
    return nullptr;
}

std::vector<int> allowedOptionalTraits(const String& race) {
    // The cap does the work for races without a set: the loop accepts each index and stops after 0
    // to 15, which keeps the racial traits out. A Sereth gets 13 of the first sixteen plus 16, 17
    // and 18, which is exactly 16.
    constexpr std::size_t kMostAllowed = 16;
    const RaceTraitPermissions* set = raceTraitPermissions(race);
    std::vector<int> allowed;
    for (int i = 0; i < OTraits::kCount && allowed.size() < kMostAllowed; ++i) {
        if (set == nullptr || (*set)[static_cast<std::size_t>(i)]) allowed.push_back(i);
    }
    return allowed;
}

bool isOptionalTraitAllowed(const Attributes& a, int index) {
    if (index < 0 || index >= OTraits::kCount) return false;
    const std::vector<int> allowed = allowedOptionalTraits(gameData().getRaceType(a.traits[Traits::Race]));
    return std::find(allowed.begin(), allowed.end(), index) != allowed.end();
}

// Compares keys rather than indexes, so any table row that carries the same key counts as the same
// perk. An index without a record matches nothing.
bool perkKeyEquals(int perkIndex, const String& key) {
    const PerkRecord* record = Perks::getRecord(perkIndex);
    return record != nullptr && key == record->key;
}

// Handles the two kinds whose content is text and does not fit in the word, so the caller passes
// it in. A valid race resets base completely; a name is merely checked for its length, and storing
// it is left to the caller.
bool applyNameOrRace(std::uint32_t word, CharacterSheet& sheet, const String& text) {
    switch (changeKind(word)) {
        case ChangeRace: {
            const bool ok = isPlayableRace(text);
            if (ok) sheet.resetForCreation(text);
            sheet.recalculate();
            return ok;
        }
        case ChangeName:
            return text.length() >= 1 && text.length() <= kMaxName;
        default:
            return false;
    }
}

// Writes the new stats first and judges them afterwards, because the race limits apply to current,
// where trait effects are included, and that needs a recalculation. A refusal puts the old stats
// back and recalculates again.
bool applyStatsChange(CharacterSheet& sheet, const Stats& stats, bool validate) {
    const Stats old = sheet.base.stats;
    sheet.base.stats.values = stats.values;
    sheet.recalculate();
    if (validate) {
        const RaceStats& r = lookupRaceBaseStats(sheet.base.traits[Traits::Race]);
        std::int64_t sum = 0;
        std::int64_t budget = 5;
        bool inside = true;
        for (int i = 0; i < Stats::kCount; ++i) {
            inside = inside && sheet.current.stats[i] >= r.minimum[i] && sheet.current.stats[i] <= r.maximum[i];
            // The sum uses base stats, so points granted by traits do not count against the
            // budget. If a race's start values add up to 35, the chosen base stats may add up to
            // 40 at most.
            sum += sheet.base.stats[i];
            budget += r.start[i];
        }
        if (!inside || sum > budget) {
            sheet.base.stats.values = old.values;
            sheet.recalculate();
            return false;
        }
    }
    // Points left unspent are given up here. current still shows the former count until the
    // caller's next recalculation.
    sheet.base.traits[Traits::StatsAvailable] = 0;
    return true;
}

// Takes the word by reference because age and sex may be clamped: the caller then stores the value
// that was applied, not the one asked for. With validation an age of 70 becomes 65 in both word
// and sheet.
bool applyChangeWord(std::uint32_t& word, CharacterSheet& sheet, bool validate) {
    const std::uint32_t value = changeValue(word);
    switch (changeKind(word)) {
        case ChangeAge: {
            const std::uint32_t age = validate ? std::clamp<std::uint32_t>(value, 16, 65) : value;
            word = withValue(word, age);
            sheet.base.traits[Traits::Age] = static_cast<std::int32_t>(age);
            return true;
        }
        case ChangeSex: {
            const std::uint32_t sex = std::min<std::uint32_t>(value, 2);
            word = withValue(word, sex);
            sheet.base.traits[Traits::Sex] = static_cast<std::int32_t>(sex);
            return true;
        }
        // Nothing on the sheet depends on these kinds. The word marks that the delta has such a
        // value, and applyTo copies it from the delta's field to the entity.
        case ChangeDisplayName:
        case ChangeHairColour:
        case ChangeSkinColour:
        case ChangeTeamColour:
            return true;
        case ChangeOptionalTrait:
            return applyTrait(word, sheet, validate);
        case ChangeTag:
            return applyTag(word, sheet, validate);
        case ChangeExperienceLow:
            // The result is dropped on purpose: addExperience reports whether a level was gained,
            // not whether the amount was accepted.
            sheet.addExperience(static_cast<std::int32_t>(value), false);
            return true;
        case ChangeExperienceHigh:
            // The high half counts units of 65536. The product is formed in 64 bits, since a value
            // of 40000 would give 2621440000, beyond what 32 signed bits hold, and is then
            // saturated.
            sheet.addExperience(saturateToInt32(static_cast<std::int64_t>(value) * 65536), false);
            return true;
        case ChangePerk:
            return applyPerk(word, sheet, validate);
        case ChangeSkillPoints:
            return applySkillSteps(word, sheet, validate);
        default:
            return false;
    }
}

// Takes back one trait or one skill step on the sheet and leaves the change list to undoChange. A
// skill word must have a value of at least 1.
bool undoOneStep(std::uint32_t word, CharacterSheet& sheet, bool validate) {
    const int index = static_cast<int>(changeIndex(word));
    if (changeKind(word) == ChangeOptionalTrait) {
        std::uint32_t off = withValue(word, 0);
        return applyChangeWord(off, sheet, validate);
    }
    if (changeKind(word) != ChangeSkillPoints || changeValue(word) < 1 || index >= Skills::kCount) return false;
    const std::int32_t step = sheet.current.skills.tags[static_cast<std::size_t>(index)] != 0 ? 2 : 1;
    if (validate && sheet.base.skills[index] - step < 0) return false;
    sheet.base.skills[index] -= step;
    // The recalculation has to come before the refund: a step is refunded at the price of the
    // value it started from. Raising an untagged skill from 100 to 101 costs 2, and undoing it
    // looks up 100 and returns 2.
    sheet.recalculate();
    sheet.base.traits[Traits::SkillPoints] =
        saturateToInt32(static_cast<std::int64_t>(sheet.base.traits[Traits::SkillPoints]) +
                        skillPointCost(sheet.current.skills[index]));
    return true;
}

// ---- Recording ----------------------------------------------------------------------------

CharacterDelta::CharacterDelta(std::int32_t experience) {
    // Splits the amount into 16-bit halves and leaves out a half that is zero: 70000 becomes a low
    // word of 4464 and a high word of 1. Zero or a negative amount yields an empty delta.
    if (experience <= 0) return;
    const auto amount = static_cast<std::uint32_t>(experience);
    if ((amount & 0xFFFFu) != 0) changes.push_back(packChangeWord(ChangeExperienceLow, 0, amount & 0xFFFFu));
    if ((amount >> 16) != 0) changes.push_back(packChangeWord(ChangeExperienceHigh, 0, amount >> 16));
}

// The single path by which the setters apply a change and append its word. Race, name and stats
// are read from the delta's own fields, so a setter has to fill the field before it calls this.
bool CharacterDelta::recordChange(CharacterSheet& sheet, std::uint32_t kind, std::uint32_t index, std::uint32_t value,
                                  bool validate) {
    ModifiersAside aside(sheet);
    std::uint32_t word = packChangeWord(kind, index, value);
    bool accepted = false;
    if (kind == ChangeRace) {
        accepted = applyNameOrRace(word, sheet, raceName);
    } else if (kind == ChangeName) {
        accepted = applyNameOrRace(word, sheet, name);
    } else if (kind == ChangeStats) {
        accepted = applyStatsChange(sheet, stats, validate);
    } else {
        accepted = applyChangeWord(word, sheet, validate);
    }
    // Without validation the word is recorded whatever the rules answered; with it, a refused word
    // leaves the change list as it was.
    if (validate && !accepted) return false;
    changes.push_back(word);
    return true;
}

bool CharacterDelta::setRace(CharacterSheet& sheet, const String& race, bool validate) {
    if (!isPlayableRace(race)) return false;
    // A new race starts the delta over, because applying it resets base and would wipe out what
    // earlier words did. It also makes the race the first word, as applyTo requires.
    changes.clear();
    raceName = race;
    return recordChange(sheet, ChangeRace, 0, 0, validate);
}

bool CharacterDelta::setName(CharacterSheet& sheet, const String& text, bool validate) {
    const String previous = name;
    // Set before the call because recordChange checks this field; the former name returns if the
    // check fails.
    name = text;
    if (recordChange(sheet, ChangeName, 0, 0, validate)) return true;
    name = previous;
    return false;
}

bool CharacterDelta::setAge(CharacterSheet& sheet, std::int32_t age, bool validate) {
    const auto value = static_cast<std::uint32_t>(age);
    // An age word already in the list is overwritten in place, so that repeated edits do not pile
    // up. Failing that, a word is appended, which applies the age a second time without harm,
    // since it is assigned and not added.
    if (replaceChange(sheet, ChangeAge, 0, value, validate)) return true;
    for (std::uint32_t word : changes) {
        if (changeKind(word) == ChangeAge) return false;
    }
    return recordChange(sheet, ChangeAge, 0, value, validate);
}

bool CharacterDelta::setSex(CharacterSheet& sheet, std::int32_t sex, bool validate) {
    const auto value = static_cast<std::uint32_t>(sex);
    if (replaceChange(sheet, ChangeSex, 0, value, validate)) return true;
    for (std::uint32_t word : changes) {
        if (changeKind(word) == ChangeSex) return false;
    }
    return recordChange(sheet, ChangeSex, 0, value, validate);
}

bool CharacterDelta::setDisplayName(CharacterSheet& sheet, const String& text, bool validate) {
    displayName = text;
    return recordChange(sheet, ChangeDisplayName, 0, 0, validate);
}

// Ramp A is the hair colour, B the skin colour and C the team colour; applyTo puts them into the
// matching tints of the entity.
bool CharacterDelta::setColorRampA(CharacterSheet& sheet, const TintEntry& colour, bool validate) {
    hairColour = colour;
    return recordChange(sheet, ChangeHairColour, 0, 0, validate);
}

bool CharacterDelta::setColorRampB(CharacterSheet& sheet, const TintEntry& colour, bool validate) {
    skinColour = colour;
    return recordChange(sheet, ChangeSkinColour, 0, 0, validate);
}

bool CharacterDelta::setColorRampC(CharacterSheet& sheet, const TintEntry& colour, bool validate) {
    teamColour = colour;
    return recordChange(sheet, ChangeTeamColour, 0, 0, validate);
}

bool CharacterDelta::setStats(CharacterSheet& sheet, const Stats& values, bool validate) {
    const Stats previous = stats;
    stats.values = values.values;
    if (recordChange(sheet, ChangeStats, 0, 0, validate)) return true;
    stats.values = previous.values;
    return false;
}

bool CharacterDelta::toggleOptionalTrait(CharacterSheet& sheet, int index, bool on, bool validate) {
    if (index < 0) return false;
    const auto i = static_cast<std::uint32_t>(index);
    // While no perk has opened a trait change, switching off means taking back an earlier choice,
    // so its word is removed. After the trait swap perk, the switch is a change of its own and is
    // recorded as a word with value 0.
    if (!on && !traitOnAllowed && !traitOffAllowed && undoChange(sheet, ChangeOptionalTrait, i, -1, validate)) {
        return true;
    }
    return recordChange(sheet, ChangeOptionalTrait, i, on ? 1 : 0, validate);
}

bool CharacterDelta::toggleTagSkill(CharacterSheet& sheet, int skill, bool on, bool validate) {
    if (skill < 0) return false;
    return recordChange(sheet, ChangeTag, static_cast<std::uint32_t>(skill), on ? 1 : 0, validate);
}

// n counts steps. Zero or more records them as one word, -1 takes back a single step, and other
// negative numbers are refused.
bool CharacterDelta::setSkillPoints(CharacterSheet& sheet, int skill, std::int32_t n, bool validate) {
    if (skill < 0) return false;
    const auto s = static_cast<std::uint32_t>(skill);
    if (n >= 0) return recordChange(sheet, ChangeSkillPoints, s, static_cast<std::uint32_t>(n), validate);
    if (n == -1) return undoChange(sheet, ChangeSkillPoints, s, -1, validate);
    return false;
}

bool CharacterDelta::takePerk(CharacterSheet& sheet, int perk, bool validate) {
    if (perk < 0) return false;
    return recordChange(sheet, ChangePerk, static_cast<std::uint32_t>(perk), 0, validate);
}

bool CharacterDelta::addExperience(CharacterSheet& sheet, std::int32_t amount, bool validate) {
    // Experience only grows: a negative amount would travel as wrapped words worth billions.
    if (amount <= 0) return false;
    const auto bits = static_cast<std::uint32_t>(amount);
    bool accepted = true;
    // The low half goes first, and the high half is tried only if the low one was accepted.
    if ((bits & 0xFFFFu) != 0) accepted = recordChange(sheet, ChangeExperienceLow, 0, bits & 0xFFFFu, validate);
    if (accepted && (bits >> 16) != 0) accepted = recordChange(sheet, ChangeExperienceHigh, 0, bits >> 16, validate);
    return accepted;
}

// Searches from the newest word backwards, so the latest matching choice is the one undone. Traits
// and skill steps are the two kinds that can be undone, and -1 is the one value accepted.
bool CharacterDelta::undoChange(CharacterSheet& sheet, std::uint32_t kind, std::uint32_t index, std::int32_t value,
                                bool validate) {
    if ((kind != ChangeOptionalTrait && kind != ChangeSkillPoints) || value != -1) return false;
    ModifiersAside aside(sheet);
    for (std::size_t i = changes.size(); i-- > 0;) {
        const std::uint32_t word = changes[i];
        if (changeKind(word) == kind && changeIndex(word) == index) {
            if (!undoOneStep(packChangeWord(kind, index, 1), sheet, validate)) return false;
            // One step comes off; a merged skill word of several steps keeps the rest.
            if (kind == ChangeSkillPoints && changeValue(word) > 1) {
                changes[i] = withValue(word, changeValue(word) - 1);
            } else {
                changes.erase(changes.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return true;
        }
        // Under validation skill steps can be undone only while nothing but skill words follows
        // them. A perk taken later may have depended on the skill, so it blocks the search.
        if (validate && kind == ChangeSkillPoints && changeKind(word) != ChangeSkillPoints) return false;
    }
    return false;
}

// False can also mean that the sheet was changed but no earlier word of this kind exists; setAge
// and setSex then go on to append one. The match ignores the index, which suits kinds that occur
// once.
bool CharacterDelta::replaceChange(CharacterSheet& sheet, std::uint32_t kind, std::uint32_t index, std::uint32_t value,
                                   bool validate) {
    std::uint32_t word = packChangeWord(kind, index, value);
    if (!applyChangeWord(word, sheet, validate)) return false;
    for (std::uint32_t& earlier : changes) {
        if (changeKind(earlier) == kind) {
            earlier = word;
            return true;
        }
    }
    return false;
}

// ---- Replaying ----------------------------------------------------------------------------

bool CharacterDelta::applyTo(Entity* entity, CharacterSheet& sheet, bool validate) {
    // The race word must lead, since applying it resets base and would discard the work of words
    // before it.
    if (entity == nullptr || !hasRaceFirst()) return false;
    sheet.base = Attributes();
    sheet.modifiers = Attributes();
    traitOnAllowed = traitOffAllowed = tagChangeAllowed = false;
    bool raceOk = false;
    bool nameOk = false;
    std::size_t i = 0;
    // Creation phase: it relies on the numeric order of the kinds and ends at the first word above
    // ChangeTag. A tag or trait word after that point needs a perk, which applyLaterChange checks.
    // Refused words here do not stop the replay; race and name decide the final result.
    for (; i < changes.size() && changeKind(changes[i]) <= ChangeTag; ++i) {
        std::uint32_t word = changes[i];
        switch (changeKind(word)) {
            case ChangeRace:
                raceOk = applyNameOrRace(word, sheet, raceName);
                break;
            case ChangeName:
                nameOk = applyNameOrRace(word, sheet, name);
                if (nameOk) entity->customName = name;
                break;
            case ChangeDisplayName:
                if (applyChangeWord(word, sheet, validate)) entity->displayName = displayName;
                break;
            case ChangeHairColour:
                if (applyChangeWord(word, sheet, validate)) entity->tints[BaseEntity::Hair] = hairColour;
                break;
            case ChangeSkinColour:
                if (applyChangeWord(word, sheet, validate)) entity->tints[BaseEntity::Skin] = skinColour;
                break;
            case ChangeTeamColour:
                if (applyChangeWord(word, sheet, validate)) entity->tints[BaseEntity::Team] = teamColour;
                break;
            case ChangeStats:
                applyStatsChange(sheet, stats, validate);
                break;
            default:
                applyChangeWord(word, sheet, validate);
                break;
        }
    }
    sheet.recalculate();
    // Level-up phase: unlike in the creation phase, the first refused word ends the replay, and
    // itemType is then not set.
    for (; i < changes.size(); ++i) {
        if (!applyLaterChange(sheet, changes[i], validate)) {
            sheet.recalculate();
            return false;
        }
    }
    // Skill-point words update base and current skills directly; the rest
    // of current (its unspent points) follows only from a recalculation.
    sheet.recalculate();
    entity->itemType = raceName;
    return raceOk && nameOk;
}

// A small state machine over the three permission flags. A perk opens a right, the words after it
// use that right up, and experience or skill words close all rights, so a perk's choice has to be
// made before play moves on.
bool CharacterDelta::applyLaterChange(CharacterSheet& sheet, std::uint32_t word, bool validate) {
    const std::uint32_t kind = changeKind(word);
    bool accepted = false;
    switch (kind) {
        case ChangePerk: {
            accepted = applyChangeWord(word, sheet, validate);
            if (accepted) {
                const int perk = static_cast<int>(changeIndex(word));
                // Each accepted perk sets all three flags anew, so a right left unused from an
                // earlier perk ends here.
                tagChangeAllowed = perkKeyEquals(perk, String(Perks::perkTable[kExtraTagPerk].key));
                traitOnAllowed = traitOffAllowed = perkKeyEquals(perk, String(Perks::perkTable[kTraitSwapPerk].key));
            }
            return accepted;
        }
        case ChangeExperienceLow:
        case ChangeExperienceHigh:
        case ChangeSkillPoints:
            traitOnAllowed = traitOffAllowed = tagChangeAllowed = false;
            return applyChangeWord(word, sheet, validate);
        case ChangeTag:
            if (tagChangeAllowed) {
                tagChangeAllowed = false;
                accepted = applyChangeWord(word, sheet, validate);
            }
            break;
        case ChangeOptionalTrait:
            // Switching on uses up the right. Switching off leaves traitOnAllowed open, so the
            // swap may run as off, then on.
            if (changeValue(word) != 0 && traitOnAllowed) {
                accepted = applyChangeWord(word, sheet, validate);
                traitOnAllowed = false;
            } else if (changeValue(word) == 0 && traitOffAllowed) {
                accepted = applyChangeWord(word, sheet, validate);
            }
            break;
        default:
            break;
    }
    // One trait may go off, and only before one goes on.
    traitOffAllowed = false;
    return accepted;
}

// Appends level-up words one by one, applying each before it is stored. At the first refusal it
// stops, and the words accepted until then remain both on the sheet and in the list, so the two
// still agree.
bool CharacterDelta::appendValidated(CharacterSheet& sheet, const CharacterDelta& source, bool refuseExperience,
                                     bool validate) {
    ModifiersAside aside(sheet);
    traitOnAllowed = traitOffAllowed = tagChangeAllowed = false;
    // A copy: appending a delta to itself must not see its own new words.
    const std::vector<std::uint32_t> words = source.changes;
    for (const std::uint32_t word : words) {
        const std::uint32_t kind = changeKind(word);
        // Experience words are turned away only when both flags are set; an unvalidated append
        // lets them through.
        if (refuseExperience && validate && (kind == ChangeExperienceLow || kind == ChangeExperienceHigh)) {
            return false;
        }
        if (!applyLaterChange(sheet, word, validate)) return false;
        changes.push_back(word);
    }
    return true;
}
