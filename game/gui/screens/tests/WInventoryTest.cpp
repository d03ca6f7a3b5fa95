/*
 * Builds the inventory panel over an owner with two inventories, one carried and one offered in a
 * barter, and checks the rows, the summary line, the total and the scroll position. Items and
 * owners answer from fields set by the test. A test normally stocks an inventory and then makes
 * the panel; later changes need a refresh, a category choice or a manager tick before the rows
 * follow. Stocking also raises the inventory's revision, which lets a tick notice new contents.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/Language.h"
#include "common/WImagePullDown.h"
#include "common/WQELText.h"
#include "engine/gui/tests/ControlFixture.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/collectable/Collectable.h"
#include "game/entity/usable/Inventory.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WInventory.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"

namespace {

/// A stack of a category chosen by the test.
class ShelfItem : public Collectable {
public:
    // The item is registered before its handle is used in an inventory. A refused registration
    // deletes it and gives null.
    static ShelfItem* create(const char* category, std::int32_t count = 1) {
        auto* item = new ShelfItem();
        item->initDefaults();
        item->category = String(category);
        item->count = count;
        if (!theWorld->registerEntity(item)) {
            delete item;
            return nullptr;
        }
        return item;
    }
    String getInventoryCategory() override { return category; }
    String category;
};

/// An owner of an inventory and a barter offer, with the weight, the role
/// and the prices set by the test.
class ShelfOwner : public worldtest::TestUnit {
public:
    EntityHandle getInventoryHandle() override { return carried; }
    EntityHandle getBarterInventoryHandle() override { return offer; }
    float getWeight() override { return weight; }
    bool isQuarterMaster() override { return quarterMaster; }
    bool bartersInScrip() override { return scrip; }
    // Both prices ignore who deals and what is sold, so a total is the price times the number of
    // offered items.
    std::int32_t getSellValue(EntityHandle, EntityHandle) override { return sellPrice; }
    std::int32_t getBarterValue(EntityHandle, EntityHandle) override { return barterPrice; }

    EntityHandle carried;
    EntityHandle offer;
    float weight = 0.0f;
    bool quarterMaster = false;
    bool scrip = false;
    std::int32_t sellPrice = 0;
    std::int32_t barterPrice = 0;
};

class InventoryPanelTest : public controltest::ControlTest {
protected:
    InventoryPanelTest() {
        Language::resetForTests();
        Language::interfaceTexts.insert(String("equipMenu_weight"), String("Weight"));
        // The key table ends with a null pointer, not with a count. Each label is the key with
        // "Cat " before it, so a test can tell the label from the key.
        for (std::size_t i = 0; WInvActor::kCategoryKeys[i] != nullptr; ++i) {
            const std::string key = WInvActor::kCategoryKeys[i];
            Language::gameTexts.insert(String(("cat_" + key).c_str()), String(("Cat " + key).c_str()));
        }
        manager.setSize(Point(600, 500));
        owner = worldtest::TestUnit::create<ShelfOwner>(Vector3(10.0f, 0.0f, 10.0f));
        owner->attributes.derived.values[Derived::MaxCarryWeight] = 150;
        // The owner hands out its inventories by handle, so they have to be registered ones.
        carried = Inventory::createRegistered();
        offer = Inventory::createRegistered();
        owner->carried = carried->getHandle();
        owner->offer = offer->getHandle();
    }
    ~InventoryPanelTest() override { Language::resetForTests(); }

    // The handle is put straight into the item list, so the revision has to be raised by hand.
    // Without that a tick would have no new revision to notice.
    ShelfItem* stock(Inventory* into, const char* category, std::int32_t count = 1) {
        ShelfItem* item = ShelfItem::create(category, count);
        into->items.edit().push_back(item->getHandle());
        ++into->revision;
        return item;
    }
    // A second call just replaces the pointer, so the test deletes the earlier panel itself if it
    // must go.
    WInvActor* makePanel(bool hideSummary = false) {
        panel = new WInvActor(&manager, owner->getHandle(), Rect(0, 0, 180, 430), receiver.callback(),
                              receiver.callback(), hideSummary);
        return panel;
    }
    // The keys and the entries of the pull-down share their indices, so the place of the key is
    // the entry to select. The callback is then called directly, with no event. A key that is not
    // in the list leaves the selection as it was.
    void choose(const char* key) {
        for (std::size_t i = 0; i < panel->categoryKeys.size(); ++i) {
            if (panel->categoryKeys[i] == String(key)) panel->categoryList->setSelectedIndex(static_cast<int>(i));
        }
        panel->selectCategory(nullptr);
    }
    // The casts rely on each row being an item cell and each item coming from stock(). The result
    // keeps the order of the rows.
    std::vector<std::string> shownCategories() const {
        std::vector<std::string> shown;
        for (WListItem* row : panel->list->items()) {
            auto* cell = static_cast<WIIBase*>(row);
            shown.emplace_back(static_cast<ShelfItem*>(liveEntity(cell->item))->category.c_str());
        }
        return shown;
    }
    std::string summary() const { return panel->summary->text().c_str(); }

    // As a member it exists before the constructor body registers the owner and the inventories in
    // it.
    worldtest::ScopedWorld world;
    ShelfOwner* owner = nullptr;
    Inventory* carried = nullptr;
    Inventory* offer = nullptr;
    WInvActor* panel = nullptr;
};

TEST_F(InventoryPanelTest, theWeaponsFilterTakesEveryWeaponKindAndOthersTheirOwnKey) {
    for (const char* category : {"smallGuns", "traps", "ammo", "armor", "food", "meleeWeapons", "bigGunsX", "throwing"})
        stock(carried, category);
    makePanel();
    EXPECT_EQ(panel->list->items().size(), 8u) << "all";
    EXPECT_EQ(panel->categoryList->entries().size(), 16u);
    EXPECT_EQ(panel->categoryList->getSelectedText(), String("Cat all"));
    choose("weapons");
    // Traps and ammo count as weapons too, and the rows keep the order in which they were stocked.
    EXPECT_EQ(shownCategories(), (std::vector<std::string>{"smallGuns", "traps", "ammo", "meleeWeapons", "throwing"}));
    choose("armor");
    EXPECT_EQ(shownCategories(), (std::vector<std::string>{"armor"}));
    // The stocked "bigGunsX" merely begins with this key, so the empty list shows that keys are
    // compared whole.
    choose("bigGuns");
    EXPECT_TRUE(shownCategories().empty()) << "an unknown key shows only under all";
}

TEST_F(InventoryPanelTest, itemsThatCannotBeTakenGetNoRow) {
    stock(carried, "food", 2);
    // All three pieces of this stack are taken up by the NL count, so none is left to take.
    stock(carried, "food", 3)->setNLCount(3);
    stock(carried, "food", 1)->lootable = false;
    makePanel();
    ASSERT_EQ(panel->list->items().size(), 1u);
    EXPECT_EQ(static_cast<WIIBase*>(panel->list->items()[0])->item, carried->getInventory(false)[0]);
}

TEST_F(InventoryPanelTest, theWeightLineRoundsFractionsUpToOneAndTruncatesTheRest) {
    struct Case {
        float weight;
        bool quarterMaster;
        const char* shown;
    } const cases[] = {
        {0.4f, false, "Weight 1/150"},
        // Only weightless things carried: the line stays and says so.
        {0.0f, false, "Weight 0/150"},
        {12.9f, false, "Weight 12/150"},
        {-4.0f, false, "Weight 0/150"},
        {std::numeric_limits<float>::quiet_NaN(), false, "Weight 0/150"},
        {1e20f, false, "Weight 2147483647/150"},
        {12.9f, true, ""},
    };
    makePanel();
    // One panel serves all the cases, so each needs a refresh. Converting NaN or 1e20 to an
    // integer directly is undefined in C++, so the line has to limit the value first: NaN gives 0
    // and 1e20 the greatest 32-bit number.
    for (const Case& c : cases) {
        owner->weight = c.weight;
        owner->quarterMaster = c.quarterMaster;
        panel->refresh();
        EXPECT_EQ(summary(), c.shown) << c.weight << " " << c.quarterMaster;
    }
    owner->weight = 12.9f;
    delete panel;
    makePanel(true);
    EXPECT_EQ(summary(), "") << "hidden summary";
}

TEST_F(InventoryPanelTest, tradeModeTotalsTheOfferAtThePlayersPrices) {
    ShelfOwner* trader = worldtest::TestUnit::create<ShelfOwner>(Vector3(12.0f, 0.0f, 10.0f));
    owner->sellPrice = 7;
    owner->barterPrice = 11;
    stock(offer, "food");
    stock(offer, "chems");
    stock(carried, "food");
    makePanel();
    // The panel was built from the carried inventory. The mode and both parties are set before the
    // refresh, which then lists the two offered items instead of the one carried.
    panel->tradeMode = 1;
    panel->tradeParties = BarterParties{owner->getHandle(), trader->getHandle()};
    panel->refresh();
    EXPECT_EQ(panel->list->items().size(), 2u) << "the offer, not the inventory";
    // Two offered items at the sell price of 7 make 14.
    EXPECT_EQ(panel->total, 14);
    EXPECT_EQ(summary(), "14rp");
    // Only the trader's flag changes, so the unit of the sum follows the other party and not the
    // panel's owner.
    trader->scrip = true;
    panel->refresh();
    EXPECT_EQ(summary(), "$14");

    // The trader's side is priced by the player's barter price.
    trader->offer = offer->getHandle();
    auto* traderPanel = new WInvActor(&manager, trader->getHandle(), Rect(200, 0, 380, 430), receiver.callback(),
                                      receiver.callback(), false);
    traderPanel->tradeMode = 1;
    traderPanel->tradeParties = panel->tradeParties;
    traderPanel->refresh();
    // Two items at 11 make 22. The trader's own prices are still 0, so the sum can come from the
    // player alone.
    EXPECT_EQ(traderPanel->total, 22);

    // Two items at this price would overflow 32 bits, so the sum has to stop at the limit instead
    // of turning negative.
    owner->sellPrice = std::numeric_limits<std::int32_t>::max();
    panel->refresh();
    EXPECT_EQ(panel->total, std::numeric_limits<std::int32_t>::max()) << "saturates";
}

TEST_F(InventoryPanelTest, rowsFillTwoColumnsAndACategoryChangeKeepsTheScrollAsFarAsItCan) {
    for (int i = 0; i < 21; ++i) stock(carried, "food");
    for (int i = 0; i < 30; ++i) stock(carried, "chems");
    makePanel();
    choose("food");
    ASSERT_EQ(panel->list->items().size(), 21u);
    // Two cells to a line put 21 items on 11 lines of 37 pixels each.
    EXPECT_EQ(panel->list->contentHeight(), 11 * 37);
    const Rect last = panel->list->items().back()->layoutRect;
    EXPECT_EQ(last.left, panel->list->items()[0]->layoutRect.left) << "the 21st cell starts the 11th line";
    EXPECT_EQ(last.top, 10 * 37);

    choose("all");
    panel->list->setTopIndex(30);
    const std::int32_t deep = panel->list->getTopIndex();
    ASSERT_EQ(deep, 30);
    choose("chems");
    EXPECT_EQ(panel->list->getScrollOffset(), panel->list->greatestScrollOffset()) << "clamped to the shorter list";
    EXPECT_LT(panel->list->getTopIndex(), deep);
    panel->list->setTopIndex(4);
    choose("all");
    EXPECT_EQ(panel->list->getTopIndex(), 4);
}

TEST_F(InventoryPanelTest, aHiddenPanelRebuildsOnlyOnceShownAgain) {
    stock(carried, "food");
    makePanel();
    ASSERT_EQ(panel->list->items().size(), 1u);
    stock(carried, "food");
    manager.tick();
    EXPECT_EQ(panel->list->items().size(), 2u) << "a change of contents";

    // While hidden, the panel lets the new revision pass and keeps its two rows. The first tick
    // after show() has to catch up with it.
    panel->hide();
    stock(carried, "food");
    manager.tick();
    EXPECT_EQ(panel->list->items().size(), 2u);
    panel->show();
    manager.tick();
    EXPECT_EQ(panel->list->items().size(), 3u);

    // The stack holds one piece, so an NL count of 1 leaves nothing to take and its row goes. The
    // revision is not raised here, so the panel has to watch more than that number.
    static_cast<ShelfItem*>(liveEntity(carried->getInventory(false)[0]))->setNLCount(1);
    manager.tick();
    EXPECT_EQ(panel->list->items().size(), 2u) << "a count change without a new revision";
}

}  // namespace
