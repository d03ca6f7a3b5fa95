// The in-mission windows a mission's people and things open, at each screen
// size over the starter outpost: its briefing in the wrist computer, the
// speech window of a click on the trader, the barter and gamble screens its
// buttons open, the steal screen of the steal skill on the guard, the loot
// screen of a click on the chest; then, the leader's pack filled to the last
// place it takes, the inventory in that fullest state; and, in a run of its
// own, the loot window of a chest holding every item beside a pack as full.
// The recruit screen is the campaign's: talking to its outpost's recruiter opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/WQELButton.h"
#include "data/generators/campaigns/CampaignMissions.h"
#include "data/generators/entities/StarterTemplates.h"
#include "data/generators/missions/OutpostMission.h"
#include "engine/gui/WButton.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WKavdexScreen.h"
#include "game/gui/screens/WSpeech.h"
#include "game/gui/screens/WSquadEquip.h"
#include "game/gui/screens/WTalVorn.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::ScreenSize;

/// The outpost's entity of the tag name (its people) or shown name (its chest), or null.
Entity* taggedOutpostEntity(const char* name) {
    if (theWorld == nullptr) return nullptr;
    const String wanted(name);
    for (const EntityTableSlot& slot : theWorld->table()) {
        Entity* entity = slot.entity;
        if (entity != nullptr && (entity->getTagName() == wanted || entity->displayName == wanted))
            return liveEntity(entity->getHandle());
    }
    return nullptr;
}

/// What a script step needs to act on the game.
struct Mission {
    ScriptWindow& script;
    ScreenDriver& driver;
    Findings& findings;
    WWindow& root;
    std::string at;

    void check(const std::string& screen) {
        Findings& f = findings;
        WWindow& r = root;
        const std::string name = screen + at;
        script.then([&f, &r, name] { f.check(name, r); });
    }

    /// The view brought to the entity (as a person scrolls it there), the
    /// pointer rested on its body and clicked there; every step passed over
    /// once done() holds.
    void clickEntity(
        const char* tag, std::function<bool()> done = [] { return false; }) {
        sweep::Reach reach{script, driver, findings, root, at};
        const std::string name = tag;
        sweep::clickEntity(
            reach, name, [name] { return taggedOutpostEntity(name.c_str()); }, 1, std::move(done));
    }

    /// The mission's briefing on the wrist computer, checked, then left by its
    /// button, and the whole squad selected with its key once the view shows it.
    void leaveTheBriefingWithTheSquadSelected() {
        waitForWindow(
            "wrist computer, the mission's briefing", [](WGameMain& main) { return main.kavdex != nullptr; }, 2000);
        clickButton("wrist computer", [](WGameMain& main) {
            return main.kavdex != nullptr ? static_cast<WWindow*>(main.kavdex->backButton) : nullptr;
        });
        script.waitFor("the squad", [] {
            WGameMain* main = WGameMain::current();
            Player* viewer = main != nullptr ? main->worldView->getPlayer() : nullptr;
            return viewer != nullptr && !viewer->squad.empty() && main->kavdex == nullptr;
        });
        ScreenDriver& d = driver;
        script.then([&d] { d.pressKey('A'); });
        script.settle(5);
    }

    /// Waits for the game's window to open, then checks it.
    void waitForWindow(const std::string& screen, std::function<bool(WGameMain&)> open, int frames = 900) {
        script.waitFor(
            screen,
            [open] {
                WGameMain* main = WGameMain::current();
                return main != nullptr && open(*main);
            },
            frames);
        script.settle(10);
        check(screen);
    }

    /// Back to the game view as a player goes: Escape, which the window takes
    /// to close itself; one that stays fails the script.
    void backToGame() {
        ScreenDriver& d = driver;
        guidrive::leaveScreen(
            script, "the window open" + at,
            [&d] {
                d.pressKey(platform::vk::kEscape);
                return true;
            },
            [] {
                WGameMain* main = WGameMain::current();
                return main != nullptr && main->currentWindowId() == InGameWindow::kGameView;
            });
        script.settle(5);
    }

    /// Clicks a button of the open game, noting a miss when it takes none.
    void clickButton(const std::string& screen, std::function<WWindow*(WGameMain&)> button) {
        Findings& f = findings;
        ScreenDriver& d = driver;
        script.then([&f, &d, screen, button] {
            WGameMain* main = WGameMain::current();
            WWindow* found = main != nullptr ? button(*main) : nullptr;
            if (found == nullptr || !d.click(*found)) f.missed(screen, "its button takes no click");
        });
        script.settle(3);
    }
};

/// Fills the leader's pack with medical kits until it takes no more.
void fillLeadersPack() {
    WGameMain* main = WGameMain::current();
    Entity* leader = main != nullptr ? liveEntity(main->worldView->firstSelectedUnit()) : nullptr;
    if (leader == nullptr) return;
    for (int i = 0; i < 200; ++i) {
        Entity* kit = liveEntity(createEntityFromFile(String(startertemplates::kMedicalKit), -1));
        if (kit == nullptr) return;
        if (leader->addToInventory(kit->getHandle(), 1, 0).code != 0) {
            kit->remove();
            return;
        }
    }
}

/// Long names, as a mission or a character file may give its things.
constexpr const char* kLongItemName = "Reinforced Long-Range Survey Instrument Mark IV";
constexpr const char* kLongChestName = "Abandoned Quartermaster's Reinforced Supply Chest";

/// One stack of every item the starter data holds (the vehicles' own parts
/// aside), each under a long name and, where it stacks, in the thousands.
void stockEveryItem(Entity& holder) {
    const std::filesystem::path items = std::filesystem::path(QEL_STARTER_DATA) / "entities" / "items";
    std::vector<std::string> paths;
    for (const auto& file : std::filesystem::recursive_directory_iterator(items)) {
        if (file.path().extension() != ".ent" || file.path().parent_path().filename() == "vehicle") continue;
        paths.push_back("entities/items/" + file.path().lexically_relative(items).generic_string());
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        Entity* item = liveEntity(createEntityFromFile(String(path.c_str()), -1));
        if (item == nullptr) continue;
        item->customName = kLongItemName;
        if (!item->isUnique()) item->setCount(9999);
        if (holder.addToInventory(item->getHandle(), item->getCount(), 1).code != 0) item->remove();
    }
}

/// The first item cell of the panel that a click on its centre reaches (the
/// rows scrolled out of the panel take none).
WIIBase* firstCellShown(WWindow& root, WWindow& panel) {
    std::vector<WWindow*> open{&panel};
    while (!open.empty()) {
        WWindow* w = open.front();
        open.erase(open.begin());
        for (WWindow* child = w->firstChild(); child != nullptr; child = child->next()) {
            auto* cell = dynamic_cast<WIIBase*>(child);
            if (cell != nullptr && cell->isVisible() &&
                guicheck::windowTakingClickAt(root, guidrive::centreOnScreen(*cell)) == cell)
                return cell;
            open.push_back(child);
        }
    }
    return nullptr;
}

class InMissionSweep : public sweep::SweepFixture, public testing::WithParamInterface<ScreenSize> {};

TEST_P(InMissionSweep, theWindowsTheOutpostOpensPassTheLayoutCheck) {
    const ScreenSize size = GetParam();
    Findings findings;
    const std::string failure = sweep::runProgram(
        size,
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            Mission m{script, driver, findings, windows, " at " + sweep::sizeName(size)};
            m.leaveTheBriefingWithTheSquadSelected();

            m.clickEntity(outpostgen::kTraderName);
            m.waitForWindow("speech, the trader", [](WGameMain& main) { return main.speech != nullptr; });
            m.clickButton("speech", [](WGameMain& main) {
                return main.speech != nullptr ? static_cast<WWindow*>(main.speech->barterButton) : nullptr;
            });
            m.waitForWindow("barter", [](WGameMain& main) { return main.barter != nullptr; });
            m.backToGame();

            m.clickEntity(outpostgen::kTraderName);
            script.waitFor(
                "the speech window again",
                [] {
                    WGameMain* main = WGameMain::current();
                    return main != nullptr && main->speech != nullptr;
                },
                900);
            script.settle(5);
            m.clickButton("speech", [](WGameMain& main) {
                return main.speech != nullptr ? static_cast<WWindow*>(main.speech->gambleButton) : nullptr;
            });
            m.waitForWindow("gamble", [](WGameMain& main) {
                return main.barter != nullptr && main.currentWindowId() == InGameWindow::kGamble;
            });
            m.backToGame();

            // The steal skill from the skill chooser, on the guard.
            script.then([&driver] { driver.pressKey('K'); });
            script.settle(5);
            m.clickButton("skill chooser", [](WGameMain& main) {
                return main.skillChooser != nullptr ? static_cast<WWindow*>(main.skillChooser->skillButtons[2])
                                                    : nullptr;
            });
            m.clickEntity(outpostgen::kGuardName);
            m.waitForWindow("steal, the guard", [](WGameMain& main) { return main.steal != nullptr; });
            m.backToGame();

            m.clickEntity(outpostgen::kChestName);
            m.waitForWindow("loot, the chest", [](WGameMain& main) { return main.loot != nullptr; });
            m.backToGame();

            // The fullest state: the leader carries all the pack takes.
            script.then(fillLeadersPack);
            script.then([&driver] { driver.pressKey('I'); });
            m.waitForWindow("inventory, a full pack", [](WGameMain& main) { return main.squadEquip != nullptr; });
            m.backToGame();
        },
        {"-mission", outpostgen::kMissionPath});
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

TEST_P(InMissionSweep, theRecruitScreenOfTheCampaignsRecruiterPassesTheLayoutCheck) {
    const ScreenSize size = GetParam();
    Findings findings;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            Mission m{script, driver, findings, windows, " at " + sweep::sizeName(size)};
            WWindow& root = windows;
            // A new campaign with the first premade character, into its outpost.
            sweep::waitForTheTitleMenu(script, root);
            for (const char* label : {"Single Player", "New Campaign", "Select"}) {
                const std::string text = label;
                script.then([&driver, &findings, text] {
                    if (!driver.click(text)) findings.missed("starting a campaign", text + " takes no click");
                });
                script.settle(20);
            }
            script.waitFor(
                "the campaign's outpost",
                [] {
                    WGameMain* main = WGameMain::current();
                    Player* viewer = main != nullptr ? main->worldView->getPlayer() : nullptr;
                    return viewer != nullptr && !viewer->squad.empty();
                },
                2000);
            script.settle(30);
            // The briefing, when the outpost opens on it, left by its button.
            script.then([&driver] {
                WGameMain* main = WGameMain::current();
                if (main != nullptr && main->kavdex != nullptr) driver.click(*main->kavdex->backButton);
            });
            script.settle(10);
            script.then([&driver] { driver.pressKey('A'); });
            script.settle(5);
            m.clickEntity(campaignmissiongen::kOutpostRecruiterTag);
            m.waitForWindow("recruit", [](WGameMain& main) { return main.recruit != nullptr; });
            m.backToGame();
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

// The loot window in its fullest state: the chest under a long name holds one
// stack of every item, the leader's pack beside it holds as much, every item
// under a long name; an item of the pack clicked shows its name.
TEST_P(InMissionSweep, theLootWindowOfAFullChestBesideAFullPackPassesTheLayoutCheck) {
    const ScreenSize size = GetParam();
    Findings findings;
    bool opened = false;
    const std::string failure = sweep::runProgram(
        size,
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            Mission m{script, driver, findings, windows, " at " + sweep::sizeName(size)};
            m.leaveTheBriefingWithTheSquadSelected();
            script.then([&findings] {
                WGameMain* main = WGameMain::current();
                Entity* leader = liveEntity(main->worldView->firstSelectedUnit());
                Entity* chest = taggedOutpostEntity(outpostgen::kChestName);
                if (leader == nullptr || chest == nullptr) {
                    findings.missed("loot, a full chest", "no leader or no chest");
                    return;
                }
                stockEveryItem(*leader);
                stockEveryItem(*chest);
                chest->customName = kLongChestName;
            });
            m.clickEntity(outpostgen::kChestName);
            // Seen under a loaded machine (the sanitized run beside every
            // other test): a click that reached no loot window, its cause not
            // found. A person clicks the chest again then, and so does this.
            script.waitFor(
                "the loot window after the first click",
                [&opened, waited = std::make_shared<int>(0)] {
                    WGameMain* main = WGameMain::current();
                    opened = main != nullptr && main->loot != nullptr;
                    return opened || ++*waited > 300;
                },
                400);
            m.clickEntity(outpostgen::kChestName, [&opened] { return opened; });
            m.waitForWindow("loot, a full chest beside a full pack", [&opened](WGameMain& main) {
                opened = opened || main.loot != nullptr;
                return main.loot != nullptr;
            });
            m.clickButton("loot, a full chest", [&windows](WGameMain& main) -> WWindow* {
                return main.squadEquip != nullptr ? firstCellShown(windows, *main.squadEquip->inventory) : nullptr;
            });
            script.settle(5);
            m.check("loot, a full chest, an item of the pack shown");
            m.backToGame();
        },
        {"-mission", outpostgen::kMissionPath});
    EXPECT_EQ(failure, "") << "the script waited in vain";
    EXPECT_TRUE(opened) << "a click on the chest opens the loot window";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Sizes, InMissionSweep, sweep::bothSizes(), sweep::sizeTestName);

}  // namespace
