// The guide's "Make a level and play it" (docs/editors.md), followed as
// written by a newcomer who keeps their work apart: an empty folder of their
// own first on the search path, the starter data second. The program runs
// headless and every step goes through the screens: the title menu's row,
// the editor's keys, menus and dialogs, the file dialogs' name boxes and
// buttons. The level saved into missions/ opens again and saves to the same
// bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/WEditorEntityWindow.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/WEditorNewWorldWindow.h"
#include "editor/WEditorTileWindow.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/map/MapObjectCore.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/net/Client.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "main/ProgramMain.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/WMainMenu.h"
#include "platform/window/Window.h"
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

/// A menu of the editor's bar, then its entry.
void chooseFromMenu(ScriptWindow& script, ScreenDriver& driver, const std::string& menu, const std::string& entry) {
    script.then([&driver, menu] { driver.click(menu); });
    script.settle(3);
    script.then([&driver, entry] { driver.click(entry); });
    script.settle(2);
}

/// What the level holds of what the guide placed.
std::string summary() {
    int walls = 0;
    theWorld->map.forEachTile([&walls](MapObjectCore& tile) {
        walls += theWorld->map.findTileFile(String("tiles/walls/stone_wall_NE.til")) == tile.tileId ? 1 : 0;
    });
    int doors = 0, items = 0, lamps = 0, characters = 0;
    for (std::size_t i = 1; i < theWorld->table().size(); ++i) {
        Entity* entity = liveEntity(theWorld->handleOfSlot(i));
        if (entity == nullptr) continue;
        const std::string name = text(entity->entPath);
        doors += name.find("door") != std::string::npos ? 1 : 0;
        items += name.find("geigerCounter") != std::string::npos ? 1 : 0;
        lamps += name.find("lamp") != std::string::npos ? 1 : 0;
        characters += entity->isActor() && entity->playerIndex == 1 ? 1 : 0;
    }
    return "walls " + std::to_string(walls) + ", door " + std::to_string(doors) + ", item " + std::to_string(items) +
           ", lamp " + std::to_string(lamps) + ", character of player 1: " + std::to_string(characters);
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
    std::filesystem::path ownFolder() const { return drive.path() / "mymod"; }
};

TEST_F(GuideMakeALevel, aLevelMadeAsTheGuideSaysSavesIntoTheOwnFolderAndOpensAgain) {
    std::string fillShown;
    std::string firstSave;
    std::string secondSave;
    std::string reopenedPath;
    std::string placedSummary;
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
            // 4. Entity mode (F3): a door, an item and a lamp as scenery, then a character for player 1.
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
                                    Placed{"characters", nullptr, "Human", 1, Point(0, 60)}}) {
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
            // 6. File, Save As into missions/.
            chooseFromMenu(script, driver, "File", "Save As");
            nameAndPress(script, driver, root, "mylevel", "Save");
            script.settle(5);
            script.then([&] { firstSave = fileBytes(saved); });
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

    // 7. Played headless twice from the own folder: the same end, the player leading the character.
    std::vector<std::uint32_t> checksums;
    std::vector<bool> led;
    const std::string starter = QEL_STARTER_DATA;
    for (int run = 0; run < 2; ++run) {
        bool leads = false;
        setFrontEndFrameHookForTests([&leads](Client& client) {
            if (theWorld == nullptr) return;
            Player* player = theWorld->findPlayerByNetworkId(client.ownPlayer.networkId);
            Entity* leader = player != nullptr ? player->getActorMemberHandle(0).resolve() : nullptr;
            leads = leads || (leader != nullptr && leader->playerIndex == 1 &&
                              text(leader->entPath).find("Human") != std::string::npos);
        });
        const char* argv[] = {"qel",           "-path",    own.c_str(), "-path",
                              starter.c_str(), "-nosound", "-mission",  "missions/mylevel.mis",
                              "-ticks",        "300"};
        programMain(makeArgumentList(static_cast<int>(std::size(argv)), argv));
        setFrontEndFrameHookForTests({});
        led.push_back(leads);
    }
    checksums = resultChecksums("missions/mylevel.mis");

    EXPECT_EQ(failure, "");
    EXPECT_EQ(fillShown, "earth_and_gravel.tse");
    EXPECT_EQ(placedSummary, "walls 3, door 1, item 1, lamp 1, character of player 1: 1");
    EXPECT_FALSE(firstSave.empty()) << "saved into " << saved;
    EXPECT_EQ(reopenedPath, "missions/mylevel.mis");
    ASSERT_EQ(checksums.size(), 2u) << "a result line for each run";
    EXPECT_NE(checksums[0], 0u);
    EXPECT_EQ(checksums[1], checksums[0]) << "the same level played twice ends alike";
    EXPECT_EQ(led, (std::vector<bool>{true, true})) << "the player leads the character placed for player 1";
    EXPECT_TRUE(secondSave == firstSave) << "saved again to the same bytes: " << firstSave.size() << " then "
                                         << secondSave.size() << " bytes, first differing at "
                                         << firstDifference(firstSave, secondSave);
}

}  // namespace
