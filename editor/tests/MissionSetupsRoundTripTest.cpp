#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/WMinimapSetup.h"
#include "editor/WPlayerSetup.h"
#include "editor/WSpeechSetup.h"
#include "editor/WTeamSetup.h"
#include "editor/tests/MissionDialogFixture.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/image/Image32.h"
#include "tests/support/GuiFiles.h"

namespace {

using dialogtest::text;

/// Edits made through the four setups, saved with the level and opened again.
class SetupsRoundTripTest : public editortest::MissionDialogTest {
protected:
    SetupsRoundTripTest() {
        imageFormatManager().resetForTests();
        imageFormatManager().addStandardDevices();
        openFrame();
    }
    ~SetupsRoundTripTest() override { imageFormatManager().resetForTests(); }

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
    theWorld->speechTexts.insert(String("gate"), String("The gate"));
    {
        Image32 picture(Point(64, 48));
        picture.rect(Rect(0, 0, 64, 48), Color(20, 120, 40, 255), true, nullptr);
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
        for (int i = 0; i < 3; ++i) pressWith(teams->cell(2, 5), 1);
        teams->nameBox(2)->setText(String("Raiders"));
        teams->nameBox(2)->postTextChanged();
        click(teams->enabledBox(6));
        flushEvents();
    }
    {
        auto players = std::make_unique<WPlayerSetup>(manager.root(), Rect(100, 100, 500, 500));
        press(players.get(), "Add");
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

}  // namespace
