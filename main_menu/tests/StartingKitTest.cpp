// The starting kit of a new campaign: every row names a starter template
// that makes an item, and a character receives the group everyone gets plus
// the groups of its tagged skills, equipped where the rows say.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/generators/entities/StarterTemplates.h"
#include "data/generators/missions/SkirmishMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "main_menu/StartingKit.h"
#include "main_menu/tests/StarterDataWorld.h"

namespace {

// Fixture for giving kits in the starter data's world. Its helpers reduce both sides to maps from
// template path to amount, so what a character holds and what the rows promise can be compared in
// one step, whatever order or stacks the items ended up in.
class StartingKitTest : public StarterDataWorldTest {
protected:
    /// A starter character with exactly the skills tagged.
    Actor* characterTagging(const std::vector<int>& skills) {
        auto* actor = skirmishgen::fromTemplate<Actor>(startertemplates::kHumanCharacter);
        if (actor == nullptr) return nullptr;
        // This is a copy, so the new tags reach the actor only through setAttributes below.
        Attributes base = actor->getBaseAttributes();
        // Tags from the template are cleared first; one left set would bring in a group the test
        // does not expect.
        base.skills.tags.fill(0);
        for (int skill : skills) base.skills.tags[static_cast<std::size_t>(skill)] = 1;
        actor->setAttributes(base);
        return actor;
    }

    /// Template path to the number of items the character holds of it, worn or carried.
    static std::map<std::string, std::int32_t> heldItems(Actor& actor) {
        std::map<std::string, std::int32_t> held;
        const auto count = [&](EntityHandle handle) {
            Entity* item = liveEntity(handle);
            if (item == nullptr) return;
            // An item that reports a count of 0 still adds 1, while a stack of 48 adds 48.
            held[item->entPath.c_str()] += std::max(item->getCount(), 1);
            // Rounds in a gun's magazine are held too.
            if (item->isWeapon() && item->getAmmoCount() > 0)
                held[std::string("loaded ") + item->entPath.c_str()] += item->getAmmoCount();
        };
        // Worn items and the inventory go into the same tally. Handles with no live entity behind
        // them, such as an empty slot's, are skipped by the lambda.
        for (EntityHandle slot : actor.equipment.get()) count(slot);
        for (EntityHandle item : actor.getInventory(true)) count(item);
        return held;
    }

    /// What the rows of the groups add up to.
    static std::map<std::string, std::int32_t> rowsOf(const std::vector<std::size_t>& groups) {
        std::map<std::string, std::int32_t> expected;
        // Rows naming the same template add up, within a group or across groups: rows of 48 and 12
        // would give one entry of 60.
        for (std::size_t index : groups)
            for (const startingkit::KitRow& row : startingkit::group(index)) expected[row.templatePath] += row.count;
        return expected;
    }

    /// The entities in play in the World's table.
    std::size_t liveEntityCount() const {
        // Meaningful as a difference: the tests take it before and after giving items to see how
        // many entities were left in play.
        std::size_t live = 0;
        for (std::size_t i = 1; i < world.table().size(); ++i)
            if (liveEntity(world.handleOfSlot(i)) != nullptr) ++live;
        return live;
    }
};

TEST_F(StartingKitTest, fiftyRowsInTheGroupsOfEveryoneAndTheEighteenSkillsEachMakingAnItem) {
    // Group 0 is everyone's; the group of the skill with index i is 1 + i, which makes 19 groups
    // for 18 skills. The sizes add up to the 50 rows checked below.
    const std::size_t sizes[startingkit::kGroupCount] = {6, 2, 2, 2, 3, 2, 3, 3, 3, 1, 2, 2, 3, 3, 3, 4, 3, 1, 2};
    std::size_t rows = 0;
    for (std::size_t i = 0; i < startingkit::kGroupCount; ++i) {
        EXPECT_EQ(startingkit::group(i).size(), sizes[i]) << "group " << i;
        rows += startingkit::group(i).size();
    }
    EXPECT_EQ(rows, 50u);
    // An index one past the last group must give an empty group.
    EXPECT_TRUE(startingkit::group(startingkit::kGroupCount).empty());
    // The order of these rows matters beyond this test: the others take row 0 as the gun, rows 0
    // to 2 as the worn items and row 3 as the rounds.
    const auto first = startingkit::group(0);
    EXPECT_EQ(first[0].equipSlot, 0);
    EXPECT_EQ(first[1].equipSlot, 1);
    EXPECT_EQ(first[2].equipSlot, 2);
    EXPECT_EQ(first[3].count, 48);
    for (const char* path : startingkit::templatePaths()) {
        Entity* item = liveEntity(createEntityFromFile(String(path), -1));
        ASSERT_NE(item, nullptr) << path;
        EXPECT_TRUE(item->isCollectable()) << path;
    }
}

TEST_F(StartingKitTest, aCharacterGetsTheFirstGroupAndTheGroupsOfItsTaggedSkills) {
    struct Case {
        const char* name;
        std::vector<int> tagged;
        std::vector<std::size_t> groups;
    };
    const int sneak = Skills::findIndex(String("sneak"));
    const int traps = Skills::findIndex(String("traps"));
    const Case cases[] = {
        {"no tag", {}, {0}},
        {"sneak", {sneak}, {0, 1 + static_cast<std::size_t>(sneak)}},
        {"sneak and traps",
         {sneak, traps},
         {0, 1 + static_cast<std::size_t>(sneak), 1 + static_cast<std::size_t>(traps)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* actor = characterTagging(c.tagged);
        ASSERT_NE(actor, nullptr);
        // Taken after the character is made, so the difference below covers only what the kit
        // adds.
        const std::size_t before = liveEntityCount();
        giveStartingKit(actor->getHandle());
        // The pistol in hand is loaded from the kit's rounds, the rest carried as spares.
        std::map<std::string, std::int32_t> expected = rowsOf(c.groups);
        Entity* gun = liveEntity(actor->equipment.get()[0]);
        ASSERT_NE(gun, nullptr);
        const std::int32_t loaded = gun->getAmmoCount();
        EXPECT_GT(loaded, 0) << "a loaded gun, not NO AMMO";
        // Loaded rounds move from the spare entry to one of their own, keyed by the gun's path. If
        // 12 of 48 rounds are loaded, the map expects 12 loaded and 36 spare.
        expected["loaded " + std::string(startingkit::group(0)[0].templatePath)] = loaded;
        expected[startingkit::group(0)[3].templatePath] -= loaded;
        // The maps must match exactly, so an entry left at 0 would have no counterpart among the
        // held items.
        EXPECT_GT(expected[startingkit::group(0)[3].templatePath], 0) << "spare rounds";
        EXPECT_EQ(heldItems(*actor), expected);
        // Every item made is held: none is left lying in the World (the magazine's rounds are one more).
        std::size_t rows = 0;
        for (std::size_t g : c.groups) rows += startingkit::group(g).size();
        // An upper bound, since rows may share a stack: with group 0 alone, at most 6 + 1 new
        // entities. The subtraction is unsigned, so a drop below the starting count would wrap to
        // a huge number and fail as well.
        EXPECT_LE(liveEntityCount() - before, rows + 1);
        // An empty slot gives an empty string, so the comparison fails with a message and no null
        // is dereferenced.
        const auto worn = [&](int slot) {
            Entity* item = liveEntity(actor->equipment.get()[static_cast<std::size_t>(slot)]);
            return item != nullptr ? std::string(item->entPath.c_str()) : std::string();
        };
        EXPECT_EQ(worn(0), startingkit::group(0)[0].templatePath);
        EXPECT_EQ(worn(1), startingkit::group(0)[1].templatePath);
        EXPECT_EQ(worn(2), startingkit::group(0)[2].templatePath);
    }
}

TEST_F(StartingKitTest, eachPremadeOfTheNewCampaignHasTaggedSkillsAndTakesTheirKitsAndALoadedGun) {
    for (const char* path : {"entities/premades/Wren.ent", "entities/premades/Vesh.ent"}) {
        SCOPED_TRACE(path);
        // The cast passes null through, so the assertion below catches both a file that makes
        // nothing and an entity that is not an Actor.
        auto* premade = dynamic_cast<Actor*>(liveEntity(createEntityFromFile(String(path), -1)));
        ASSERT_NE(premade, nullptr);
        // Built from the premade's own tags, by the same 1 + skill rule; three tags and everyone's
        // group make 4.
        std::vector<std::size_t> groups{0};
        for (int skill = 0; skill < Skills::kCount; ++skill)
            if (premade->getBaseAttributes().skills.tags[static_cast<std::size_t>(skill)] != 0)
                groups.push_back(1 + static_cast<std::size_t>(skill));
        EXPECT_EQ(groups.size(), 4u) << "three tagged skills";
        giveStartingKit(premade->getHandle());
        // Each tagged skill's group is given.
        const std::map<std::string, std::int32_t> held = heldItems(*premade);
        // Only presence is checked here: count on a map is 1 for a key that exists, whatever
        // amount is held.
        for (std::size_t g : groups)
            for (const startingkit::KitRow& row : startingkit::group(g))
                EXPECT_EQ(held.count(row.templatePath), 1u) << row.templatePath;
        Entity* gun = liveEntity(premade->equipment.get()[0]);
        ASSERT_NE(gun, nullptr);
        EXPECT_GT(gun->getAmmoCount(), 0) << "a loaded gun, not NO AMMO";
        // Sums ammunition of any kind in the inventory; rounds in the magazine are not included.
        std::int32_t spare = 0;
        for (EntityHandle item : premade->getInventory(true))
            if (Entity* rounds = liveEntity(item); rounds != nullptr && rounds->isAmmo()) spare += rounds->getCount();
        EXPECT_GT(spare, 0) << "spare rounds";
    }
}

// Covers both ways a gift can fail: a template path that makes nothing for a real character, and a
// real template for an empty handle. The unchanged entity count shows that the second leaves no
// ownerless item in the World.
TEST_F(StartingKitTest, aMissingTemplateOrCharacterGivesNothing) {
    Actor* actor = characterTagging({});
    ASSERT_NE(actor, nullptr);
    const std::size_t before = liveEntityCount();
    giveStartingItem(actor->getHandle(), String("entities/items/none.ent"), 3, 0);
    giveStartingItem(EntityHandle(), String(startingkit::group(0)[0].templatePath), 1, 0);
    EXPECT_TRUE(heldItems(*actor).empty());
    EXPECT_EQ(liveEntityCount(), before);
}

}  // namespace
