/*
 * Checks the attribute record of a character: finding values by name, arithmetic on its groups,
 * and the forms in which it is stored. The storage tests fill a record with distinct values, write
 * it or build its bytes by hand, read it back and compare, so a block that is missing or out of
 * place shows up. Shortened, older and foreign input is read into records that already hold
 * values, which tells a block that was left alone from one that was cleared. Other tests tie the
 * perk and trait rows to the indices that rules use, and cover what the editor is shown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ToolBarParam.h"
#include "engine/file/StringFile.h"
#include "engine/stream/TIStream.h"
#include "game/core/attribs/Attributes.h"
#include "game/core/tests/RulesFixture.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

namespace {

using rulestest::bytesOf;
using rulestest::Reader;
using testsupport::ByteBuilder;

/// A record with a different value in every slot, so a shifted block shows.
Attributes numbered() {
    Attributes a;
    std::int32_t n = 1;
    for (auto& v : a.stats.values) v = n++;
    for (auto& v : a.traits.values) v = n++;
    // The derived values are negative, so a reader that loses the sign is noticed as well.
    for (auto& v : a.derived.values) v = -(n++);
    for (auto& v : a.skills.values) v = n++;
    // Tags and flags take one byte each and cannot carry the running number, so they repeat short
    // patterns: 0, 1, 2 for the tags and 0, 1 for the flags.
    for (std::size_t i = 0; i < a.skills.tags.size(); ++i) a.skills.tags[i] = static_cast<std::uint8_t>(i % 3);
    for (std::size_t i = 0; i < a.optionalTraits.flags.size(); ++i) a.optionalTraits.flags[i] = i % 2 ? 1 : 0;
    for (auto& v : a.perks.ranks) v = n++;
    for (auto& v : a.chems.values) v = n++;
    return a;
}

/// The 788 value bytes of a record, written out field by field.
std::string valueBytes(const Attributes& a) {
    // Writes the blocks in the order of the stored form, four bytes a value but one byte for each
    // tag and flag. The bytes are put together without the record's own writer, so a mistake in
    // that writer cannot hide in the expected bytes.
    ByteBuilder b;
    for (auto v : a.stats.values) b.i32(v);
    for (auto v : a.traits.values) b.i32(v);
    for (auto v : a.derived.values) b.i32(v);
    for (auto v : a.skills.values) b.i32(v);
    for (auto v : a.skills.tags) b.u8(v);
    for (auto v : a.optionalTraits.flags) b.u8(v);
    for (auto v : a.perks.ranks) b.i32(v);
    for (auto v : a.chems.values) b.i32(v);
    return b.str();
}

// Returns the first row with this label, or null. The pointer leads into the list, so it holds
// only as long as the list is not changed.
const ToolBarParam* row(const std::vector<ToolBarParam>& list, const char* label) {
    for (const ToolBarParam& p : list) {
        if (p.label == label) return &p;
    }
    return nullptr;
}

TEST(AttributesTest, namesAreFoundInTableOrderWithStringEquality) {
    EXPECT_EQ(Stats::findIndex(String("luck")), 6);
    EXPECT_EQ(Stats::findIndex(String("Luck")), -1);
    // The setting is shared by all strings, so it is put back two lines further down; otherwise
    // later comparisons would go on ignoring case. The check in between is an EXPECT, which does
    // not leave the test early when it fails.
    --String::caseSensitivity;
    EXPECT_EQ(Stats::findIndex(String("Luck")), 6);
    ++String::caseSensitivity;

    EXPECT_EQ(Traits::findIndex(String("race")), 10);
    EXPECT_EQ(Derived::findIndex(String("levelsPerPerk")), 25);
    EXPECT_EQ(Skills::findIndex(String("outdoorsman")), 17);
    EXPECT_EQ(OTraits::findIndex(String("Gearframe")), 30);
    EXPECT_EQ(Chems::findIndex(String("nothing")), -1);

    // The first empty key of the perk table answers for the empty name.
    Perks perks;
    perks[101] = 9;
    EXPECT_EQ(Perks::findIndex(String("")), 101);
    EXPECT_EQ(perks.getByName(String("")), 9);
    EXPECT_EQ(Perks::getRecord(101)->maxRank, -1);
    // An index past the end or below 0 gives null, so a caller with an index from outside has to
    // test the result.
    EXPECT_EQ(Perks::getRecord(111), nullptr);
    EXPECT_EQ(Perks::getRecord(-1), nullptr);
    for (int i = 0; i < Perks::kKeyedCount; ++i) {
        EXPECT_NE(std::string(Perks::perkTable[i].key), "") << i;
        // The search returns the first match, so a key used twice would answer with the lower
        // index and fail at the later row.
        EXPECT_EQ(Perks::findIndex(String(Perks::perkTable[i].key)), i) << "duplicate key " << i;
    }

    // Unknown names read 0 and change nothing.
    Skills skills;
    skills.setByName(String("flying"), 5);
    skills.setTag(String("flying"), true);
    EXPECT_EQ(skills, Skills());
    EXPECT_EQ(skills.getByName(String("flying")), 0);
    skills.setTag(String("steal"), true);
    EXPECT_EQ(skills.getTag(String("steal")), 1);
    OTraits traits;
    traits.setByName(String("Dog"), 5);
    // The flag stores 1 although 5 was given: a flag records whether the trait is set, not how
    // often.
    EXPECT_EQ(traits.flags[32], 1);
}

// Every row a rule names by index, with the key that says its role there.
// A row whose role is a rule elsewhere adds nothing to an attribute itself,
// or a rank would count twice (or count for a role the row does not have).
struct NamedRow {
    int index;
    const char* key;
};

TEST(AttributesTest, everyPerkRowARuleNamesHasTheKeyOfItsRoleAndNoOtherEffect) {
    const std::vector<NamedRow> roles{
        {1, "quickHands"},     {3, "longStride"},     {4, "piercingShots"},    {5, "rapidFire"},
        {8, "lowLightSight"},  {12, "rangeFinder"},   {13, "quietSprint"},     {15, "shrewdBuyer"},
        {19, "criticalEdge"},  {20, "closeQuarters"}, {21, "deepCriticals"},   {22, "backStrike"},
        {24, "extraVigor"},    {27, "fieldRepair"},   {28, "woundCare"},       {29, "lockAndLift"},
        {30, "longThrow"},     {32, "shadowStep"},    {33, "encounterSense"},  {34, "chemTolerance"},
        {35, "swiftTravel"},   {36, "trailSeeker"},   {39, "fastEquip"},       {40, "keenStudent"},
        {41, "tag"},           {42, "mutate"},        {43, "adrenalineSurge"}, {45, "quickStudy"},
        {46, "steadyHands"},   {56, "headStart"},     {57, "slipperyFists"},   {58, "unassuming"},
        {59, "vitalStrikes"},  {60, "haggler"},       {62, "firebrand"},       {63, "fastRebound"},
        {65, "steadyFooting"}, {66, "lightTouch"},    {67, "firmGrip"},        {68, "blastShield"},
        {69, "safeHands"},     {70, "gunDriver"},     {71, "recoilControl"},   {72, "skilledDriver"},
        {73, "crawler"},       {74, "heavyStance"},   {75, "stanceMaster"},    {80, "leadership"},
        {82, "ironJaw"},       {83, "renowned"},      {84, "lastStand"},       {85, "drunkenBrawler"},
        {86, "fieldSurgeon"},  {87, "radAbsorber"},   {88, "injuryMender"},    {89, "fruitBearer"},
        {90, "burstSaver"},    {91, "chemBooster"},   {92, "hardened"},        {93, "keenEyes"},
        {94, "giantFrame"},    {95, "nervePinch"},    {96, "insulated"},       {97, "fruitLore"},
        {98, "ambusher"},      {100, "prodigy"},
    };
    for (const NamedRow& row : roles) {
        const PerkRecord* record = Perks::getRecord(row.index);
        // An ASSERT, because the lines below read through the pointer.
        ASSERT_NE(record, nullptr) << row.index;
        EXPECT_STREQ(record->key, row.key) << "perk " << row.index;
        EXPECT_STREQ(record->attributeName, "") << "perk " << row.index << " " << record->key;
        EXPECT_GT(record->maxRank, -1) << "perk " << row.index << " can be taken";
    }
    // Ranks count in these rules: a single-rank row would cap them at one.
    for (const int ranked : {3, 8, 12, 30, 67}) EXPECT_NE(Perks::getRecord(ranked)->maxRank, 1) << ranked;
}

TEST(AttributesTest, everyOptionalTraitARuleNamesHasTheKeyOfItsRole) {
    const std::vector<NamedRow> roles{
        {0, "racingPulse"}, {5, "heavyHitter"}, {6, "brawler"},      {7, "snapShooter"}, {8, "gruesome"},
        {9, "illOmened"},   {11, "chemHungry"}, {12, "cleanSystem"}, {13, "nightOwl"},   {16, "radThriver"},
        {18, "deathWish"},  {19, "unsettling"}, {22, "berserker"},   {24, "aimAssist"},  {25, "selfAware"},
    };
    // Checked both ways: the index leads to the name, and the name leads back to the same index,
    // so no earlier trait may carry the same name.
    for (const NamedRow& row : roles) {
        EXPECT_STREQ(OTraits::names[row.index], row.key) << "trait " << row.index;
        EXPECT_EQ(OTraits::findIndex(String(row.key)), row.index) << row.key;
    }
}

TEST(AttributesTest, remainingPicksCountsOnlyTheSelectableTraits) {
    // Two picks less one for each selectable trait that is set. Trait 26 still counts and 27 does
    // not, so {26, 27} leaves 1. Three traits give -1: the result is not held at 0, and callers
    // have to expect a negative number.
    const struct {
        std::vector<int> set;
        int picks;
    } cases[] = {{{}, 2}, {{0, 26}, 0}, {{3, 4, 5}, -1}, {{27, 33, 37}, 2}, {{26, 27}, 1}};
    for (const auto& c : cases) {
        OTraits t;
        for (int i : c.set) t.flags[static_cast<std::size_t>(i)] = 1;
        EXPECT_EQ(t.remainingPicks(), c.picks);
    }
}

TEST(AttributesTest, groupArithmeticTruncatesTowardZeroAndLeavesTags) {
    Skills a;
    Skills b;
    a[0] = 10;
    b[0] = 3;
    a[1] = -10;
    b[1] = 3;
    a.tags[0] = 1;
    b.tags[1] = 1;
    Skills sum = a;
    sum.addScaled(b, 0.5f);
    // 10 + 3 * 0.5 is 11.5, cut to 11. The cut comes after the sum: cutting 1.5 to 1 first would
    // make the next value -9 where -8 is expected.
    EXPECT_EQ(sum[0], 11);
    EXPECT_EQ(sum[1], -8);  // -8.5 toward zero
    EXPECT_EQ(sum.tags, a.tags);
    Skills difference = a;
    difference.subtractScaled(b, 0.5f);
    // 10 - 1.5 is 8.5, cut to 8, and -10 - 1.5 is -11.5, cut to -11.
    EXPECT_EQ(difference[0], 8);
    EXPECT_EQ(difference[1], -11);

    Stats s1;
    Stats s2;
    s1[0] = -3;
    s2[0] = 2;
    s1[1] = 7;
    s2[1] = -4;
    Stats clamped;
    // A negative operand counts as 0 before the subtraction, and the result itself is not clamped:
    // -3 and 2 give 0 - 2 = -2, while 7 and -4 give 7 - 0 = 7.
    clamped.assignClampedDifference(s1, s2);
    EXPECT_EQ(clamped[0], -2);
    EXPECT_EQ(clamped[1], 7);
    EXPECT_FALSE(s1.allNonNegative());
    EXPECT_FALSE(clamped.allNonNegative());

    // A huge factor saturates instead of wrapping.
    Chems c;
    Chems one;
    one[0] = 1;
    c.addScaled(one, 1e30f);
    EXPECT_EQ(c[0], 2147483647);

    Perks p;
    Perks q;
    q[5] = 2;
    p.addRanks(q);
    p.addRanks(q);
    p.subtractRanks(q);
    EXPECT_EQ(p[5], 2);

    Skills all;
    all.addToAll(4);
    EXPECT_EQ(all[17], 4);
}

TEST(AttributesTest, changeAttributeAddsToTheFirstTableThatHasTheName) {
    testsupport::WarningCapture warnings;
    Attributes a;
    a.changeAttribute(String("bonusAC"), 2);
    a.changeAttribute(String("luck"), -1);
    a.changeAttribute(String("pilot"), 7);
    a.changeAttribute(String("healRate"), 3);
    // Takes the name from the table, so the test holds whatever the entry is called.
    a.changeAttribute(String(Chems::names[9]), 4);
    EXPECT_EQ(a.traits[Traits::BonusAC], 2);
    EXPECT_EQ(a.stats[Stats::Luck], -1);
    EXPECT_EQ(a.skills[Skills::Pilot], 7);
    EXPECT_EQ(a.derived[Derived::HealRate], 3);
    EXPECT_EQ(a.chems[9], 4);
    EXPECT_EQ(warnings.count(), 0u);

    const Attributes before = a;
    // Perk keys are not among the names this call looks through. An unknown name leaves the record
    // as it was and gives one warning, which is why two calls make two.
    a.changeAttribute(String(Perks::perkTable[3].key), 1);
    a.changeAttribute(String("Human"), 1);
    EXPECT_EQ(a, before);
    ASSERT_EQ(warnings.count(), 2u);
    EXPECT_TRUE(warnings.contains(std::string("Could not find changeAttribute: ") + Perks::perkTable[3].key));
    EXPECT_TRUE(warnings.contains("game/core/attribs/attributes(1089)"));
}

TEST(AttributesTest, statsTravelAsOneLowByteEach) {
    Stats s;
    // 300 keeps its low byte, 300 - 256 = 44, and -1 becomes 255. Reading takes the byte as
    // unsigned, so only values from 0 to 255 survive the trip; 200 does.
    s[0] = 300;
    s[1] = -1;
    s[6] = 200;
    const std::string bytes = bytesOf([&](BOStream& out) { s.writeBytes(out); });
    ASSERT_EQ(bytes.size(), 7u);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), 44);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[1]), 255);
    Reader r(bytes);
    Stats back;
    back.readBytes(r.in);
    EXPECT_EQ(back[0], 44);
    EXPECT_EQ(back[1], 255);
    EXPECT_EQ(back[6], 200);
}

TEST(AttributesTest, statsTextFormNeedsItsPunctuation) {
    // Spaces and tabs may stand around the numbers, but both braces, the commas and all seven
    // values are required. Each failing row breaks one of these.
    const struct {
        const char* text;
        bool good;
    } cases[] = {
        {"{1,2,3,4,5,6,7}", true}, {"  { 1 ,2,\t3 , 4,5,6, 7 }", true}, {"{1,2,3;4,5,6,7}", false},
        {"1,2,3,4,5,6,7}", false}, {"{1,2,3,4,5,6,7", false},           {"{1,2,3,4,5,6}", false},
    };
    for (const auto& c : cases) {
        Ref<StringFile> file = makeRef<StringFile>(String(c.text));
        TIStream in(true, file.get());
        in.seek(0);
        Stats s;
        s.readText(in);
        EXPECT_EQ(!in.failed(), c.good) << c.text;
        if (c.good) {
            for (int i = 0; i < Stats::kCount; ++i) EXPECT_EQ(s[i], i + 1) << c.text;
        }
    }
}

TEST(AttributesTest, plainFormReadThenWrittenGivesTheSameValueBytesAndVersionOne) {
    const Attributes source = numbered();
    const std::string values = valueBytes(source);
    ASSERT_EQ(values.size(), static_cast<std::size_t>(Attributes::kValueSize));

    ByteBuilder in;
    // The version read is 7 and the one written is 1, so the number in the input is neither
    // checked against 1 nor kept.
    in.i32(7).raw(values);
    Reader r(in.str());
    Attributes read;
    read.temporaryEffect = 0;
    read.levSincePerk = 4;
    readAttributes(r.in, read);
    EXPECT_FALSE(r.in.failed());
    // The loose fields are not part of the form.
    EXPECT_EQ(read.temporaryEffect, 0);
    EXPECT_EQ(read.levSincePerk, 4);

    const std::string out = bytesOf([&](BOStream& o) { writeAttributes(o, read); });
    ASSERT_EQ(out.size(), static_cast<std::size_t>(Attributes::kPlainSize));
    // The length is given because the text holds zero bytes and would otherwise end after the
    // first byte. The version is stored with its low byte first.
    EXPECT_EQ(out.substr(0, 4), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(out.substr(4), values);
}

TEST(AttributesTest, plainFormCutShortKeepsTheBlocksNotReached) {
    const std::string full = bytesOf([&](BOStream& o) { writeAttributes(o, numbered()); });
    // Cut inside the derived block (offset 76 + 104): stats and traits arrive, the rest stays.
    Reader r(full.substr(0, 100));
    Attributes a;
    a.chems[3] = 55;
    a.derived[0] = 66;
    readAttributes(r.in, a);
    EXPECT_TRUE(r.in.failed());
    EXPECT_EQ(a.stats, numbered().stats);
    EXPECT_EQ(a.traits, numbered().traits);
    EXPECT_EQ(a.derived[0], 66);
    EXPECT_EQ(a.chems[3], 55);
}

TEST(AttributesTest, taggedFormReadsEachVersionsBlocks) {
    const Attributes source = numbered();
    const std::string tagged = bytesOf([&](BOStream& o) { Attributes(source).writeTagged(o); });
    ByteBuilder head;
    // The tagged form begins with two texts, the tag and the version, in place of the plain form's
    // number; the value bytes after them are the same.
    head.cstr("<attribs>").cstr("3");
    EXPECT_EQ(tagged, head.str() + valueBytes(source));

    Attributes back;
    Reader r(tagged);
    back.readTagged(r.in);
    EXPECT_EQ(back, source);

    // Version 2: 98 perk ranks; the later ones become 0 whatever they held.
    ByteBuilder v2;
    v2.cstr("<attribs>").cstr("2");
    for (auto v : source.stats.values) v2.i32(v);
    for (auto v : source.traits.values) v2.i32(v);
    for (auto v : source.derived.values) v2.i32(v);
    for (auto v : source.skills.values) v2.i32(v);
    for (auto v : source.skills.tags) v2.u8(v);
    for (auto v : source.optionalTraits.flags) v2.u8(v);
    for (int i = 0; i < 98; ++i) v2.i32(source.perks[i]);
    for (auto v : source.chems.values) v2.i32(v);
    Attributes old = source;
    // Every rank starts at 77, so ranks that were cleared can be told from ranks that the reader
    // did not touch.
    for (auto& rank : old.perks.ranks) rank = 77;
    Reader r2(v2.str());
    old.readTagged(r2.in);
    EXPECT_FALSE(r2.in.failed());
    for (int i = 0; i < 98; ++i) EXPECT_EQ(old.perks[i], source.perks[i]);
    for (int i = 98; i < Perks::kCount; ++i) EXPECT_EQ(old.perks[i], 0) << i;
    // The chems follow the perks, so they match only if the reader took exactly 98 ranks.
    EXPECT_EQ(old.chems, source.chems);

    // Version 1: no tag block; the tags stay as they were.
    ByteBuilder v1;
    v1.cstr("<attribs>").cstr("1");
    for (auto v : source.stats.values) v1.i32(v);
    for (auto v : source.traits.values) v1.i32(v);
    for (auto v : source.derived.values) v1.i32(v);
    for (auto v : source.skills.values) v1.i32(v);
    for (auto v : source.optionalTraits.flags) v1.u8(v);
    for (int i = 0; i < 98; ++i) v1.i32(source.perks[i]);
    for (auto v : source.chems.values) v1.i32(v);
    Attributes tagged1;
    tagged1.skills.tags[4] = 1;
    Reader r1(v1.str());
    tagged1.readTagged(r1.in);
    EXPECT_FALSE(r1.in.failed());
    EXPECT_EQ(tagged1.skills.tags[4], 1);
    // The source has a 1 at tag 1, so a 0 here shows that no tags were read, and the 1 kept at tag
    // 4 shows that none were cleared.
    EXPECT_EQ(tagged1.skills.tags[1], 0);
    EXPECT_EQ(tagged1.optionalTraits, source.optionalTraits);
    EXPECT_EQ(tagged1.chems, source.chems);
}

TEST(AttributesTest, taggedFormOfAnotherTagOrNothingLeavesTheRecord) {
    const Attributes before = numbered();
    // Three inputs: nothing at all, a different tag with data behind it, and the right tag broken
    // off after five characters.
    for (const std::string& bytes :
         {std::string(), ByteBuilder().cstr("<entity>").cstr("3").i32(5).str(), std::string("<attr", 5)}) {
        Attributes a = before;
        Reader r(bytes);
        a.readTagged(r.in);
        EXPECT_EQ(a, before);
    }
}

TEST(AttributesTest, entityStreamCarriesTheGroupsInTheBinaryRecord) {
    Attributes source = numbered();
    source.temporaryEffect = 0;
    source.levSincePerk = 3;
    const std::string block = bytesOf([&](BOStream& o) { EXPECT_TRUE(source.writeStream(o, false)); });
    Attributes back;
    Reader r(block);
    EXPECT_TRUE(back.readStream(r.in, false));
    EXPECT_EQ(back, source);

    // The editor sees the seven groups as sections.
    std::vector<ToolBarParam> list;
    source.describe(list, false);
    for (const char* section :
         {"Attributes", "Stats", "Traits", "Derived", "Skills", "Tag Skills", "Optional Traits", "Perks", "Chems"}) {
        EXPECT_NE(row(list, section), nullptr) << section;
    }
    // A skill's tag has a row of its own, with "tg" in front of the name, so it can be found apart
    // from the skill's value.
    EXPECT_NE(row(list, "tgsmallGuns"), nullptr);
}

TEST(AttributesTest, sexIsDescribedAsAChoiceAndOnlyKnownTextsMapBack) {
    Traits t;
    // 7 lies outside the three choices. The row then shows "male", but this is for display and the
    // stored value must stay 7.
    t[Traits::Sex] = 7;
    std::vector<ToolBarParam> list;
    t.describe(list, false);
    const ToolBarParam* sex = row(list, "sex");
    ASSERT_NE(sex, nullptr);
    EXPECT_EQ(sex->choice, "male");
    ASSERT_EQ(sex->choices.size(), 3u);
    EXPECT_EQ(sex->choices[2], "androgynous");
    EXPECT_EQ(row(list, "race"), nullptr);
    // The property index is the row's place in the described list, so applyProperty depends on the
    // order in which describe adds its rows.
    const auto index = static_cast<std::int32_t>(sex - list.data());

    // Written and read back, the unusual value stays.
    const std::string block = bytesOf([&](BOStream& o) { t.writeStream(o, false); });
    Reader r(block);
    t.readStream(r.in, false);
    EXPECT_EQ(t[Traits::Sex], 7);

    // An editor choice maps back; a text outside the three leaves the value.
    ToolBarParam value = *sex;
    ToolBarParam previous;
    value.choice = "robot";
    t.applyProperty(index, value, previous, false);
    EXPECT_EQ(t[Traits::Sex], 7);
    value.choice = "female";
    t.applyProperty(index, value, previous, false);
    // The choice is stored as its place in the list, and "female" comes second, which gives 1.
    EXPECT_EQ(t[Traits::Sex], 1);
}

}  // namespace
