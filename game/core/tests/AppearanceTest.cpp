/*
 * Checks the appearance rules that take a race, by its table index or by its name, and decide what
 * it may wear or hold, how it may pose, how big it counts and which sprite file shows it. Each
 * test walks a table of cases and compares the answers with the expected ones. The group test
 * passes the index straight on; the others turn it into a name through the race table first, and
 * swap a negative index for a name the table lacks. A failure prints the race index of its case.
 */
#include <gtest/gtest.h>

#include "game/core/Appearance.h"
#include "game/core/GameData.h"

namespace {

// Reads the name from the table, so a case stays tied to its row even if the row is renamed. The
// index is not checked, so callers keep -1 away from it.
String race(int index) { return String(GameData::raceTable[index].name); }

TEST(AppearanceTest, raceGroupsByIndex) {
    // The rows sit at the ends of the index ranges: 0 to 15 humanoid, 16 to 19 creature, 20 to 27
    // robot, 28 to 33 creature, 34 to 39 in no group. Beyond those, single indices answer for
    // themselves: 40 and 44 humanoid, 41 creature. No row expects two groups at once.
    const struct {
        int race;
        bool humanoid, robot, creature;
    } cases[] = {
        {0, true, false, false},   {15, true, false, false},  {16, false, false, true},  {19, false, false, true},
        {20, false, true, false},  {27, false, true, false},  {28, false, false, true},  {33, false, false, true},
        {34, false, false, false}, {39, false, false, false}, {40, true, false, false},  {41, false, false, true},
        {42, false, false, false}, {44, true, false, false},  {45, false, false, false}, {46, false, false, false},
        {-1, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isHumanoidRaceIndex(c.race), c.humanoid) << c.race;
        EXPECT_EQ(isRobotRaceIndex(c.race), c.robot) << c.race;
        EXPECT_EQ(isCreatureRaceIndex(c.race), c.creature) << c.race;
    }
}

TEST(AppearanceTest, itemTypesByRaceAndPosture) {
    // Posture counts as well as race and item: race 3 may hold a Club standing but not prone, and
    // race 20 keeps a Rifle when prone but not a Minigun.
    const struct {
        int race;  // -1: a name not in the table
        const char* item;
        const char* posture;
        bool supported;
    } cases[] = {
        {20, "Rifle", "Stand", true},        {20, "Rifle", "Prone", true},
        {20, "Minigun", "Prone", false},     {20, "Leather", "Stand", false},
        {20, "Toaster", "Stand", true},      {9, "Pistol", "Stand", false},
        {9, "Pistol", "Prone", false},       {9, "Heavy", "Stand", true},
        {9, "Brakka", "Stand", true},        {9, "Metal", "Stand", false},
        {12, "Pistol", "Stand", true},       {12, "SMG", "Stand", false},
        {12, "Toaster", "Stand", false},     {5, "Unarmed", "Prone", false},
        {5, "None", "Prone", true},          {30, "", "Stand", true},
        {30, "Knife", "Stand", false},       {0, "Power", "Crouch", true},
        {0, "Raider", "Stand", false},       {4, "Raider", "Stand", true},
        {4, "Reclaimer", "Stand", true},     {4, "Sereth", "Stand", false},
        {1, "Sereth", "Stand", true},        {1, "Leather", "Stand", false},
        {1, "Environmental", "Stand", true}, {44, "Brakka", "Stand", true},
        {45, "Toaster", "Stand", true},      {3, "Club", "Stand", true},
        {3, "Club", "Prone", false},         {3, "Metal", "Stand", false},
        {-1, "None", "Stand", true},         {-1, "Unarmed", "Crouch", true},
        {-1, "Pistol", "Stand", false},
    };
    for (const auto& c : cases) {
        // An unknown name is no error: it still gets "None" and "Unarmed", and is refused a
        // Pistol.
        const String name = c.race < 0 ? String("Martian") : race(c.race);
        EXPECT_EQ(raceSupportsItemType(name, String(c.item), String(c.posture)), c.supported)
            << c.race << " " << c.item << " " << c.posture;
    }
}

TEST(AppearanceTest, posturesAndSizeClasses) {
    // The postures are judged one by one, since races 10 and 40 stand but neither crouch nor lie
    // prone. Race 17 takes none of the three although its neighbour 16 takes them all, and an
    // unknown name gets all three and the normal size.
    const struct {
        int race;
        bool stands, crouches, liesProne;
        const char* size;
    } cases[] = {
        {0, true, true, true, "normal"},    {10, true, false, false, "normal"}, {40, true, false, false, "large"},
        {17, false, false, false, "small"}, {21, false, false, false, "large"}, {34, false, false, false, "large"},
        {41, false, false, false, "small"}, {28, false, false, false, "small"}, {20, true, true, true, "normal"},
        {16, true, true, true, "normal"},   {35, true, true, true, "normal"},   {-1, true, true, true, "normal"},
    };
    for (const auto& c : cases) {
        const String name = c.race < 0 ? String("Martian") : race(c.race);
        EXPECT_EQ(appearanceSupportsPosture(name, String("Stand")), c.stands) << c.race;
        EXPECT_EQ(appearanceSupportsPosture(name, String("Crouch")), c.crouches) << c.race;
        EXPECT_EQ(appearanceSupportsPosture(name, String("Prone")), c.liesProne) << c.race;
        EXPECT_EQ(getAppearanceSizeClass(name), c.size) << c.race;
    }
}

TEST(AppearanceTest, spritePathsFollowRaceSexAndArmour) {
    const String body2 = race(2);
    // Armour and sex join into the file name: "Leather" and "Female" on race 4 give
    // LeatherFemale.spr. Power and Environmental drop the sex. Race 1 shows its own sprite over
    // Leather but not over Power, while race 9 keeps its own even in Power.
    const struct {
        const char* sex;
        int race;
        const char* armour;
        String path;
    } cases[] = {
        {"Thing", 0, "", String("sprites/characters/") + "Human" + "Thing.spr"},
        {"Thing", 0, "Power", String("sprites/characters/Power.spr")},
        {"Female", 4, "Leather", String("sprites/characters/LeatherFemale.spr")},
        {"Male", 7, "Metal", String("sprites/characters/MetalMale.spr")},
        {"Male", 2, "Environmental", String("sprites/characters/Environmental.spr")},
        {"Male", 1, "Leather", String("sprites/characters/Sereth.spr")},
        {"Female", 1, "Power", String("sprites/characters/Power.spr")},
        {"Female", 14, "Metal", String("sprites/characters/MinerFemale.spr")},
        {"Male", 8, "Leather", String("sprites/characters/ReclaimerMale.spr")},
        {"Female", 9, "Power", String("sprites/characters/Brakka.spr")},
        {"Male", 42, "", String("sprites/characters/Dummy.spr")},
        {"Thing", 28, "", String("sprites/critters/Dog.spr")},
        {"Thing", 41, "", String("sprites/critters/Wolf.spr")},
        {"Thing", 23, "", String("sprites/robots/Scurry.spr")},
        {"Thing", 34, "", String()},
        {"Thing", 43, "", String()},
        {"Male", 44, "Power", String()},
        {"Thing", -1, "", String()},
    };
    for (const auto& c : cases) {
        const String name = c.race < 0 ? String("Martian") : race(c.race);
        EXPECT_EQ(buildCharacterSpritePath(String(c.sex), name, String(c.armour)), c.path) << c.race;
    }
}

}  // namespace
