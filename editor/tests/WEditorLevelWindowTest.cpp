/*
 * Exercises the level settings panel and the setup windows it opens, comparing theWorld, the
 * panel's controls and the frame's history after each edit. Edits fall into three kinds: camera
 * bounds, game type and player limit become undo steps; the three plain level flags mark the level
 * modified but leave the history alone; the start hour, its force flag, a new speech file and a
 * setup window that changed something drop the history. Tests tell them apart by starting from one
 * harmless step and counting what is left. Answers to modal windows are queued with then() before
 * the press that opens them.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Language.h"
#include "editor/WEditorLevelWindow.h"
#include "editor/WEditorMap.h"
#include "editor/WMinimapSetup.h"
#include "editor/WPlayerSetup.h"
#include "editor/WSpeechSetup.h"
#include "editor/WTeamSetup.h"
#include "editor/tests/MissionDialogFixture.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "engine/map/MapProjection.h"
#include "script/TriggerProperty.h"
#include "script/editor/WTriggerMenu.h"

namespace {

using dialogtest::text;

/// A step that changes nothing the save state counts: history that must survive.
class KeptHistoryStep final : public UndoOperation {
public:
    String name() const override { return String("Kept"); }
    std::int32_t size() const override { return 8; }
    bool isModification() const override { return false; }
    void apply() override {}
    void revert() override {}
};

class LevelWindowTest : public editortest::MissionDialogTest {
protected:
    // The frame has to exist before its mode is set, and the events are flushed so that the panel
    // is open and settled before a test touches it.
    LevelWindowTest() {
        openFrame();
        frame->setMode(LevelMode);
        flushEvents();
        level = frame->levelWindow();
    }

    CameraBounds bounds() const { return theWorld->map.getPlayArea(); }
    // The order is x and z of the low corner, then x and z of the high corner. This writes the map
    // directly, so it adds no undo step.
    void setBounds(const CameraBounds& b) { theWorld->map.setPlayArea(b[0], b[1], b[2], b[3]); }
    /// A map position at the bounds plane's height (world 32, map 128), so the
    /// click lands on its own x and z.
    static Integer3 onPlane(float x, float z) {
        // Map units are a quarter of a world unit: x 50 becomes 200, and height 128 is world 32.
        // Fractions finer than a quarter would be cut off.
        return Integer3(static_cast<std::int32_t>(x * 4.0f), 128, static_cast<std::int32_t>(z * 4.0f));
    }
    /// Types the number into the box and commits it with Return.
    void typeNumber(WEditBox* box, const std::string& digits) {
        // The old text is cleared first, or the typed characters would join it. A minus sign is
        // sent as a key like the digits.
        box->startEditing();
        box->setText(String());
        for (const char c : digits) key(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
        key(dialogtest::kEnter);
        flushEvents();
    }
    /// An unmodified level whose history holds one step.
    void freshLevelWithHistory() {
        frame->resetForNewLevel(WEditorMain::emptyLevelBounds());
        // The step does not count as a modification, so the level stays unmodified while the step
        // count is 1. A later count of 0 then means that the history was dropped.
        frame->undoManager.push(std::make_unique<KeptHistoryStep>());
        flushEvents();
        ASSERT_FALSE(frame->isModified());
    }
    // Needs a path text that is not empty, since back() on an empty string is undefined.
    bool starShown() const { return text(frame->pathText()->text()).back() == '*'; }

    WEditorLevelWindow* level = nullptr;
};

TEST_F(LevelWindowTest, theColumnRunsFromCameraBoundsToTheSpeechFileAcrossTheWindow) {
    std::vector<std::string> labels;
    // The sibling order is the order of the column, so this loop pins both the labels and their
    // sequence. Edit boxes and pull-downs have no label of their own and are recorded as
    // "<control>".
    for (WWindow* child = level->firstChild(); child != nullptr; child = child->next()) {
        if (auto* box = dynamic_cast<WCheckBox*>(child))
            labels.push_back(text(box->label()->text()));
        else if (auto* button = dynamic_cast<WButton*>(child))
            labels.push_back(text(button->label()));
        else if (dynamic_cast<WText*>(child) != nullptr)
            labels.push_back(text(child->text()));
        else
            labels.push_back("<control>");
        EXPECT_EQ(child->rect().left, 10) << labels.back();
    }
    // The last row shows the current speech path, so its expected text is taken from the level and
    // not spelled out.
    const std::string speechFile = text(theWorld->mplayerHeader.speechFilePath);
    const std::vector<std::string> expected{"Camera Bounds",
                                            "Set Top",
                                            "Set Bottom",
                                            "Force Start Hour",
                                            "Start Hour",
                                            "<control>",
                                            "Game Type",
                                            "<control>",
                                            "Max Players (Multiplayer)",
                                            "<control>",
                                            "Nuke Triggers on Exit",
                                            "Is Bunker",
                                            "Allow Vehicles",
                                            "Minimap...",
                                            "Team...",
                                            "Player...",
                                            "Speech File...",
                                            "Speech...",
                                            "Triggers...",
                                            speechFile};
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(level->speechFileText()->rect().right, level->width() - 10);
    EXPECT_LE(level->speechFileText()->rect().bottom, level->height()) << "the whole column fits the panel";
    EXPECT_TRUE(level->isVisible());
    EXPECT_EQ(frame->triggersButton(), level->triggersButton());
}

TEST_F(LevelWindowTest, anArmedCornerTakesOneClickAndAnIdleClickChangesNothing) {
    setBounds({10.0f, 20.0f, 30.0f, 40.0f});
    press(level, "Set Top");
    // Set Top moves the high corner: (30, 40) becomes (50, 60) and the low corner (10, 20) stays.
    level->onMapClick(onPlane(50.0f, 60.0f));
    EXPECT_EQ(bounds(), (CameraBounds{10.0f, 20.0f, 50.0f, 60.0f}));
    level->onMapClick(onPlane(70.0f, 80.0f));
    EXPECT_EQ(bounds(), (CameraBounds{10.0f, 20.0f, 50.0f, 60.0f})) << "armed once, used once";
    EXPECT_EQ(frame->undoManager.stepCount(), 1);

    // Were the button still armed after the mode change, the click at (1, 2) would give {1, 2, 50,
    // 60} and a second step.
    press(level, "Set Bottom");
    frame->setMode(TileMode);
    frame->setMode(LevelMode);
    flushEvents();
    level->onMapClick(onPlane(1.0f, 2.0f));
    EXPECT_EQ(bounds(), (CameraBounds{10.0f, 20.0f, 50.0f, 60.0f})) << "leaving the mode disarms";
    EXPECT_EQ(frame->undoManager.stepCount(), 1);
}

TEST_F(LevelWindowTest, aTopClickBeyondTheBottomCornerSwapsPerAxisInOneStepThatUndoesExactly) {
    const CameraBounds before{10.25f, 20.5f, 30.75f, 40.0f};
    setBounds(before);
    press(level, "Set Top");
    // The click replaces (30.75, 40), leaving the corners (10.25, 20.5) and (5, 7). Sorting each
    // axis gives x from 5 to 10.25 and z from 7 to 20.5. The replaced corner is no longer in the
    // bounds, so undo needs the old values kept, not just a swap back. The quarters are exact in a
    // float, so plain equality holds.
    level->onMapClick(onPlane(5.0f, 7.0f));
    EXPECT_EQ(bounds(), (CameraBounds{5.0f, 7.0f, 10.25f, 20.5f}));
    EXPECT_EQ(frame->undoManager.stepCount(), 1);
    EXPECT_EQ(text(frame->undoManager.undoName()), "Change Camera Bounds");
    EXPECT_TRUE(frame->isModified());
    frame->undoManager.undo();
    EXPECT_EQ(bounds(), before);
    frame->undoManager.redo();
    EXPECT_EQ(bounds(), (CameraBounds{5.0f, 7.0f, 10.25f, 20.5f}));
}

// Each button keeps its own corner: a click that the ordering swapped into
// the other corner's place is not replaced by the other button's click, so
// either order of the two corners bounds the whole of what they span.
TEST_F(LevelWindowTest, setTopAndSetBottomOnOppositeCornersBoundWhatTheySpanInEitherOrder) {
    for (const bool topFirstOnTheNearCorner : {true, false}) {
        SCOPED_TRACE(topFirstOnTheNearCorner ? "Set Top on the near corner" : "Set Top on the far corner");
        setBounds({30.0f, 30.0f, 40.0f, 40.0f});
        press(level, "Set Top");
        // With the far corner first, (64, 64) gives {30, 30, 64, 64} and (0, 0) then replaces the
        // low corner. With the near corner first, Set Top at (0, 0) is sorted into the low place,
        // giving {0, 0, 30, 30}. Set Bottom must then replace (30, 30); overwriting the low place
        // instead would lose the first click and end at {30, 30, 64, 64}.
        level->onMapClick(topFirstOnTheNearCorner ? onPlane(0.0f, 0.0f) : onPlane(64.0f, 64.0f));
        press(level, "Set Bottom");
        level->onMapClick(topFirstOnTheNearCorner ? onPlane(64.0f, 64.0f) : onPlane(0.0f, 0.0f));
        EXPECT_EQ(bounds(), (CameraBounds{0.0f, 0.0f, 64.0f, 64.0f}));
    }
    // Undone, the next click starts again from the bounds as they stand.
    frame->undoManager.undo();
    // The last pass had Set Top on the far corner, so undoing its Set Bottom leaves {30, 30, 64,
    // 64}. The next Set Bottom therefore moves the low corner to (1, 1) and keeps the high one.
    const CameraBounds undone = bounds();
    press(level, "Set Bottom");
    level->onMapClick(onPlane(1.0f, 1.0f));
    EXPECT_EQ(bounds(), (CameraBounds{1.0f, 1.0f, undone[2], undone[3]}));
}

TEST_F(LevelWindowTest, aPressOnTheMapViewIsLaidOnTheBoundsPlane) {
    // Wide bounds keep the pressed point below the high corner on both axes, so no swap occurs and
    // the new corner can be read from the first two values.
    setBounds({0.0f, 0.0f, 1000.0f, 1000.0f});
    press(level, "Set Bottom");
    WEditorMap* view = frame->mapView();
    // Height 10 puts the view's centre off the bounds plane at 32, so a press has to be carried
    // along the line of sight to reach the plane.
    view->centreOn(Vector3(view->viewCentre().x, 10.0f, view->viewCentre().z));
    const Point at(view->width() / 2 + 40, view->height() / 2 + 30);
    const Integer3 cell = view->screenToWorld(at);
    // The view's centre is not at the plane's height: the press is not taken as it stands.
    ASSERT_NE(cell.y, 128);
    const MapProjection& projection = theWorld->map.projection();
    const Point screen = projection.worldToScreenInt(cell);
    pressWith(view, 3, at);
    const CameraBounds after = bounds();
    EXPECT_EQ(frame->undoManager.stepCount(), 1) << "any button";
    // Back on the screen the new corner sits where the press was, at the plane's height.
    const Point back = projection.worldToScreen(Vector3(after[0], 32.0f, after[1]));
    // One pixel of slack allows for rounding between screen and map positions.
    EXPECT_NEAR(back.x, screen.x, 1);
    EXPECT_NEAR(back.y, screen.y, 1);
    // The cell's own x, turned into world units, must differ from the stored one; otherwise the
    // press was used without moving it to the plane.
    EXPECT_NE(after[0], static_cast<float>(cell.x) * 0.25f);
}

TEST_F(LevelWindowTest, theStartHourIsKeptBetweenMinusOneAndTwentyThreeAndDropsTheHistory) {
    struct Case {
        const char* typed;
        std::int32_t stored;
    };
    // 30 is pulled down to 23 and -5 up to -1, while 7 and the lower limit -1 itself pass
    // unchanged.
    for (const Case c : {Case{"30", 23}, Case{"-5", -1}, Case{"7", 7}, Case{"-1", -1}}) {
        freshLevelWithHistory();
        typeNumber(level->startHourBox(), c.typed);
        EXPECT_EQ(theWorld->startHour, c.stored) << c.typed;
        // The box must show the stored hour and not what was typed, so both its value and its text
        // are compared.
        EXPECT_EQ(level->startHourBox()->getValue(), c.stored) << c.typed;
        EXPECT_EQ(text(level->startHourBox()->text()), std::to_string(c.stored)) << c.typed;
        EXPECT_EQ(frame->undoManager.stepCount(), 0) << c.typed;
        EXPECT_TRUE(frame->isModified()) << c.typed;
    }
}

TEST_F(LevelWindowTest, aForcedHourOfMinusOneDarkensTheSkyAndALaterHourLightsItAgain) {
    click(level->forceStartHourBox());
    flushEvents();
    ASSERT_EQ(theWorld->forceStartHour, 1);
    // Types the hour, then sums the sun colour computed for the current clock: 0 is a dark sky,
    // anything above it is lit. The ambient colour is not looked at.
    const auto sunAfter = [&](const char* hour) {
        typeNumber(level->startHourBox(), hour);
        ColorVector sun;
        ColorVector ambient;
        theWorld->computeSky(theWorld->gameClock, sun, ambient);
        return sun.r + sun.g + sun.b;
    };
    EXPECT_EQ(sunAfter("-1"), 0.0f);
    EXPECT_GT(sunAfter("10"), 0.0f);
    // The sky is made dark again first, so that clearing the force flag has a set alwaysDark to
    // undo.
    typeNumber(level->startHourBox(), "-1");
    click(level->forceStartHourBox());
    flushEvents();
    EXPECT_EQ(theWorld->forceStartHour, 0);
    EXPECT_EQ(theWorld->alwaysDark, 0) << "unforced, the dark goes";
}

TEST_F(LevelWindowTest, theGameTypeAndPlayerLimitAreStepsThatUndoIntoTheirControls) {
    // Entries without a loaded game text show their key, which is why the key can be chosen here.
    chooseEntry(level->gameTypeList(), "mm_assault");
    EXPECT_EQ(theWorld->mplayerHeader.gameType, MPlayerHeader::Assault);
    EXPECT_EQ(text(frame->undoManager.undoName()), "Change Game Type");
    frame->undoManager.undo();
    EXPECT_EQ(theWorld->mplayerHeader.gameType, MPlayerHeader::Normal);
    // Undo has to reach the control as well as the level; a stale list would go on showing
    // Assault.
    EXPECT_EQ(level->gameTypeList()->getSelectedIndex(), 0);

    typeNumber(level->maxPlayersBox(), "6");
    EXPECT_EQ(theWorld->mplayerHeader.maxPlayers, 6);
    EXPECT_EQ(text(frame->undoManager.undoName()), "Change Max Players");
    frame->undoManager.undo();
    EXPECT_EQ(theWorld->mplayerHeader.maxPlayers, 2);
    EXPECT_EQ(level->maxPlayersBox()->getValue(), 2);
    frame->undoManager.redo();
    EXPECT_EQ(text(level->maxPlayersBox()->text()), "6");
}

TEST_F(LevelWindowTest, theLevelFlagsMarkTheLevelWithoutAStepAndForceStartHourDropsTheHistory) {
    struct Case {
        const char* what;
        std::function<WCheckBox*()> box;
        std::function<std::uint8_t()> flag;
    };
    // Boxes and flags are wrapped in functions so that each is read when it is needed, after the
    // level has been reset, and not when the table is built.
    const Case cases[] = {
        {"Nuke Triggers on Exit", [&] { return level->nukeTriggersBox(); },
         [] { return theWorld->nukeTriggersOnExit; }},
        {"Is Bunker", [&] { return level->isBunkerBox(); }, [] { return theWorld->isBunker; }},
        {"Allow Vehicles", [&] { return level->allowVehiclesBox(); }, [] { return theWorld->allowVehicles; }},
    };
    for (const Case& c : cases) {
        freshLevelWithHistory();
        click(c.box());
        flushEvents();
        // A fresh level starts with the flag at 0, so one click has to give 1. The count of 1
        // below is the kept step alone: the flag adds none.
        EXPECT_EQ(c.flag(), 1) << c.what;
        EXPECT_EQ(frame->undoManager.stepCount(), 1) << c.what << ": the history is kept";
        EXPECT_TRUE(frame->isModified()) << c.what;
        EXPECT_TRUE(starShown()) << c.what;
    }
    freshLevelWithHistory();
    click(level->forceStartHourBox());
    flushEvents();
    EXPECT_EQ(theWorld->forceStartHour, 1);
    EXPECT_EQ(frame->undoManager.stepCount(), 0);
    EXPECT_TRUE(frame->isModified());
}

TEST_F(LevelWindowTest, enteringLevelModeOnAnOpenedMissionWithItsFlagsSetChangesNothing) {
    theWorld->isBunker = 1;
    theWorld->forceStartHour = 1;
    theWorld->startHour = 14;
    theWorld->nukeTriggersOnExit = 1;
    frame->setMode(TileMode);
    // Queued before the save, which opens a file dialog and waits for the answer.
    then([this] { chooseFile("flags.mis"); });
    ASSERT_TRUE(frame->saveMission(true));
    // The boxes keep the state of the level they were last opened on.
    frame->resetForNewLevel(WEditorMain::emptyLevelBounds());
    // Entering the mode on the blank level leaves the boxes unticked, so the loaded flags really
    // differ from what they show.
    frame->setMode(LevelMode);
    frame->setMode(TileMode);
    flushEvents();
    ASSERT_TRUE(frame->loadMission(String("missions/flags.mis"), false));
    frame->undoManager.push(std::make_unique<KeptHistoryStep>());
    flushEvents();
    // Checks that the flag came back from the file; without it the test would prove nothing about
    // set flags.
    ASSERT_TRUE(theWorld->isBunker);
    // Bringing the boxes up to date must not run as if the user had clicked them. A click on Is
    // Bunker marks the level modified, and one on Force Start Hour also drops the history, so
    // either would show in the checks below.
    frame->setMode(LevelMode);
    flushEvents();
    EXPECT_FALSE(starShown());
    EXPECT_FALSE(frame->isModified());
    EXPECT_EQ(frame->undoManager.stepCount(), 1);
    EXPECT_TRUE(level->isBunkerBox()->isChecked());
    EXPECT_TRUE(level->forceStartHourBox()->isChecked());
    EXPECT_EQ(level->startHourBox()->getValue(), 14);
}

TEST_F(LevelWindowTest, eachSetupWindowOpensOnTheRootAndDropsTheHistoryOnlyWhenItChangedTheLevel) {
    // The trigger window needs the properties registered. The registry outlives the test, so it is
    // cleared again at the end.
    registerTriggerProperties();
    struct Case {
        const char* button;
        std::function<bool(WWindow*)> isIt;
        Rect rect;
    };
    // An empty Rect means that the window's place is not checked.
    const Case cases[] = {
        {"Minimap...", [](WWindow* w) { return dynamic_cast<WMinimapSetup*>(w) != nullptr; }, Rect(0, 0, 800, 600)},
        {"Team...", [](WWindow* w) { return dynamic_cast<WTeamSetup*>(w) != nullptr; }, Rect()},
        {"Player...", [](WWindow* w) { return dynamic_cast<WPlayerSetup*>(w) != nullptr; }, Rect(100, 100, 500, 500)},
        {"Speech...", [](WWindow* w) { return dynamic_cast<WSpeechSetup*>(w) != nullptr; }, Rect()},
        {"Triggers...", [](WWindow* w) { return dynamic_cast<WTriggerMenu*>(w) != nullptr; }, Rect(50, 50, 750, 550)},
    };
    for (const Case& c : cases) {
        for (const bool changes : {false, true}) {
            SCOPED_TRACE(changes ? "changed" : "unchanged");
            freshLevelWithHistory();
            bool opened = false;
            // Locals are captured by reference, which holds because the step runs inside press(),
            // while the modal window is open and before this pass ends.
            then([&] {
                WWindow* top = manager.topModal();
                ASSERT_NE(top, nullptr);
                opened = c.isIt(top) && top->parent() == manager.root();
                if (!c.rect.isEmpty()) {
                    EXPECT_EQ(top->rect(), c.rect) << c.button;
                }
                EXPECT_EQ(frame->undoManager.stepCount(), 1) << c.button << ": kept while it is open";
                // What an edit in the window leaves behind.
                if (changes) theWorld->startHour = (theWorld->startHour + 5) % 24;
                // Closed with Cancel in both passes, so the history must depend on whether the
                // level differs and not on the dialog's result. The hour edit always gives a new
                // value, for example 22 becomes 3.
                top->close(DialogResult::kCancel);
            });
            press(level, c.button);
            // Removes the closed window before the next pass opens its own.
            manager.flushDeletes();
            EXPECT_TRUE(opened) << c.button;
            EXPECT_EQ(frame->undoManager.stepCount(), changes ? 0 : 1) << c.button;
            EXPECT_EQ(frame->isModified(), changes) << c.button;
            frame->undoManager.markClean();
        }
    }
    clearTriggerPropertyRegistry();
}

TEST_F(LevelWindowTest, aChosenSpeechFileIsStoredShownAndReadAndACancelChangesNothing) {
    { std::ofstream(dataFolder() / "speech.txt") << "guard_hello = \"Halt!\"\n"; }
    freshLevelWithHistory();
    const String before = theWorld->mplayerHeader.speechFilePath;
    // A cancelled dialog comes first, so that the path, the history and the modified flag are
    // still untouched when the real choice follows.
    then([this] { closeTop(DialogResult::kCancel); });
    press(level, "Speech File...");
    EXPECT_EQ(shownTitles, std::vector<std::string>{"Select speech file"});
    EXPECT_EQ(theWorld->mplayerHeader.speechFilePath, before);
    EXPECT_EQ(frame->undoManager.stepCount(), 1);

    then([this] { chooseFile("speech.txt"); });
    press(level, "Speech File...");
    const std::string path = text(theWorld->mplayerHeader.speechFilePath);
    // Only the file name is looked for, since the folder before it depends on where the test data
    // lies.
    EXPECT_NE(path.find("speech.txt"), std::string::npos) << path;
    EXPECT_EQ(text(level->speechFileText()->text()), path);
    // The file was parsed as well as stored: the text comes back under its key, without the
    // quotes.
    EXPECT_EQ(text(theWorld->speechTexts.Find(String("guard_hello"))), "Halt!");
    EXPECT_EQ(frame->undoManager.stepCount(), 0);
    EXPECT_TRUE(frame->isModified());
}

TEST_F(LevelWindowTest, theGameTypesShowTheirGameTextsAndTheirKeysWhereTextsAreMissing) {
    const char* const keys[] = {"mm_normal", "mm_skirmish", "mm_assault", "mm_ctf", "mm_scavengerHunt"};
    // The texts are shared by the whole program, so the table is emptied before the two entries go
    // in and again once the window is built.
    Language::gameTexts.clear();
    Language::gameTexts.insert(String("name_mm_normal"), String("Free for all"));
    Language::gameTexts.insert(String("name_mm_ctf"), String("Capture the flag"));
    // The list is filled while the window is constructed, so clearing the texts right afterwards
    // does not change its entries.
    auto* shown = new WEditorLevelWindow(holder, Rect(0, 0, 200, 500));
    Language::gameTexts.clear();
    std::vector<std::string> entries;
    for (const String& entry : shown->gameTypeList()->entries()) entries.push_back(text(entry));
    // Each text is looked up as "name_" plus the key; the three keys without one appear as they
    // are.
    EXPECT_EQ(entries, (std::vector<std::string>{"Free for all", keys[1], keys[2], "Capture the flag", keys[4]}));
    shown->close(DialogResult::kCancel);
}

}  // namespace
