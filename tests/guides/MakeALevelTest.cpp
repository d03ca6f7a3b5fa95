// The guide's "Make a level and play it" (docs/editors.md), followed as
// written by a newcomer who keeps their work apart: an empty folder of their
// own first on the search path, the starter data second. The program runs
// headless and every step goes through the screens: the title menu's row,
// the editor's keys, menus, palettes and dialogs, the file dialogs' name
// boxes and buttons, clicks on the map. New Level with a fill set, walls, a
// door, an item, a lamp, a character for player 1 and a rat for player 2,
// the camera bounds over the level, a trigger that ends the mission once
// player 2 has no living character, its fields set as the guide says; the
// level saved into missions/ opens again and saves to the same bytes, and
// plays headless twice to the same end, the player leading the character
// against the rat until the trigger ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editor/WEditorEntityWindow.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/WEditorNewWorldWindow.h"
#include "editor/WEditorTileWindow.h"
#include "editor/WMinimapDlg.h"
#include "editor/WPlayerSetup.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/TileFlags.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/widgets/WParamDialogs.h"
#include "game/gui/widgets/WParamWindows.h"
#include "game/net/Client.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "main/ProgramMain.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/WMainMenu.h"
#include "platform/window/Window.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"
#include "script/TriggerProperty.h"
#include "script/editor/WTriggerMenu.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t firstDifference(const std::string& a, const std::string& b) {
    const std::size_t shorter = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < shorter; ++i)
        if (a[i] != b[i]) return i;
    return shorter;
}

std::string text(const String& s) { return std::string(s.c_str(), s.length()); }

/// In the file dialog on top: the name typed over what its box held, then the button.
void nameAndPress(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& name,
                  const std::string& button) {
    script.waitFor("a file dialog", [&root] { return findWindow<WFileDialog>(root) != nullptr; });
    script.then([&driver, &root, name] {
        auto* dialog = findWindow<WFileDialog>(root);
        driver.click(*dialog->nameBox());
        driver.pressKey(platform::vk::kEnd);
        for (int i = 0; i < 40; ++i) driver.pressKey(platform::vk::kBack);
        driver.type(name);
    });
    script.settle(2);
    script.then([&driver, button] { driver.click(button); });
    script.waitFor("the file dialog to close", [&root] { return findWindow<WFileDialog>(root) == nullptr; });
}

/// The editor's frame, when it is open.
WEditorMain* editorOf(WWindow& root) { return findWindow<WEditorMain>(root); }

/// A click on the map view at an offset from its middle, in screen pixels.
void clickMap(ScriptWindow& script, ScreenDriver& driver, WWindow& root, Point offset) {
    script.then([&driver, &root, offset] {
        WEditorMain* frame = editorOf(root);
        if (frame == nullptr) return;
        const Point middle = guidrive::centreOnScreen(*frame->mapView());
        driver.clickAt(Point(middle.x + offset.x, middle.y + offset.y));
    });
    script.settle(2);
}

/// A row of a palette's list: a folder opened with a double click, anything else clicked.
void pressRow(ScriptWindow& script, ScreenDriver& driver, WWindow& root, WWindow* (*list)(WEditorMain&),
              const std::string& row, bool folder) {
    script.then([&driver, &root, list, row, folder] {
        WEditorMain* frame = editorOf(root);
        WWindow* found = frame != nullptr ? guidrive::findControl(*list(*frame), row) : nullptr;
        if (found == nullptr) return;
        if (folder)
            driver.doubleClick(*found);
        else
            driver.click(*found);
    });
    script.settle(3);
}

WWindow* tileList(WEditorMain& frame) { return frame.tileWindow()->tileList(); }
WWindow* templateList(WEditorMain& frame) { return frame.entityWindow()->entityList(); }

/// Entity mode's player: the box clicked, its number typed over and entered.
void choosePlayer(ScriptWindow& script, ScreenDriver& driver, WWindow& root, int player) {
    script.then([&driver, &root, player] {
        WEditorMain* frame = editorOf(root);
        if (frame == nullptr) return;
        driver.click(*frame->entityWindow()->playerBox());
        driver.pressKey(platform::vk::kEnd);
        for (int i = 0; i < 4; ++i) driver.pressKey(platform::vk::kBack);
        driver.type(std::to_string(player));
        driver.pressKey(platform::vk::kReturn);
    });
    script.settle(2);
}

/// In the open dialog of the type, its class list pressed open and the entry
/// chosen from it, the list scrolled with the wheel until the entry shows.
template <class Dialog>
void chooseFromList(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& entry) {
    script.then([&driver, &root] {
        auto* dialog = findWindow<Dialog>(root);
        WPullDownList* list = dialog != nullptr ? findWindow<WPullDownList>(*dialog) : nullptr;
        if (list != nullptr) driver.click(*list->button());
    });
    script.settle(3);
    script.waitFor("\"" + entry + "\" in the list", [&driver, &root, entry] {
        auto* drop = findWindow<WPullDown>(root);
        if (drop == nullptr) return false;
        WWindow* row = guidrive::findControl(*drop, entry);
        if (row != nullptr && driver.click(*row)) return true;
        driver.turnWheel(guidrive::centreOnScreen(*drop), -1);
        return false;
    });
    script.settle(3);
}

/// In the open trigger property dialog, the "change" button of the row of
/// the type pressed, the dialog it opens set by hand and closed with its Ok.
template <class Row, class Dialog>
void changeRow(ScriptWindow& script, ScreenDriver& driver, WWindow& root, std::function<void(Dialog&)> set) {
    script.then([&driver, &root] {
        auto* menu = findWindow<WEditTriggerPropertyMenu>(root);
        Row* row = menu != nullptr ? findWindow<Row>(*menu) : nullptr;
        if (WWindow* change = row != nullptr ? guidrive::findControl(*row, "change") : nullptr) driver.click(*change);
    });
    script.waitFor("the row's dialog", [&root] { return findWindow<Dialog>(root) != nullptr; });
    script.then([&root, set] {
        if (auto* dialog = findWindow<Dialog>(root)) set(*dialog);
    });
    script.settle(2);
    script.then([&driver, &root] {
        if (auto* dialog = findWindow<Dialog>(root))
            if (WWindow* ok = guidrive::findControl(*dialog, "Ok")) driver.click(*ok);
    });
    script.waitFor("the row's dialog to close", [&root] { return findWindow<Dialog>(root) == nullptr; });
}

/// A menu of the editor's bar, then its entry.
void chooseFromMenu(ScriptWindow& script, ScreenDriver& driver, const std::string& menu, const std::string& entry) {
    script.then([&driver, menu] { driver.click(menu); });
    script.settle(3);
    script.then([&driver, entry] { driver.click(entry); });
    script.settle(2);
}

/// The point of the level on the map view; false when it lies off the view's margin.
bool onView(WWindow& root, const Integer3& point, Point& at) {
    WEditorMain* frame = editorOf(root);
    if (frame == nullptr) return false;
    WEditorMap* view = frame->mapView();
    const Point local = view->worldToScreen(point);
    constexpr int kMargin = 40;
    if (local.x < kMargin || local.y < kMargin || local.x > view->width() - kMargin ||
        local.y > view->height() - kMargin)
        return false;
    const Point origin = view->screenOrigin();
    at = Point(origin.x + local.x, origin.y + local.y);
    return true;
}

/// The map brought to a point of the level as an author brings it there from
/// afar: View, "Show Mini Map", a click on the point in its picture (the view
/// glides there) and its Ok; then a click on the point on the map.
void clickLevelPoint(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& what,
                     std::function<Integer3()> where) {
    chooseFromMenu(script, driver, "View", "Show Mini Map");
    script.waitFor("Mini Map", [&root] { return findWindow<WMinimapDlg>(root) != nullptr; });
    // The whole level in the picture: a smaller scale typed into its box.
    script.then([&driver, &root] {
        auto* dialog = findWindow<WMinimapDlg>(root);
        driver.click(*dialog->scaleBox());
        driver.pressKey(platform::vk::kEnd);
        for (int i = 0; i < 10; ++i) driver.pressKey(platform::vk::kBack);
        driver.type("0.05");
        driver.pressKey(platform::vk::kReturn);
    });
    script.settle(2);
    script.then([&driver, &root, where] {
        auto* dialog = findWindow<WMinimapDlg>(root);
        const Point p = dialog->renderer().toMinimapPoint(where());
        const Point origin = dialog->screenOrigin();
        driver.clickAt(Point(origin.x + 5 + p.x, origin.y + 30 + p.y));
    });
    script.settle(2);
    script.then([&driver, &root] {
        if (auto* dialog = findWindow<WMinimapDlg>(root))
            if (WWindow* ok = guidrive::findControl(*dialog, "Ok")) driver.click(*ok);
    });
    script.waitFor(what + " on the map", [&driver, &root, where] {
        Point at;
        if (findWindow<WMinimapDlg>(root) != nullptr || !onView(root, where(), at)) return false;
        driver.clickAt(at);
        return true;
    });
    script.settle(3);
}

/// What the level holds of what the guide placed.
std::string summary() {
    int walls = 0;
    theWorld->map.forEachTile([&walls](MapObjectCore& tile) {
        walls += theWorld->map.findTileFile(String("tiles/walls/stone_wall_NE.til")) == tile.tileId ? 1 : 0;
    });
    int doors = 0, items = 0, lamps = 0, characters = 0, foes = 0;
    for (std::size_t i = 1; i < theWorld->table().size(); ++i) {
        Entity* entity = liveEntity(theWorld->handleOfSlot(i));
        if (entity == nullptr) continue;
        const std::string name = text(entity->entPath);
        doors += name.find("door") != std::string::npos ? 1 : 0;
        items += name.find("geigerCounter") != std::string::npos ? 1 : 0;
        lamps += name.find("lamp") != std::string::npos ? 1 : 0;
        characters += entity->isActor() && entity->playerIndex == 1 ? 1 : 0;
        foes += entity->isActor() && entity->playerIndex == 2 ? 1 : 0;
    }
    return "walls " + std::to_string(walls) + ", door " + std::to_string(doors) + ", item " + std::to_string(items) +
           ", lamp " + std::to_string(lamps) + ", character of player 1: " + std::to_string(characters) +
           ", of player 2: " + std::to_string(foes);
}

/// Whether the camera bounds take in the whole map, to a world unit.
bool cameraBoundsCoverTheLevel() {
    const Box3& b = theWorld->map.getBounds();
    const auto& area = theWorld->map.getPlayArea();
    return area[0] <= static_cast<float>(b.x0) * 0.25f + 1.0f && area[1] <= static_cast<float>(b.z0) * 0.25f + 1.0f &&
           area[2] >= static_cast<float>(b.x1) * 0.25f - 1.0f && area[3] >= static_cast<float>(b.z1) * 0.25f - 1.0f;
}

/// The level's triggers: each one's conditions, then its actions, by class.
std::string triggers() {
    std::string all;
    for (Trigger* trigger : theWorld->triggers.getTriggers()) {
        if (!all.empty()) all += "; ";
        std::string conditions, actions;
        for (TriggerProperty* p : trigger->getConditions())
            conditions += (conditions.empty() ? "" : ", ") + text(p->getName());
        for (TriggerProperty* p : trigger->getActions()) actions += (actions.empty() ? "" : ", ") + text(p->getName());
        all += conditions + " -> " + actions;
    }
    return all;
}

class GuideMakeALevel : public sweep::SweepFixture {
protected:
    GuideMakeALevel() { std::filesystem::create_directories(ownFolder()); }
    ~GuideMakeALevel() override {
        setFrontEndFrameHookForTests({});
        if (theWorld != nullptr) {
            theWorld->endMission();
            delete theWorld;
            theWorld = nullptr;
        }
    }
    /// The state checksums of the program's result lines for the mission, in order.
    std::vector<std::uint32_t> resultChecksums(const std::string& mission) const {
        std::vector<std::uint32_t> found;
        const std::string start = "Mission " + mission + ": tick ";
        for (const std::string& line : logLines()) {
            if (line.rfind(start, 0) != 0) continue;
            const std::size_t at = line.find("state checksum ");
            unsigned value = 0;
            if (at != std::string::npos && std::sscanf(line.c_str() + at, "state checksum %X", &value) == 1)
                found.push_back(value);
        }
        return found;
    }
    /// The tick each result line of the mission says its run ended at, in order.
    std::vector<int> resultTicks(const std::string& mission) const {
        std::vector<int> found;
        const std::string start = "Mission " + mission + ": tick ";
        for (const std::string& line : logLines()) {
            int tick = 0;
            if (line.rfind(start, 0) == 0 && std::sscanf(line.c_str() + start.size(), "%d", &tick) == 1)
                found.push_back(tick);
        }
        return found;
    }
    std::filesystem::path ownFolder() const { return drive.path() / "mymod"; }
};

TEST_F(GuideMakeALevel, aLevelMadeAsTheGuideSaysSavesIntoTheOwnFolderAndOpensAgain) {
    std::string fillShown;
    std::string firstSave;
    std::string secondSave;
    std::string reopenedPath;
    std::string placedSummary;
    std::string triggerSummary;
    std::string conditionText;
    bool boundsCover = false;
    int outsideTiles = 0;
    const std::string own = ownFolder().string();
    const std::filesystem::path saved = ownFolder() / "missions" / "mylevel.mis";
    const std::string failure = sweep::runProgram(
        {800, 600},
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            // 1. Title menu, Level Editor.
            sweep::waitForTheTitleMenu(script, root);
            script.then([&driver] { driver.click("Level Editor"); });
            script.waitFor("the level editor", [&root] { return findWindow<WEditorMain>(root) != nullptr; });
            script.settle(10);
            // 2. File, New (Ctrl+N), a floor tile set chosen in its dialog; OK lays the floor.
            script.then([&driver] { driver.pressChord(platform::vk::kControl, 'N'); });
            script.waitFor("New Level", [&root] { return findWindow<WEditorNewWorldWindow>(root) != nullptr; });
            // Its name key and a size of 2 by 2 regions, typed into their boxes.
            for (const auto& [box, typed] : {std::pair{0, "mylevel"}, std::pair{1, "2"}, std::pair{2, "2"}}) {
                const int which = box;
                const std::string value = typed;
                script.then([&driver, &root, which, value] {
                    auto* level = findWindow<WEditorNewWorldWindow>(root);
                    if (level == nullptr) return;
                    WWindow* field = which == 0   ? static_cast<WWindow*>(level->nameBox())
                                     : which == 1 ? static_cast<WWindow*>(level->widthBox())
                                                  : static_cast<WWindow*>(level->heightBox());
                    driver.click(*field);
                    driver.pressKey(platform::vk::kEnd);
                    for (int i = 0; i < 20; ++i) driver.pressKey(platform::vk::kBack);
                    driver.type(value);
                    driver.pressKey(platform::vk::kReturn);
                });
                script.settle(2);
            }
            script.then([&driver] { driver.click("Change Fill Tile Set"); });
            nameAndPress(script, driver, root, "earth_and_gravel.tse", "Open");
            script.then([&root, &fillShown] {
                if (auto* level = findWindow<WEditorNewWorldWindow>(root))
                    fillShown = text(level->fillTileSetText()->text());
            });
            script.then([&driver] { driver.click("OK"); });
            script.waitFor("New Level to close",
                           [&root] { return findWindow<WEditorNewWorldWindow>(root) == nullptr; });
            script.settle(5);
            // 3. Tile mode (F2): walls from the palette's walls folder, each placed with a click.
            script.then([&driver] { driver.pressKey(platform::vk::kF1 + 1); });
            script.settle(5);
            pressRow(script, driver, root, tileList, "walls", true);
            pressRow(script, driver, root, tileList, "tiles/walls/stone_wall_NE.til", false);
            for (const Point at : {Point(-120, -60), Point(-96, -48), Point(-72, -36)})
                clickMap(script, driver, root, at);
            // A new level has players 0 and 1: Level mode (F7), "Player...", "Add" makes player 2 for the foe.
            script.then([&driver] { driver.pressKey(platform::vk::kF1 + 6); });
            script.settle(5);
            script.then([&driver] { driver.click("Player..."); });
            script.waitFor("Player Setup", [&root] { return findWindow<WPlayerSetup>(root) != nullptr; });
            for (const char* button : {"Add", "Ok"}) {
                const std::string pressed = button;
                script.then([&driver, &root, pressed] {
                    if (auto* setup = findWindow<WPlayerSetup>(root))
                        if (WWindow* control = guidrive::findControl(*setup, pressed)) driver.click(*control);
                });
                script.settle(3);
            }
            script.waitFor("Player Setup to close", [&root] { return findWindow<WPlayerSetup>(root) == nullptr; });
            // 4. Entity mode (F3): a door, an item and a lamp as scenery, a character for player 1, a rat for player 2.
            script.then([&driver] { driver.pressKey(platform::vk::kF1 + 2); });
            script.settle(5);
            struct Placed {
                const char* folder;
                const char* sub;
                const char* name;
                int player;
                Point at;
            };
            for (const Placed& p : {Placed{"doors", nullptr, "door", 0, Point(60, -40)},
                                    Placed{"items", "misc", "geigerCounter", 0, Point(100, 0)},
                                    Placed{"lights", nullptr, "lamp", 0, Point(-100, 40)},
                                    Placed{"characters", nullptr, "Human", 1, Point(0, 60)},
                                    Placed{"characters", nullptr, "Rat", 2, Point(-40, 100)}}) {
                choosePlayer(script, driver, root, p.player);
                pressRow(script, driver, root, templateList, p.folder, true);
                if (p.sub != nullptr) pressRow(script, driver, root, templateList, p.sub, true);
                pressRow(script, driver, root, templateList, p.name, false);
                clickMap(script, driver, root, p.at);
                script.then([&driver] { driver.click("Up"); });
                script.settle(2);
                if (p.sub != nullptr) {
                    script.then([&driver] { driver.click("Up"); });
                    script.settle(2);
                }
            }
            script.then([&] { placedSummary = summary(); });
            // 5. Level mode (F7), "Triggers...": a trigger with a condition and the action End Mission.
            script.then([&driver] { driver.pressKey(platform::vk::kF1 + 6); });
            script.settle(5);
            // The camera bounds over the whole level, as the guide says: "Set Top"
            // and a click a little beyond its near corner, "Set Bottom" and a
            // click a little beyond the far one.
            const auto corner = [](bool far) {
                const Box3& b = theWorld->map.getBounds();
                const auto level = static_cast<std::int32_t>(theWorld->map.getViewHeight() * 4.0f);
                constexpr std::int32_t kBeyond = 24;
                return far ? Integer3(b.x1 + kBeyond, level, b.z1 + kBeyond)
                           : Integer3(b.x0 - kBeyond, level, b.z0 - kBeyond);
            };
            for (const bool far : {false, true}) {
                script.then([&driver, far] { driver.click(far ? "Set Bottom" : "Set Top"); });
                script.settle(2);
                clickLevelPoint(script, driver, root, far ? "the far corner" : "the near corner",
                                [corner, far] { return corner(far); });
            }
            script.then([&] { boundsCover = cameraBoundsCoverTheLevel(); });
            script.then([&driver] { driver.click("Triggers..."); });
            script.waitFor("Triggers", [&root] { return findWindow<WTriggerMenu>(root) != nullptr; });
            script.then([&driver] { driver.click("New..."); });
            script.waitFor("Edit Trigger", [&root] { return findWindow<WEditTriggerMenu>(root) != nullptr; });
            for (const char* property : {"Quantity - Player", "End Mission"}) {
                const std::string chosen = property;
                if (chosen == "End Mission") {
                    script.then([&driver] { driver.click("Actions"); });
                    script.settle(3);
                }
                script.then([&driver] { driver.click("New..."); });
                script.waitFor("Edit " + chosen,
                               [&root] { return findWindow<WEditTriggerPropertyMenu>(root) != nullptr; });
                chooseFromList<WEditTriggerPropertyMenu>(script, driver, root, chosen);
                if (chosen == "Quantity - Player") {
                    // As the guide says: the foe's side, player 2, and its living characters.
                    changeRow<WPlayerSelectWindow, WPlayerSelectDialog>(
                        script, driver, root, [&driver](WPlayerSelectDialog& dialog) {
                            driver.click(*dialog.playerBox());
                            driver.pressKey(platform::vk::kEnd);
                            for (int i = 0; i < 4; ++i) driver.pressKey(platform::vk::kBack);
                            driver.type("2");
                            driver.pressKey(platform::vk::kReturn);
                        });
                    changeRow<WQuantityTypeWindow, WQuantityTypeDialog>(
                        script, driver, root, [&driver](WQuantityTypeDialog& dialog) {
                            if (WWindow* alive = guidrive::findControl(*dialog.quantityList(), "Alive"))
                                driver.click(*alive);
                        });
                    script.then([&root, &conditionText] {
                        if (auto* menu = findWindow<WEditTriggerPropertyMenu>(root))
                            conditionText = text(menu->property()->getDescription());
                    });
                }
                script.then([&driver, &root] {
                    if (auto* menu = findWindow<WEditTriggerPropertyMenu>(root))
                        if (WWindow* ok = guidrive::findControl(*menu, "Ok")) driver.click(*ok);
                });
                script.waitFor(chosen + " to close",
                               [&root] { return findWindow<WEditTriggerPropertyMenu>(root) == nullptr; });
            }
            script.then([&driver] { driver.click("Ok"); });
            script.waitFor("Edit Trigger to close", [&root] { return findWindow<WEditTriggerMenu>(root) == nullptr; });
            script.then([&driver] { driver.click("Ok"); });
            script.waitFor("Triggers to close", [&root] { return findWindow<WTriggerMenu>(root) == nullptr; });
            script.then([&] { triggerSummary = triggers(); });
            // 6. File, Save As into missions/.
            chooseFromMenu(script, driver, "File", "Save As");
            nameAndPress(script, driver, root, "mylevel", "Save");
            script.settle(5);
            script.then([&] {
                firstSave = fileBytes(saved);
                theWorld->map.forEachTile(
                    [&](MapObjectCore& tile) { outsideTiles += (tile.flags & TileFlag::kOutsideArea) != 0; });
            });
            // Opened again from the list, and saved again as it is.
            chooseFromMenu(script, driver, "File", "Open");
            nameAndPress(script, driver, root, "mylevel.mis", "Open");
            script.settle(5);
            script.then([&] {
                if (auto* frame = findWindow<WEditorMain>(root)) reopenedPath = text(frame->missionPath);
            });
            script.then([&driver] { driver.pressChord(platform::vk::kControl, 'S'); });
            script.settle(5);
            script.then([&] { secondSave = fileBytes(saved); });
        },
        {"-path", QEL_STARTER_DATA}, own);

    // 7. Played headless twice from the own folder, the player leading the
    // character against the rat until the trigger ends the mission.
    constexpr int kTickLimit = 3000;
    std::vector<std::uint32_t> checksums;
    std::vector<bool> led;
    const std::string starter = QEL_STARTER_DATA;
    for (int run = 0; run < 2; ++run) {
        bool leads = false;
        std::int32_t lastOrder = -1;
        setFrontEndFrameHookForTests([&leads, &lastOrder](Client& client) {
            if (theWorld == nullptr) return;
            Player* player = theWorld->findPlayerByNetworkId(client.ownPlayer.networkId);
            Entity* leader = player != nullptr ? player->getActorMemberHandle(0).resolve() : nullptr;
            leads = leads || (leader != nullptr && leader->playerIndex == 1 &&
                              text(leader->entPath).find("Human") != std::string::npos);
            // An order every half second of game time while the character stands idle, as clicks give it.
            auto* actor = dynamic_cast<Actor*>(leader);
            if (actor == nullptr || !actor->isAlive() || theWorld->tickCount == lastOrder ||
                theWorld->tickCount % 8 != 1 || !actor->actionQueue.empty() || actor->isMoving() ||
                theWorld->players.size() < 3)
                return;
            lastOrder = theWorld->tickCount;
            for (EntityHandle foe : theWorld->players[2].squad) {
                auto* rat = dynamic_cast<Actor*>(liveEntity(foe));
                if (rat != nullptr && rat->isAlive()) {
                    client.queueAttack(actor->getHandle(), rat->getHandle(), false, 0, false);
                    return;
                }
            }
        });
        const std::string limit = std::to_string(kTickLimit);
        const char* argv[] = {"qel",           "-path",    own.c_str(), "-path",
                              starter.c_str(), "-nosound", "-mission",  "missions/mylevel.mis",
                              "-ticks",        limit.c_str()};
        programMain(makeArgumentList(static_cast<int>(std::size(argv)), argv));
        setFrontEndFrameHookForTests({});
        led.push_back(leads);
    }
    checksums = resultChecksums("missions/mylevel.mis");
    const std::vector<int> ended = resultTicks("missions/mylevel.mis");

    EXPECT_EQ(failure, "");
    EXPECT_EQ(fillShown, "earth_and_gravel.tse");
    EXPECT_TRUE(boundsCover) << "the camera bounds set over the whole level";
    EXPECT_EQ(outsideTiles, 0) << "no tile of the level left outside the camera bounds";
    EXPECT_EQ(triggerSummary, "Quantity - Player -> End Mission");
    EXPECT_NE(conditionText.find("has Less than 1 Alive at Anywhere"), std::string::npos) << conditionText;
    EXPECT_EQ(placedSummary, "walls 3, door 1, item 1, lamp 1, character of player 1: 1, of player 2: 1");
    EXPECT_FALSE(firstSave.empty()) << "saved into " << saved;
    EXPECT_EQ(reopenedPath, "missions/mylevel.mis");
    ASSERT_EQ(checksums.size(), 2u) << "a result line for each run";
    EXPECT_NE(checksums[0], 0u);
    EXPECT_EQ(checksums[1], checksums[0]) << "the same level played twice ends alike";
    ASSERT_EQ(ended.size(), 2u);
    for (const int tick : ended) {
        EXPECT_GT(tick, 100) << "the trigger waits for the rat's side to be gone";
        EXPECT_LT(tick, kTickLimit) << "and ends the mission once it is";
    }
    EXPECT_EQ(led, (std::vector<bool>{true, true})) << "the player leads the character placed for player 1";
    EXPECT_TRUE(secondSave == firstSave) << "saved again to the same bytes: " << firstSave.size() << " then "
                                         << secondSave.size() << " bytes, first differing at "
                                         << firstDifference(firstSave, secondSave);
}

}  // namespace
