/*
 * Writes WeaponMode records to bytes, reads them back and compares the results, for both stored
 * forms: the keyed stream (writeStream, readStream) and the binary form (writeWeaponMode,
 * readWeaponMode). The tests begin with a fully filled or a new mode, change the fields in
 * question, and pass the bytes to a Reader. The two forms treat a disabled mode and missing values
 * in their own ways, which the tests fix separately. The last tests cover the weapon light table
 * and the rows the editor shows for a mode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ToolBarParam.h"
#include "game/core/WeaponMode.h"
#include "game/core/tests/RulesFixture.h"

namespace {

using rulestest::bytesOf;
using rulestest::Reader;

/// A mode with a value other than its default in every field.
WeaponMode fullMode() {
    // A field that a stored form forgot would read back with its default, so a default value here
    // would hide the loss in the round trips.
    WeaponMode m;
    m.enabled = 1;
    m.displayName = "Burst";
    m.weaponSkill = "bigGuns";
    m.animationName = "Burst";
    m.rangeClass = "Long";
    m.maximumRange = 33.5f;
    m.spread = "Cone";
    m.accuracyBonus = -7;
    m.damageMultiplier = 1.25f;
    m.ammoUsage = 6;
    m.actionCostType = "Burst";
    m.canCallShot = 1;
    m.criticalChance = 4;
    m.knockOverMultiplier = 2.5f;
    m.impactFx = "sprites/fx/hit.spr";
    m.impactSoundFx = "bullet";
    m.hasProjectile = 1;
    m.destroyOnUse = 1;
    m.lightFx = "BurstBullet";
    return m;
}

std::string streamOf(EntityStreamStruct& record) {
    // ASSERT_TRUE leaves only the lambda, so after a failed write the bytes so far are still
    // returned and the calling test goes on. The record is not const because writing can change
    // it, as the impact sound test shows.
    return bytesOf([&](BOStream& out) { ASSERT_TRUE(record.writeStream(out, false)); });
}

TEST(WeaponModeTest, aDisabledModeWritesNoFieldsAndReadsBackWithItsConstructionValues) {
    WeaponMode disabled = fullMode();
    disabled.enabled = 0;
    // A record without fields supplies the expected bytes, so the framing of the stream does not
    // have to be spelled out here.
    EntityStreamStruct noFields;
    EXPECT_EQ(streamOf(disabled), streamOf(noFields));

    Reader reader(streamOf(disabled));
    WeaponMode read;
    ASSERT_TRUE(read.readStream(reader.in, false));
    EXPECT_EQ(read, WeaponMode());
    EXPECT_TRUE(read.rangeClass.empty());
    EXPECT_TRUE(read.spread.empty());
}

TEST(WeaponModeTest, anEnabledModeRoundTripsEveryFieldThroughTheStreamAndTheBinaryForm) {
    WeaponMode mode = fullMode();
    Reader stream(streamOf(mode));
    WeaponMode fromStream;
    ASSERT_TRUE(fromStream.readStream(stream.in, false));
    EXPECT_EQ(fromStream, mode);

    Reader binary(bytesOf([&](BOStream& out) { writeWeaponMode(out, mode); }));
    WeaponMode fromBinary;
    readWeaponMode(binary.in, fromBinary);
    // A failed read shows in the state of the stream, so that is checked before the fields are
    // compared.
    EXPECT_FALSE(binary.in.failed());
    EXPECT_EQ(fromBinary, mode);
}

TEST(WeaponModeTest, theStreamGivesAbsentKeysTheFieldListDefaults) {
    // Only the flag is stored: the rest takes the field list's defaults, not
    // the construction values.
    WeaponMode flagOnly;
    flagOnly.enabled = 1;
    // Both fields are empty after construction. They are set to the field list's defaults so that
    // they need no storing and the flag stays the only key.
    flagOnly.rangeClass = "Hand2Hand";
    flagOnly.spread = "None";
    Reader reader(streamOf(flagOnly));
    WeaponMode read;
    ASSERT_TRUE(read.readStream(reader.in, false));
    EXPECT_EQ(read.rangeClass, "Hand2Hand");
    EXPECT_EQ(read.spread, "None");
    EXPECT_EQ(read.animationName, "Single");
}

TEST(WeaponModeTest, aDisabledModeIsFiveBinaryBytes) {
    WeaponMode mode = fullMode();
    mode.enabled = 0;
    // The explicit length is needed because the constructor would otherwise stop at the first zero
    // byte and give a string of length 1.
    EXPECT_EQ(bytesOf([&](BOStream& out) { writeWeaponMode(out, mode); }), std::string("\x01\0\0\0\0", 5));
    Reader reader(std::string("\x01\0\0\0\0", 5));
    // Reading into a filled mode shows that the binary form of a disabled mode changes only the
    // flag: the other fields keep what the target held before, so a reused record keeps its old
    // values.
    WeaponMode read = fullMode();
    readWeaponMode(reader.in, read);
    WeaponMode expected = fullMode();
    expected.enabled = 0;
    EXPECT_EQ(read, expected);
}

TEST(WeaponModeTest, noImpactSoundIsStoredEmpty) {
    WeaponMode mode = fullMode();
    mode.impactSoundFx = "none";
    const std::string bytes = streamOf(mode);
    // Writing itself replaces "none" with an empty text in the record, so this check has to follow
    // streamOf.
    EXPECT_TRUE(mode.impactSoundFx.empty());
    Reader reader(bytes);
    WeaponMode read;
    ASSERT_TRUE(read.readStream(reader.in, false));
    EXPECT_TRUE(read.impactSoundFx.empty());
}

TEST(WeaponModeTest, aShortBinaryFormFailsTheStream) {
    std::string bytes = bytesOf([](BOStream& out) { writeWeaponMode(out, fullMode()); });
    // Cutting three bytes off the end leaves the beginning readable, so the failure arises late in
    // the read. The fields of the target are not checked after it.
    bytes.resize(bytes.size() - 3);
    Reader reader(bytes);
    WeaponMode read;
    readWeaponMode(reader.in, read);
    EXPECT_TRUE(reader.in.failed());
}

TEST(WeaponModeTest, theLightTableHasItsRowsInOrder) {
    std::vector<String> names;
    listWeaponLights(names);
    ASSERT_EQ(names.size(), 23u);
    EXPECT_EQ(names.front(), "None");
    EXPECT_EQ(names.back(), "RadialElectric");
    EXPECT_EQ(findWeaponLight(String("Flamer")), 21);
    // Names must match exactly, letter case included. A missing name gives -1 and not the index of
    // "None".
    EXPECT_EQ(findWeaponLight(String("flamer")), -1);
    EXPECT_EQ(findWeaponLight(String("Laser")), -1);
    const WeaponLight& plasma = weaponLights[findWeaponLight(String("SinglePlasma"))];
    EXPECT_STREQ(plasma.impact, "entities/lights/weapons/PlasmaImpact.ent");
    const WeaponLight& grenade = weaponLights[findWeaponLight(String("SmallGrenade"))];
    EXPECT_STREQ(grenade.muzzle, "");
    EXPECT_STREQ(grenade.impact, "entities/lights/weapons/SmallGrenade.ent");
}

// The editor shows every choice row with a value its list holds, so showing a
// mode changes nothing; "no sound" is "none" in the list and empty in the game.
TEST(WeaponModeTest, theEditorShowsNoImpactSoundAsNoneAndKeepsItEmpty) {
    WeaponMode mode = fullMode();
    mode.impactSoundFx = String();
    std::vector<ToolBarParam> rows;
    mode.describe(rows, false);
    // Without this flag the test would pass with nothing checked if no row had the label.
    bool found = false;
    for (const ToolBarParam& row : rows) {
        if (row.label != "Impact Sound FX") continue;
        found = true;
        EXPECT_EQ(row.choice, "none");
        EXPECT_NE(std::find(row.choices.begin(), row.choices.end(), row.choice), row.choices.end());
    }
    EXPECT_TRUE(found);
    // The replacement by "none" is made in the row only; describe leaves the mode as it was.
    EXPECT_TRUE(mode.impactSoundFx.empty());
}

}  // namespace
