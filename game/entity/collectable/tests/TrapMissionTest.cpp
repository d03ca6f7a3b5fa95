// Armed traps through a mission file: loading rebuilds the World's list of
// armed trigger mines and the link of an item trap to the object it is on.

#include <gtest/gtest.h>

#include "game/entity/collectable/GenericItem.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/collectable/tests/ItemFixture.h"
#include "game/net/LocalServer.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/World.h"
#include "game/world/tests/MissionFixture.h"

namespace {

using missiontest::MissionFileTest;

// Sets the activated flag directly instead of calling arm, so nothing else that arming does takes
// place. That work, such as entering the World's list, is what the load has to do.
Trap* armedTrap(const char* kind, const Vector3& at, float frequency) {
    Trap* trap = Trap::createRegistered();
    trap->itemType = String(kind);
    trap->displayName = String(kind);
    trap->frequency = frequency;
    trap->setWorldPosition(at);
    trap->farCorner = trap->position + Integer3(4, 4, 4);
    trap->updateMapCells();
    trap->activated = true;
    return trap;
}

// Returns the first match in table order, passing over empty slots and entities already marked
// deleted, or null if none fits.
template <class Find>
Entity* findEntity(World& world, Find find) {
    for (const EntityTableSlot& slot : world.table()) {
        if (slot.entity != nullptr && !slot.entity->deleted && find(*slot.entity)) return slot.entity;
    }
    return nullptr;
}

TEST_F(MissionFileTest, loadingAMissionRearmsItsTrapsInTheWorld) {
    missiongen::Options options;
    // No generated entities, so the traps found after the load are the ones placed here.
    options.entities = 0;
    ASSERT_TRUE(missiongen::fillWorld(*world, options));
    Entity* crate = GenericItem::createRegistered();
    crate->displayName = String("crate");
    crate->setWorldPosition(Vector3(30.0f, 0.0f, 30.0f));
    crate->farCorner = crate->position + Integer3(4, 4, 4);
    crate->updateMapCells();
    // The two mines differ in frequency, which tells them apart after the load and reveals their
    // order in the rebuilt list.
    armedTrap("Trigger Mine", Vector3(20.0f, 0.0f, 20.0f), 4.0f);
    armedTrap("Trigger Mine", Vector3(24.0f, 0.0f, 20.0f), 5.0f);
    Trap* onCrate = armedTrap("Item Trap", Vector3(30.0f, 0.0f, 30.0f), 0.0f);
    // In a mission the object a trap is on is its "Attached" entity.
    onCrate->attached = crate->getHandle();
    ASSERT_TRUE(world->save(String("traps.mis"), nullptr, nullptr, nullptr)) << warnings.lines().size();
    missiongen::removeAllEntities(*world);
    // Emptied by hand so that stale handles cannot pass for entries made by the load.
    world->armedTraps.clear();

    ASSERT_EQ(loadError("traps.mis"), "");
    ASSERT_EQ(world->armedTraps.size(), 2u);
    std::vector<float> frequencies;
    for (EntityHandle handle : world->armedTraps) {
        auto* mine = dynamic_cast<Trap*>(handle.resolve());
        ASSERT_NE(mine, nullptr);
        EXPECT_TRUE(mine->isArmed());
        frequencies.push_back(mine->frequency);
    }
    // The list comes back in the order in which the mines were created.
    EXPECT_EQ(frequencies, (std::vector<float>{4.0f, 5.0f}));
    // Found by display name, since the test does not count on a mission load giving entities their
    // old handles.
    Entity* loadedCrate = findEntity(*world, [](Entity& e) { return e.displayName == "crate"; });
    Entity* loadedTrap = findEntity(*world, [](Entity& e) { return e.displayName == "Item Trap"; });
    ASSERT_NE(loadedCrate, nullptr);
    ASSERT_NE(loadedTrap, nullptr);
    EXPECT_EQ(loadedCrate->trapLink, loadedTrap->getHandle());
    // What was stored as the attached entity has become the trap's holder.
    EXPECT_EQ(static_cast<Trap*>(loadedTrap)->holder, loadedCrate->getHandle());
}

TEST_F(MissionFileTest, aSavedGameKeepsOwnerAndHolderAndRearmsItsTraps) {
    missiongen::Options options;
    options.entities = 0;
    ASSERT_TRUE(missiongen::fillWorld(*world, options));
    // A saved game is played on top of a mission, so an empty one is written and loaded in game
    // mode before anything is saved.
    ASSERT_TRUE(world->save(String("empty.mis"), nullptr, nullptr, nullptr));
    missiongen::removeAllEntities(*world);
    Client client;
    LocalServer server{client};
    client.started = true;
    client.singleStep = true;
    ASSERT_EQ(loadError("empty.mis", true, &client), "");

    itemtest::Wearer* layer = itemtest::Wearer::make();
    layer->displayName = String("layer");
    layer->playerIndex = 1;
    Trap* mine = armedTrap("Trigger Mine", Vector3(20.0f, 0.0f, 20.0f), 6.0f);
    mine->owner = layer->getHandle();
    Trap* carried = Trap::createRegistered();
    // Carried but not armed, so it must keep its holder and yet stay out of the armed list.
    carried->itemType = String("Deadboy");
    ASSERT_EQ(layer->addToInventory(carried->getHandle(), 1, 0).code, 0);
    ASSERT_EQ(carried->holder, layer->getHandle());
    // Taken before the save, because the entities are destroyed below. A saved game restores
    // entities under the same handles, so these serve both for lookup and for comparison.
    const EntityHandle mineHandle = mine->getHandle();
    const EntityHandle layerHandle = layer->getHandle();
    const EntityHandle carriedHandle = carried->getHandle();
    SaveHeader header;
    ASSERT_TRUE(world->save(String("traps.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    // Resets the World as well, so that owner, holder and list can come from the file alone.
    world->reset();
    world->armedTraps.clear();

    ASSERT_EQ(loadError("traps.sav", true, &client), "");
    auto* loaded = dynamic_cast<Trap*>(world->lookup(mineHandle));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->owner, layerHandle);
    // Exactly the one trigger mine: neither the carried trap nor a second entry for the mine may
    // appear.
    EXPECT_EQ(world->armedTraps, (EntityHandleList{mineHandle}));
    auto* loadedCarried = dynamic_cast<Trap*>(world->lookup(carriedHandle));
    ASSERT_NE(loadedCarried, nullptr);
    EXPECT_EQ(loadedCarried->holder, layerHandle);
}

}  // namespace
