// The starter data's book, data disk and Geiger counter, made from their
// templates and used by a character in the game window the run command opens.
#include <gtest/gtest.h>

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/collectable/Consumable.h"
#include "game/entity/collectable/ReadableItem.h"
#include "game/entity/collectable/tests/ItemFixture.h"
#include "game/viewer/GameWindowRecord.h"
#include "game/viewer/WKavdex.h"

namespace {

using itemtest::ItemTest;
using itemtest::Wearer;

// Makes items from the starter data's template files and has a character use them, so a mistake in
// the data fails here as well as one in the code. The fixture points the file manager at the data
// folder, sends Dictionary's file opening through it and records window calls in a
// GameWindowRecord. All of that must be in place before fromTemplate() is called or a fruit is
// grown.
class StarterItemsTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        // The call hands back the opener it replaces, which is kept so that TearDown() can restore
        // it for later tests.
        previous_ = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        WKavdex::resetForTests();
        world->handler = &window;
    }
    void TearDown() override {
        // The window is a member of this fixture, so the world's pointer to it is cleared before
        // it goes away.
        world->handler = nullptr;
        WKavdex::resetForTests();
        Dictionary::setFileOpener(std::move(previous_));
        ItemTest::TearDown();
    }
    // Yields null both when the template cannot be made and when it makes another class. The
    // EXPECT only records that, so callers have to check the pointer before using it.
    template <class Item>
    Item* fromTemplate(const char* path) {
        auto* item = dynamic_cast<Item*>(liveEntity(createEntityFromFile(String(path), 0)));
        EXPECT_NE(item, nullptr) << path;
        return item;
    }
    GameWindowRecord window;

private:
    Dictionary::FileOpener previous_;
};

TEST_F(StarterItemsTest, theStarterBookDiskAndCounterWorkInTheGameWindow) {
    // The texts must be loaded before the disk is used, since it looks up its title and lines
    // there.
    world->loadSpeechFile(String());
    Book* book = fromTemplate<Book>("entities/items/books/fieldMedicine.ent");
    Datashard* disk = fromTemplate<Datashard>("entities/items/misc/surveyDisk.ent");
    Geiger* counter = fromTemplate<Geiger>("entities/items/misc/geigerCounter.ent");
    ASSERT_TRUE(book != nullptr && disk != nullptr && counter != nullptr);
    EXPECT_EQ(book->skill, "firstAid");

    Wearer* user = Wearer::make();
    Attributes base = user->getBaseAttributes();
    base.skills[Skills::FirstAid] = 40;
    user->setAttributes(base);
    // The casts give the braced list one common element type, which deduction needs.
    for (Entity* item : {static_cast<Entity*>(book), static_cast<Entity*>(disk)}) {
        ASSERT_EQ(user->addToInventory(item->getHandle(), 1, 1).code, 0);
    }
    EntityHandle displaced;
    // The counter goes into the active hand because elsewhere a use would answer "itemOff".
    ASSERT_EQ(user->putInSlot(counter->getHandle(), displaced, user->activeHand, 0).code, 0);

    EXPECT_EQ(user->useEntity(book->getHandle(), user->getHandle()).reason, "learntSomething");
    // 40 plus the full gain of 15.
    EXPECT_EQ(user->getBaseAttributes().skills[Skills::FirstAid], 55);

    EXPECT_EQ(user->useEntity(disk->getHandle(), user->getHandle()).reason, "InfoUploaded");
    ASSERT_FALSE(world->dataEntryTitles.empty());
    // An upload is appended, so the disk's entry is the last one.
    EXPECT_EQ(world->dataEntryTitles.back(), "Survey notes");
    EXPECT_EQ(window.windowId, 11) << "the wrist computer opened";
    EXPECT_EQ(WKavdex::remembered().page, 2);

    EXPECT_EQ(user->useEntity(counter->getHandle(), user->getHandle()).reason, "geigerOn");
    EXPECT_TRUE(counter->isArmed());
}

// Absorbing enough radiation or poison with the fruit perk always grows one
// (the draw is below 1); the grower carries it.
TEST_F(StarterItemsTest, aCharacterGrowsTheStarterFruitCarryingRadiationOrPoisonAndKeepsIt) {
    constexpr int kFruitPerk = 89;
    struct GrowCase {
        bool radiation;
        const char* attribute;
        const char* tag;
    };
    for (const GrowCase& c :
         {GrowCase{true, "radPoints", "Thornel_RadFruit"}, GrowCase{false, "poisonLevel", "Thornel_PoisonFruit"}}) {
        SCOPED_TRACE(c.tag);
        Wearer* grower = Wearer::make();
        ASSERT_NE(grower, nullptr);
        grower->sheet.current.perks[kFruitPerk] = 1;
        // Raised from the 20 that Wearer::make() gives, ahead of a dose of 500 radiation or 100
        // poison.
        grower->status.hitPoints = 200;
        if (c.radiation) {
            grower->status.radPoints = 60;
            grower->applyRadiation(500.0f);
        } else {
            grower->status.poisonPoints = 30;
            grower->addPoison(100.0f, true);
        }
        Consumable* fruit = nullptr;
        // Searching the grower's own inventory is the point: a fruit that was created but not
        // carried would leave the pointer null.
        for (EntityHandle held : grower->getInventory(true)) {
            if (auto* item = dynamic_cast<Consumable*>(liveEntity(held)); item != nullptr) fruit = item;
        }
        ASSERT_NE(fruit, nullptr) << "the fruit is carried, not lost";
        EXPECT_EQ(fruit->category, "food");
        // This find() gives -1 when nothing matches, so any other value means the path contains
        // "Fruit".
        EXPECT_NE(fruit->spritePath.find("Fruit"), -1) << "eaten, it is a fruit";
        EXPECT_EQ(fruit->effectedAttribute, c.attribute);
        EXPECT_EQ(fruit->getTagName(), c.tag);
    }
}

}  // namespace
