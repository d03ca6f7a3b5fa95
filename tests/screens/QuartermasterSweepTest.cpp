// The multiplayer quartermaster at each screen size, reached as a player
// does: the multiplayer screen's Create Character, a character made on the
// starter data and accepted, then the quartermaster, after the wait screen it
// shows while it builds its stock. First as it opens, left by Back (the
// character window comes again and its Done brings the quartermaster back);
// then full: one of every item bought by a right click, both hands and the
// armour filled by drags, a stack dragged into the pack through the count
// keypad up to the largest points a game allows, both lists scrolled to their
// ends, the pack's kinds dropped; left by Save, which names and writes the
// character.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/Options.h"
#include "common/WImagePullDown.h"
#include "common/WQELButton.h"
#include "common/WQELSpinner.h"
#include "common/WQELStatus.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WListBox.h"
#include "game/core/Tables.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/character/CharacterIdentityPanel.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/saveload/WSaveCharScreen.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WNumberEntry.h"
#include "game/gui/screens/WQMScreen.h"
#include "main_menu/multi/WMultiSetup.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::ScreenSize;

/// The character's name, and the name its file is saved under.
constexpr const char* kCharacterName = "Ranger";
constexpr const char* kFileName = "Quartermaster";

/// The quartermaster taking the input, or null.
WQMScreen* quartermaster(WWindow& root) { return dynamic_cast<WQMScreen*>(&guicheck::inputScope(root)); }

/// The cells of an inventory panel's list, in order.
std::vector<WIIBase*> cellsOf(WInventory& panel) {
    std::vector<WIIBase*> cells;
    for (WListItem* row : panel.list->items())
        if (auto* cell = dynamic_cast<WIIBase*>(row); cell != nullptr && liveEntity(cell->item) != nullptr)
            cells.push_back(cell);
    return cells;
}

/// Whether a click at the window's centre reaches it (not scrolled out of its list).
bool reachable(WWindow& root, WWindow& window) {
    // A row the list keeps out of view hangs nowhere.
    if (window.parent() == nullptr || !window.isVisible()) return false;
    const Point centre = guidrive::centreOnScreen(window);
    const Point origin = window.parent()->screenOrigin();
    return guicheck::windowTakingClickAt(root, centre) == &window && centre.y >= origin.y &&
           centre.y < origin.y + window.parent()->height();
}

/// A step that acts on the stock cell the choice names once the wheel over
/// the list brings it into view; the action answers whether it is done.
using CellAction = std::function<bool(WQMScreen&, WIIBase&)>;
void actOnStockCell(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& what,
                    std::function<WIIBase*(WQMScreen&)> choose, CellAction act) {
    script.waitFor(
        what,
        [&driver, &root, choose = std::move(choose), act = std::move(act)] {
            WQMScreen* screen = quartermaster(root);
            WIIBase* cell = screen != nullptr ? choose(*screen) : nullptr;
            if (cell == nullptr) return false;
            if (reachable(root, *cell)) return act(*screen, *cell);
            // A row out of view hangs nowhere until the list shows it: rows above the view are
            // those before the first row in view.
            WListBox& list = *screen->stockList->panel->list;
            const auto& rows = list.items();
            const auto wanted = std::find(rows.begin(), rows.end(), cell);
            const auto firstShown =
                std::find_if(rows.begin(), rows.end(), [&root](WListItem* row) { return reachable(root, *row); });
            driver.turnWheel(guidrive::centreOnScreen(list), wanted < firstShown ? 1 : -1);
            return false;
        },
        120);
    script.settle(3);
}

/// Turns the wheel over the list until its last cell is in view and a turn moves it no more.
void scrollToTheEnd(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& what,
                    std::function<WInventory*(WQMScreen&)> panelOf) {
    auto lastAt = std::make_shared<Point>(-1, -1);
    script.waitFor(what, [&driver, &root, lastAt, panelOf = std::move(panelOf)] {
        WQMScreen* screen = quartermaster(root);
        WInventory* panel = screen != nullptr ? panelOf(*screen) : nullptr;
        if (panel == nullptr) return false;
        const std::vector<WIIBase*> cells = cellsOf(*panel);
        if (cells.empty()) return false;
        const bool inView = reachable(root, *cells.back());
        const Point at = inView ? cells.back()->screenOrigin() : Point(-1, -1);
        if (inView && at == *lastAt) return true;
        *lastAt = at;
        driver.turnWheel(guidrive::centreOnScreen(*panel->list), -1);
        return false;
    });
    script.settle(3);
}

/// Waits for the count keypad's digits to stop rolling.
void waitForTheCount(ScriptWindow& script, WWindow& root) {
    script.waitFor("the count shown", [&root] {
        auto* keypad = dynamic_cast<WMoveStackInput*>(&guicheck::inputScope(root));
        return keypad != nullptr && keypad->spinner->shownText() == keypad->spinner->valueText();
    });
    script.settle(2);
}

/// Makes a character on the creation window as a player does: a name, the
/// tags and the stat points spent one click at a time, then Done.
void makeACharacter(sweep::Reach& reach) {
    ScriptWindow& script = reach.script;
    ScreenDriver& driver = reach.driver;
    WWindow& root = reach.root;
    script.waitFor("the character window", [&root] { return findWindow<WCharacter>(root) != nullptr; });
    script.settle(5);
    reach.clickFound("new character", "the name", [&root]() -> WWindow* {
        auto* sheet = findWindow<WCharacter>(root);
        return sheet != nullptr ? sheet->identity->nameButton : nullptr;
    });
    script.waitFor("the name box", [&root] { return findWindow<WCharacter>(root) != &guicheck::inputScope(root); });
    script.then([&driver] {
        driver.type(kCharacterName);
        driver.pressKey(platform::vk::kReturn);
    });
    script.settle(5);
    script.waitFor(
        "the tags and stat points spent",
        [&driver, &root, clicks = std::make_shared<std::size_t>(0)] {
            auto* sheet = findWindow<WCharacter>(root);
            if (sheet == nullptr) return false;
            if (sheet->sheet.current.traits[Traits::TagsAvailable] > 0) {
                driver.click(*sheet->tagBoxes[(*clicks)++ % Skills::kCount]);
                return false;
            }
            if (sheet->sheet.base.traits[Traits::StatsAvailable] > 0) {
                driver.click(*sheet->statPlus[(*clicks)++ % Stats::kCount]);
                return false;
            }
            return true;
        },
        60);
    reach.click("new character", "Done");
}

/// The character window that comes before the quartermaster, accepted by its Done.
void acceptTheCharacter(sweep::Reach& reach) {
    WWindow& root = reach.root;
    reach.script.waitFor("the character to review", [&root] {
        auto* sheet = dynamic_cast<WCharacter*>(&guicheck::inputScope(root));
        return sheet != nullptr && !sheet->creating;
    });
    reach.script.settle(3);
    reach.click("character", "Done");
    reach.script.waitFor("the quartermaster", [&root] { return quartermaster(root) != nullptr; });
    reach.script.settle(5);
}

/// What a full visit leaves on the screen, read after it.
struct FullVisit {
    std::size_t stockItems = 0;
    std::size_t packItems = 0;
    bool handsAndArmourFilled = false;
    bool keypadShown = false;
    std::int32_t points = 0;
    bool saved = false;
};

/// Fills the character as far as the screen takes it.
void fillTheCharacter(sweep::Reach& reach, FullVisit& visit) {
    ScriptWindow& script = reach.script;
    ScreenDriver& driver = reach.driver;
    WWindow& root = reach.root;
    Findings& findings = reach.findings;
    const std::string at = reach.at;
    // One of each, bought by a right click on its cell.
    auto bought = std::make_shared<std::size_t>(0);
    script.then([&root, &visit] {
        if (WQMScreen* screen = quartermaster(root)) visit.stockItems = cellsOf(*screen->stockList->panel).size();
    });
    actOnStockCell(
        script, driver, root, "one of every item bought",
        [bought](WQMScreen& screen) -> WIIBase* {
            const std::vector<WIIBase*> cells = cellsOf(*screen.stockList->panel);
            return cells.empty() ? nullptr : cells[std::min(*bought, cells.size() - 1)];
        },
        [&driver, bought](WQMScreen& screen, WIIBase& cell) {
            driver.click(cell, 2);
            return ++*bought >= cellsOf(*screen.stockList->panel).size();
        });
    // The hands take the two weapons with the longest names, the armour slot the longest-named armour.
    const auto longestNamed = [](bool armour, std::size_t rank) {
        return [armour, rank](WQMScreen& screen) -> WIIBase* {
            std::vector<WIIBase*> cells;
            for (WIIBase* cell : cellsOf(*screen.stockList->panel)) {
                Entity* item = liveEntity(cell->item);
                if (armour ? item->isArmour() : item->isWeapon()) cells.push_back(cell);
            }
            std::stable_sort(cells.begin(), cells.end(),
                             [](WIIBase* a, WIIBase* b) { return a->nameText.length() > b->nameText.length(); });
            return rank < cells.size() ? cells[rank] : nullptr;
        };
    };
    const auto dragTo = [&driver](WWindow* (*slot)(WQMScreen&)) {
        return [&driver, slot](WQMScreen& screen, WIIBase& cell) {
            driver.drag(cell, guidrive::centreOnScreen(*slot(screen)));
            return true;
        };
    };
    actOnStockCell(script, driver, root, "the first hand filled", longestNamed(false, 0),
                   dragTo([](WQMScreen& s) -> WWindow* { return s.equipPanel->hand1Slot; }));
    actOnStockCell(script, driver, root, "the second hand filled", longestNamed(false, 1),
                   dragTo([](WQMScreen& s) -> WWindow* { return s.equipPanel->hand2Slot; }));
    actOnStockCell(script, driver, root, "the armour filled", longestNamed(true, 0),
                   dragTo([](WQMScreen& s) -> WWindow* { return s.equipPanel->armourSlot; }));
    // A stack up to the largest points a game allows: the item that makes the biggest count the keypad takes.
    const std::int32_t mostPoints = GameSettings::kGamePointsTable.back();
    auto count = std::make_shared<std::int32_t>(0);
    actOnStockCell(
        script, driver, root, "a stack dragged into the pack",
        [count, mostPoints](WQMScreen& screen) -> WIIBase* {
            Entity* who = liveEntity(screen.character);
            const std::int64_t valueLeft =
                static_cast<std::int64_t>(mostPoints) * 10 - (who != nullptr ? who->getValueBase() : 0);
            WIIBase* best = nullptr;
            for (WIIBase* cell : cellsOf(*screen.stockList->panel)) {
                const std::int32_t value = liveEntity(cell->item)->getValueBase();
                if (value <= 0 || valueLeft / value > 99999) continue;
                if (best == nullptr || value < liveEntity(best->item)->getValueBase()) best = cell;
            }
            if (best != nullptr) *count = static_cast<std::int32_t>(valueLeft / liveEntity(best->item)->getValueBase());
            return best;
        },
        [&driver](WQMScreen& screen, WIIBase& cell) {
            driver.drag(cell, guidrive::centreOnScreen(*screen.equipPanel->panel->list));
            return true;
        });
    script.waitFor("the count keypad", [&root] { return dynamic_cast<WMoveStackInput*>(&guicheck::inputScope(root)); });
    waitForTheCount(script, root);
    script.then([&, at] {
        visit.keypadShown = true;
        findings.check("quartermaster, the count keypad" + at, root);
    });
    script.then([&driver, count] { driver.type(std::to_string(*count)); });
    waitForTheCount(script, root);
    script.then([&, at] { findings.check("quartermaster, the count keypad, the count typed" + at, root); });
    guidrive::leaveScreenByClick(script, driver, root, "the count keypad" + at, "Done");
    script.settle(5);
    scrollToTheEnd(script, driver, root, "the stock scrolled to its end",
                   [](WQMScreen& s) -> WInventory* { return s.stockList->panel; });
    scrollToTheEnd(script, driver, root, "the pack scrolled to its end",
                   [](WQMScreen& s) -> WInventory* { return s.equipPanel->panel; });
    script.then([&root, &visit] {
        WQMScreen* screen = quartermaster(root);
        if (screen == nullptr) return;
        visit.packItems = cellsOf(*screen->equipPanel->panel).size();
        visit.handsAndArmourFilled = liveEntity(screen->equipPanel->hand1Slot->item) != nullptr &&
                                     liveEntity(screen->equipPanel->hand2Slot->item) != nullptr &&
                                     liveEntity(screen->equipPanel->armourSlot->item) != nullptr;
        Entity* who = liveEntity(screen->character);
        visit.points = who != nullptr ? Tables::valueToPoints(who->getValueBase()) : 0;
    });
    script.then([&, at] { findings.check("quartermaster, full" + at, root); });
    // The pack's kinds, its pull-down dropped, then all of them chosen again.
    reach.clickFound("quartermaster, full", "the pack's kinds", [&root]() -> WWindow* {
        WQMScreen* screen = quartermaster(root);
        return screen != nullptr ? screen->equipPanel->panel->categoryList : nullptr;
    });
    script.settle(3);
    script.then([&, at] { findings.check("quartermaster, full, the pack's kinds dropped" + at, root); });
    reach.click("quartermaster, the pack's kinds", "All");
    script.settle(3);
}

/// The wait screen the quartermaster shows while it builds its stock, which
/// runs frames of its own while the windows' ticks (and so the script) wait:
/// its pacing clock runs 200 ms a reading, so each item loaded shows a frame,
/// and the check runs from the clock once the screen has been drawn.
class WaitScreenWatch {
public:
    WaitScreenWatch(Findings& findings, std::string screen) : findings_(findings), screen_(std::move(screen)) {
        WQELStatus::setClockForTests([this] { return read(); });
    }
    ~WaitScreenWatch() { WQELStatus::setClockForTests(nullptr); }
    WaitScreenWatch(const WaitScreenWatch&) = delete;
    WaitScreenWatch& operator=(const WaitScreenWatch&) = delete;

    WWindow* root = nullptr;
    bool checked = false;

private:
    std::int64_t read() {
        clock_ += 200;
        // Read when it is made, then before each frame: checked a few frames in, once it shows.
        if (root != nullptr && !checked && findWindow<WQELStatus>(*root) != nullptr && ++readings_ >= 8) {
            findings_.check(screen_, *root);
            checked = true;
        }
        return clock_;
    }

    Findings& findings_;
    std::string screen_;
    std::int64_t clock_ = 0;
    int readings_ = 0;
};

class QuartermasterSweep : public sweep::SweepFixture, public testing::WithParamInterface<ScreenSize> {};

TEST_P(QuartermasterSweep, theQuartermasterAsItOpensAndFullPassesTheLayoutCheck) {
    const ScreenSize size = GetParam();
    const std::string at = " at " + sweep::sizeName(size);
    Findings findings;
    FullVisit visit;
    WaitScreenWatch waitScreen(findings, "quartermaster's wait screen" + at);
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            waitScreen.root = &root;
            sweep::waitForTheTitleMenu(script, root);
            sweep::Reach reach{script, driver, findings, root, at};
            reach.click("title menu", "Multiplayer");
            script.waitFor("the multiplayer screen", [&root] { return findWindow<WMultiSetup>(root) != nullptr; });
            script.settle(5);
            reach.clickFound("multiplayer screen", "Create Character", [&root]() -> WWindow* {
                auto* setup = findWindow<WMultiSetup>(root);
                return setup != nullptr ? setup->createButton : nullptr;
            });
            makeACharacter(reach);
            acceptTheCharacter(reach);
            // The wait screen went once the stock was built.
            script.then([&] {
                if (findWindow<WQELStatus>(root) != nullptr) findings.missed("quartermaster", "its wait screen stays");
                findings.check("quartermaster" + at, root);
            });
            guidrive::leaveScreenByClick(script, driver, root, "quartermaster" + at, "Back");
            acceptTheCharacter(reach);
            fillTheCharacter(reach, visit);
            reach.click("quartermaster", "Save");
            script.waitFor("the character's file list",
                           [&root] { return dynamic_cast<WSaveCharScreen*>(&guicheck::inputScope(root)); });
            script.settle(5);
            reach.click("the character's file list", "Save");
            script.waitFor("the file name box", [&root] {
                return dynamic_cast<WSaveCharScreen*>(&guicheck::inputScope(root)) == nullptr &&
                       findWindow<WSaveCharScreen>(root) != nullptr;
            });
            script.then([&driver] {
                driver.type(kFileName);
                driver.pressKey(platform::vk::kReturn);
            });
            script.waitFor("the multiplayer screen after the save", [&root, &visit] {
                visit.saved = findWindow<WQMScreen>(root) == nullptr && findWindow<WSaveCharScreen>(root) == nullptr &&
                              &guicheck::inputScope(root) == findWindow<WMultiSetup>(root);
                return visit.saved;
            });
            script.settle(3);
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
    EXPECT_GT(visit.stockItems, 20u) << "the stock holds the multiplayer items";
    // The pack holds one of each, the stack merged into its kind; a weapon taken in a hand loads the round of
    // its kind from the pack.
    EXPECT_GE(visit.packItems + 2, visit.stockItems) << "one of each bought";
    EXPECT_TRUE(visit.handsAndArmourFilled);
    EXPECT_TRUE(visit.keypadShown);
    EXPECT_GT(visit.points, GameSettings::kGamePointsTable.back() * 9 / 10);
    EXPECT_LE(visit.points, GameSettings::kGamePointsTable.back());
    EXPECT_TRUE(waitScreen.checked) << "the wait screen showed while the stock was built";
    EXPECT_TRUE(visit.saved);
    EXPECT_TRUE(std::filesystem::exists(drive.path() / "user" / "char" / (std::string(kFileName) + ".chr")))
        << "the character is written on drive C";
}

INSTANTIATE_TEST_SUITE_P(Sizes, QuartermasterSweep, sweep::bothSizes(), sweep::sizeTestName);

}  // namespace
