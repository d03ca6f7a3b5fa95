// The keypads that ask a number, at each screen size, reached as a player
// reaches them: the move pad of a stack dragged from the outpost squad
// leader's pack onto the open ground, and the timer and frequency pads of the
// first tutorial's mines, dragged from the scout's pack into the game bar's
// hands and used there. Each pad is checked as it opens and again holding the
// longest number its keys type, then left by its own Escape, Cancel or Done;
// what Done answers shows in the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/generators/missions/OutpostMission.h"
#include "engine/map/EntityHandle.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WIIHand.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WNumberEntry.h"
#include "game/gui/screens/WSquadEquip.h"
#include "game/gui/screens/WSquadMember.h"
#include "game/gui/screens/WTutor.h"
#include "game/world/Player.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"

// Named apart: the sweep's files are built as one unit.
namespace numberpadsweep {
namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::ScreenSize;

constexpr const char* kTutorialMission = "campaigns/missions/tutorials/tut1.mis";

/// The game bar's first squad tab's member, selected alone, or null.
Entity* firstMember() {
    WGameMain* main = WGameMain::current();
    if (main == nullptr || main->gameBar == nullptr || main->gameBar->memberSlots[0] == nullptr) return nullptr;
    return liveEntity(main->gameBar->memberSlots[0]->member);
}

/// The first item of the member's pack that the test holds, or null.
Entity* packed(Entity& member, const std::function<bool(Entity&)>& wanted) {
    for (EntityHandle handle : member.getInventory(false)) {
        Entity* item = liveEntity(handle);
        if (item != nullptr && wanted(*item)) return item;
    }
    return nullptr;
}

/// The inventory screen's cell showing the item, or null.
WIIBase* cellOf(WWindow& panel, EntityHandle item) {
    for (WWindow* child = panel.firstChild(); child != nullptr; child = child->next()) {
        auto* cell = dynamic_cast<WIIBase*>(child);
        if (cell != nullptr && cell->isVisible() && cell->item == item) return cell;
        if (WIIBase* below = cellOf(*child, item)) return below;
    }
    return nullptr;
}

/// The columns of the screen's rows where the two pictures differ, within the rectangle; empty when none do.
std::pair<int, int> columnsThatDiffer(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                                      int screenWidth, const Rect& within) {
    int left = within.right;
    int right = within.left - 1;
    for (int y = within.top; y < within.bottom; ++y) {
        for (int x = within.left; x < within.right; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * screenWidth + x);
            if (i >= a.size() || i >= b.size() || a[i] == b[i]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return {left, right};
}

/// What the script steps share.
struct Pads {
    ScriptWindow& script;
    ScreenDriver& driver;
    Findings& findings;
    WWindow& root;
    std::string at;
    /// Pads whose item picture does not stand in the middle of its cell.
    std::string* offCentre = nullptr;

    sweep::Reach reach() { return sweep::Reach{script, driver, findings, root, at}; }

    void check(const std::string& screen) {
        Findings& f = findings;
        WWindow& r = root;
        const std::string name = screen + at;
        script.then([&f, &r, name] { f.check(name, r); });
    }

    /// The game, its squad, what greets it left as a player leaves it, and
    /// the first member selected alone by a click on its tab.
    void selectTheFirstMember(const std::string& greeting, std::function<bool()> greets) {
        script.waitFor(
            "the game", [] { return WGameMain::current() != nullptr; }, 2000);
        sweep::waitForTheSquad(script, 600);
        script.waitFor(greeting, greets, 900);
        script.settle(10);
        ScreenDriver& d = driver;
        guidrive::leaveScreen(
            script, greeting,
            [&d] {
                d.pressKey(platform::vk::kEscape);
                return true;
            },
            [greets] { return !greets(); });
        reach().clickFound("the squad's first tab", "the first tab", []() -> WWindow* {
            WGameMain* main = WGameMain::current();
            return main != nullptr && main->gameBar != nullptr ? main->gameBar->memberSlots[0] : nullptr;
        });
        script.waitFor("the first member selected alone", [] {
            WGameMain* main = WGameMain::current();
            Entity* member = firstMember();
            return member != nullptr && main->worldView->singleSelectedUnit() == member->getHandle();
        });
        script.settle(5);
    }

    void openTheInventory() {
        ScreenDriver& d = driver;
        script.then([&d] { d.pressKey('I'); });
        script.waitFor("the inventory", [] {
            WGameMain* main = WGameMain::current();
            return main != nullptr && main->squadEquip != nullptr && main->squadEquip->isVisible();
        });
        script.settle(5);
    }

    /// Drags the item's cell of the inventory to the point the finder gives.
    void dragItem(const std::string& screen, std::function<Entity*()> item, std::function<Point()> to) {
        ScreenDriver& d = driver;
        Findings& f = findings;
        script.then([&d, &f, screen, item = std::move(item), to = std::move(to)] {
            WGameMain* main = WGameMain::current();
            Entity* what = item();
            WIIBase* cell = main != nullptr && main->squadEquip != nullptr && what != nullptr
                                ? cellOf(*main->squadEquip->inventory, what->getHandle())
                                : nullptr;
            if (cell == nullptr || !d.drag(*cell, to())) f.missed(screen, "the item's cell takes no drag");
        });
    }

    void waitForPad(const std::string& screen, const std::function<bool(WWindow&)>& shown) {
        WWindow& r = root;
        script.waitFor(screen + at + " to open", [&r, shown] { return shown(r); });
        script.settle(10);
        check(screen);
        checkThePictureStandsInTheMiddle(screen);
    }

    /// The item's picture is what the screen loses when the cell shows no
    /// item for a frame; it must stand in the middle across the wide cell.
    void checkThePictureStandsInTheMiddle(const std::string& screen) {
        if (offCentre == nullptr) return;
        auto shownWith = std::make_shared<std::vector<std::uint32_t>>();
        auto held = std::make_shared<EntityHandle>();
        WWindow& r = root;
        script.then([&r, shownWith, held] {
            WNumberPad* pad = findWindow<WNumberPad>(r);
            if (pad == nullptr || pad->itemCell == nullptr) return;
            *shownWith = guidrive::headlessWindowOf(*r.windowManager())->screen();
            *held = pad->itemCell->item;
            pad->itemCell->setEntity(EntityHandle());
        });
        script.settle(2);
        std::string* faults = offCentre;
        const std::string name = screen + at;
        script.then([&r, shownWith, held, faults, name] {
            WNumberPad* pad = findWindow<WNumberPad>(r);
            if (pad == nullptr || pad->itemCell == nullptr || shownWith->empty()) {
                *faults += name + ": no item cell\n";
                return;
            }
            WIIBase& cell = *pad->itemCell;
            const std::vector<std::uint32_t>& shownWithout = guidrive::headlessWindowOf(*r.windowManager())->screen();
            cell.setEntity(*held);
            const Point origin = cell.screenOrigin();
            // Above the row the count is written on.
            const Rect picture(origin.x, origin.y, origin.x + cell.width(), origin.y + WIIBase::kLargeCountTop);
            const auto [left, right] = columnsThatDiffer(*shownWith, shownWithout, r.width(), picture);
            const int middle = origin.x + cell.width() / 2;
            if (left > right) {
                *faults += name + ": no picture in the item cell\n";
            } else if (std::abs((left + right + 1) / 2 - middle) > 6) {
                *faults += name + ": the picture spans x " + std::to_string(left) + ".." + std::to_string(right) +
                           " in a cell whose middle is x " + std::to_string(middle) + "\n";
            }
        });
        script.settle(2);
    }

    /// Types the digits on the pad's own keys, and lets its display roll to them.
    void typeOnTheKeys(const std::string& screen, const std::string& digits) {
        for (const char digit : digits) {
            reach().click(screen, std::string(1, digit));
            script.settle(2);
        }
        script.settle(20);
    }

    /// Leaves the inventory by its Done, giving the view back.
    void leaveTheInventory() {
        Findings& f = findings;
        ScreenDriver& d = driver;
        guidrive::leaveScreen(
            script, "inventory" + at,
            [&d, &f] {
                WGameMain* main = WGameMain::current();
                if (main != nullptr && main->squadEquip != nullptr && d.click(*main->squadEquip->doneButton))
                    return true;
                f.missed("inventory", "its Done takes no click");
                return false;
            },
            [] {
                WGameMain* main = WGameMain::current();
                return main != nullptr && main->currentWindowId() == InGameWindow::kGameView;
            });
        script.settle(5);
    }

    void leaveByClick(const std::string& screen, const std::string& control) {
        guidrive::leaveScreenByClick(script, driver, root, screen + at, control);
        script.settle(5);
    }

    void leaveByKey(const std::string& screen, std::uint8_t key) {
        guidrive::leaveScreenByKey(script, driver, root, screen + at, key);
        script.settle(5);
    }
};

template <class T>
bool padOpen(WWindow& root) {
    return findWindow<T>(root) != nullptr;
}

class NumberPadSweep : public sweep::SweepFixture, public testing::WithParamInterface<ScreenSize> {};

// A stack dragged onto open ground asks how many: left by Escape the pack
// keeps it whole; typed as 12 and left by Done, 12 lie on the ground.
TEST_P(NumberPadSweep, theMovePadOfAStackDroppedOnTheGroundPassesTheLayoutCheck) {
    const ScreenSize size = GetParam();
    Findings findings;
    std::string offCentre;
    auto isStack = [](Entity& item) { return item.getCount() > 1; };
    std::int32_t before = -1;
    std::int32_t afterEscape = -1;
    std::int32_t afterDone = -1;
    const std::string failure = sweep::runProgram(
        size,
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            Pads p{script, driver, findings, windows, " at " + sweep::sizeName(size), &offCentre};
            p.selectTheFirstMember("the mission's briefing", [] {
                WGameMain* main = WGameMain::current();
                return main != nullptr && main->kavdex != nullptr;
            });
            p.openTheInventory();
            script.then([&] {
                Entity* member = firstMember();
                Entity* stack = member != nullptr ? packed(*member, isStack) : nullptr;
                before = stack != nullptr ? stack->getCount() : -1;
            });
            // The pointer rests on the open ground beside the inventory first:
            // what lies under it when the stack is let go takes the stack.
            auto ground = std::make_shared<Point>();
            script.then([&driver, ground] {
                WGameMain* main = WGameMain::current();
                const std::int32_t inventoryRight = main->squadEquip->screenOrigin().x + main->squadEquip->width();
                const Point view = main->worldView->screenOrigin();
                *ground = Point((inventoryRight + view.x + main->worldView->width()) / 2, view.y + 40);
                driver.moveTo(*ground);
            });
            script.settle(5);
            script.waitFor("nothing under the pointer", [] {
                WGameMain* main = WGameMain::current();
                return main != nullptr && main->worldView->hoveredEntity.isNull();
            });
            const auto theStack = [&isStack]() -> Entity* {
                Entity* member = firstMember();
                return member != nullptr ? packed(*member, isStack) : nullptr;
            };
            const auto onTheGround = [ground] { return *ground; };
            p.dragItem("move pad", theStack, onTheGround);
            p.waitForPad("move pad, as it opens", padOpen<WMoveStackInput>);
            p.typeOnTheKeys("move pad", "99999");
            p.check("move pad, five digits");
            p.leaveByKey("move pad", platform::vk::kEscape);
            // The steps run after this set-up returns: they hold their own copy of theStack.
            script.then([&afterEscape, theStack] {
                Entity* stack = theStack();
                afterEscape = stack != nullptr ? stack->getCount() : -1;
            });
            p.dragItem("move pad", theStack, onTheGround);
            p.waitForPad("move pad, opened again", padOpen<WMoveStackInput>);
            p.typeOnTheKeys("move pad", "12");
            p.leaveByClick("move pad", "Done");
            script.waitFor("the stack left in the pack", [&afterDone, &before, theStack] {
                Entity* stack = theStack();
                afterDone = stack != nullptr ? stack->getCount() : -1;
                return afterDone != before;
            });
        },
        {"-mission", outpostgen::kMissionPath});
    EXPECT_EQ(failure, "") << "the script waited in vain";
    EXPECT_GT(before, 12) << "the leader's pack holds a stack";
    EXPECT_EQ(afterEscape, before) << "Escape moves nothing";
    EXPECT_EQ(afterDone, before - 12) << "Done drops the typed count";
    EXPECT_EQ(offCentre, "");
    sweep::report(findings);
}

/// The first member's unset mine of the kind, in its pack or its hands, or
/// null; the remote trigger, which asks a frequency too, is no mine.
Entity* scoutsMine(bool timer) {
    Entity* scout = firstMember();
    if (scout == nullptr) return nullptr;
    const auto kind = [timer](Entity& item) {
        return item.isTrap() && (timer ? item.isTimerTrap() : item.isTriggerTrap());
    };
    for (std::int32_t hand : {0, 1}) {
        Entity* held = liveEntity(scout->getHandItem(hand));
        if (held != nullptr && kind(*held)) return held;
    }
    return packed(*scout, kind);
}

// The first tutorial's scout takes the timer mine into the left hand and the
// trigger mine into the right from the pack; a click on each hand then asks
// its number. The timer typed as 9:59 and left by Cancel leaves the mine
// unset; the frequency typed as 42 and left by Done is the squad's frequency.
TEST_P(NumberPadSweep, theTimerAndFrequencyPadsOfTheMinesInHandPassTheLayoutCheck) {
    const ScreenSize size = GetParam();
    Findings findings;
    std::string offCentre;
    EntityHandle timerMine;
    EntityHandle triggerMine;
    bool timerHeld = false;
    bool triggerHeld = false;
    bool timerSet = true;
    std::int32_t frequency = -1;
    const std::string failure = sweep::runProgram(
        size,
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            Pads p{script, driver, findings, windows, " at " + sweep::sizeName(size), &offCentre};
            p.selectTheFirstMember("the tutorial's hint", [] { return WTutor::openTutor() != nullptr; });
            p.openTheInventory();
            script.then([&] {
                Entity* timer = scoutsMine(true);
                Entity* trigger = scoutsMine(false);
                timerMine = timer != nullptr ? timer->getHandle() : EntityHandle();
                triggerMine = trigger != nullptr ? trigger->getHandle() : EntityHandle();
            });
            const auto hand = [](bool left) {
                WGameMain* main = WGameMain::current();
                WIIHand* slot = main->gameBar->leftHand;
                if (!left) slot = main->gameBar->rightHand;
                return guidrive::centreOnScreen(*slot);
            };
            p.dragItem(
                "the scout's pack", [] { return scoutsMine(true); }, [hand] { return hand(true); });
            script.settle(10);
            p.dragItem(
                "the scout's pack", [] { return scoutsMine(false); }, [hand] { return hand(false); });
            script.waitFor("both mines in hand", [&] {
                Entity* scout = firstMember();
                if (scout == nullptr) return false;
                timerHeld = scout->getHandItem(0) == timerMine;
                triggerHeld = scout->getHandItem(1) == triggerMine;
                return timerHeld && triggerHeld;
            });
            p.leaveTheInventory();

            p.reach().clickFound("the game bar", "the left hand",
                                 [] { return static_cast<WWindow*>(WGameMain::current()->gameBar->leftHand); });
            p.waitForPad("timer pad, as it opens", padOpen<WQELTimer>);
            p.typeOnTheKeys("timer pad", "959");
            p.check("timer pad, nine minutes and fifty-nine seconds");
            p.leaveByClick("timer pad", "Cancel");
            script.settle(10);
            script.then([&] {
                Entity* mine = liveEntity(timerMine);
                timerSet = mine == nullptr || mine->isArmed();
            });

            p.reach().clickFound("the game bar", "the right hand",
                                 [] { return static_cast<WWindow*>(WGameMain::current()->gameBar->rightHand); });
            p.waitForPad("frequency pad, as it opens", padOpen<WQELFrequency>);
            p.typeOnTheKeys("frequency pad", "999");
            p.check("frequency pad, three digits");
            p.reach().click("frequency pad", "Clear");
            p.typeOnTheKeys("frequency pad", "42");
            p.leaveByClick("frequency pad", "Done");
            // Setting the mine may set it off, as the scout's skill rolls; the
            // number the squad's side sends mines on is the pad's answer.
            script.waitFor("the squad's frequency", [&] {
                WGameMain* main = WGameMain::current();
                Player* viewer = main != nullptr ? main->worldView->getPlayer() : nullptr;
                frequency = viewer != nullptr ? viewer->frequency : -1;
                return frequency == 42;
            });
        },
        {"-mission", kTutorialMission});
    EXPECT_EQ(failure, "") << "the script waited in vain";
    EXPECT_TRUE(timerHeld) << "the timer mine went from the pack into the left hand";
    EXPECT_TRUE(triggerHeld) << "the trigger mine went from the pack into the right hand";
    EXPECT_FALSE(timerSet) << "Cancel sets no time";
    EXPECT_EQ(frequency, 42) << "Done sends the typed frequency";
    EXPECT_EQ(offCentre, "");
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Sizes, NumberPadSweep, sweep::bothSizes(), sweep::sizeTestName);

}  // namespace
}  // namespace numberpadsweep
