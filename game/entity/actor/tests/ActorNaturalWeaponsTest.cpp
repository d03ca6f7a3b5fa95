// The punch and kick weapons made from the starter data's templates.
#include <gtest/gtest.h>

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/core/GameData.h"
#include "game/entity/actor/tests/ActorItemsFixture.h"
#include "game/entity/collectable/Weapon.h"
#include "game/world/MissionFile.h"
#include "tests/support/WarningCapture.h"

namespace {

using itemtest::ActorItemsTest;
using itemtest::LimbActor;

// Loads the starter data for each test, so the weapons come from its real race tables and
// templates. The file opener and the game data are shared by the whole program, so both are put
// back afterwards.
class NaturalWeaponsTest : public ActorItemsTest {
protected:
    void SetUp() override {
        ActorItemsTest::SetUp();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        // Has to be in place before load(), which reads the dictionaries through it. The call
        // hands back the opener it replaces, kept for TearDown().
        previous_ = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        ASSERT_TRUE(gameData().load());
    }
    void TearDown() override {
        Dictionary::setFileOpener(std::move(previous_));
        gameData().resetForTests();
        ActorItemsTest::TearDown();
    }

private:
    Dictionary::FileOpener previous_;
};

// With nothing else in hand, the first hand slot gives the punch weapon.
TEST_F(NaturalWeaponsTest, anActorGetsUnremovablePunchAndKickWeaponsOfItsRace) {
    LimbActor* actor = LimbActor::make();
    testsupport::WarningCapture warnings;
    actor->createNaturalWeapons();
    auto* punch = dynamic_cast<Weapon*>(actor->punchWeapon.resolve());
    auto* kick = dynamic_cast<Weapon*>(actor->kickWeapon.resolve());
    ASSERT_NE(punch, nullptr);
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(punch->displayName, "punch");
    EXPECT_EQ(kick->displayName, "kick");
    EXPECT_TRUE(punch->isUnarmedWeapon());
    EXPECT_FALSE(punch->canBeRemoved());
    EXPECT_FALSE(kick->canBeRemoved());
    EXPECT_EQ(actor->getHandItem(0), punch->getHandle());
    EXPECT_EQ(warnings.count(), 0u);

    // Made again, the old ones go.
    EntityHandle oldPunch = actor->punchWeapon;
    actor->createNaturalWeapons();
    EXPECT_NE(actor->punchWeapon, oldPunch);
    // A removed entity may be gone from the table or still be there marked as deleted, and either
    // will do.
    EXPECT_TRUE(oldPunch.resolve() == world->getNullEntity() || oldPunch.resolve()->deleted);
}

// Both ways to fail leave the handle null and give a warning: a race not found in the table, and a
// row whose index has no entity behind it.
TEST_F(NaturalWeaponsTest, aRaceWithoutARowOrAnIndexPastTheListGivesNoWeapon) {
    // Stingers have a row in neither table.
    LimbActor* stinger = LimbActor::make();
    stinger->itemType = "Stinger";
    testsupport::WarningCapture warnings;
    stinger->createNaturalWeapons();
    EXPECT_TRUE(stinger->punchWeapon.isNull());
    EXPECT_TRUE(stinger->kickWeapon.isNull());
    EXPECT_TRUE(warnings.contains("Unable to find race Stinger, in unarmed table"));
    EXPECT_TRUE(warnings.contains("Incorrect kick entity returned"));

    // A table row naming an entity past the list.
    gameData().punchEntities.resize(0);
    LimbActor* actor = LimbActor::make();
    warnings.clear();
    actor->createNaturalWeapons();
    EXPECT_TRUE(actor->punchWeapon.isNull());
    EXPECT_TRUE(warnings.contains("Incorrect punch entity returned"));
}

}  // namespace

namespace {

// A plain item and not a weapon is stored as the punch weapon, so a remade one could not pass for
// it. The kick handle stays null, which shows that a restored start does not fill gaps either.
TEST_F(NaturalWeaponsTest, aStartingActorMakesThemButALoadedSaveKeepsItsOwn) {
    LimbActor* actor = LimbActor::make();
    actor->start();
    EXPECT_NE(dynamic_cast<Weapon*>(actor->punchWeapon.resolve()), nullptr);
    EXPECT_NE(dynamic_cast<Weapon*>(actor->kickWeapon.resolve()), nullptr);

    LimbActor* loaded = LimbActor::make();
    EntityHandle stored = itemtest::TestItem::make()->getHandle();
    loaded->punchWeapon = stored;
    loaded->startRestored();
    EXPECT_EQ(loaded->punchWeapon, stored);
    EXPECT_TRUE(loaded->kickWeapon.isNull());
}

}  // namespace
