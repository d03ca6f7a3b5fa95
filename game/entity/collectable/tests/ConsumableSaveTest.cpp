// A consumable running its stages through a saved game: saved and loaded in
// any stage, it takes off exactly what it added, as an uninterrupted run does.

#include <gtest/gtest.h>

#include "game/entity/EntityLookup.h"
#include "game/entity/collectable/Consumable.h"
#include "game/entity/collectable/tests/ItemFixture.h"
#include "game/net/LocalServer.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/World.h"
#include "game/world/tests/MissionFixture.h"

namespace {

using missiontest::MissionFileTest;

std::int32_t firstAid(Entity& e) { return e.getAttributes().skills[Skills::FirstAid]; }

/// Four stages of a minute each, the second at half strength, and an addiction.
Consumable* fourStageDose() {
    // The stages are left enabled as they come, and an addiction chance of 100 makes the fourth
    // stage follow on each run, so all four take part.
    Consumable* item = Consumable::createRegistered();
    item->chanceOfAddiction = 100;
    // Raw raises, before the multiplier. Stage 1 asks for 5 at half strength, 2.5, which the test
    // expects to show as 2.
    const std::int32_t raise[Consumable::kStageCount] = {3, 5, 7, -2};
    for (int i = 0; i < Consumable::kStageCount; ++i) {
        Consumable::Stage& stage = item->stages[static_cast<std::size_t>(i)];
        stage.duration = 1;
        stage.modifiers.skills[Skills::FirstAid] = raise[i];
    }
    item->stages[1].multiplier = 0.5f;
    return item;
}

/// Runs the World clock to the carrier's next due time and ticks it.
void endStage(World& world, EntityHandle handle) {
    // Looked up by handle on each call, because after a load the handle stands for a newly created
    // entity. A failed ASSERT here returns from this helper only, not from the test.
    Entity* carrier = liveEntity(handle);
    ASSERT_NE(carrier, nullptr);
    // Jumping straight to the due time ends exactly one stage per call, whatever its length.
    world.gameClock = static_cast<std::int64_t>(carrier->nextGameThink);
    carrier->update();
}

TEST_F(MissionFileTest, aRunningConsumableSavedInAnyStageTakesOffExactlyWhatItAdded) {
    missiongen::Options options;
    options.entities = 0;
    ASSERT_TRUE(missiongen::fillWorld(*world, options));
    // This blank mission is written once and loaded at the top of each pass, so no pass inherits
    // entities from the one before.
    ASSERT_TRUE(world->save(String("empty.mis"), nullptr, nullptr, nullptr));
    missiongen::removeAllEntities(*world);
    Client client;
    LocalServer server{client};
    client.started = true;
    client.singleStep = true;

    // What the skill is in each stage of an uninterrupted run.
    const std::int32_t during[Consumable::kStageCount] = {3, 2, 7, -2};
    for (std::int32_t savedIn = 0; savedIn < Consumable::kStageCount; ++savedIn) {
        ASSERT_EQ(loadError("empty.mis", true, &client), "");
        itemtest::Wearer* user = itemtest::Wearer::make();
        user->playerIndex = 1;
        user->sheet.recalculate();
        // Read after recalculate() and before the use, so later differences come from the dose
        // alone.
        const std::int32_t before = firstAid(*user);
        Consumable* item = fourStageDose();
        ASSERT_EQ(user->addToInventory(item->getHandle(), 1, 1).code, 0);
        // Handles are kept because user and item point into the world that is removed below; past
        // the load, only lookups by handle may be used.
        const EntityHandle userHandle = user->getHandle();
        const EntityHandle itemHandle = item->getHandle();
        ASSERT_EQ(user->useEntity(itemHandle, userHandle).code, 0);
        // Ending savedIn stages leaves the dose in the stage of that number: for 2, stages 0 and 1
        // end and the skill stands 7 above before.
        for (std::int32_t stage = 0; stage < savedIn; ++stage) endStage(*world, itemHandle);
        ASSERT_EQ(item->state, savedIn);
        ASSERT_EQ(firstAid(*user), before + during[savedIn]) << savedIn;

        SaveHeader header;
        ASSERT_TRUE(world->save(String("dose.sav"), nullptr, &header, &client));
        // The world is emptied before loading, so what the handles find afterwards can only have
        // come from dose.sav.
        missiongen::removeAllEntities(*world);
        world->reset();
        ASSERT_EQ(loadError("dose.sav", true, &client), "");

        Entity* loadedUser = liveEntity(userHandle);
        auto* loadedItem = dynamic_cast<Consumable*>(liveEntity(itemHandle));
        ASSERT_NE(loadedUser, nullptr);
        ASSERT_NE(loadedItem, nullptr) << savedIn;
        EXPECT_EQ(loadedItem->state, savedIn);
        EXPECT_EQ(loadedItem->attached, userHandle);
        // If this came back as 1, taking stage 1 off at full strength would remove 5 where 2 was
        // added.
        EXPECT_EQ(loadedItem->stages[1].multiplier, 0.5f);
        EXPECT_EQ(firstAid(*loadedUser), before + during[savedIn]) << savedIn;
        // The stage in progress must end too, so the count starts at savedIn: four ends for 0, one
        // for 3.
        for (std::int32_t stage = savedIn; stage < Consumable::kStageCount; ++stage) endStage(*world, itemHandle);
        world->flushDeletedEntities();
        EXPECT_EQ(liveEntity(itemHandle), nullptr) << savedIn;
        // Looked up again after the flush, so a user deleted along with its dose fails here
        // instead of being read through an old pointer.
        loadedUser = liveEntity(userHandle);
        ASSERT_NE(loadedUser, nullptr);
        EXPECT_EQ(firstAid(*loadedUser), before) << savedIn;
        missiongen::removeAllEntities(*world);
        world->reset();
    }
}

}  // namespace
