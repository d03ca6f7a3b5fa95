/*
 * Checks ActorStatus in three respects: reaching entries by name, clamping them against an
 * Attributes record, and passing them through the plain binary form and the entity stream. Neither
 * stored form carries overdosePoints, so the round trips first expect 0 there and then set the
 * field by hand, which lets one whole-record comparison cover the rest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/ActorStatus.h"
#include "game/core/attribs/Attributes.h"
#include "game/core/tests/RulesFixture.h"
#include "tests/support/ByteBuilder.h"

namespace {

using rulestest::bytesOf;
using rulestest::Reader;
using testsupport::ByteBuilder;

TEST(ActorStatusTest, entriesAreReachedByName) {
    // The stale entry shows that listNames replaces the vector's contents: appending would give
    // nine names.
    std::vector<String> names{String("stale")};
    ActorStatus::listNames(names);
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names[2], "actionPoints");
    EXPECT_EQ(names[7], "overdosePoints");

    ActorStatus s;
    s.actionPoints = 4.75f;
    EXPECT_EQ(s.getValue(String("actionPoints")), 4);
    s.addToValue(String("actionPoints"), -1);
    EXPECT_FLOAT_EQ(s.actionPoints, 3.75f);
    // Separates truncation from rounding down: -0.5 has to read as 0, where a floor would give -1.
    s.actionPoints = -0.5f;
    EXPECT_EQ(s.getValue(String("actionPoints")), 0);

    for (const String& name : names) s.addToValue(name, 2);
    EXPECT_EQ(s.hitPoints, 2);
    EXPECT_EQ(s.overdosePoints, 2);
    EXPECT_EQ(s.getValue(String("poisonLevel")), 2);
    const ActorStatus before = s;
    // goneUpLevel is a field without a name entry, and "HitPoints" differs from the real key only
    // in case. Both additions have to leave the whole record unchanged.
    s.addToValue(String("goneUpLevel"), 1);
    s.addToValue(String("HitPoints"), 1);
    EXPECT_EQ(s, before);
    EXPECT_EQ(s.getValue(String("goneUpLevel")), 0);
}

TEST(ActorStatusTest, clampKeepsEachEntryInItsLimits) {
    Attributes current;
    current.derived[Derived::MaxHitPoints] = 25;
    current.derived[Derived::MaxActionPoints] = 8;
    // Each row builds its records with lambdas called on the spot, so it sets only the fields that
    // matter and the others keep their defaults.
    const struct {
        ActorStatus in;
        ActorStatus out;
    } cases[] = {
        {[] {
             ActorStatus s;
             s.bandageLevel = 7;
             return s;
         }(),
         [] {
             ActorStatus s;
             s.bandageLevel = 3;
             return s;
         }()},
        {[] {
             ActorStatus s;
             s.bandageLevel = -2;
             return s;
         }(),
         ActorStatus()},
        {[] {
             ActorStatus s;
             s.radLevel = 9;
             // The 900 points have to stay although the level drops from 9 to 5: the two are
             // limited separately.
             s.radPoints = 900;
             return s;
         }(),
         [] {
             ActorStatus s;
             s.radLevel = 5;
             s.radPoints = 900;
             return s;
         }()},
        {[] {
             ActorStatus s;
             // Negative radiation and poison levels pass through, unlike bandageLevel and
             // overdosePoints, which are raised to 0.
             s.radLevel = -4;
             s.poisonLevel = -3;
             return s;
         }(),
         [] {
             ActorStatus s;
             s.radLevel = -4;
             s.poisonLevel = -3;
             return s;
         }()},
        {[] {
             ActorStatus s;
             s.overdosePoints = -5;
             return s;
         }(),
         ActorStatus()},
        {[] {
             ActorStatus s;
             s.hitPoints = 30;
             return s;
         }(),
         [] {
             ActorStatus s;
             s.hitPoints = 25;
             return s;
         }()},
        {[] {
             ActorStatus s;
             // Hit points have an upper limit only, so -10 stays.
             s.hitPoints = -10;
             return s;
         }(),
         [] {
             ActorStatus s;
             s.hitPoints = -10;
             return s;
         }()},
        {[] {
             ActorStatus s;
             s.actionPoints = 8.5f;
             s.goneUpLevel = 1;
             return s;
         }(),
         [] {
             ActorStatus s;
             s.actionPoints = 8.0f;
             s.goneUpLevel = 1;
             return s;
         }()},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ActorStatus s = cases[i].in;
        s.clampToAttributes(current);
        EXPECT_EQ(s, cases[i].out) << "case " << i;
    }
}

TEST(ActorStatusTest, binaryFormIsThirtyThreeBytesWithoutOverdose) {
    ActorStatus s;
    s.hitPoints = 21;
    s.bandageLevel = 2;
    s.actionPoints = 3.5f;
    s.radPoints = 40;
    s.radLevel = 1;
    s.poisonPoints = 9;
    s.poisonLevel = 2;
    // A nonzero value here proves the field is left out of the bytes, which hold eight four-byte
    // values and one flag byte: 8 x 4 + 1 = 33.
    s.overdosePoints = 12;
    s.goneUpLevel = 1;
    const std::string bytes = bytesOf([&](BOStream& out) { writeActorStatus(out, s); });
    EXPECT_EQ(bytes, ByteBuilder().i32(1).i32(21).i32(2).f32(3.5f).i32(40).i32(1).i32(9).i32(2).u8(1).str());

    Reader r(bytes);
    ActorStatus back;
    readActorStatus(r.in, back);
    EXPECT_FALSE(r.in.failed());
    EXPECT_EQ(back.overdosePoints, 0);
    back.overdosePoints = 12;
    EXPECT_EQ(back, s);

    // A short stream reads the missing values as 0 and fails.
    Reader cut(bytes.substr(0, 14));
    // Fourteen bytes hold the version, hitPoints, bandageLevel and half of actionPoints. Starting
    // from a copy of s shows that the missing fields are overwritten with 0, while overdosePoints
    // keeps its 12 because the reader does not touch it.
    ActorStatus partial = s;
    readActorStatus(cut.in, partial);
    EXPECT_TRUE(cut.in.failed());
    EXPECT_EQ(partial.hitPoints, 21);
    EXPECT_EQ(partial.bandageLevel, 2);
    EXPECT_EQ(partial.actionPoints, 0.0f);
    EXPECT_EQ(partial.goneUpLevel, 0);
    EXPECT_EQ(partial.overdosePoints, 12);
}

TEST(ActorStatusTest, entityStreamCarriesEverythingButOverdose) {
    ActorStatus s;
    s.hitPoints = 5;
    s.actionPoints = 1.25f;
    s.poisonLevel = 4;
    s.overdosePoints = 6;
    s.goneUpLevel = 1;
    const std::string block = bytesOf([&](BOStream& out) { EXPECT_TRUE(s.writeStream(out, false)); });
    Reader r(block);
    ActorStatus back;
    EXPECT_TRUE(back.readStream(r.in, false));
    EXPECT_EQ(back.overdosePoints, 0);
    back.overdosePoints = 6;
    EXPECT_EQ(back, s);
}

}  // namespace
