// The barter and gamble screen with real characters and items: offers and
// withdrawals, the exchange, money the trader refuses, the gamble, the
// quartermaster's stock and scrip, and what is left when the screen goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "common/CommandLine.h"
#include "common/Language.h"
#include "common/WQELButton.h"
#include "engine/display/DrawContext.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/math/Random.h"
#include "engine/style/Style.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/collectable/GenericItem.h"
#include "game/entity/usable/Inventory.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/gui/screens/BarterOdds.h"
#include "game/gui/screens/WBarter.h"
#include "game/gui/screens/WEntityDisplay.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WNumberEntry.h"
#include "game/gui/screens/WSquadEquip.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "script/Conditions.h"
#include "tests/support/WarningCapture.h"

namespace {

/// A character for whom every stack is worth its base value times its count, whoever asks.
class PricedCharacter : public Actor {
public:
    std::int32_t getBarterValue(EntityHandle, EntityHandle item) override {
        Entity* stack = liveEntity(item);
        return stack != nullptr ? stack->getValueBase() * stack->getCount() : 0;
    }
    std::int32_t getSellValue(EntityHandle other, EntityHandle item) override { return getBarterValue(other, item); }
};

/// An inventory that takes nothing.
class RefusingStock : public Inventory {
public:
    ActionResult addToInventory(EntityHandle, std::int32_t, std::int32_t) override {
        ActionResult refused;
        refused.code = 1;
        return refused;
    }
};

class BarterTest : public gamemaintest::GameMainTest {
protected:
    BarterTest() {
        registerEntityClasses();
        Language::resetForTests();
        Language::gameTexts.parse("barter_badItem = \"Not that money.\"\n", String("test"));
        Language::interfaceTexts.parse(
            "gamble_NPCNo0 = \"Never.\"\ngamble_NPCNo1 = \"No1\"\ngamble_NPCNo4 = \"No4\"\ngamble_NPCNo6 = \"No6\"\n"
            "gamble_won = \"You win\"\ngamble_lost = \"You lose\"\nsave_duringTrade = \"Finish the trade first\"\n",
            String("test"));
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        unit->actor = false;  // the fixture's unit stays out of the way
        player = character(1);
        trader = character(2);
        trader->displayName = "Trader";
        trader->barterRole = 1;
        trader->gambleRole = 1;
    }
    ~BarterTest() override {
        main->openWindow(InGameWindow::kGameView);
        manager.flushDeletes();
        theCampaign = previousCampaign_;
        pendingBarterItem = EntityHandle();
        Language::resetForTests();
    }

    PricedCharacter* character(std::int32_t side) {
        auto* made = Entity::createOfClass<PricedCharacter>(Actor::classType(), true);
        made->createChildren();
        made->playerIndex = side;
        made->status.hitPoints = 10;
        made->sheet.current.derived[Derived::MaxHitPoints] = 10;
        world->players[static_cast<std::size_t>(side)].addMember(made->getHandle());
        return made;
    }
    /// A stack in the holder's inventory; its handle may change when it merges.
    EntityHandle give(Actor* holder, const char* name, std::int32_t count, std::int32_t value) {
        GenericItem* item = GenericItem::createRegistered();
        item->displayName = name;
        item->entPath = String("test/") + name + ".ent";
        item->setCount(count);
        item->valueBase = value;
        EntityHandle added;
        EXPECT_EQ(holder->addToInventory(item->getHandle(), added, count, true).code, 0);
        return added;
    }
    void open(std::int32_t id = InGameWindow::kBarter) {
        if (id == InGameWindow::kBarter) {
            main->openBarter(player->getHandle(), trader->getHandle());
        } else {
            main->openGamble(player->getHandle(), trader->getHandle());
        }
        ASSERT_NE(main->barterTable, nullptr);
    }
    WBarterTable& table() { return *main->barterTable; }
    /// Name and count of the stacks an inventory entity lists.
    static std::vector<std::pair<std::string, std::int32_t>> stacksOf(EntityHandle inventory) {
        std::vector<std::pair<std::string, std::int32_t>> out;
        Entity* holder = liveEntity(inventory);
        if (holder == nullptr) return out;
        for (EntityHandle handle : holder->getInventory(false)) {
            if (Entity* item = liveEntity(handle)) out.emplace_back(item->displayName.c_str(), item->getCount());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<std::pair<std::string, std::int32_t>> held(Actor* party) {
        return stacksOf(party->getInventoryHandle());
    }
    static std::vector<std::pair<std::string, std::int32_t>> offered(Actor* party) {
        return stacksOf(party->getBarterInventoryHandle());
    }
    /// The first stack of that name the party holds.
    static EntityHandle stackNamed(Actor* party, const char* name, bool onTable = false) {
        Entity* holder = liveEntity(onTable ? party->getBarterInventoryHandle() : party->getInventoryHandle());
        if (holder == nullptr) return {};
        for (EntityHandle handle : holder->getInventory(false)) {
            if (Entity* item = liveEntity(handle); item != nullptr && item->displayName == name) return handle;
        }
        return {};
    }
    /// A cell of the window carrying the item, as the inventory rows do.
    static WIIBase* cellOn(WWindow* owner, EntityHandle item) {
        auto* made = new WIIBase(owner, Rect(0, 0, 10, 10), EventCallback(), EventCallback());
        made->item = item;
        return made;
    }
    /// A cell of the table carrying the item, as the offer rows do.
    WIIBase* cell(EntityHandle item) { return cellOn(main->barterTable, item); }
    /// Runs the table's frame: its lists rebuild, then the table looks at them.
    void frame() {
        table().playerOffers->tick();
        table().traderOffers->tick();
        table().tick();
    }
    /// A seed of the trader's generator whose next roll wins (or loses) at the chance.
    void rigRoll(std::int32_t chance, bool win) {
        for (std::int32_t seed = 0; seed < 10000; ++seed) {
            Random roll(static_cast<std::uint32_t>(seed) + trader->tileId);
            if ((roll.next() % 100 < chance) == win) {
                trader->seed = seed;
                return;
            }
        }
        FAIL() << "no seed gives that roll";
    }

    /// The screens' and the keypad's pictures as the game reads them, so every control has its size and place.
    void useTradePictures() {
        for (const char* name :
             {"gui/back/barter.zar", "gui/back/rloot.zar", "gui/back/lequip.zar", "gui/back/multi-take.zar"})
            useStarterFile(name);
        const std::filesystem::path data(QEL_STARTER_DATA);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "gui/btn"))
            if (entry.is_regular_file()) useStarterFile(entry.path().lexically_relative(data).generic_string());
    }
    /// Frames of the window manager: the screens lay out their rows.
    void frames(int count = 3) {
        for (int i = 0; i < count; ++i) {
            manager.tick();
            flush();
        }
    }
    /// The row cell the window shows for the item; null when it shows none.
    static WIIBase* shownCell(WWindow* root, EntityHandle item) {
        for (WWindow* child = root->firstChild(); child != nullptr; child = child->next()) {
            auto* cell = dynamic_cast<WIIBase*>(child);
            if (cell != nullptr && cell->item == item && cell->isVisible()) return cell;
            if (WIIBase* found = shownCell(child, item)) return found;
        }
        return nullptr;
    }
    static Point centreOf(const WWindow* window) {
        const Point origin = window->screenOrigin();
        return Point(origin.x + window->width() / 2, origin.y + window->height() / 2);
    }
    /// A person's drag: press on the one window, move over the other, let go there.
    void drag(const WWindow* from, const WWindow* onto) {
        move(centreOf(from));
        press(centreOf(from));
        move(Point(centreOf(from).x + 3, centreOf(from).y + 3));
        move(centreOf(onto));
        release(centreOf(onto));
        flush();
    }
    /// Clicks the keypad's digits and its Done button where they are on the screen.
    void typeOnPad(WNumberPad& pad, const char* digits) {
        for (const char* digit = digits; *digit != 0; ++digit) click(centreOf(pad.digitButtons[*digit - '0']));
        WWindow* done = nullptr;
        for (WWindow* child = pad.firstChild(); child != nullptr && done == nullptr; child = child->next())
            if (dynamic_cast<WQELButton*>(child) != nullptr) done = child;  // the first of Done and Cancel
        ASSERT_NE(done, nullptr);
        click(centreOf(done));
        flush();
    }

    Style style;
    PricedCharacter* player = nullptr;
    PricedCharacter* trader = nullptr;
    Campaign* previousCampaign_ = theCampaign;
};

using Stacks = std::vector<std::pair<std::string, std::int32_t>>;

TEST_F(BarterTest, equalOffersChangeHandsAndTheOfferButtonFollowsTheTotalsEveryFrame) {
    give(player, "knife", 1, 50);
    give(trader, "rope", 1, 50);
    give(trader, "lamp", 1, 30);
    open();
    table().offerItem(main, table().parties.player, stackNamed(player, "knife"), -1);
    table().offerItem(main, table().parties.trader, stackNamed(trader, "rope"), -1);
    EXPECT_EQ(manager.topModal(), nullptr) << "a stack of one moves without a question";
    frame();
    EXPECT_TRUE(table().offerButton->isEnabled()) << "50 against 50";
    table().offerItem(main, table().parties.trader, stackNamed(trader, "lamp"), -1);
    frame();
    EXPECT_FALSE(table().offerButton->isEnabled()) << "50 against 80";
    table().onOffer(nullptr);
    EXPECT_EQ(offered(player), (Stacks{{"knife", 1}})) << "refused: nothing moved";

    IIMouseEvent rightClick(cell(stackNamed(trader, "lamp", true)), 2, false, 0);
    table().onTraderOfferMouse(&rightClick);
    frame();
    EXPECT_TRUE(table().offerButton->isEnabled());
    table().onOffer(nullptr);
    EXPECT_EQ(held(player), (Stacks{{"rope", 1}}));
    EXPECT_EQ(held(trader), (Stacks{{"knife", 1}, {"lamp", 1}}));
    EXPECT_TRUE(offered(player).empty());
    EXPECT_TRUE(offered(trader).empty()) << "the screen stays open with empty tables";
    EXPECT_NE(main->barterTable, nullptr);
}

TEST_F(BarterTest, eachOpeningTradesBetweenTheSidesItWasOpenedFor) {
    PricedCharacter* second = character(2);
    give(player, "knife", 1, 50);
    give(second, "rope", 1, 70);
    open();
    EXPECT_EQ(main->barter->parties.trader, trader->getHandle());
    EXPECT_EQ(table().parties.player, player->getHandle());
    main->openWindow(InGameWindow::kGameView);
    manager.flushDeletes();

    main->openBarter(player->getHandle(), second->getHandle());
    ASSERT_NE(main->barterTable, nullptr);
    EXPECT_EQ(main->barter->parties.trader, second->getHandle()) << "nothing of the last opening is left";
    EXPECT_EQ(table().parties.trader, second->getHandle());
    EXPECT_TRUE(trader->getBarterInventoryHandle().isNull()) << "the first trader holds no table";
    table().offerItem(main, table().parties.player, stackNamed(player, "knife"), -1);
    table().offerItem(main, table().parties.trader, stackNamed(second, "rope"), -1);
    frame();
    EXPECT_EQ(table().playerOffers->total, 50) << "priced between the player and this trader";
    EXPECT_EQ(table().traderOffers->total, 70);
}

TEST_F(BarterTest, theDevelopersCheatTradesWhateverTheOffersAreWorth) {
    const bool cheats = startState().cheatsEnabled;
    startState().cheatsEnabled = false;
    open();
    EXPECT_EQ(table().cheatButton, nullptr) << "only with the developer switch";
    main->openWindow(InGameWindow::kGameView);
    manager.flushDeletes();
    startState().cheatsEnabled = true;
    give(trader, "gem", 1, 300);
    open();
    ASSERT_NE(table().cheatButton, nullptr);
    table().offerItem(main, table().parties.trader, stackNamed(trader, "gem"), -1);
    table().onOffer(nullptr);
    EXPECT_TRUE(held(player).empty()) << "nothing against 300";
    table().onCheat(nullptr);
    EXPECT_EQ(held(player), (Stacks{{"gem", 1}}));
    startState().cheatsEnabled = cheats;
}

TEST_F(BarterTest, anItemDroppedOnTheTraderLandsOnThePlayersTableAtTheFirstFrame) {
    pendingBarterItem = give(player, "knife", 1, 50);
    open();
    EXPECT_TRUE(offered(player).empty());
    frame();
    EXPECT_EQ(offered(player), (Stacks{{"knife", 1}}));
    EXPECT_TRUE(pendingBarterItem.isNull()) << "offered once";
    frame();
    EXPECT_EQ(offered(player), (Stacks{{"knife", 1}}));
}

TEST_F(BarterTest, aStackAsksItsCountACancelMovesNothingAndARightClickReturnsTheWholeStack) {
    give(player, "rounds", 5, 2);
    open();
    table().offerItem(main, table().parties.player, stackNamed(player, "rounds"), -1);
    auto* pad = dynamic_cast<WMoveStackInput*>(manager.topModal());
    ASSERT_NE(pad, nullptr) << "a stack of five asks";
    EXPECT_EQ(pad->maximum, 5);
    pad->tryClose(WNumberPad::kCancel);
    manager.flushDeletes();
    EXPECT_EQ(held(player), (Stacks{{"rounds", 5}})) << "cancelled: nothing moved";
    EXPECT_TRUE(offered(player).empty());

    table().offerItem(main, table().parties.player, stackNamed(player, "rounds"), 3);
    EXPECT_EQ(held(player), (Stacks{{"rounds", 2}}));
    EXPECT_EQ(offered(player), (Stacks{{"rounds", 3}}));
    IIMouseEvent rightClick(cell(stackNamed(player, "rounds", true)), 2, false, 0);
    table().onPlayerOfferMouse(&rightClick);
    EXPECT_EQ(held(player), (Stacks{{"rounds", 5}})) << "the whole stack back, no question";
    EXPECT_EQ(manager.topModal(), nullptr);
}

TEST_F(BarterTest, dragsAndRightClicksBetweenTheScreensOfferAndTakeBack) {
    give(player, "knife", 1, 50);
    give(player, "rounds", 5, 2);
    give(trader, "rope", 1, 20);
    open();
    WSquadEquip* equip = main->squadEquip;
    ASSERT_NE(equip, nullptr);
    equip->tick();
    ASSERT_EQ(equip->actor, player->getHandle()) << "the squad screen shows the trading character";

    // The squad screen: a right click offers the whole stack, a drop on the table asks for a stack.
    IIMouseEvent rightClick(cellOn(equip, stackNamed(player, "knife")), 2, false, 0);
    equip->onItemMouse(&rightClick);
    EXPECT_EQ(offered(player), (Stacks{{"knife", 1}}));
    IIDragDropEvent dropOnTable(cellOn(equip, stackNamed(player, "rounds")), main->barterTable, 1, 1);
    equip->onItemDrop(&dropOnTable);
    auto* pad = dynamic_cast<WMoveStackInput*>(manager.topModal());
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->maximum, 5);
    pad->tryClose(WNumberPad::kCancel);
    manager.flushDeletes();
    EXPECT_EQ(offered(player), (Stacks{{"knife", 1}}));

    // The trader's panel: a drop on the table offers, a drop elsewhere does not.
    IIDragDropEvent dropElsewhere(cellOn(main->barter, stackNamed(trader, "rope")), main->squadEquip, 1, 1);
    main->barter->onTraderItemDrop(&dropElsewhere);
    EXPECT_TRUE(offered(trader).empty());
    IIDragDropEvent traderDrop(cellOn(main->barter, stackNamed(trader, "rope")), main->barterTable, 1, 1);
    main->barter->onTraderItemDrop(&traderDrop);
    EXPECT_EQ(offered(trader), (Stacks{{"rope", 1}}));

    // Back from the tables: each to its own side's window.
    IIDragDropEvent knifeBack(cell(stackNamed(player, "knife", true)), main->squadEquip, 1, 1);
    table().onPlayerOfferDrop(&knifeBack);
    IIDragDropEvent ropeBack(cell(stackNamed(trader, "rope", true)), main->barter, 1, 1);
    table().onTraderOfferDrop(&ropeBack);
    EXPECT_TRUE(offered(player).empty());
    EXPECT_TRUE(offered(trader).empty());
    EXPECT_EQ(held(player), (Stacks{{"knife", 1}, {"rounds", 5}}));
    EXPECT_EQ(held(trader), (Stacks{{"rope", 1}}));
}

TEST_F(BarterTest, aRightClickOnMoneyAsksHowMuchOnAKeypadAPersonCanUse) {
    useTradePictures();
    trader->barterInScrip = 1;
    give(player, "scripQEL", 200, 1);
    give(player, "knife", 3, 10);
    give(trader, "kit", 1, 60);
    open();
    frames();
    WIIBase* purse = shownCell(main->squadEquip, stackNamed(player, "scripQEL"));
    ASSERT_NE(purse, nullptr) << "the squad screen lists the scrip";
    click(centreOf(purse), 2);
    flush();
    auto* pad = dynamic_cast<WMoveStackInput*>(manager.topModal());
    ASSERT_NE(pad, nullptr) << "200 scrip went on the table without a question";
    EXPECT_EQ(pad->maximum, 200);
    EXPECT_TRUE(offered(player).empty());
    const std::shared_ptr<NumberPadOutcome> answer = pad->outcome();
    typeOnPad(*pad, "60");
    EXPECT_EQ(answer->result, WNumberPad::kOk) << "the keypad's Done took the click";
    EXPECT_EQ(answer->value, 60);
    manager.flushDeletes();
    EXPECT_EQ(manager.topModal(), nullptr);

    // Goods still go whole with a right click.
    frames();
    WIIBase* knives = shownCell(main->squadEquip, stackNamed(player, "knife"));
    ASSERT_NE(knives, nullptr);
    click(centreOf(knives), 2);
    flush();
    EXPECT_EQ(manager.topModal(), nullptr);
    EXPECT_EQ(offered(player), (Stacks{{"knife", 3}}));
}

TEST_F(BarterTest, theTablesButtonsTakeTheirClicksAndNoButtonOfTheSquadScreenLiesHiddenUnderThem) {
    useTradePictures();
    for (const std::int32_t id : {InGameWindow::kBarter, InGameWindow::kGamble}) {
        SCOPED_TRACE(id);
        open(id);
        frames();
        ASSERT_NE(main->squadEquip, nullptr);
        WWindow* action = id == InGameWindow::kBarter ? static_cast<WWindow*>(table().offerButton)
                                                      : static_cast<WWindow*>(table().gambleButton);
        ASSERT_NE(action, nullptr);
        for (WWindow* button : {action, static_cast<WWindow*>(table().doneButton)})
            EXPECT_TRUE(button->isSelfOrDescendant(manager.deepestChildAt(centreOf(button))));
        // The squad screen's Done would lie under the offer button: the table's Done ends the trade.
        EXPECT_FALSE(main->squadEquip->doneButton->isVisible());
        main->openWindow(InGameWindow::kGameView);
    }
    player->mapFlags |= MapObject::kMarked;  // selected, as the squad screen needs
    main->openWindow(InGameWindow::kSquadEquip);
    ASSERT_NE(main->squadEquip, nullptr);
    EXPECT_TRUE(main->squadEquip->doneButton->isVisible()) << "the squad screen alone keeps its Done";
    main->openWindow(InGameWindow::kGameView);
}

TEST_F(BarterTest, theKeypadForAStackDraggedFromTheTraderLiesOverTheTablesAndTakesTheClicks) {
    useTradePictures();
    give(trader, "rope", 5, 10);
    open();
    frames();
    WIIBase* ropes = shownCell(main->barter, stackNamed(trader, "rope"));
    ASSERT_NE(ropes, nullptr) << "the trader's panel lists the rope";
    drag(ropes, table().traderOffers);
    auto* pad = dynamic_cast<WMoveStackInput*>(manager.topModal());
    ASSERT_NE(pad, nullptr) << "a stack of five asks";
    EXPECT_EQ(pad->maximum, 5);
    for (WWindow* digit : pad->digitButtons)
        EXPECT_TRUE(digit->isSelfOrDescendant(manager.deepestChildAt(centreOf(digit)))) << "a key under a table";
    const std::shared_ptr<NumberPadOutcome> answer = pad->outcome();
    typeOnPad(*pad, "3");
    EXPECT_EQ(answer->result, WNumberPad::kOk) << "the keypad's Done took the click";
    EXPECT_EQ(answer->value, 3);
}

TEST_F(BarterTest, dragsBetweenThePartiesNeitherMakeNorLoseAnItemOrARound) {
    give(player, "knife", 1, 50);
    give(player, "rounds", 5, 2);
    give(trader, "rope", 1, 50);
    give(trader, "lamp", 1, 30);
    open();
    WSquadEquip* equip = main->squadEquip;
    ASSERT_NE(equip, nullptr);
    equip->tick();
    // Every stack either party holds or offers, by name.
    const auto everything = [&] {
        std::map<std::string, std::int32_t> total;
        for (Actor* party : {static_cast<Actor*>(player), static_cast<Actor*>(trader)}) {
            for (const auto& [name, count] : held(party)) total[name] += count;
            for (const auto& [name, count] : offered(party)) total[name] += count;
        }
        return total;
    };
    const auto where = [&] {
        return std::vector<Stacks>{held(player), offered(player), held(trader), offered(trader)};
    };
    struct DragCase {
        const char* label;
        std::function<void()> drag;
        bool moves;
    };
    const std::vector<DragCase> cases = {
        {"the squad screen's rounds, a right click onto the table",
         [&] {
             IIMouseEvent click(cellOn(equip, stackNamed(player, "rounds")), 2, false, 0);
             equip->onItemMouse(&click);
         },
         true},
        {"the trader's rope dropped on the table",
         [&] {
             IIDragDropEvent drop(cellOn(main->barter, stackNamed(trader, "rope")), main->barterTable, 1, 1);
             main->barter->onTraderItemDrop(&drop);
         },
         true},
        {"the trader's lamp dropped on the squad screen: refused",
         [&] {
             IIDragDropEvent drop(cellOn(main->barter, stackNamed(trader, "lamp")), main->squadEquip, 1, 1);
             main->barter->onTraderItemDrop(&drop);
         },
         false},
        {"the offered rounds dropped on the trader's panel: refused",
         [&] {
             IIDragDropEvent drop(cell(stackNamed(player, "rounds", true)), main->barter, 1, 1);
             table().onPlayerOfferDrop(&drop);
         },
         false},
        {"the offered rope dropped on the squad screen: refused",
         [&] {
             IIDragDropEvent drop(cell(stackNamed(trader, "rope", true)), main->squadEquip, 1, 1);
             table().onTraderOfferDrop(&drop);
         },
         false},
        {"the offered rounds back with a right click",
         [&] {
             IIMouseEvent click(cell(stackNamed(player, "rounds", true)), 2, false, 0);
             table().onPlayerOfferMouse(&click);
         },
         true},
        {"the squad screen's knife dropped on the table",
         [&] {
             IIDragDropEvent drop(cellOn(equip, stackNamed(player, "knife")), main->barterTable, 1, 1);
             equip->onItemDrop(&drop);
         },
         true},
        {"the exchange", [&] { table().onOffer(nullptr); }, true},
    };
    const std::map<std::string, std::int32_t> before = everything();
    ASSERT_EQ(before.at("rounds"), 5);
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<Stacks> placed = where();
        c.drag();
        frame();
        EXPECT_EQ(manager.topModal(), nullptr) << "nothing asked";
        EXPECT_EQ(everything(), before);
        EXPECT_EQ(where() != placed, c.moves);
    }
    EXPECT_EQ(held(player), (Stacks{{"rope", 1}, {"rounds", 5}}));
    EXPECT_EQ(held(trader), (Stacks{{"knife", 1}, {"lamp", 1}}));
}

TEST_F(BarterTest, moneyTheTraderDoesNotTakeIsRefusedWithTheGamesText) {
    struct MoneyCase {
        const char* label;
        bool inScrip;
        const char* money;
        bool refused;
    };
    for (const MoneyCase& c : std::vector<MoneyCase>{{"scrip to a trader in goods", false, "scripQEL", true},
                                                     {"pull tabs to a trader in scrip", true, "pullTabs", true},
                                                     {"pull tabs to a trader in goods", false, "pullTabs", false},
                                                     {"scrip to a trader in scrip", true, "scripQEL", false}}) {
        SCOPED_TRACE(c.label);
        trader->barterInScrip = c.inScrip ? 1 : 0;
        give(player, c.money, 1, 1);
        open();
        testsupport::WarningCapture reported;
        table().offerItem(main, table().parties.player, stackNamed(player, c.money), -1);
        EXPECT_EQ(reported.contains("Not that money."), c.refused);
        EXPECT_EQ(offered(player).empty(), c.refused);
        main->openWindow(InGameWindow::kGameView);
        while (WWindow* box = manager.topModal()) box->close(16);
        manager.flushDeletes();
        EXPECT_EQ(held(player), (Stacks{{c.money, 1}})) << "back with its owner either way";
        Entity* money = liveEntity(stackNamed(player, c.money));
        ASSERT_NE(money, nullptr);
        money->remove();
    }
}

TEST_F(BarterTest, anItemTheReceiverRefusesGoesBackToItsGiver) {
    give(player, "knife", 1, 50);
    open();
    table().offerItem(main, table().parties.player, stackNamed(player, "knife"), -1);
    const EntityHandle own = trader->getInventoryHandle();
    auto* refusing = Entity::createOfClass<RefusingStock>(Inventory::classType(), true);
    trader->setInventoryHandle(refusing->getHandle());
    table().onOffer(nullptr);
    EXPECT_EQ(held(player), (Stacks{{"knife", 1}})) << "not lost";
    EXPECT_TRUE(offered(player).empty());
    trader->setInventoryHandle(own);
    refusing->remove();
}

TEST_F(BarterTest, theTableLeavesNothingBehindAndReopeningItLosesNoItem) {
    give(player, "knife", 1, 50);
    give(trader, "rope", 2, 10);
    world->flushDeletedEntities();
    const std::int32_t before = world->countEntities();
    open();
    table().offerItem(main, table().parties.player, stackNamed(player, "knife"), -1);
    table().offerItem(main, table().parties.trader, stackNamed(trader, "rope"), 1);
    // The player talks to the trader again while the screen is open.
    main->openBarter(player->getHandle(), trader->getHandle());
    ASSERT_NE(main->barterTable, nullptr);
    EXPECT_EQ(main->barterTrader(), trader->getHandle());
    EXPECT_EQ(held(player), (Stacks{{"knife", 1}}));
    EXPECT_EQ(held(trader), (Stacks{{"rope", 2}}));
    EXPECT_TRUE(offered(player).empty()) << "a clean table";
    EXPECT_EQ(world->pauseCount, 1);
    main->openWindow(InGameWindow::kGameView);
    manager.flushDeletes();
    world->flushDeletedEntities();
    EXPECT_EQ(world->countEntities(), before) << "no offer inventory outlives the table";
    EXPECT_TRUE(player->getBarterInventoryHandle().isNull());
    EXPECT_TRUE(trader->getBarterInventoryHandle().isNull());
    EXPECT_EQ(world->pauseCount, 0);
}

TEST_F(BarterTest, aTraderWhoLeavesTheWorldClosesTheScreenAtTheNextFrame) {
    give(player, "knife", 1, 50);
    open();
    table().offerItem(main, table().parties.player, stackNamed(player, "knife"), -1);
    trader->remove();
    main->barter->tick();
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
    manager.flushDeletes();
    EXPECT_EQ(held(player), (Stacks{{"knife", 1}}));
    EXPECT_EQ(world->pauseCount, 0);
}

TEST_F(BarterTest, besideTheTablesTheEquipmentScreenKeepsItsInventoryColumnAndAloneItsWholeSheet) {
    Ref<Style> look = makeRef<Style>();
    auto* font = new controltest::FakeFont();
    look->font_console = font;  // the style owns it
    player->mapFlags |= MapObject::kMarked;
    struct Case {
        const char* name;
        std::int32_t window;
        bool table;
    } const cases[] = {{"barter", InGameWindow::kBarter, true},
                       {"gamble", InGameWindow::kGamble, true},
                       {"the equipment screen alone", InGameWindow::kSquadEquip, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.table)
            open(c.window);
        else
            main->openWindow(c.window);
        WSquadEquip* equip = main->squadEquip;
        ASSERT_NE(equip, nullptr);
        equip->tick();
        WWindow* sheet = equip->statDisplay;
        EXPECT_EQ(equip->itemDisplay->rect(), sheet->rect()) << "an item's description ends where the sheet does";
        EXPECT_EQ(equip->armourSlot->isVisible(), !c.table);
        EXPECT_EQ(equip->armourLabel->isVisible(), !c.table);
        if (c.table) {
            // The picture's read-out and armour wells went with the screen's right part.
            EXPECT_LE(equip->rect().right, table().rect().left) << "the screen ends where the table begins";
            EXPECT_FALSE(sheet->isVisible());
            EXPECT_EQ(equip->drawnFrames().size(), 1u) << "only the inventory's well";
            continue;
        }
        EXPECT_EQ(sheet->height(), 234) << "the whole sheet";
        // Every line the sheet draws lies whole on it.
        sheet->setStyle(look.get());
        font->drawn.clear();
        Ref<Image32> canvas = makeRef<Image32>(Point(sheet->width(), 300));
        DrawContext context(canvas.get(), Rect(0, 0, sheet->width(), 300));
        sheet->draw(context);
        ASSERT_FALSE(font->drawn.empty());
        std::int32_t lowest = 0;
        for (const controltest::FakeFont::Drawn& line : font->drawn) lowest = std::max(lowest, line.pen.y + 10);
        EXPECT_LE(lowest, sheet->height());
        EXPECT_GT(lowest, 200) << "the armour lines show on the whole sheet";
        sheet->setStyle(nullptr);
    }
}

TEST_F(BarterTest, theGuiConditionSeesTheTradersTagAndARecordedGameKeepsNoReplay) {
    trader->setTagName(String("merchant"));
    client.recordingStopped = false;
    testsupport::WarningCapture reported;
    open();
    ConditionGUIOpen trading;
    trading.gui = "Barter";
    trading.otherUnit = "merchant";
    EXPECT_TRUE(trading.test());
    trading.otherUnit = "stranger";
    EXPECT_FALSE(trading.test());
    main->openSaveScreen();
    EXPECT_EQ(dynamic_cast<WSaveLoad*>(manager.topModal()), nullptr) << "no game is saved with items on the tables";
    EXPECT_TRUE(reported.contains("Finish the trade first")) << "the player is told why";
    EXPECT_TRUE(client.recordingStopped) << "the table changes the World outside the commands";
    EXPECT_TRUE(reported.contains("Replay ended"));
    reported.clear();
    EXPECT_TRUE(client.saveLastReplay());
    EXPECT_TRUE(reported.contains("No replay saved")) << "saving says why";
}

TEST_F(BarterTest, theGamblesOddsFollowTheStakesSkillsLuckAndGrudge) {
    struct OddsCase {
        const char* label;
        GambleParties parties;
        std::int32_t share, chance;
        bool refused;
        std::int32_t number;
    };
    const std::vector<OddsCase> cases = {
        {"100 against 300, all equal", {100, 300, 50, 50, 5, 5, 5, 0}, 25, 25, false, 0},
        {"gambling 0 against 100", {100, 300, 0, 100, 5, 5, 5, 0}, 25, 12, false, 0},
        {"luck counts", {100, 300, 50, 50, 8, 5, 5, 0}, 25, 28, false, 0},
        {"950 against 50", {950, 50, 50, 50, 5, 5, 10, 0}, 95, 95, true, 0},
        {"hate 35, willing -3", {100, 300, 50, 50, 5, 5, 3, 35}, 25, 25, true, 4},
        {"hate 80, clamped to 6", {100, 300, 50, 50, 5, 5, 14, 80}, 25, 25, true, 6},
        {"hate -15, clamped to 1", {100, 300, 50, 50, 5, 5, -10, -15}, 25, 25, true, 1},
        {"willing below -30", {100, 300, 50, 50, 5, 5, 0, 60}, 25, 25, true, 0},
        // A trader's skill drained to -100 or below divides by nothing no more.
        {"trader's gambling -100", {100, 300, 50, -100, 5, 5, 5, 0}, 25, 1000, false, 0},
        {"trader's gambling -150", {100, 300, 0, -150, 5, 5, 5, 0}, 25, 1000, false, 0},
        {"player's gambling -200", {100, 300, -200, 50, 5, 5, 5, 0}, 25, 0, false, 0},
    };
    for (const OddsCase& c : cases) {
        const GambleOdds odds = gambleOdds(c.parties);
        EXPECT_EQ(odds.share, c.share) << c.label;
        EXPECT_EQ(odds.chance, c.chance) << c.label;
        EXPECT_EQ(odds.refused, c.refused) << c.label;
        EXPECT_EQ(odds.refusalNumber, c.number) << c.label;
    }
    EXPECT_EQ(hateAfterGamble(10, 25, true, 100), 15) << "a win at 25 raises it by 5";
    EXPECT_EQ(hateAfterGamble(10, 25, false, 100), 10) << "a loss of 100 or less leaves it";
    EXPECT_EQ(hateAfterGamble(10, 25, false, 101), 8);
}

TEST_F(BarterTest, aGambleMovesTheLosersStakeAndARefusalMovesNothing) {
    struct GambleCase {
        const char* label;
        std::int32_t playerValue, traderValue;
        std::int32_t charisma;
        bool win;
        const char* refusal;
        Stacks playerHolds, traderHolds;
        std::int32_t hateAfter;
    };
    const std::vector<GambleCase> cases = {
        {"a win at 25", 100, 300, 5, true, nullptr, {{"coin", 1}, {"gem", 1}}, {}, 15},
        {"a loss of 100", 100, 300, 5, false, nullptr, {}, {{"coin", 1}, {"gem", 1}}, 10},
        {"950 against 50", 950, 50, 10, true, "Trader:\nNever.", {{"coin", 1}}, {{"gem", 1}}, 10},
        {"a grudge", 100, 300, 0, true, "Trader:\nNo4", {{"coin", 1}}, {{"gem", 1}}, 10},
    };
    for (const GambleCase& c : cases) {
        SCOPED_TRACE(c.label);
        trader->gambleHate = 10;
        player->sheet.current.stats[Stats::Charisma] = c.charisma;
        if (c.refusal != nullptr && c.charisma == 0) trader->gambleHate = 30;
        give(player, "coin", 1, c.playerValue);
        give(trader, "gem", 1, c.traderValue);
        open(InGameWindow::kGamble);
        EXPECT_EQ(table().gambleButton != nullptr, true);
        EXPECT_EQ(table().offerButton, nullptr);
        table().offerItem(main, table().parties.player, stackNamed(player, "coin"), -1);
        table().offerItem(main, table().parties.trader, stackNamed(trader, "gem"), -1);
        rigRoll(25, c.win);
        const std::int32_t hateBefore = trader->gambleHate;
        testsupport::WarningCapture reported;
        table().onGamble(nullptr);
        const auto& barLines = main->gameBar->messageList()->markup().lines();
        const std::string lastLine = barLines.empty() ? std::string() : barLines.back().text.c_str();
        if (c.refusal != nullptr) {
            EXPECT_TRUE(reported.contains(c.refusal));
            EXPECT_EQ(trader->gambleHate, hateBefore) << "a refusal keeps the grudge";
        } else {
            EXPECT_EQ(trader->gambleHate, c.hateAfter);
            // The bar tells how the game went.
            EXPECT_NE(lastLine.find(c.win ? "You win" : "You lose"), std::string::npos) << lastLine;
        }
        main->openWindow(InGameWindow::kGameView);
        while (WWindow* box = manager.topModal()) box->close(16);
        manager.flushDeletes();
        EXPECT_EQ(held(player), c.playerHolds) << "stakes left on the tables go home";
        EXPECT_EQ(held(trader), c.traderHolds);
        for (Actor* party : {static_cast<Actor*>(player), static_cast<Actor*>(trader)})
            for (EntityHandle handle : party->getInventory(false)) liveEntity(handle)->remove();
    }
}

TEST_F(BarterTest, theQuartermastersScripBalancesTheOffersAndItsStockIsWrittenBack) {
    Campaign campaign;
    theCampaign = &campaign;
    campaign.addQuarterMasterItems(String("entities/items/misc/rope.ent"), 3);
    campaign.addQuarterMasterItems(String("entities/items/misc/geigerCounter.ent"), 0);
    trader->quarterMasterRole = 1;
    const EntityHandle own = trader->getInventoryHandle();
    give(trader, "own gear", 1, 5);
    give(player, "knife", 4, 10);
    give(player, "scripQEL", 100, 1);
    open();
    ASSERT_NE(trader->getInventoryHandle(), own) << "the stock stands in";
    EXPECT_EQ(held(trader), (Stacks{{"Rope", 3}})) << "only entries with a count";
    const EntityHandle rope = trader->getInventory(false).front();
    dynamic_cast<Collectable*>(liveEntity(rope))->valueBase = 100;

    table().offerItem(main, table().parties.player, stackNamed(player, "knife"), 4);
    EXPECT_EQ(offered(trader), (Stacks{{"scripQEL", 40}})) << "the quartermaster pays 40";
    table().offerItem(main, table().parties.trader, rope, 1);
    EXPECT_EQ(offered(trader), (Stacks{{"Rope", 1}})) << "its scrip goes";
    EXPECT_EQ(offered(player), (Stacks{{"knife", 4}, {"scripQEL", 60}})) << "the player pays the rest";
    EXPECT_EQ(held(player), (Stacks{{"scripQEL", 40}}));
    frame();
    EXPECT_TRUE(table().offerButton->isEnabled());
    table().onOffer(nullptr);
    EXPECT_EQ(held(player), (Stacks{{"Rope", 1}, {"scripQEL", 40}}));

    main->openWindow(InGameWindow::kGameView);
    manager.flushDeletes();
    EXPECT_EQ(trader->getInventoryHandle(), own) << "the trader's own inventory is back";
    EXPECT_EQ(held(trader), (Stacks{{"own gear", 1}}));
    std::int32_t ropesLeft = -1;
    for (std::size_t i = 0; i < campaign.stockTags.size(); ++i)
        if (campaign.stockTags[i] == "entities/items/misc/rope.ent") ropesLeft = campaign.stockCounts[i];
    EXPECT_EQ(ropesLeft, 2) << "the stock keeps the counts left";
}

}  // namespace
