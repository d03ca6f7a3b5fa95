/*
 * Drives the editor's mission dialogs, level window and zone window with clicks and typed values,
 * then checks that the edits survive a save and a reopening. Both tests note the World's state
 * after their edits and then go through saveAndReopen, which empties the level in between so that
 * nothing left in memory can pass for loaded data. File choices are queued with then() before the
 * call that opens the file dialog, since the answer is needed while that call runs.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/WEditorLevelWindow.h"
#include "editor/WEditorZoneWindow.h"
#include "editor/WMinimapSetup.h"
#include "editor/WPlayerSetup.h"
#include "editor/WSpeechSetup.h"
#include "editor/WTeamSetup.h"
#include "editor/tests/MissionDialogFixture.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/image/Image32.h"
#include "tests/support/GuiFiles.h"

namespace {

using dialogtest::text;

/// Edits made through the four setups, saved with the level and opened again.
class SetupsRoundTripTest : public editortest::MissionDialogTest {
protected:
    // The image formats are registered before the frame opens, so the minimap picture can be read;
    // the destructor resets the shared registry so that nothing registered here carries over into
    // later tests.
    SetupsRoundTripTest() {
        imageFormatManager().resetForTests();
        imageFormatManager().addStandardDevices();
        openFrame();
    }
    ~SetupsRoundTripTest() override { imageFormatManager().resetForTests(); }

    // The first queued answer names the file to save, the second the same file to open.
    void saveAndReopen(const std::string& name) {
        then([this, name] { chooseFile(name); });
        ASSERT_TRUE(frame->saveMission(true));
        frame->resetForNewLevel(WEditorMain::emptyLevelBounds());
        ASSERT_TRUE(theWorld->minimapObjectives.empty());
        then([this, name] { chooseFile(name); });
        ASSERT_TRUE(frame->openMission(false));
    }
};

TEST_F(SetupsRoundTripTest, whatTheSetupsEditSavesWithTheLevelAndComesBackWhole) {
    // The speech setup offers this key as a line to choose, so it has to be in the table before
    // that dialog is built.
    theWorld->speechTexts.insert(String("gate"), String("The gate"));
    {
        Image32 picture(Point(64, 48));
        picture.rect(Rect(0, 0, 64, 48), Color(20, 120, 40, 255), true, nullptr);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the dialog reads it.
        std::ofstream(dataFolder() / "map.zar", std::ios::binary) << testsupport::zarOf(picture);
        auto minimap = std::make_unique<WMinimapSetup>(manager.root());
        then([this] { chooseFile("map.zar"); });
        press(minimap.get(), "Change Image...");
        press(minimap.get(), "Add Objective");
        chooseEntry(minimap->typeList(), "Objective");
        chooseEntry(minimap->radiusList(), "Large");
    }
    {
        auto teams = std::make_unique<WTeamSetup>(manager.root(), Rect(100, 100, 500, 500));
        // Three presses on row 2, column 5 must leave -3, which is read back at index 9 * 2 + 5 =
        // 23 of the relations.
        for (int i = 0; i < 3; ++i) pressWith(teams->cell(2, 5), 1);
        teams->nameBox(2)->setText(String("Raiders"));
        teams->nameBox(2)->postTextChanged();
        click(teams->enabledBox(6));
        flushEvents();
    }
    {
        auto players = std::make_unique<WPlayerSetup>(manager.root(), Rect(100, 100, 500, 500));
        press(players.get(), "Add");
        // The added player is the third, index 2; its selection is delivered before the edits
        // below so that they go to this player.
        players->playerList()->itemAt(2)->select();
        flushEvents();
        players->nameBox()->setText(String("Raider boss"));
        players->nameBox()->postTextChanged();
        players->teamBox()->setValue(2);
        players->teamBox()->postTextChanged();
        flushEvents();
    }
    {
        auto speech = std::make_unique<WSpeechSetup>(manager.root());
        press(speech.get(), "Add");
        chooseEntry(speech->lineList(0), "gate");
        speech->defaultEventBox()->setText(String("idle"));
        speech->defaultEventBox()->postTextChanged();
        flushEvents();
    }
    // Copies, because the reset empties the World's own lists; the size checks that follow show
    // that the edits took effect, so the comparisons cannot pass on empty lists.
    const std::vector<MinimapObjective> markers = theWorld->minimapObjectives;
    const auto relations = theWorld->defaultRelations;
    const SpeechNodeList nodes = theWorld->speechNodes;
    ASSERT_EQ(markers.size(), 1u);
    ASSERT_EQ(nodes.size(), 1u);
    ASSERT_EQ(theWorld->players.size(), 3u);
    ASSERT_EQ(theWorld->players[2].info.team, 2);

    saveAndReopen("setups.mis");
    ASSERT_EQ(theWorld->minimapObjectives.size(), 1u);
    const MinimapObjective& back = theWorld->minimapObjectives[0];
    EXPECT_EQ(back.x, markers[0].x);
    EXPECT_EQ(back.y, markers[0].y);
    EXPECT_EQ(back.titleKey, markers[0].titleKey);
    EXPECT_EQ(back.size, 2);
    EXPECT_EQ(back.colour, WMinimapSetup::ObjectiveMarker);
    EXPECT_EQ(back.number, 1);
    ASSERT_TRUE(theWorld->mplayerHeader.minimapImage);
    EXPECT_EQ(theWorld->mplayerHeader.minimapImage->width(), 64);
    EXPECT_EQ(theWorld->mplayerHeader.minimapImage->height(), 48);
    EXPECT_EQ(theWorld->defaultRelations, relations);
    EXPECT_EQ(theWorld->defaultRelations[9 * 2 + 5], -3);
    EXPECT_EQ(text(theWorld->teams[2].name), "Raiders");
    EXPECT_EQ(theWorld->teams[6].mpEnabled, 0);
    ASSERT_EQ(theWorld->players.size(), 3u);
    EXPECT_EQ(text(theWorld->players[2].name), "Raider boss");
    EXPECT_EQ(theWorld->players[2].info.team, 2);
    ASSERT_EQ(theWorld->speechNodes.size(), 1u);
    EXPECT_EQ(theWorld->speechNodes[0].name, nodes[0].name);
    EXPECT_EQ(text(theWorld->speechNodes[0].lines[0]), "gate");
    EXPECT_EQ(text(theWorld->speechNodes[0].defaultEvent), "idle");
}

TEST_F(SetupsRoundTripTest, theLevelPropertiesAndZonesEditedInTheirWindowsComeBackWhole) {
    frame->setMode(LevelMode);
    flushEvents();
    WEditorLevelWindow* level = frame->levelWindow();
    theWorld->map.setPlayArea(4.0f, 6.0f, 8.0f, 9.0f);
    press(level, "Set Top");
    // Set Top takes its point from the map, given here directly. The x of 100 in map units is 25
    // in world units, the value asserted for bounds[2] before the save.
    level->onMapClick(Integer3(100, 128, 120));
    click(level->forceStartHourBox());
    level->startHourBox()->setValue(17);
    level->startHourBox()->postTextChanged();
    chooseEntry(level->gameTypeList(), "mm_ctf");
    level->maxPlayersBox()->setValue(5);
    level->maxPlayersBox()->postTextChanged();
    // One click on each box must leave a 1 in the World for all three, checked after the
    // reopening.
    for (WCheckBox* box : {level->nukeTriggersBox(), level->isBunkerBox(), level->allowVehiclesBox()}) click(box);
    std::ofstream(dataFolder() / "lines.txt") << "hello = \"Hello\"\n";
    then([this] { chooseFile("lines.txt"); });
    press(level, "Speech File...");
    flushEvents();
    const String speechFile = theWorld->mplayerHeader.speechFilePath;
    const std::array<float, 4> bounds = theWorld->map.getPlayArea();
    ASSERT_EQ(bounds[2], 25.0f);

    frame->setMode(ZoneMode);
    flushEvents();
    WEditorZoneWindow* zones = frame->zoneWindow();
    press(zones, "Add");
    press(zones, "Add");
    // Edits the second zone alone; the first keeps the values Add gave it, so the file must hold
    // an untouched and an edited zone apart.
    zones->zoneList()->selectIndex(1, false);
    zones->nameBox()->setText(String("pond"));
    zones->nameBox()->postTextChanged();
    flushEvents();
    click(zones->soundZoneBox());
    flushEvents();
    click(zones->bottomBox());
    // The click sets the zone's lower corner in map units, four to a world unit: x -8 becomes
    // -2.0, checked as x0 at the end.
    zones->onMapClick(Integer3(-8, 100, -12));
    flushEvents();
    const ZoneList edited = theWorld->zones;
    ASSERT_EQ(edited.size(), 2u);
    ASSERT_EQ(text(edited[1].name), "pond");

    saveAndReopen("properties.mis");
    EXPECT_EQ(theWorld->map.getPlayArea(), bounds);
    EXPECT_EQ(theWorld->forceStartHour, 1);
    EXPECT_EQ(theWorld->startHour, 17);
    EXPECT_EQ(theWorld->mplayerHeader.gameType, MPlayerHeader::CaptureTheFlag);
    EXPECT_EQ(theWorld->mplayerHeader.maxPlayers, 5);
    EXPECT_EQ(theWorld->nukeTriggersOnExit, 1);
    EXPECT_EQ(theWorld->isBunker, 1);
    EXPECT_EQ(theWorld->allowVehicles, 1);
    EXPECT_EQ(theWorld->mplayerHeader.speechFilePath, speechFile);
    EXPECT_EQ(text(theWorld->speechTexts.Find(String("hello"))), "Hello");
    ASSERT_EQ(theWorld->zones.size(), 2u);
    for (std::size_t i = 0; i < edited.size(); ++i) {
        const Zone& a = edited[i];
        const Zone& b = theWorld->zones[i];
        // Exact float equality: the zone's corners and colour must come back without loss. The
        // vectors make one comparison of nine values, and the outer parentheses keep their commas
        // from splitting the macro's arguments.
        EXPECT_EQ((std::vector<float>{a.x0, a.y0, a.z0, a.x1, a.y1, a.z1, a.red, a.green, a.blue}),
                  (std::vector<float>{b.x0, b.y0, b.z0, b.x1, b.y1, b.z1, b.red, b.green, b.blue}))
            << i;
        EXPECT_EQ(a.name, b.name) << i;
        EXPECT_EQ(a.soundZone, b.soundZone) << i;
    }
    EXPECT_EQ(theWorld->zones[1].soundZone, 1);
    EXPECT_EQ(theWorld->zones[1].x0, -2.0f);
}

}  // namespace
