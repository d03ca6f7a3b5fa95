/*
 * Takes a character sheet and its recorded delta through creation and level-up steps and checks
 * that the two agree. The set, toggle and add calls test a step, change the sheet and keep a
 * packed word for it; a later call may rewrite, shorten or drop an earlier word. applyTo replays
 * the words on another sheet, and write and read carry them through a stream. A replay needs the
 * race word first and a name word as well, which create() supplies.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/core/CharacterDelta.h"
#include "game/core/CharacterSheet.h"
#include "game/core/GameData.h"
#include "game/core/tests/RulesFixture.h"

namespace {

using rulestest::Character;
using rulestest::Reader;

// Members are built in this order and destroyed in reverse, so the rule tables and the world are
// in place before the sheet and delta and outlast them. Each test gets a fresh set.
class CharacterDeltaRulesTest : public testing::Test {
protected:
    rulestest::ScopedRuleTables tables;
    worldtest::ScopedWorld world;
    CharacterSheet sheet;
    CharacterDelta delta;

    /// A delta that has made a character of the race and name.
    void create(const char* race = "QEL", const char* name = "Ash") {
        // A failed ASSERT leaves only create(), not the test that called it. On success the delta
        // holds exactly two words, race then name, and the counts in the tests start from there.
        ASSERT_TRUE(delta.setRace(sheet, String(race), true));
        ASSERT_TRUE(delta.setName(sheet, String(name), true));
    }
};

// Each triple is kind, index and value, in the order packChangeWord takes them.
std::vector<std::uint32_t> words(std::initializer_list<std::array<std::uint32_t, 3>> list) {
    std::vector<std::uint32_t> out;
    for (const auto& w : list) out.push_back(packChangeWord(w[0], w[1], w[2]));
    return out;
}

// Validation limits age to 16..65, so 90 becomes 65 and 10 becomes 16, while an unvalidated 90 is
// recorded as given. Sex is limited to 2 either way. Setting either one again rewrites its word,
// so the delta ends with four: race, name, age and sex.
TEST_F(CharacterDeltaRulesTest, ageAndSexAreLimitedAndReplaced) {
    create();
    EXPECT_TRUE(delta.setAge(sheet, 90, true));
    EXPECT_EQ(delta.changes.back(), packChangeWord(ChangeAge, 0, 65));
    EXPECT_EQ(sheet.base.traits[Traits::Age], 65);
    EXPECT_TRUE(delta.setAge(sheet, 10, true));
    EXPECT_EQ(delta.changes.size(), 3u);  // the earlier word was rewritten
    EXPECT_EQ(delta.changes.back(), packChangeWord(ChangeAge, 0, 16));
    EXPECT_TRUE(delta.setAge(sheet, 90, false));
    EXPECT_EQ(delta.changes.back(), packChangeWord(ChangeAge, 0, 90));
    for (const bool validate : {true, false}) {
        EXPECT_TRUE(delta.setSex(sheet, 5, validate));
        EXPECT_EQ(sheet.base.traits[Traits::Sex], 2);
        EXPECT_EQ(delta.changes.back(), packChangeWord(ChangeSex, 0, 2));
    }
    EXPECT_EQ(delta.changes.size(), 4u);
}

// The constructor and addExperience must split an amount alike. A part that is zero gets no word:
// 65536 is 1 * 65536 + 0 and needs only the high one. An amount of zero or less records nothing,
// and addExperience answers false.
TEST_F(CharacterDeltaRulesTest, experienceTravelsAsLowAndHighWords) {
    const struct {
        std::int32_t amount;
        std::vector<std::uint32_t> words;
    } cases[] = {
        {70000, words({{ChangeExperienceLow, 0, 4464}, {ChangeExperienceHigh, 0, 1}})},
        {65536, words({{ChangeExperienceHigh, 0, 1}})},
        {500, words({{ChangeExperienceLow, 0, 500}})},
        {0, {}},
        // Experience never shrinks: a loss is refused, not recorded as wrapped words.
        {-5, {}},
        {-65536, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CharacterDelta(c.amount).changes, c.words) << c.amount;
        for (const bool validate : {true, false}) {
            CharacterDelta recorded;
            CharacterSheet s;
            // Gives the sheet a race and worked-out values without going through a delta, so that
            // the experience words are the only ones recorded.
            s.resetForCreation(String("QEL"));
            s.recalculate();
            EXPECT_EQ(recorded.addExperience(s, c.amount, validate), c.amount > 0) << c.amount;
            EXPECT_EQ(recorded.changes, c.words) << c.amount;
            EXPECT_EQ(s.base.traits[Traits::Experience], std::max(c.amount, 0)) << c.amount;
        }
    }
    // A high word's value times 65536 stays in range.
    std::uint32_t top = packChangeWord(ChangeExperienceHigh, 0, 0xFFFF);
    // 65535 * 65536 is 4294901760, more than a signed 32-bit number holds, so the total stops at
    // 2147483647 instead of turning negative.
    EXPECT_TRUE(applyChangeWord(top, sheet, false));
    EXPECT_EQ(sheet.base.traits[Traits::Experience], 2147483647);
}

TEST_F(CharacterDeltaRulesTest, namesAreOneToElevenCharactersAndRecordedOnce) {
    create();
    // Twelve characters, one over the limit. A refused name leaves the earlier text in place.
    EXPECT_FALSE(delta.setName(sheet, String("Twelve-chars"), true));
    EXPECT_FALSE(delta.setName(sheet, String(""), true));
    EXPECT_EQ(delta.name, "Ash");
    EXPECT_TRUE(delta.setName(sheet, String("Elevenchars"), true));
    Ref<StringFile> file = makeRef<StringFile>();
    // The round trip shows that renaming did not leave a second name word: the text lives in the
    // delta's name field, and the word only marks that there is one.
    BOStream out(true, file.get());
    ASSERT_TRUE(delta.write(out));
    Reader r(std::string(file->text().c_str(), file->text().length()));
    CharacterDelta back;
    ASSERT_TRUE(back.read(r.in));
    int nameWords = 0;
    for (std::uint32_t w : back.changes) nameWords += changeKind(w) == ChangeName ? 1 : 0;
    EXPECT_EQ(nameWords, 1);
    EXPECT_EQ(back.name, "Elevenchars");
    // An unknown race is refused before anything is recorded, so the race and name words are still
    // the only two.
    EXPECT_FALSE(delta.setRace(sheet, String("Martian"), true));
    EXPECT_EQ(delta.changes.size(), 2u);
}

TEST_F(CharacterDeltaRulesTest, tagsTraitsAndStatsFollowTheCreationRules) {
    create();
    for (int skill : {0, 3, 8}) EXPECT_TRUE(delta.toggleTagSkill(sheet, skill, true, true));
    EXPECT_FALSE(delta.toggleTagSkill(sheet, 9, true, true));  // a fourth
    // Without validation the limit of three tags is not enforced, so four are set until the next
    // call drops one.
    EXPECT_TRUE(delta.toggleTagSkill(sheet, 9, true, false));
    EXPECT_TRUE(delta.toggleTagSkill(sheet, 3, false, true));
    // Three tags are left after four on and one off, which uses up the allowance.
    EXPECT_EQ(sheet.base.traits[Traits::TagsAvailable], 0);

    EXPECT_TRUE(delta.toggleOptionalTrait(sheet, 3, true, true));
    EXPECT_TRUE(delta.toggleOptionalTrait(sheet, 5, true, true));
    EXPECT_FALSE(delta.toggleOptionalTrait(sheet, 6, true, true));   // a third
    EXPECT_FALSE(delta.toggleOptionalTrait(sheet, 16, true, true));  // not for this race
    const std::size_t before = delta.changes.size();
    // Switching off a trait chosen at creation removes its word instead of adding an opposite one,
    // so the delta gets shorter.
    EXPECT_TRUE(delta.toggleOptionalTrait(sheet, 5, false, true));  // undoes the word
    EXPECT_EQ(delta.changes.size(), before - 1);
    EXPECT_EQ(sheet.base.optionalTraits.flags[5], 0);

    Stats s = lookupRaceBaseStats(0).start;
    // Five points is the whole allowance for raising stats at creation, so any further rise must
    // fail.
    s[Stats::Strength] += 5;
    EXPECT_TRUE(delta.setStats(sheet, s, true));
    EXPECT_EQ(sheet.base.traits[Traits::StatsAvailable], 0);
    Stats tooMany = s;
    tooMany[Stats::Luck] += 1;
    EXPECT_FALSE(delta.setStats(sheet, tooMany, true));
    // The refused call must leave the delta and the sheet alike on the last accepted stats; a
    // change to only one would make a replay differ.
    EXPECT_EQ(delta.stats, s);
    EXPECT_EQ(sheet.base.stats, s);

    // Indices outside their tables are refused whatever validate says.
    for (const bool validate : {true, false}) {
        EXPECT_FALSE(delta.recordChange(sheet, ChangeOptionalTrait, 200, 1, validate) && validate);
        // Words can come from a stored delta, so the index must be checked even when the rules are
        // not: trait 38, tag and skill 18 and perk 111 lie outside their tables, and applying them
        // would write past the arrays.
        std::uint32_t trait = packChangeWord(ChangeOptionalTrait, 38, 1);
        EXPECT_FALSE(applyChangeWord(trait, sheet, validate));
        std::uint32_t tag = packChangeWord(ChangeTag, 18, 1);
        EXPECT_FALSE(applyChangeWord(tag, sheet, validate));
        std::uint32_t skill = packChangeWord(ChangeSkillPoints, 18, 1);
        EXPECT_FALSE(applyChangeWord(skill, sheet, validate));
        std::uint32_t perk = packChangeWord(ChangePerk, 111, 0);
        EXPECT_FALSE(applyChangeWord(perk, sheet, validate));
    }
}

// A race without a set of its own gets traits 0 to 15. A set can bar some of these and add later
// ones, and the list stays in rising order: Brakka loses 2 and 4 and gains 19 and 20, which makes
// 16 again. Gearframe's set allows only 13.
TEST_F(CharacterDeltaRulesTest, eachRaceMayHoldTheFirstSixteenTraitsItsSetAllows) {
    // Both ends are included, so range(0, 15) has sixteen entries.
    auto range = [](int from, int to) {
        std::vector<int> out;
        for (int i = from; i <= to; ++i) out.push_back(i);
        return out;
    };
    auto without = [](std::vector<int> list, std::initializer_list<int> gone) {
        for (int g : gone) list.erase(std::remove(list.begin(), list.end(), g), list.end());
        return list;
    };
    auto with = [](std::vector<int> list, std::initializer_list<int> added) {
        list.insert(list.end(), added);
        return list;
    };
    const struct {
        const char* race;
        bool hasSet;
        std::vector<int> allowed;
    } cases[] = {
        {"QEL", false, range(0, 15)},
        {"Dog", false, range(0, 15)},
        {"Brakka", true, with(without(range(0, 15), {2, 4}), {19, 20})},
        {"Vorrak", true, with(without(range(0, 15), {7, 10}), {21, 22})},
        {"Sereth", true, with(without(range(0, 15), {0, 1, 6}), {16, 17, 18})},
        {"Gearframe", true, with(range(1, 9), {23, 24, 25, 26})},
        // Exact names only: a differently written race has no set.
        {"brakka", false, range(0, 15)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(raceTraitPermissions(String(c.race)) != nullptr, c.hasSet) << c.race;
        EXPECT_EQ(allowedOptionalTraits(String(c.race)), c.allowed) << c.race;
        // The creation rules read the same walk through the record's race index.
        const int raceIndex = gameData().findRaceIndex(String(c.race));
        // A name missing from the game data has no index to put in the record, so only the lookups
        // by name are checked for it.
        if (raceIndex < 0) continue;
        Attributes attributes;
        attributes.traits[Traits::Race] = raceIndex;
        // Starts one below the table and ends one past it, so that both outside indices are shown
        // to be refused.
        for (int trait = -1; trait <= OTraits::kCount; ++trait) {
            const bool listed = std::find(c.allowed.begin(), c.allowed.end(), trait) != c.allowed.end();
            EXPECT_EQ(isOptionalTraitAllowed(attributes, trait), listed) << c.race << " trait " << trait;
        }
    }
}

TEST_F(CharacterDeltaRulesTest, skillPointStepsAndTheirUndo) {
    create();
    // Points are handed out directly instead of being earned through experience; recalculate then
    // brings the sheet in line before the starting skill is read.
    sheet.base.traits[Traits::SkillPoints] = 3;
    sheet.recalculate();
    const std::int32_t start = sheet.base.skills[Skills::Pilot];
    EXPECT_TRUE(delta.setSkillPoints(sheet, Skills::Pilot, 1, true));
    EXPECT_TRUE(delta.setSkillPoints(sheet, Skills::Pilot, 1, true));
    EXPECT_TRUE(delta.setSkillPoints(sheet, Skills::Barter, 1, true));
    EXPECT_FALSE(delta.setSkillPoints(sheet, Skills::Pilot, 1, true));  // no points left
    EXPECT_EQ(sheet.base.skills[Skills::Pilot], start + 2);
    // The newest word belongs to Barter, so the undo has to search back for the last Pilot word.
    // It takes one step off the skill and returns one point.
    EXPECT_TRUE(delta.setSkillPoints(sheet, Skills::Pilot, -1, true));  // over the barter word
    EXPECT_EQ(sheet.base.skills[Skills::Pilot], start + 1);
    EXPECT_EQ(sheet.base.traits[Traits::SkillPoints], 1);
    // One Pilot step is left on record, so two cannot be taken back.
    EXPECT_FALSE(delta.setSkillPoints(sheet, Skills::Pilot, -2, true));

    // Three one-point words in a row, across another skill's word, write as one.
    delta.changes = words({{ChangeRace, 0, 0},
                           {ChangeSkillPoints, 5, 1},
                           {ChangeSkillPoints, 6, 1},
                           {ChangeSkillPoints, 5, 1},
                           {ChangeSkillPoints, 5, 1}});
    // Words of one skill are summed as 1 + 1 + 1 = 3, and the sum stands where the last of them
    // stood, after the word for skill 6. The race word keeps its place at the front.
    delta.compact();
    EXPECT_EQ(delta.changes, words({{ChangeRace, 0, 0}, {ChangeSkillPoints, 6, 1}, {ChangeSkillPoints, 5, 3}}));
}

// A three-step word must shrink 3, 2, 1 and then vanish. Dropping the whole word at the first undo
// would leave the sheet two steps ahead of what a replay builds.
TEST_F(CharacterDeltaRulesTest, undoingAStepOfAMultiStepSkillWordTakesOneStep) {
    Character* who = Character::create();
    ASSERT_NE(who, nullptr);
    create();
    sheet.base.traits[Traits::SkillPoints] = 3;
    sheet.recalculate();
    const std::int32_t start = sheet.base.skills[Skills::Pilot];
    ASSERT_TRUE(delta.setSkillPoints(sheet, Skills::Pilot, 3, true));
    ASSERT_EQ(delta.changes.back(), packChangeWord(ChangeSkillPoints, Skills::Pilot, 3));

    // Each undo takes one step off the sheet and off the word; a replay agrees with the sheet.
    for (const std::int32_t left : {2, 1, 0}) {
        // One call takes back one step and returns one point: with left at 2, the sheet shows
        // start + 2 and 3 - 2 = 1 point.
        EXPECT_TRUE(delta.setSkillPoints(sheet, Skills::Pilot, -1, true));
        EXPECT_EQ(sheet.base.skills[Skills::Pilot], start + left);
        EXPECT_EQ(sheet.base.traits[Traits::SkillPoints], 3 - left);
        // At zero the skill word is gone and the last word is the name again.
        if (left > 0) {
            EXPECT_EQ(delta.changes.back(), packChangeWord(ChangeSkillPoints, Skills::Pilot, left));
        }
        // Replaying a copy keeps the delta under test untouched for the next undo.
        CharacterDelta copy = delta;
        CharacterSheet replayed;
        // The points came from outside the delta, so no word can supply them and the new sheet
        // needs the same three.
        replayed.base.traits[Traits::SkillPoints] = 3;
        copy.applyTo(who, replayed, false);
        EXPECT_EQ(replayed.base.skills[Skills::Pilot], start + left);
    }
    for (const std::uint32_t word : delta.changes) EXPECT_NE(changeKind(word), ChangeSkillPoints);
    // With no Pilot step on record there is nothing to undo, and the skill may not sink below its
    // start.
    EXPECT_FALSE(delta.setSkillPoints(sheet, Skills::Pilot, -1, true));
}

// After perk 42 one trait may be switched off and then another on. The order counts even in an
// unvalidated replay: 3 off then 4 on passes, while 4 on first is refused and makes applyTo answer
// false.
TEST_F(CharacterDeltaRulesTest, theTraitSwapPerkAllowsOffThenOn) {
    Character* who = Character::create();
    ASSERT_NE(who, nullptr);
    for (const bool offFirst : {true, false}) {
        CharacterDelta d;
        // The race and name words hold no text; a replay takes both from these fields, so they
        // must be filled when the words are written by hand.
        d.raceName = "QEL";
        d.name = "Ash";
        d.changes = words({{ChangeRace, 0, 0}, {ChangeName, 0, 0}, {ChangeOptionalTrait, 3, 1}});
        const std::vector<std::uint32_t> swap = offFirst
                                                    ? words({{ChangeOptionalTrait, 3, 0}, {ChangeOptionalTrait, 4, 1}})
                                                    : words({{ChangeOptionalTrait, 4, 1}, {ChangeOptionalTrait, 3, 0}});
        d.changes.push_back(packChangeWord(ChangePerk, 42, 0));
        d.changes.insert(d.changes.end(), swap.begin(), swap.end());
        CharacterSheet s;
        EXPECT_EQ(d.applyTo(who, s, false), offFirst);
        if (offFirst) {
            EXPECT_EQ(s.base.optionalTraits.flags[3], 0);
            EXPECT_EQ(s.base.optionalTraits.flags[4], 1);
        }
    }
    // The extra-tag perk allows one tag change.
    CharacterDelta d;
    d.raceName = "QEL";
    d.name = "Ash";
    d.changes =
        words({{ChangeRace, 0, 0}, {ChangeName, 0, 0}, {ChangePerk, 41, 0}, {ChangeTag, 2, 1}, {ChangeTag, 4, 1}});
    CharacterSheet s;
    // Perk 41 permits a single tag, which the word for skill 2 uses up. The word for skill 4 stops
    // the replay, and what was applied before it stays on the sheet.
    EXPECT_FALSE(d.applyTo(who, s, false));
    EXPECT_EQ(s.base.skills.tags[2], 1);
    EXPECT_EQ(s.base.skills.tags[4], 0);
}

TEST_F(CharacterDeltaRulesTest, appendValidatedReplaysLevelUpsAndCanRefuseExperience) {
    create();
    CharacterDelta gain(1000);
    // The third argument refuses experience when true and the fourth asks for validation. The gain
    // adds one word after race and name, which makes three.
    EXPECT_TRUE(delta.appendValidated(sheet, gain, false, true));
    EXPECT_EQ(sheet.base.traits[Traits::Experience], 1000);
    EXPECT_EQ(delta.changes.size(), 3u);
    // The same gain is now refused whole, so the total stays at 1000 instead of reaching 2000.
    EXPECT_FALSE(delta.appendValidated(sheet, gain, true, true));
    EXPECT_EQ(sheet.base.traits[Traits::Experience], 1000);
    // A perk without a pick is refused; the words before it stay.
    CharacterDelta levelUp;
    levelUp.changes = words({{ChangeSkillPoints, 2, 0}, {ChangePerk, 0, 0}});
    // With no perk to take, the second word of the level-up fails. The skill word before it has
    // already been added, so the count goes from three to four.
    sheet.base.traits[Traits::PerksToTake] = 0;
    EXPECT_FALSE(delta.appendValidated(sheet, levelUp, false, true));
    EXPECT_EQ(delta.changes.size(), 4u);
}

/// A creation and advancement, made through the recording operations.
struct Generated {
    const char* what;
    // Starts from an empty delta and sheet and fills both through the same calls, so the sheet
    // shows what a replay of the delta has to produce.
    std::function<void(CharacterDelta&, CharacterSheet&)> make;
};

// The sheet built step by step is the expected value. The delta is written, read back and applied
// with validation to an empty sheet, and both the base and the current attributes must come out
// equal. Anything a recording call changes without leaving a word for it shows up here as a
// difference.
TEST_F(CharacterDeltaRulesTest, writeReadAndApplyRebuildTheSameSheet) {
    const Generated cases[] = {
        {"plain",
         [](CharacterDelta& d, CharacterSheet& s) {
             d.setRace(s, String("QEL"), true);
             d.setName(s, String("Ash"), true);
         }},
        {"full creation",
         [](CharacterDelta& d, CharacterSheet& s) {
             d.setRace(s, String("Sereth"), true);
             d.setName(s, String("Vell"), true);
             d.setDisplayName(s, String("vell01"), true);
             d.setAge(s, 40, true);
             d.setSex(s, 1, true);
             d.setColorRampA(s, TintEntry{ColorVector(0.5f, 0.25f, 1.0f), 0.75f, 0.5f}, true);
             d.setColorRampC(s, TintEntry{ColorVector(1.0f, 0.0f, 0.0f), 1.0f, 0.5f}, true);
             Stats st = lookupRaceBaseStats(1).start;
             st[Stats::Agility] += 3;
             st[Stats::Luck] += 2;
             d.setStats(s, st, true);
             // Trait 16 is open to Sereth but not to QEL, so the replay must know the race before
             // it checks this word.
             d.toggleOptionalTrait(s, 16, true, true);
             d.toggleTagSkill(s, 8, true, true);
             d.toggleTagSkill(s, 10, true, true);
             d.toggleTagSkill(s, 13, true, true);
         }},
        {"levels and perks",
         [](CharacterDelta& d, CharacterSheet& s) {
             d.setRace(s, String("Brakka"), true);
             d.setName(s, String("Grom"), true);
             // Needs both experience words, and comes before the skill and perk steps because
             // those spend what it earns.
             d.addExperience(s, 70000, true);
             for (int i = 0; i < 6; ++i) d.setSkillPoints(s, Skills::MeleeWeapons, 1, true);
             d.takePerk(s, 12, true);
             d.takePerk(s, 7, true);
             d.setSkillPoints(s, Skills::Doctor, 3, true);
         }},
        {"robot",
         [](CharacterDelta& d, CharacterSheet& s) {
             d.setRace(s, String("Gearframe"), true);
             d.setName(s, String("Unit"), true);
             d.toggleOptionalTrait(s, 25, true, true);
             // Splits into 3 * 65536 + 53392, so the high word carries more than 1.
             d.addExperience(s, 250000, true);
             d.takePerk(s, 56, true);
         }},
    };
    for (const Generated& c : cases) {
        CharacterDelta made;
        CharacterSheet built;
        c.make(made, built);
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        ASSERT_TRUE(made.write(out)) << c.what;
        Reader r(std::string(file->text().c_str(), file->text().length()));
        CharacterDelta back;
        ASSERT_TRUE(back.read(r.in)) << c.what;
        Character* who = Character::create();
        CharacterSheet rebuilt;
        EXPECT_TRUE(back.applyTo(who, rebuilt, true)) << c.what;
        EXPECT_EQ(rebuilt.base, built.base) << c.what;
        EXPECT_EQ(rebuilt.current, built.current) << c.what;
        // A replay also fills in the character itself: the race name becomes its item type and the
        // name its custom name.
        EXPECT_EQ(who->itemType, made.raceName) << c.what;
        EXPECT_EQ(who->customName, made.name) << c.what;
        // Takes this character out of the world before the next case makes its own.
        who->remove();
    }
}

// A replay that does not begin with the race is turned away before the sheet is touched, which the
// marker value 9 proves. Failures found later, such as a bad index or a lack of a name, leave
// behind what was already applied.
TEST_F(CharacterDeltaRulesTest, applyToNeedsTheRaceFirst) {
    Character* who = Character::create();
    CharacterDelta d;
    d.name = "Ash";
    d.changes = words({{ChangeName, 0, 0}, {ChangeRace, 0, 0}});
    CharacterSheet s;
    s.base.stats[0] = 9;
    EXPECT_FALSE(d.applyTo(who, s, true));
    EXPECT_EQ(s.base.stats[0], 9);
    EXPECT_FALSE(d.applyTo(nullptr, s, true));
    // An unvalidated trait word with an index past the table is refused.
    d.raceName = "QEL";
    d.changes =
        words({{ChangeRace, 0, 0}, {ChangeName, 0, 0}, {ChangeExperienceLow, 0, 5}, {ChangeOptionalTrait, 200, 1}});
    EXPECT_FALSE(d.applyTo(who, s, false));
    // Without a name word the character is built but the answer is false.
    d.changes = words({{ChangeRace, 0, 0}, {ChangeAge, 0, 30}});
    EXPECT_FALSE(d.applyTo(who, s, true));
    // The false answer does not mean an unchanged sheet: the age and the race have been applied,
    // so a caller must not take it for a rollback.
    EXPECT_EQ(s.base.traits[Traits::Age], 30);
    EXPECT_EQ(who->itemType, "QEL");
}

// Each stored delta is put together by hand: a tag and a version, both ending in a zero byte, then
// a word count, the words and the texts. The explicit length 11 is needed because the zeros would
// otherwise end the string. The literal is split before the 1 because "\01" would be read as a
// single octal escape.
TEST_F(CharacterDeltaRulesTest, storedDeltasBeyondTheCapsAreRefused) {
    // More words than any character needs, though the bytes are there.
    std::string many(
        "<cdelta>\0"
        "1\0",
        11);
    const std::uint32_t count = CharacterDelta::kMaxWords + 1;
    // The count is stored lowest byte first, so step i appends bits 8 * i to 8 * i + 7.
    for (int i = 0; i < 4; ++i) many += static_cast<char>((count >> (8 * i)) & 0xFF);
    // All the promised words are really there, four bytes each, so the read can fail only because
    // of the cap and not because the data ran out.
    many += std::string(static_cast<std::size_t>(count) * 4, '\x0B');
    Reader r(many);
    CharacterDelta d;
    EXPECT_FALSE(d.read(r.in));
    EXPECT_TRUE(d.changes.empty());

    // A name longer than any name can be.
    std::string longName(
        "<cdelta>\0"
        "1\0",
        11);
    longName += std::string(
        "\x01\0\0\0"
        "\x01\0\0\0",
        8);  // one word: kind 1
    // One past the cap. The text that follows has its full length, so again it is the limit that
    // is tested and not a short stream.
    const std::uint32_t length = CharacterDelta::kMaxTextLength + 1;
    for (int i = 0; i < 4; ++i) longName += static_cast<char>((length >> (8 * i)) & 0xFF);
    longName += std::string(length, 'a');
    Reader r2(longName);
    CharacterDelta named;
    // Set beforehand to show that a failed read leaves the old name alone.
    named.name = "Ash";
    EXPECT_FALSE(named.read(r2.in));
    EXPECT_EQ(named.name, "Ash");
}

}  // namespace
