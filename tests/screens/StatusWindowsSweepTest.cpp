// The screens that stand only while work runs, at each screen size, each
// reached as a person reaches it: the wait screen of a save from the save
// screen, of a quick save by its key and of a load from the load screen in a
// game; of a quick save and a save from the menu on the world map; of a new
// campaign read before its squad is chosen; of the sprite editor's import of
// an animation, at the longest names of its stages; the progress box of a
// folder of entities added to a new entity's inventory in the entity editor,
// let run and cancelled by its own Cancel; of the title menu's conversion of
// a folder of pictures; and of the tile tool's import of a folder of tiles
// one by one, with the box waiting for a key between two tiles. The work
// paints them itself, so they are checked as a frame of it is painted; they
// have no control to leave them by (the progress box's Cancel and the key box
// aside), so each must go when its work ends. The game's wait screen also
// hides the whole screen with the wait pointer while it stands, and gives the
// pointer back when it goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "campaign/world_map_screen/WCampaignWindow.h"
#include "campaign/world_map_screen/WWorldMenu.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELMessageBox.h"
#include "common/WQELStatus.h"
#include "common/WQELText.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WStatus.h"
#include "engine/style/Style.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/widgets/WFolderBrowser.h"
#include "game/gui/widgets/WInventoryWindow.h"
#include "game/gui/widgets/WToolBar.h"
#include "main/tests/SkirmishFolder.h"
#include "main_menu/WCharacterSelection.h"
#include "main_menu/WSingleMain.h"
#include "platform/window/Window.h"
#include "sprite/WSpriteEditor.h"
#include "sprite/entity_editor/WEntityEditor.h"
#include "tests/screens/ScreenSweep.h"
#include "tile/WTileMain.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using platform::vk::kControl;
using sweep::Findings;
using sweep::ScreenSize;
using sweep::WorkScreenWatch;

std::string dialogText(const String& text) { return std::string(text.c_str(), text.length()); }

/// Waits for the file box, clicks its name box and types the name there.
void typeInTheFileBox(ScriptWindow& script, ScreenDriver& driver, Findings& findings, WWindow& root,
                      const std::string& screen, const std::string& name) {
    script.waitFor(screen + ", the file box", [&root] { return findWindow<WFileDialog>(root) != nullptr; });
    script.settle(5);
    script.then([&driver, &findings, &root, screen, name] {
        auto* dialog = findWindow<WFileDialog>(root);
        if (dialog == nullptr || !driver.click(*dialog->nameBox())) {
            findings.missed(screen, "its name box takes no click");
            return;
        }
        driver.type(name);
    });
}

/// The game's wait screen, wherever it hangs.
WWindow* waitScreen(WWindow& root) { return findWindow<WQELStatus>(root); }

/// The game view takes input again, showing the viewer's squad.
bool backInTheGame(WWindow& root) {
    WGameMain* main = WGameMain::current();
    return main != nullptr && &guicheck::inputScope(root) == static_cast<WWindow*>(main) &&
           main->currentWindowId() == InGameWindow::kGameView;
}

/// Waits for the save screen, presses its Save on the new row it opens on, and waits for the save-name box.
void pressSaveOnTheSaveScreen(ScriptWindow& script, ScreenDriver& driver, Findings& findings, WWindow& root) {
    script.waitFor("the save screen", [&root] { return findWindow<WSaveLoad>(root) != nullptr; });
    script.settle(5);
    script.then([&driver, &findings, &root] {
        auto* screen = findWindow<WSaveLoad>(root);
        if (screen == nullptr || screen->actionButton == nullptr || !driver.click(*screen->actionButton))
            findings.missed("save screen", "its Save takes no click");
    });
    script.waitFor("the save-name box", [&root] { return findWindow<WQELInputBox>(root) != nullptr; });
    script.settle(3);
}

/// Waits for the skirmish's game to show the viewer's squad, and lets it settle.
void waitForTheSkirmish(ScriptWindow& script) {
    script.waitFor(
        "the game", [] { return WGameMain::current() != nullptr; }, 2000);
    sweep::waitForTheSquad(script, 600);
    script.settle(10);
}

/// Opens the game's load screen by its key and waits for it.
void openTheGamesLoadScreen(ScriptWindow& script, ScreenDriver& driver, WWindow& root) {
    script.then([&driver] { driver.pressChord(kControl, 'L'); });
    script.waitFor("the load screen", [&root] { return findWindow<WSaveLoad>(root) != nullptr; });
    script.settle(5);
}

/// Clicks the load screen's Load, noting a miss when it takes no click.
void pressLoad(ScreenDriver& driver, Findings& findings, WWindow& root) {
    auto* screen = findWindow<WSaveLoad>(root);
    if (screen == nullptr || screen->actionButton == nullptr || !driver.click(*screen->actionButton))
        findings.missed("load screen", "its Load takes no click");
}

class StatusWindowsSweep : public sweep::SweepFixture, public testing::WithParamInterface<ScreenSize> {};

TEST_P(StatusWindowsSweep, theWaitScreensOfSavingAndLoadingAGamePassTheLayoutCheck) {
    const ScreenSize size = GetParam();
    const std::string at = " at " + sweep::sizeName(size);
    Findings findings;
    const std::filesystem::path folder = drive.path() / "skirmish";
    ASSERT_TRUE(smokemission::writeSkirmish(folder));
    // As long a name as the save-name box takes.
    const std::string longName(62, 'w');
    const std::string failure = sweep::runProgram(
        size,
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            auto watch = WorkScreenWatch::install(windows, findings, waitScreen);
            waitForTheSkirmish(script);

            // A save from the save screen: its new row, Save, a name typed and Enter.
            script.then([&driver] { driver.pressChord(kControl, 'S'); });
            pressSaveOnTheSaveScreen(script, driver, findings, root);
            script.then([&driver, &findings, &root, longName] {
                auto* box = findWindow<WQELInputBox>(root);
                if (box == nullptr || box->editBox == nullptr || !driver.click(*box->editBox)) {
                    findings.missed("save-name box", "its name box takes no click");
                    return;
                }
                for (int i = 0; i < 80; ++i) driver.pressKey(platform::vk::kBack);
                driver.type(longName);
            });
            script.settle(3);
            watch->seeDuring(script, "save, the wait screen" + at,
                             [&driver] { driver.pressKey(platform::vk::kReturn); });
            script.waitFor("the game again after the save", [&root] { return backInTheGame(root); });
            script.settle(5);

            // A quick save by its key.
            watch->seeDuring(script, "quick save, the wait screen" + at,
                             [&driver] { driver.pressKey(platform::vk::kF1 + 5); });
            script.waitFor("the game again after the quick save", [&root] { return backInTheGame(root); });
            script.settle(5);

            // The save loaded from the load screen: the mission is read again under the wait screen.
            openTheGamesLoadScreen(script, driver, root);
            watch->seeDuring(
                script, "load, the wait screen" + at,
                [&driver, &findings, &root] { pressLoad(driver, findings, root); }, 2000);
            sweep::waitForTheSquad(script, 600);
            script.waitFor("the game again after the load", [&root] { return backInTheGame(root); });
        },
        {"-mission", "missions/skirmish.mis"}, (folder / "").string() + ";" + QEL_STARTER_DATA);
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

/// Work a person starts in a game that runs under the wait screen: a save
/// from the save screen (800 x 600 at any screen size), a quick save over
/// the game view, and the load of a save from the load screen.
enum class GameWork { kSaveFromTheSaveScreen, kQuickSave, kLoad };

struct WaitScreenCase {
    const char* name;
    GameWork work;
};

const WaitScreenCase kWaitScreenCases[] = {{"saveFromTheSaveScreen", GameWork::kSaveFromTheSaveScreen},
                                           {"quickSave", GameWork::kQuickSave},
                                           {"load", GameWork::kLoad}};

/// What a person saw while the wait screen stood and after it went.
struct WaitSeen {
    bool painted = false;
    /// Pixels of the screen's outer edge beside the wait picture drawn other
    /// than black: what shows around the wait screen.
    int litEdgePixels = 0;
    Cursor* during = nullptr;
    Cursor* before = nullptr;
    Cursor* after = nullptr;
    /// The pointer once it moves on the spot: the one the window under it shows.
    Cursor* afterAMove = nullptr;
};

int litEdgePixels(WWindowManager& windows, WWindow& waitScreen) {
    // A picture as large as the screen leaves no edge beside it.
    auto* status = dynamic_cast<WQELStatus*>(&waitScreen);
    if (status == nullptr || status->picture() == nullptr) return -1;
    const Point at = status->picture()->screenOrigin();
    const Rect picture(at.x, at.y, at.x + status->picture()->width(), at.y + status->picture()->height());
    platform::HeadlessWindow* native = guidrive::headlessWindowOf(windows);
    if (native == nullptr || native->screen().empty()) return -1;
    const int w = native->screenWidth();
    const int h = static_cast<int>(native->screen().size()) / w;
    int lit = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (y != 0 && y != h - 1 && x != 0 && x != w - 1) continue;
            if (picture.contains(Point(x, y))) continue;
            if ((native->screen()[static_cast<std::size_t>(y * w + x)] & 0xffffffu) != 0) ++lit;
        }
    }
    return lit;
}

class WaitScreenSweep : public sweep::SweepFixture, public testing::WithParamInterface<sweep::CaseAndSize> {};

TEST_P(WaitScreenSweep, theWaitScreenHidesTheWholeScreenWithTheWaitPointerAndGivesThePointerBack) {
    const GameWork work = kWaitScreenCases[std::get<0>(GetParam())].work;
    const ScreenSize size = std::get<1>(GetParam());
    const std::string at = " at " + sweep::sizeName(size);
    Findings findings;
    WaitSeen seen;
    Cursor* waitCursor = nullptr;
    const std::filesystem::path folder = drive.path() / "skirmish";
    ASSERT_TRUE(smokemission::writeSkirmish(folder));
    const std::string failure = sweep::runProgram(
        size,
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            waitCursor = windows.style()->cursor_wait;
            auto watch = WorkScreenWatch::install(windows, findings, waitScreen);
            waitForTheSkirmish(script);
            // The pointer rests over the game view, below its top edge.
            script.then([&driver, size] { driver.moveTo(Point(size.width / 2, size.height / 3)); });
            script.settle(3);
            if (work == GameWork::kLoad) {
                script.then([&driver] { driver.pressKey(platform::vk::kF1 + 5); });
                script.waitFor("the quick save to be written", [&root] { return backInTheGame(root); });
                script.settle(5);
                openTheGamesLoadScreen(script, driver, root);
            } else if (work == GameWork::kSaveFromTheSaveScreen) {
                script.then([&driver] { driver.pressChord(kControl, 'S'); });
                pressSaveOnTheSaveScreen(script, driver, findings, root);
            }
            script.then([&seen, &windows] { seen.before = windows.activeCursor(); });
            const std::string screen = "the wait screen" + at;
            watch->start(
                script, screen,
                [&driver, &findings, &root, work] {
                    if (work == GameWork::kQuickSave) {
                        driver.pressKey(platform::vk::kF1 + 5);
                    } else if (work == GameWork::kSaveFromTheSaveScreen) {
                        driver.pressKey(platform::vk::kReturn);
                    } else {
                        pressLoad(driver, findings, root);
                    }
                },
                [&seen, &windows](WWindow& waitScreen) {
                    seen.painted = true;
                    seen.litEdgePixels = litEdgePixels(windows, waitScreen);
                    seen.during = windows.activeCursor();
                });
            watch->waitUntilGone(script, screen, 2000);
            sweep::waitForTheSquad(script, 600);
            script.waitFor("the game again", [&root] { return backInTheGame(root); });
            script.settle(5);
            script.then([&seen, &windows, &driver] {
                seen.after = windows.activeCursor();
                driver.moveTo(windows.mousePosition());
            });
            script.settle(3);
            script.then([&seen, &windows] { seen.afterAMove = windows.activeCursor(); });
        },
        {"-mission", "missions/skirmish.mis"}, (folder / "").string() + ";" + QEL_STARTER_DATA);
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
    ASSERT_TRUE(seen.painted);
    ASSERT_NE(waitCursor, nullptr);
    EXPECT_EQ(seen.litEdgePixels, 0) << "the screen around the wait screen shows what lies beneath";
    EXPECT_EQ(seen.during, waitCursor) << "the pointer while the work runs";
    EXPECT_NE(seen.after, waitCursor) << "the wait pointer stays after the work";
    EXPECT_EQ(seen.after, seen.afterAMove) << "the pointer after the work is not the one the window under it shows";
    if (work == GameWork::kQuickSave) {
        EXPECT_EQ(seen.after, seen.before) << "the pointer the game view showed";
    }
}

INSTANTIATE_TEST_SUITE_P(Work, WaitScreenSweep, sweep::casesAtBothSizes(kWaitScreenCases),
                         sweep::caseAndSizeName(kWaitScreenCases));

/// A save on the world map: by its quick-save key, or from its menu's save
/// screen. Each in a run of its own: a save that reports its work only when
/// complete shows its wait screen only when none showed its work complete
/// just before.
struct WorldMapSave {
    const char* name;
    bool fromTheMenu;
};

const WorldMapSave kWorldMapSaves[] = {{"quickSave", false}, {"fromTheMenu", true}};

class WorldMapSaveSweep : public sweep::SweepFixture, public testing::WithParamInterface<sweep::CaseAndSize> {};

TEST_P(WorldMapSaveSweep, theWaitScreenPassesTheLayoutCheckAndGoesWithTheSave) {
    const bool fromTheMenu = kWorldMapSaves[std::get<0>(GetParam())].fromTheMenu;
    const ScreenSize size = std::get<1>(GetParam());
    const std::string at = " at " + sweep::sizeName(size);
    Findings findings;
    const std::string failure = sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver,
                                                            WWindowManager& windows) {
        WWindow& root = windows;
        auto watch = WorkScreenWatch::install(windows, findings, waitScreen);
        sweep::openTheStarterWorldMap(script, driver, findings, root);
        if (fromTheMenu) {
            // Its menu's Save: the new row, Save, the name as given and Enter.
            sweep::openTheWorldMapsMenu(script, driver, findings, root);
            script.then([&driver, &findings, &root] {
                auto* menu = findWindow<WWorldMenu>(root);
                if (menu == nullptr || menu->saveButton() == nullptr || !driver.click(*menu->saveButton()))
                    findings.missed("world map menu", "its save button takes no click");
            });
            pressSaveOnTheSaveScreen(script, driver, findings, root);
        }
        watch->seeDuring(
            script, std::string("world map, ") + (fromTheMenu ? "save" : "quick save") + ", the wait screen" + at,
            [&driver, fromTheMenu] { driver.pressKey(fromTheMenu ? platform::vk::kReturn : platform::vk::kF1 + 5); });
        script.waitFor("the world map again after the save", [&root] {
            return findWindow<WSaveLoad>(root) == nullptr && findWindow<WCampaignWindow>(root) != nullptr;
        });
    });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Saves, WorldMapSaveSweep, sweep::casesAtBothSizes(kWorldMapSaves),
                         sweep::caseAndSizeName(kWorldMapSaves));

/// The group of rows holding the window shown, opened, and the window
/// scrolled into view on the strip, until the control takes a click; false
/// while it does not yet.
bool clickOnTheStrip(ScreenDriver& driver, WWindow& root, const std::function<WWindow*(WWindow&)>& control) {
    auto* strip = findWindow<WToolBar>(root);
    if (strip == nullptr) return false;
    WWindow* target = nullptr;
    sweep::forEachWindow(*strip, [&](WWindow& w) {
        if (target == nullptr) target = control(w);
    });
    if (target == nullptr) return false;
    for (WWindow* w = target->parent(); w != nullptr && w != strip; w = w->parent()) {
        auto* group = dynamic_cast<WPopupFrame*>(w);
        if (group != nullptr && group->isCollapsed()) {
            driver.click(*group->expandButton());
            return false;
        }
    }
    if (driver.click(*target)) return true;
    const bool above = target->screenOrigin().y < strip->screenOrigin().y;
    driver.turnWheel(sweep::stripEdge(*strip), above ? 1 : -1);
    return false;
}

/// A folder of templates added to a new entity's inventory: let run to its
/// end, or cancelled by the progress box's own Cancel as soon as it shows.
struct InventoryCase {
    const char* name;
    bool cancelled;
};

const InventoryCase kInventoryCases[] = {{"wholeFolder", false}, {"cancelled", true}};

class InventoryProgressSweep : public sweep::SweepFixture, public testing::WithParamInterface<sweep::CaseAndSize> {};

TEST_P(InventoryProgressSweep, theProgressBoxPassesTheLayoutCheckAndGoesWithItsWork) {
    const InventoryCase& inventoryCase = kInventoryCases[std::get<0>(GetParam())];
    const ScreenSize size = std::get<1>(GetParam());
    const std::string at = " at " + sweep::sizeName(size);
    Findings findings;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            auto watch = WorkScreenWatch::install(windows, findings, [](WWindow& r) { return findWindow<WStatus>(r); });
            sweep::Reach reach{script, driver, findings, root, at};
            sweep::waitForTheTitleMenu(script, root);
            reach.click("title menu", "Entity Editor");
            script.waitFor("the entity editor", [&root] { return findWindow<WEntityEditor>(root) != nullptr; });
            script.settle(20);
            reach.click("entity editor", "File");
            script.settle(3);
            reach.click("entity editor, File menu", "New");
            script.waitFor("the type chooser", [&root] { return &guicheck::inputScope(root) != &root; });
            script.settle(5);
            reach.click("entity editor, New", "Ok");
            script.waitFor("a new entity in the editor", [&root] {
                auto* editor = findWindow<WEntityEditor>(root);
                return editor != nullptr && editor->currentEntity() != nullptr;
            });
            script.settle(5);
            script.waitFor(
                "the inventory row's add button to take a click",
                [&driver, &root] {
                    return clickOnTheStrip(driver, root, [](WWindow& w) -> WWindow* {
                        auto* inventory = dynamic_cast<WInventoryWindow*>(&w);
                        return inventory != nullptr ? guidrive::findControl(*inventory, "add") : nullptr;
                    });
                },
                240);
            script.waitFor("the folder browser", [&root] { return findWindow<WFolderBrowserDialog>(root) != nullptr; });
            script.settle(5);
            // Down to the ammunition, the folder of the most templates, a file picked and its folder chosen.
            for (const char* folder : {"items", "ammo"}) {
                const std::string name = folder;
                reach.clickFound("folder browser", "the row " + name,
                                 [&root, name]() -> WWindow* { return guidrive::findControl(root, name); });
                script.then([&driver, &findings, &root, name] {
                    WWindow* row = guidrive::findControl(root, name);
                    if (row == nullptr || !driver.doubleClick(*row))
                        findings.missed("folder browser", "its row " + name + " takes no double click");
                });
                script.settle(3);
            }
            reach.clickFound("folder browser", "the first template",
                             [&root]() -> WWindow* { return guidrive::findControl(root, "energyCell"); });
            script.settle(3);
            const std::string screen = std::string("inventory, a folder added, the progress box") +
                                       (inventoryCase.cancelled ? ", then cancelled" : "") + at;
            std::function<void(WWindow&)> cancel;
            if (inventoryCase.cancelled) {
                cancel = [&driver, &findings](WWindow& shown) {
                    auto* box = dynamic_cast<WStatus*>(&shown);
                    if (box == nullptr || !driver.click(*box->cancelButton()))
                        findings.missed("inventory, the progress box", "its Cancel takes no click");
                };
            }
            watch->start(
                script, screen,
                [&driver, &findings] {
                    if (!driver.click("Dir")) findings.missed("folder browser", "its Dir takes no click");
                },
                cancel);
            watch->waitUntilGone(script, screen);
            // The six templates of the folder, or the two its Cancel let in: the one under way when it was
            // pressed finishes first.
            script.then([&findings, &root, &inventoryCase] {
                auto* inventory = findWindow<WInventoryWindow>(root);
                const std::size_t expected = inventoryCase.cancelled ? 2 : 6;
                if (inventory == nullptr || inventory->entries().size() != expected)
                    findings.missed("inventory",
                                    "the folder added " +
                                        std::to_string(inventory == nullptr ? 0 : inventory->entries().size()) +
                                        " templates, not " + std::to_string(expected));
            });
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Cases, InventoryProgressSweep, sweep::casesAtBothSizes(kInventoryCases),
                         sweep::caseAndSizeName(kInventoryCases));

TEST_P(StatusWindowsSweep, theTileToolsImportOfAFolderOneByOnePassesTheLayoutCheck) {
    const ScreenSize size = GetParam();
    const std::string at = " at " + sweep::sizeName(size);
    Findings findings;
    // The import saves each tile beside its render: a copy of the starter renders, ahead of the starter data.
    const std::filesystem::path renders = drive.path() / "renders";
    std::filesystem::create_directories(renders / "renders");
    std::filesystem::copy(std::filesystem::path(QEL_STARTER_DATA) / "renders" / "tiles", renders / "renders" / "tiles");
    const std::string failure = sweep::runProgram(
        size,
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            auto watch = WorkScreenWatch::install(windows, findings, [](WWindow& r) { return findWindow<WStatus>(r); });
            sweep::Reach reach{script, driver, findings, root, at};
            sweep::waitForTheTitleMenu(script, root);
            script.then([&driver] { driver.pressKey(platform::vk::kF1 + 4); });
            script.waitFor("the tile tool", [&root] { return findWindow<WTileMain>(root) != nullptr; });
            script.settle(20);
            reach.click("tile tool", "One by One");
            reach.click("tile tool", "Import Dir");
            // It opens in the starter renders of tiles, two of them.
            typeInTheFileBox(script, driver, findings, root, "tile tool, Import Dir", "floor.cfg");
            const std::string progress = "tile tool, a folder imported one by one, the progress box" + at;
            watch->start(script, progress, [&driver] { driver.pressKey(platform::vk::kReturn); });
            // Between two tiles the import waits for a key, its progress box behind.
            script.waitFor("the box waiting for a key", [&root] { return findWindow<WAnyKeyDialog>(root) != nullptr; });
            script.settle(5);
            script.then([&findings, &root, at] {
                findings.check("tile tool, a folder imported one by one, the box waiting for a key" + at, root);
            });
            guidrive::leaveScreenByKey(script, driver, root, "the box waiting for a key" + at, 'A');
            watch->waitUntilGone(script, progress);
        },
        {}, (renders / "").string() + ";" + QEL_STARTER_DATA);
    for (const char* tile : {"floor.til", "wall.til"})
        EXPECT_TRUE(std::filesystem::exists(renders / "renders" / "tiles" / tile))
            << tile << " saved beside its render";
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

TEST_P(StatusWindowsSweep, theProgressBoxOfTheTitleMenusConversionOfAFolderPassesTheLayoutCheck) {
    const ScreenSize size = GetParam();
    const std::string at = " at " + sweep::sizeName(size);
    Findings findings;
    // Pictures of the player's own to convert, each written beside itself: copies of the starter tiles' renders.
    const std::filesystem::path pictures = drive.path() / "pictures";
    std::filesystem::create_directories(pictures / "converted");
    for (const char* name : {"floor.png", "wall.png", "wall01.png"})
        std::filesystem::copy_file(std::filesystem::path(QEL_STARTER_DATA) / "renders" / "tiles" / name,
                                   pictures / "converted" / name);
    const std::string failure = sweep::runProgram(
        size,
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            auto watch = WorkScreenWatch::install(windows, findings, [](WWindow& r) { return findWindow<WStatus>(r); });
            sweep::Reach reach{script, driver, findings, root, at};
            sweep::waitForTheTitleMenu(script, root);
            reach.click("title menu", "convert directory");
            reach.click("title menu", "PNG To ZAR");
            typeInTheFileBox(script, driver, findings, root, "title menu, PNG To ZAR", "converted/floor.png");
            watch->seeDuring(script, "title menu, a folder converted to ZAR, the progress box" + at,
                             [&driver] { driver.pressKey(platform::vk::kReturn); });
        },
        {}, (pictures / "").string() + ";" + QEL_STARTER_DATA);
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
    for (const char* zar : {"floor.zar", "wall.zar", "wall01.zar"})
        EXPECT_TRUE(std::filesystem::exists(pictures / "converted" / zar)) << zar << " written beside its picture";
}

TEST_P(StatusWindowsSweep, theWaitScreenOfANewCampaignPassesTheLayoutCheck) {
    const ScreenSize size = GetParam();
    const std::string at = " at " + sweep::sizeName(size);
    Findings findings;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            auto watch = WorkScreenWatch::install(windows, findings, waitScreen);
            sweep::Reach reach{script, driver, findings, root, at};
            sweep::waitForTheTitleMenu(script, root);
            reach.click("title menu", "Single Player");
            script.waitFor("the single-player menu", [&root] { return findWindow<WSingleMain>(root) != nullptr; });
            script.settle(5);
            // The starter campaign is read under the wait screen, then its squad is chosen.
            watch->seeDuring(script, "new campaign, the wait screen" + at, [&driver, &findings] {
                if (!driver.click("New Campaign"))
                    findings.missed("single-player menu", "its New Campaign takes no click");
            });
            script.waitFor("the squad's choice", [&root] { return findWindow<WCharacterSelection>(root) != nullptr; });
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

/// The sprite editor's import of the starter walk's renders names each stage
/// of its work on the wait screen: checked at its two longest names.
struct ImportStage {
    const char* name;
    const char* caption;
};

const ImportStage kImportStages[] = {{"alphaChannels", "Extracting Alpha Channels"},
                                     {"dithering", "Palettizing and Dithering"}};

class SpriteImportSweep : public sweep::SweepFixture, public testing::WithParamInterface<sweep::CaseAndSize> {};

TEST_P(SpriteImportSweep, theWaitScreenNamingAStageOfTheWorkPassesTheLayoutCheck) {
    const std::string caption = kImportStages[std::get<0>(GetParam())].caption;
    const ScreenSize size = std::get<1>(GetParam());
    const std::string at = " at " + sweep::sizeName(size);
    Findings findings;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            auto watch = WorkScreenWatch::install(windows, findings, [caption](WWindow& r) -> WWindow* {
                auto* wait = findWindow<WQELStatus>(r);
                return wait != nullptr && dialogText(wait->caption()->text()) == caption ? wait : nullptr;
            });
            sweep::Reach reach{script, driver, findings, root, at};
            sweep::waitForTheTitleMenu(script, root);
            script.then([&driver] { driver.pressKey(platform::vk::kF1 + 3); });
            script.waitFor("the sprite editor", [&root] { return findWindow<WSpriteEditor>(root) != nullptr; });
            script.settle(20);
            reach.click("sprite editor", "Animations");
            script.settle(3);
            reach.click("sprite editor, Animations menu", "Import Animation");
            // It opens in the starter renders of sprites: a frame of the walk names its folder.
            typeInTheFileBox(script, driver, findings, root, "sprite editor, Import Animation",
                             "walk/walk_BASE_0_0000.png");
            watch->seeDuring(script, "sprite editor, an animation imported, the wait screen: " + caption + at,
                             [&driver] { driver.pressKey(platform::vk::kReturn); });
            script.then([&findings, &root] {
                auto* editor = findWindow<WSpriteEditor>(root);
                if (editor == nullptr || editor->animationList()->items().empty())
                    findings.missed("sprite editor", "the walk was not imported");
            });
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Stages, SpriteImportSweep, sweep::casesAtBothSizes(kImportStages),
                         sweep::caseAndSizeName(kImportStages));

INSTANTIATE_TEST_SUITE_P(Sizes, StatusWindowsSweep, sweep::bothSizes(), sweep::sizeTestName);

}  // namespace
