// The multiplayer quartermaster: the stock it builds once, what buying,
// selling, equipping and unequipping do to the character, the points shown,
// and where a finished character is saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/Language.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/tests/ControlFixture.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WQMScreen.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"
#include "tests/support/gui/ScreenDriver.h"

namespace {

// Template paths double as identities here: stockItem, held and heldItem compare an entity's
// entPath with these strings, so a constant must match the loaded template's path exactly.
const char* const kQMPistol = "entities/items/weapons/pistol.ent";
const char* const kQMRifle = "entities/items/weapons/rifle.ent";
const char* const kQMVest = "entities/items/armour/boots.ent";
/// Armour whose requirements the ready-made character does not meet.
const char* const kQMHeavyArmour = "entities/items/armour/metalArmour.ent";
// The stackable item of the set. The tests buy it by a typed number and sell it in parts, while
// the weapons are checked one piece at a time.
const char* const kQMRounds = "entities/items/ammo/rounds9mm.ent";
const char* const kQMReadyMade = "entities/mplayer/mp_hm04.chr";

// Runs the real screen against real entity files, with the three dialogs replaced by recorders.
// Tests act through the mouse by way of the driver and then read the character, the stock or the
// recorded calls. The static stock handle, the prompts, the language texts, the item table and the
// dictionary opener outlive a test, so the constructor sets them up and the destructor puts them
// back.
class QuartermasterTest : public controltest::ControlTest {
protected:
    // The order matters: the search path and the opener come first, since the item table and the
    // templates are read through them, and the entity classes are registered before a test loads a
    // character.
    QuartermasterTest() {
        // The same size as the screen itself, so it starts at the origin; the centring test picks
        // larger sizes.
        manager.setSize(Point(800, 600));
        // Writes land in the scratch folder; the starter tree is only read.
        fileManager().setSearchPath(String((scratch.path().string() + ";" + QEL_STARTER_DATA).c_str()));
        // Dictionaries now open their files through the file manager, which makes them follow the
        // search path above. The earlier opener is kept so that the destructor can restore it.
        previousOpener = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        registerEntityClasses();
        useStock({kQMPistol, kQMRifle, kQMVest, kQMRounds, kQMHeavyArmour});
        Language::resetForTests();
        // pressSave finds its button by the text SAVE, so this entry has to agree with the caption
        // it looks for.
        Language::interfaceTexts.insert(String("genericGui_save"), String("SAVE"));
        Language::interfaceTexts.insert(String("genericGui_back"), String("BACK"));
        // The small buttons' faces give them their size, and a click its place.
        for (int face = 0; face < 11; ++face) {
            // Copies the faces 0.zar to 10.zar into the fixture's own file set. A file that cannot
            // be opened yields an empty string and raises no error here, so a wrong starter path
            // would show up later, as a button without a proper size.
            const std::string name = "gui/btn/small/" + std::to_string(face) + ".zar";
            std::ifstream in(std::filesystem::path(QEL_STARTER_DATA) / name, std::ios::binary);
            files.set(name, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        }
        // The handle is static and may still hold a value from earlier code in the same process. A
        // null one makes the first screen of the test build its stock from the table written
        // above.
        WQMScreen::quartermasterStock = EntityHandle();
        // A reference to the shared prompts, so the assignments below take effect for the screens
        // opened later. The lambdas capture this fixture, which is why the destructor has to
        // replace them.
        WQMScreen::Prompts& prompts = WQMScreen::prompts();
        // Stands in for the number dialog: records the item and whether the screen insisted on
        // asking, then answers with typed. Zero counts as a cancelled dialog.
        prompts.count = [this](WWindow*, EntityHandle item, bool alwaysAsk) {
            asked.push_back({item, alwaysAsk});
            return typed;
        };
        // Records who would be saved and answers with saveResult; no file is written on this path,
        // so a test can choose OK or cancel freely.
        prompts.saveScreen = [this](WWindow*, EntityHandle who) {
            savedThroughScreen.push_back(who);
            return saveResult;
        };
        prompts.error = [this](WWindow*, const String& message) { errors.emplace_back(message.c_str()); };
    }
    // Windows go first, while the world, the stock and the prompts they may use still exist. The
    // loop relies on a deleted window leaving its parent, so firstChild moves on until it is null.
    ~QuartermasterTest() override {
        while (WWindow* child = manager.firstChild()) delete child;
        // The lambdas point into this fixture; left in place they would dangle once it is gone.
        WQMScreen::prompts() = WQMScreen::Prompts();
        WQMScreen::quartermasterStock = EntityHandle();
        resetMultiplayerItemsForTests();
        Language::resetForTests();
        Dictionary::setFileOpener(previousOpener);
        fileManager().resetForTests();
    }

    // Writes the item table into the scratch folder, which stands before the starter data in the
    // search path and so hides the starter's table. Two paths a and b give MultiplayerItems = {
    // "a" "b" }. The reset drops the list already read; without it a second call in the same test
    // would have no effect. It must run before the screen opens, because an existing stock is
    // reused.
    void useStock(const std::vector<std::string>& paths) {
        std::string table = "MultiplayerItems = {";
        for (const std::string& path : paths) table += " \"" + path + "\"";
        scratch.write("tables/multiplayer items.txt", table + " }\n");
        resetMultiplayerItemsForTests();
    }
    // Loads a fresh actor from the ready-made file. A failed load, or an entity that is no Actor,
    // is reported here and returned as null, since ASSERT cannot be used in a function that
    // returns a value; callers check for null themselves.
    Actor* readyMade() {
        auto* who = dynamic_cast<Actor*>(liveEntity(loadCharacterFile(String(kQMReadyMade), 0)));
        EXPECT_NE(who, nullptr);
        return who;
    }
    /// A character of the setup's own: not a ready-made one, with a valid delta or none.
    Actor* madeHere(bool valid) {
        Actor* who = readyMade();
        if (who == nullptr) return nullptr;
        // The path decides which way Save goes: this one takes the character off the ready-made
        // route, so the save screen prompt or the error is used instead.
        who->entPath = String("entities/characters/Human.ent");
        // Race and name are what the tests supply to make the delta acceptable. Without them Save
        // is refused with char_invalid.
        if (valid) {
            EXPECT_TRUE(who->characterDelta.setRace(who->sheet, String("QEL"), false));
            EXPECT_TRUE(who->characterDelta.setName(who->sheet, String("Vel"), false));
        }
        return who;
    }
    // The manager is the parent and so takes part in ownership: a test may delete the screen
    // itself, and whatever is left goes in the destructor.
    WQMScreen* open(Actor* who) { return new WQMScreen(&manager, who->getHandle()); }
    // Finds the stock's entity for a template by walking its inventory, skipping handles that no
    // longer resolve. Null means either that no stock is alive or that the template is not sold.
    Entity* stockItem(const char* path) {
        Entity* stock = liveEntity(WQMScreen::quartermasterStock);
        if (stock == nullptr) return nullptr;
        for (EntityHandle handle : stock->getInventory(false)) {
            Entity* item = liveEntity(handle);
            if (item != nullptr && item->entPath == path) return item;
        }
        return nullptr;
    }
    /// The character's inventory items of the template, and their total count.
    static std::int32_t held(Actor* who, const char* path) {
        // Counts are added up over separate stacks: stacks of 30 and 20 rounds give 50. Items in
        // the equipment slots are not part of this sum, which is why unequipping raises it.
        std::int32_t total = 0;
        for (EntityHandle handle : who->getInventory(false)) {
            Entity* item = liveEntity(handle);
            if (item != nullptr && item->entPath == path) total += item->getCount();
        }
        return total;
    }
    // The first matching entry, which need not be the whole amount if the template lies in several
    // stacks; held gives the total.
    static Entity* heldItem(Actor* who, const char* path) {
        for (EntityHandle handle : who->getInventory(false)) {
            Entity* item = liveEntity(handle);
            if (item != nullptr && item->entPath == path) return item;
        }
        return nullptr;
    }
    /// The stock list's row of the template as the screen shows it.
    WIIBase* stockRow(WQMScreen* screen, const char* path) {
        // Goes by the stock's entity and not by a row number, so the order of the list does not
        // matter.
        Entity* item = stockItem(path);
        return item != nullptr ? shownRow(*screen->stockList->panel, item) : nullptr;
    }
    /// The panel's row of the item as the screen shows it, after a frame and
    /// with the list's wheel turned down until it shows.
    WIIBase* shownRow(WInventory& panel, Entity* item) {
        if (item == nullptr) return nullptr;
        // The rows are brought up to date by a frame, so one has to pass after a purchase or a
        // sale before the search.
        manager.tick();
        WWindow& list = *panel.list;
        const Point wheelAt = guidrive::centreOnScreen(list);
        // The limit of 60 turns ends the search for an item that has no row; the caller then gets
        // null and fails with a message instead of hanging.
        for (int turns = 0; turns < 60; ++turns) {
            WIIBase* found = nullptr;
            findCell(list, item->getHandle(), found);
            // A row can exist below the visible part of the list, where a click would miss it. Its
            // centre must lie above the bottom edge: for a list at y 100 that is 200 high, a
            // centre at 290 will do and one at 310 means another turn.
            if (found != nullptr && guidrive::centreOnScreen(*found).y < list.screenOrigin().y + list.height())
                return found;
            driver.turnWheel(wheelAt, -1);
            flush();
        }
        return nullptr;
    }
    /// A click on the screen's Save.
    void pressSave() {
        // ASSERT leaves just this helper, not the test, so the checks after a failed press still
        // run.
        ASSERT_TRUE(driver.click("SAVE")) << "Save lies under another window";
        flush();
    }
    /// A click on the window, with the button (2 the right one).
    void clickOn(WWindow& window, int button) {
        ASSERT_TRUE(driver.click(window, button)) << "it lies under another window";
        flush();
    }
    // Searches depth first and stops at the first match, passing the result through found, which
    // must be null on entry. Hidden windows are skipped with all they contain. A null item never
    // matches, as otherwise an empty cell would count as a hit.
    static void findCell(WWindow& in, EntityHandle item, WIIBase*& found) {
        for (WWindow* child = in.firstChild(); child != nullptr && found == nullptr; child = child->next()) {
            if (!child->isVisible()) continue;
            if (auto* cell = dynamic_cast<WIIBase*>(child); cell != nullptr && cell->item == item && !item.isNull())
                found = cell;
            else
                findCell(*child, item, found);
        }
    }
    /// A right click on the stock's row.
    void buy(WQMScreen* screen, const char* path) {
        WIIBase* row = stockRow(screen, path);
        ASSERT_NE(row, nullptr) << path;
        ASSERT_TRUE(driver.click(*row, 2)) << path << ": the row lies under another window";
        flush();
    }
    /// The stock's row dragged to the window's middle.
    void dropStock(WQMScreen* screen, const char* path, WWindow* on) {
        WIIBase* row = stockRow(screen, path);
        ASSERT_NE(row, nullptr) << path;
        // The drop point is the middle of the target, so dropping on the equip panel's outer
        // window and on one of its parts are different gestures. The tests pass the exact part
        // they mean.
        ASSERT_TRUE(driver.drag(*row, guidrive::centreOnScreen(*on))) << path << ": the row lies under another window";
        flush();
    }
    // One point is ten of base value, rounded down by the integer division: 1239 gives 123.
    static std::int32_t expectedPoints(Actor* who) { return who->getValueBase() / 10; }

    // Declared first among these members and therefore destroyed last, after the folders, the
    // records and the driver.
    worldtest::ScopedWorld world;
    /// Where a player's characters go.
    testsupport::TempDrive drive;
    testsupport::TempDir scratch;
    Dictionary::FileOpener previousOpener;
    // One entry per count prompt: the item asked about and the alwaysAsk flag, in call order.
    std::vector<std::pair<EntityHandle, bool>> asked;
    // The answer to the next count prompts. It starts at zero, so a test that expects a prompted
    // purchase to succeed must set it first.
    std::int32_t typed = 0;
    std::vector<EntityHandle> savedThroughScreen;
    std::int32_t saveResult = WQMScreen::kOk;
    std::vector<std::string> errors;
    // Holds on to the base fixture's manager, which is built before this member and outlives it.
    guidrive::ScreenDriver driver{manager};
};

TEST_F(QuartermasterTest, theStockIsBuiltOnceReusedWhileItLivesAndRebuiltAfterRemoval) {
    // Replaces the constructor's table before a screen exists. One of the three paths has no file,
    // so two items should remain.
    useStock({kQMPistol, "entities/items/missing.ent", kQMVest});
    Actor* who = readyMade();
    ASSERT_NE(who, nullptr);
    // Capture starts before the screen opens, because the stock is built, and the missing template
    // reported, while opening.
    testsupport::WarningCapture warnings;
    WQMScreen* first = open(who);
    const EntityHandle stock = WQMScreen::quartermasterStock;
    ASSERT_NE(liveEntity(stock), nullptr);
    EXPECT_EQ(liveEntity(stock)->getInventory(false).size(), 2u) << "the missing template is skipped";
    EXPECT_GE(warnings.count(), 1u);
    EXPECT_EQ(first->stockList->panel->entity, stock);
    // Closing the screen must leave the stock alive; the next one finds it through the static
    // handle.
    delete first;
    WQMScreen* again = open(who);
    EXPECT_EQ(WQMScreen::quartermasterStock, stock) << "reused while it lives";
    delete again;
    // Removing the entity leaves the static handle set but no longer resolving. The screen has to
    // test for a live entity, not just for a null handle, to know that it must build again.
    liveEntity(stock)->remove();
    WQMScreen* rebuilt = open(who);
    EXPECT_NE(WQMScreen::quartermasterStock, stock);
    ASSERT_NE(liveEntity(WQMScreen::quartermasterStock), nullptr);
    EXPECT_EQ(liveEntity(WQMScreen::quartermasterStock)->getInventory(false).size(), 2u);
    EXPECT_EQ(WQMScreen::keptInventory(), WQMScreen::quartermasterStock);
    delete rebuilt;
}

// On a display larger than its picture the screen sits in the middle, as
// the multiplayer screen and the character window do, and stays there when
// the display changes.
TEST_F(QuartermasterTest, theScreenSitsInTheMiddleOfTheDisplayAndFollowsItsSize) {
    Actor* who = readyMade();
    ASSERT_NE(who, nullptr);
    manager.setSize(Point(1024, 768));
    WQMScreen* screen = open(who);
    // Half the spare space on each axis for the 800 by 600 screen: (1024 - 800) / 2 = 112 and (768
    // - 600) / 2 = 84.
    EXPECT_EQ(screen->screenOrigin(), Point(112, 84));
    manager.setSize(Point(800, 600));
    EXPECT_EQ(screen->screenOrigin(), Point(0, 0));
    manager.setSize(Point(1280, 1024));
    // (1280 - 800) / 2 = 240 and (1024 - 600) / 2 = 212, reached by resizing the manager with the
    // screen already open.
    EXPECT_EQ(screen->screenOrigin(), Point(240, 212));
}

TEST_F(QuartermasterTest, buyingAddsCopiesTheStockKeepsAndADropAlwaysAsksForTheTypedNumber) {
    Actor* who = readyMade();
    ASSERT_NE(who, nullptr);
    WQMScreen* screen = open(who);
    // The character may bring a pistol of its own, so the checks compare with this number and not
    // with zero.
    const std::int32_t before = held(who, kQMPistol);
    buy(screen, kQMPistol);
    // A second purchase of the same row shows that the first one did not use up the stock's single
    // pistol.
    buy(screen, kQMPistol);
    EXPECT_EQ(held(who, kQMPistol), before + 2) << "one per right click";
    ASSERT_NE(stockItem(kQMPistol), nullptr);
    EXPECT_EQ(stockItem(kQMPistol)->getCount(), 1) << "the stock keeps one of each";
    EXPECT_TRUE(asked.empty()) << "a right click does not ask";

    const std::int32_t rounds = held(who, kQMRounds);
    typed = 250;
    dropStock(screen, kQMRounds, screen->equipPanel->panel);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].second) << "always asked, even for a stock of one";
    EXPECT_EQ(held(who, kQMRounds), rounds + 250) << "the typed number, not clamped to the stock";
    // Zero is the cancelled prompt. The drop on the portrait still asks, which makes this the
    // second entry in asked.
    typed = 0;
    dropStock(screen, kQMRounds, screen->equipPanel->portrait);
    EXPECT_EQ(held(who, kQMRounds), rounds + 250) << "cancelled";
    dropStock(screen, kQMRounds, screen->stockList);
    dropStock(screen, kQMRounds, &manager);
    // Two prompts so far, for 250 and for the cancelled 0. The two drops above must add none,
    // which would otherwise raise the number to four.
    EXPECT_EQ(asked.size(), 2u) << "a drop on the stock or outside does nothing";
}

TEST_F(QuartermasterTest, slotsTakeOnlyTheirKindAndAnOccupiedHandGivesItsItemToTheInventory) {
    Actor* who = readyMade();
    ASSERT_NE(who, nullptr);
    WQMScreen* screen = open(who);
    WMultiEquip* panel = screen->equipPanel;
    // Empties both hands and the armour slot. The items taken out are removed from the world too,
    // so that they cannot turn up in the inventory counts below.
    for (std::int32_t slot = 0; slot < 3; ++slot) {
        EntityHandle out;
        who->removeFromSlot(slot, out);
        if (Entity* gone = liveEntity(out)) gone->remove();
    }
    // Nothing sets typed in this test, so it stays zero: a drop on a slot has to equip one piece
    // without depending on a typed number.
    dropStock(screen, kQMPistol, panel->armourSlot);
    EXPECT_TRUE(who->equipment[2].isNull()) << "a weapon on the armour slot";
    dropStock(screen, kQMVest, panel->hand1Slot);
    EXPECT_TRUE(who->equipment[0].isNull()) << "armour on a hand slot";
    dropStock(screen, kQMHeavyArmour, panel->armourSlot);
    EXPECT_TRUE(who->equipment[2].isNull()) << "armour the character may not wear";
    // A purchase makes a copy before it is worn, so a refusal also has to get rid of that copy
    // instead of leaving it in the inventory.
    EXPECT_EQ(held(who, kQMHeavyArmour), 0) << "and no copy of it left behind";
    dropStock(screen, kQMVest, panel->armourSlot);
    ASSERT_NE(liveEntity(who->equipment[2]), nullptr);
    EXPECT_EQ(liveEntity(who->equipment[2])->entPath, kQMVest);

    dropStock(screen, kQMPistol, panel->hand1Slot);
    ASSERT_NE(liveEntity(who->equipment[0]), nullptr);
    // The handle is kept to show that this very pistol moves to the inventory, not merely that one
    // more pistol exists.
    const EntityHandle pistol = who->equipment[0];
    // Taken while the pistol is in the hand, where held does not see it; the swap should therefore
    // raise the number by exactly one.
    const std::int32_t pistols = held(who, kQMPistol);
    dropStock(screen, kQMRifle, panel->hand1Slot);
    ASSERT_NE(liveEntity(who->equipment[0]), nullptr);
    EXPECT_EQ(liveEntity(who->equipment[0])->entPath, kQMRifle);
    EXPECT_EQ(held(who, kQMPistol), pistols + 1) << "the displaced pistol went into the inventory";
    EXPECT_TRUE(who->inventoryHas(pistol));

    // Unequipping by a right click on the slot, equipping by a double click on the row.
    manager.tick();
    clickOn(*panel->hand1Slot, 2);
    EXPECT_TRUE(who->equipment[0].isNull());
    EXPECT_EQ(held(who, kQMRifle), 1);
    WIIBase* rifleRow = shownRow(*panel->panel, heldItem(who, kQMRifle));
    ASSERT_NE(rifleRow, nullptr);
    // Both hands are free at this point, and the rifle is expected in the first, equipment[0].
    ASSERT_TRUE(driver.doubleClick(*rifleRow));
    flush();
    ASSERT_NE(liveEntity(who->equipment[0]), nullptr);
    EXPECT_EQ(liveEntity(who->equipment[0])->entPath, kQMRifle);
}

TEST_F(QuartermasterTest, sellingPartOfAStackLowersItAndSellingAllRemovesIt) {
    Actor* who = readyMade();
    ASSERT_NE(who, nullptr);
    WQMScreen* screen = open(who);
    typed = 30;
    dropStock(screen, kQMRounds, screen->equipPanel->panel);
    Entity* stack = heldItem(who, kQMRounds);
    ASSERT_NE(stack, nullptr);
    // Read from the stack and not assumed to be 30, since rounds the character already had may
    // have joined it.
    const std::int32_t total = stack->getCount();
    // The entity disappears with the last sale, so later checks go through the handle, which then
    // resolves to null, and not through the pointer.
    const EntityHandle handle = stack->getHandle();
    typed = 10;
    WIIBase* stackRow = shownRow(*screen->equipPanel->panel, stack);
    ASSERT_NE(stackRow, nullptr);
    ASSERT_TRUE(driver.drag(*stackRow, guidrive::centreOnScreen(*screen->stockList->panel)));
    flush();
    ASSERT_NE(liveEntity(handle), nullptr);
    EXPECT_EQ(liveEntity(handle)->getCount(), total - 10);
    EXPECT_FALSE(asked.back().second) << "selling asks only for more than one";
    // The whole remainder: a stack of 30 had 10 sold, so 20 are left and 20 are typed.
    typed = total - 10;
    // Looked up afresh, so the test does not depend on the earlier row window outliving the sale.
    stackRow = shownRow(*screen->equipPanel->panel, liveEntity(handle));
    ASSERT_NE(stackRow, nullptr);
    ASSERT_TRUE(driver.drag(*stackRow, guidrive::centreOnScreen(*screen->stockList)));
    flush();
    EXPECT_EQ(liveEntity(handle), nullptr) << "all of it sold";
    EXPECT_NE(stockItem(kQMRounds), nullptr) << "the stock is untouched";
}

TEST_F(QuartermasterTest, thePortraitsPointsFollowEveryBuySaleEquipAndUnequip) {
    Actor* who = readyMade();
    ASSERT_NE(who, nullptr);
    WQMScreen* screen = open(who);
    WMultiEquip* panel = screen->equipPanel;
    EXPECT_EQ(panel->portrait->points(), expectedPoints(who));
    struct Step {
        const char* label;
        // The steps build on each other: the rifle bought first is the one sold last, and the
        // pistol equipped second is the one unequipped third. Reordering them leaves a later step
        // without its item.
        std::function<void()> run;
    } const steps[] = {
        {"buy", [&] { buy(screen, kQMRifle); }},
        {"equip from the stock", [&] { dropStock(screen, kQMPistol, panel->hand2Slot); }},
        {"unequip",
         [&] {
             manager.tick();
             clickOn(*panel->hand2Slot, 2);
         }},
        {"sell",
         [&] {
             WIIBase* row = shownRow(*panel->panel, heldItem(who, kQMRifle));
             ASSERT_NE(row, nullptr);
             clickOn(*row, 2);
         }},
    };
    std::int32_t last = panel->portrait->points();
    for (const Step& step : steps) {
        // A marker the screen has to overwrite. Moving an item between hand and inventory may
        // leave the value as it was, and a display that was not refreshed would then pass
        // unnoticed.
        panel->portrait->setPoints(-1);
        step.run();
        EXPECT_EQ(panel->portrait->points(), expectedPoints(who)) << step.label;
        if (std::string(step.label) == "buy") {
            EXPECT_GT(panel->portrait->points(), last) << step.label;
        }
        last = panel->portrait->points();
    }
}

TEST_F(QuartermasterTest, aRefusedCharacterShowsTheErrorAndTheScreenStays) {
    Actor* who = madeHere(false);
    ASSERT_NE(who, nullptr);
    WQMScreen* screen = open(who);
    pressSave();
    ASSERT_EQ(errors.size(), 1u);
    // Looked up by key, so the check does not depend on the wording or on a translation being
    // loaded.
    EXPECT_EQ(errors[0], Language::errorText(String("char_invalid")).c_str());
    EXPECT_EQ(manager.firstChild(), screen) << "still open";
    EXPECT_NE(liveEntity(who->getHandle()), nullptr);
    EXPECT_TRUE(savedThroughScreen.empty());
}

TEST_F(QuartermasterTest, aReadyMadeCharacterIsSavedAmongTheSavedCharactersAndTheScreenClosesWithOk) {
    Actor* who = readyMade();
    ASSERT_NE(who, nullptr);
    ASSERT_TRUE(isMultiplayerCharacter(who->getHandle())) << who->entPath.c_str();
    // The saved file takes its name from the template's path without folder and extension:
    // entities/mplayer/mp_hm04.chr gives mp_hm04.
    const std::string name = std::filesystem::path(who->entPath.c_str()).stem().string();
    const auto starterTemplate = std::filesystem::path(QEL_STARTER_DATA) / kQMReadyMade;
    // Noted before the purchase and the save, to show afterwards that the template was not written
    // over.
    const auto before = std::filesystem::last_write_time(starterTemplate);
    WQMScreen* screen = open(who);
    buy(screen, kQMPistol);
    // Taken before Save, because a successful save removes the character and the pointer may not
    // be used after that.
    const EntityHandle character = who->getHandle();
    pressSave();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(savedThroughScreen.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(drive.path() / "user/char" / (name + ".chr")));
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "user")) << "the first data folder stays as it was";
    EXPECT_EQ(liveEntity(character), nullptr) << "the edited character goes";
    EXPECT_EQ(screen->result(), WQMScreen::kOk);
    EXPECT_EQ(std::filesystem::last_write_time(starterTemplate), before) << "the starter tree is untouched";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(QEL_STARTER_DATA) / "user/char" / (name + ".chr")));
}

TEST_F(QuartermasterTest, anotherCharacterGoesThroughTheSaveScreenAndClosesOnlyOnOk) {
    struct Case {
        std::int32_t result;
        bool closes;
    } const cases[] = {{WQMScreen::kOk, true}, {WQMScreen::kCancel, false}};
    // Both answers go through the same checks; closes says whether the character must be gone and
    // the screen's result OK, or neither.
    for (const Case& c : cases) {
        Actor* who = madeHere(true);
        ASSERT_NE(who, nullptr);
        WQMScreen* screen = open(who);
        saveResult = c.result;
        savedThroughScreen.clear();
        pressSave();
        ASSERT_EQ(savedThroughScreen.size(), 1u) << c.result;
        EXPECT_EQ(savedThroughScreen[0], who->getHandle());
        EXPECT_EQ(liveEntity(who->getHandle()) == nullptr, c.closes) << c.result;
        EXPECT_EQ(screen->result() == WQMScreen::kOk, c.closes) << c.result;
        // Pending deletions run first, then the loop removes what is left, such as the screen that
        // a cancelled save keeps open, so the next case starts without windows.
        manager.flushDeletes();
        while (WWindow* child = manager.firstChild()) delete child;
    }
}

TEST_F(QuartermasterTest, aBoughtStockItemSurvivesTheCharacterFileUnderTheStarterTable) {
    // The starter table decides both the stock and what a character file keeps.
    std::filesystem::remove(scratch.path() / "tables/multiplayer items.txt");
    // With the scratch table gone the search falls through to the starter's, but the list already
    // read has to be dropped as well before it is used.
    resetMultiplayerItemsForTests();
    Actor* who = madeHere(true);
    ASSERT_NE(who, nullptr);
    WQMScreen* screen = open(who);
    ASSERT_NE(stockItem(kQMPistol), nullptr) << "the starter stock sells pistols";
    const std::int32_t before = held(who, kQMPistol);
    buy(screen, kQMPistol);
    ASSERT_EQ(held(who, kQMPistol), before + 1);
    ASSERT_TRUE(saveCharacterFile(String("kept.chr"), who->getHandle()));
    delete screen;
    // Loading creates a second actor beside the first, so the count comes from the file and not
    // from the character that was saved.
    auto* back = dynamic_cast<Actor*>(liveEntity(loadCharacterFile(String("kept.chr"), 0)));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(held(back, kQMPistol), before + 1);
}

}  // namespace
