// The wrist computer: where each occasion opens it, the briefings, dialogue,
// map and archives pages, the briefing speech and the pause it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "common/Language.h"
#include "common/TriggerActionState.h"
#include "common/WQELButton.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WText.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/Voice.h"
#include "game/gui/screens/WEffectButton.h"
#include "game/gui/screens/WKavdexScreen.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/viewer/WKavdex.h"
#include "game/world/MissionFile.h"
#include "platform/sound/Sound.h"
#include "tests/support/TempDrive.h"

namespace {

// Builds a map marker in the coordinates of the minimap, not of the screen. The kind goes into the
// colour field, and the number and size are stored unchecked, so tests can pass values outside the
// usual range.
MinimapObjective marker(std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t kind, std::int32_t number,
                        const char* key = "spot") {
    MinimapObjective m;
    m.x = x;
    m.y = y;
    m.size = size;
    m.colour = kind;
    m.number = number;
    m.titleKey = String(key);
    return m;
}

// Used in failure messages, where the numbers of a rectangle tell which one is wrong.
std::string rectText(const Rect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// Opens the wrist computer inside a whole game window. The page memory, the waiting speech and the
// movie queue are shared by all tests, so the fixture clears them rather than relying on a new
// window.
class KavdexScreenTest : public gamemaintest::GameMainTest {
protected:
    KavdexScreenTest() {
        WKavdex::resetForTests();
        // Each marker size gets two square pictures, one with an "s" after its name. The side is
        // twice the half size, so small is 20, medium 40 and large 60 pixels wide.
        for (const auto& [name, half] : {std::pair{"small", 10}, std::pair{"medium", 20}, std::pair{"large", 30}}) {
            files.set(std::string("gui/misc/kmap/") + name + ".zar", controltest::zarImage(Point(half * 2, half * 2)));
            files.set(std::string("gui/misc/kmap/") + name + "s.zar", controltest::zarImage(Point(half * 2, half * 2)));
        }
        Language::interfaceTexts.insert(String("kavdex_startMission"), String("Start Mission"));
        Language::interfaceTexts.insert(String("kavdex_back"), String("Back"));
    }
    ~KavdexScreenTest() override {
        // Going back to the game view closes the wrist computer while its world and texts still
        // exist. Closing writes to the page memory, so the memory is reset last.
        if (main != nullptr) main->openWindow(InGameWindow::kGameView);
        manager.flushDeletes();
        Language::interfaceTexts.clear();
        movieQueue().clear();
        WKavdex::pendingSpeech = String();
        WKavdex::resetForTests();
    }
    /// A new game window, as at the start of a mission, over the fresh World the old one left, prepared first.
    void startMission(const std::function<void()>& prepare = {}) {
        // The order matters: the open screen closes first, its pending deletion runs, and then the
        // window goes. The preparation runs between the old window and the new one, so what it
        // puts into the world is there when the new window's constructor looks.
        main->openWindow(InGameWindow::kGameView);
        manager.flushDeletes();
        delete main;
        if (prepare) prepare();
        main = new WGameMain(&manager, client);
        useStarterBindings();
    }
    // Ask for it again after each opening. startMission replaces the whole game window, so a
    // pointer kept across it would be stale.
    WKavdexScreen* screen() const { return main->kavdex; }
    /// The wrist computer drawn into a picture of its size.
    std::unique_ptr<Image32> drawn() const {
        auto target = std::make_unique<Image32>(Point(800, 472));
        DrawContext context(target.get(), Rect(0, 0, 800, 472));
        // Drawing is more than a picture here: the speech tests call this to have the waiting
        // speech taken up and cleared.
        screen()->draw(context);
        return target;
    }
    // The search path points to the starter data so that the speech file can be found, and the
    // cache and the headless device start empty. Starting sounds is allowed before init. A failed
    // assertion leaves this helper only, not the test that called it.
    void startSound() {
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        soundCache().clear();
        platform::headlessSound().reset();
        soundManager().setStartsForTests(true);
        ASSERT_TRUE(soundManager().init());
    }
    // The counterpart of startSound. The screen should be closed and its deletes flushed before
    // this, as the tests do.
    static void stopSound() {
        soundManager().uninit();
        soundManager().resetForTests();
    }
};

TEST_F(KavdexScreenTest, eachOccasionOpensItOnThePageAndEntryItsStateNames) {
    Campaign campaign;
    // The global pointer is lent a campaign that lives on this test's stack, so the former one has
    // to be put back before the test ends.
    Campaign* previous = theCampaign;
    theCampaign = &campaign;
    // Names and briefings are matched by index: entry 1 is "south" with "Go south."
    campaign.journalMissions = {String("north"), String("south")};
    campaign.journalBriefings = {String("Go north."), String("Go south.")};
    struct Occasion {
        const char* label;
        std::function<void()> open;
        bool opens;
        std::int32_t page;
        bool showsEntry;
        std::int32_t entry;
        // Whether the button of the entry reads "Start Mission" instead of "Back".
        bool startsMission;
    };
    // The occasions run in this order and build on each other, because the page memory, the
    // campaign and the world carry over. The lambdas reach the window through the fixture, so they
    // see the new one after startMission has replaced it.
    const Occasion occasions[] = {
        {"mission start with data entries",
         [&] { startMission([] { theWorld->addDataEntry(String("Briefing"), String("Hold the outpost.")); }); }, true,
         WKavdex::kDialoguePage, true, 0, true},
        {"mission start without entries", [&] { startMission(); }, false, 0, false, 0, false},
        {"the objective icon",
         [&] {
             main->noticeIcons[0]->name = String("objectiveComplete");
             ButtonPressEvent press(main->noticeIcons[0], Point());
             main->onStatusIconClick(&press);
         },
         true, WKavdex::kBriefingsPage, false, 0, false},
        {"the campaign reveals one mission",
         [&] {
             campaign.missionKind = MissionKindRandomEncounter;
             campaign.completedMissions = {String("north")};
             // One newly opened mission leads straight to its briefing. "south" is the second name
             // in the journal, so entry 1 is expected.
             campaign.openedMissions = {String("south")};
             main->openKavdexCampaign(0, 0);
         },
         true, WKavdex::kBriefingsPage, true, 1, false},
        {"the campaign reveals several missions",
         [&] {
             // With two new missions there is no single briefing to show, so the list opens. The
             // expected entry 1 is left over from the occasion before.
             campaign.openedMissions = {String("east"), String("west")};
             main->openKavdexCampaign(0, 0);
         },
         true, WKavdex::kBriefingsPage, false, 1, false},
        {"a data disk's new entry",
         [&] {
             theWorld->addDataEntry(String("Disk"), String("Codes: 1234."));
             // The fields are the page, the list flag, the entry and the start mode. The new entry
             // is the last one, and the second occasion left a world without entries, so size 1 -
             // 1 gives entry 0.
             WKavdex::remembered() = {WKavdex::kDialoguePage, 0,
                                      static_cast<std::int32_t>(theWorld->dataEntryTitles.size()) - 1, false};
             main->openKavdex();
         },
         true, WKavdex::kDialoguePage, true, 0, false},
        {"the kavdex key", [&] { main->runKeyAction(String("kavdex")); }, true, WKavdex::kDialoguePage, true, 0, false},
        {"the kavdexMap key", [&] { main->runKeyAction(String("kavdexMap")); }, true, WKavdex::kMapPage, false, 0,
         false},
        {"the KAV button", [&] { main->toggleWindow(InGameWindow::kWristComputer); }, true, WKavdex::kMapPage, false, 0,
         false},
    };
    for (const Occasion& c : occasions) {
        SCOPED_TRACE(c.label);
        // Each occasion starts with the screen closed, so one that opens nothing cannot pass or
        // fail because of a window left behind.
        main->openWindow(InGameWindow::kGameView);
        manager.flushDeletes();
        c.open();
        ASSERT_EQ(main->currentWindowId() == InGameWindow::kWristComputer, c.opens);
        const WKavdex::Memory& state = WKavdex::remembered();
        EXPECT_EQ(state.page, c.page);
        // A list flag of 0 means that a single entry is shown in place of the list.
        EXPECT_EQ(state.showingList == 0, c.showsEntry);
        EXPECT_EQ(state.selectedEntry, c.entry);
        EXPECT_EQ(state.startMissionMode, c.startsMission);
        // Without an opening there is no screen whose button could be read.
        if (!c.opens) continue;
        EXPECT_EQ(screen()->backButton->isVisible(), c.showsEntry);
        EXPECT_STREQ(screen()->backButton->label().c_str(), c.startsMission ? "Start Mission" : "Back");
    }
    theCampaign = previous;
}

TEST_F(KavdexScreenTest, aFreshStartShowsTheBriefingWithTheStartButtonAndPlaysItsSpeechOnceUntilClosed) {
    startSound();
    startMission([] {
        // Both the entry and the speech have to wait in place before the new window is made,
        // because that is when it decides to open the wrist computer.
        theWorld->addDataEntry(String("Briefing"), String("Hold the outpost."));
        WKavdex::pendingSpeech = String("sound/game/BUTN_Text.wav");
    });
    ASSERT_NE(screen(), nullptr);
    // The open screen holds one pause, and closing it below has to give that pause back, or the
    // world would stand still.
    EXPECT_EQ(theWorld->pauseCount, 1);
    EXPECT_EQ(screen()->backButton->rect(), Rect(450, 415, 550, 435));
    EXPECT_EQ(screen()->pageSource(), String("Hold the outpost.\n\n"));
    // The speech begins with the first drawing, not with the opening, so the voice is looked up
    // after this call.
    drawn();
    const Voice* voice = soundManager().findVoice(SoundManager::kSpeechKey);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->fileName, String("sound/game/BUTN_Text.wav"));
    EXPECT_EQ(voice->soundClass, 1);
    EXPECT_FALSE(voice->loop);
    EXPECT_TRUE(WKavdex::pendingSpeech.empty()) << "played once";
    EXPECT_TRUE(soundManager().isPlaying(SoundManager::kSpeechKey));
    main->openWindow(InGameWindow::kGameView);
    EXPECT_FALSE(soundManager().isPlaying(SoundManager::kSpeechKey)) << "closing stops the speech";
    EXPECT_EQ(theWorld->pauseCount, 0);
    // Closing also ends the start mode and sets the list flag, so the next opening does not offer
    // the start button again.
    EXPECT_FALSE(WKavdex::remembered().startMissionMode);
    EXPECT_EQ(WKavdex::remembered().showingList, 1);
    manager.flushDeletes();
    stopSound();
}

TEST_F(KavdexScreenTest, aBriefingSpeechFromOutsideTheDataTreeIsNotPlayed) {
    startSound();
    // A real sound on drive C, outside the data tree.
    const testsupport::TempDrive drive;
    // The copy is a real, playable file, so a missing voice below cannot be put down to a missing
    // sound.
    std::filesystem::copy_file(std::filesystem::path(QEL_STARTER_DATA) / "sound/game/BUTN_Text.wav",
                               drive.path() / "outside.wav");
    WKavdex::remembered().page = WKavdex::kDialoguePage;
    main->openWindow(InGameWindow::kWristComputer);
    // Two spellings that name a drive: one hides it behind a leading slash, the other has no slash
    // after the colon.
    for (const char* path : {"/c:/outside.wav", "c:outside.wav"}) {
        SCOPED_TRACE(path);
        // The text is set anew in each round because a refused path is cleared as well. Otherwise
        // each later drawing would try it again.
        WKavdex::pendingSpeech = String(path);
        drawn();
        EXPECT_EQ(soundManager().findVoice(SoundManager::kSpeechKey), nullptr);
        EXPECT_TRUE(WKavdex::pendingSpeech.empty()) << "asked once all the same";
    }
    main->openWindow(InGameWindow::kGameView);
    manager.flushDeletes();
    stopSound();
}

TEST_F(KavdexScreenTest, aMissingEntryShowsTheBackButtonOverAnEmptyText) {
    for (const std::int32_t page : {WKavdex::kDialoguePage, WKavdex::kBriefingsPage}) {
        SCOPED_TRACE(page);
        // The screen is closed first so that the second page goes through a new opening, and the
        // memory is written after that because closing changes it.
        main->openWindow(InGameWindow::kGameView);
        // Entry 0 is asked for where there is none. The screen keeps to the entry view, with an
        // empty text and a way back, and does not fall back to the list.
        WKavdex::remembered() = {page, 0, 0, false};
        main->openWindow(InGameWindow::kWristComputer);
        EXPECT_TRUE(screen()->backButton->isVisible());
        EXPECT_TRUE(screen()->pageText->isVisible());
        EXPECT_FALSE(screen()->entryList->isVisible());
        EXPECT_TRUE(screen()->pageSource().empty());
        // The index without an entry is replaced by -1, so nothing later reads entry 0.
        EXPECT_EQ(WKavdex::remembered().selectedEntry, -1);
    }
}

TEST_F(KavdexScreenTest, openObjectivesReadGreenAndCompletedOnesGrey) {
    world->speechTexts.insert(String("obj_radio"), String("Fix the radio."));
    world->speechTexts.insert(String("obj_leave"), String("Leave by the road."));
    // The page keeps this order, so the completed objective stays first and changes only its
    // colour.
    world->objectives = {String("obj_radio"), String("obj_leave")};
    world->completedObjectives = {String("obj_radio")};
    world->kavdexPending = 1;
    WKavdex::remembered() = {WKavdex::kBriefingsPage, 1, 0, false};
    main->openWindow(InGameWindow::kWristComputer);
    // Each objective starts with an empty line and its own colour tag, so the grey of the first
    // does not run on into the second.
    EXPECT_EQ(screen()->pageSource(), String("\n\n<rgb:128,128,128>Fix the radio.\n\n<rgb:0,255,0>Leave by the road."));
    EXPECT_EQ(world->kavdexPending, 0) << "the new objective has been seen";
}

TEST_F(KavdexScreenTest, theStarterPictureDrawsEachWellItNamesWholeAndApartWithEveryControlInOne) {
    // The real starter pictures are needed here, since the test compares their pixels with the
    // rectangles the screen reports.
    useStarterFile("gui/back/kavdex.zar");
    for (std::uint32_t variant = 0; variant < WQELButton::kFaceVariants; ++variant)
        useStarterFile("gui/btn/med/" + std::to_string(variant) + ".zar");
    const struct {
        const char* name;
        std::function<void()> open;
    } openings[] = {
        {"opened in a mission", [&] { main->openWindow(InGameWindow::kWristComputer); }},
        {"at a mission's start",
         [&] { startMission([] { theWorld->addDataEntry(String("Briefing"), String("Hold the outpost.")); }); }},
    };
    for (const auto& opening : openings) {
        SCOPED_TRACE(opening.name);
        opening.open();
        ASSERT_NE(screen(), nullptr);
        // The rectangles come from the screen itself and are then looked for in the drawn picture,
        // so picture and layout cannot drift apart unnoticed.
        const std::vector<Rect> wells = screen()->drawnFrames();
        ASSERT_EQ(wells.size(), 3u);
        const auto picture = drawn();
        for (std::size_t i = 0; i < wells.size(); ++i) {
            const Rect& w = wells[i];
            // A rim of one colour all round, the well inside it darker.
            const Color rim = picture->getPixel(Point(w.left, w.top));
            EXPECT_NE(picture->getPixel(Point(w.left + 1, w.top + 1)), rim) << rectText(w);
            // Counts the edge pixels that differ from the corner. The right and bottom edges of a
            // rectangle are exclusive, so the last column is right - 1 and the last row is bottom
            // - 1. A text or control drawn across a rim shows up as a number above 0.
            std::int32_t broken = 0;
            for (std::int32_t x = w.left; x < w.right; ++x)
                for (const std::int32_t y : {w.top, w.bottom - 1}) broken += picture->getPixel(Point(x, y)) != rim;
            for (std::int32_t y = w.top; y < w.bottom; ++y)
                for (const std::int32_t x : {w.left, w.right - 1}) broken += picture->getPixel(Point(x, y)) != rim;
            EXPECT_EQ(broken, 0) << "pixels of the rim of " << rectText(w) << " drawn over";
            // Starting at i + 1 compares each pair of wells once and no well with itself.
            for (std::size_t j = i + 1; j < wells.size(); ++j)
                EXPECT_TRUE(w.intersected(wells[j]).isEmpty()) << rectText(w) << " meets " << rectText(wells[j]);
        }
        // Four controls are named here and the page buttons are found among the children by their
        // class. The back button is of another class, or it would be counted twice and the sum
        // would be ten.
        std::vector<const WWindow*> controls = {screen()->entryList, screen()->pageText, screen()->markerText,
                                                screen()->backButton};
        for (const WWindow* child = screen()->firstChild(); child != nullptr; child = child->next())
            if (dynamic_cast<const WQELButton*>(child) != nullptr) controls.push_back(child);
        EXPECT_EQ(controls.size(), 9u) << "five page buttons";
        for (const WWindow* control : controls) {
            const Rect& r = control->rect();
            EXPECT_FALSE(r.isEmpty());
            // The comparisons are strict, so a control that starts on the rim's own column or row
            // is already outside. All four sides have to fit into the same well.
            const bool inAWell = std::any_of(wells.begin(), wells.end(), [&r](const Rect& w) {
                return r.left > w.left && r.top > w.top && r.right < w.right && r.bottom < w.bottom;
            });
            EXPECT_TRUE(inAWell) << rectText(r) << " lies in no well, clear of its rim";
        }
    }
}

TEST_F(KavdexScreenTest, inABunkerOrAnEncounterTheBriefingsListTheCampaignsMissions) {
    Campaign campaign;
    Campaign* previous = theCampaign;
    theCampaign = &campaign;
    campaign.journalMissions = {String("north"), String("south")};
    campaign.journalBriefings = {String("Go north."), String("Go south.")};
    campaign.completedMissions = {String("north")};
    world->speechTexts.insert(String("mission_complete"), String("Complete"));
    struct Case {
        const char* label;
        bool bunker;
        std::int32_t kind;
        bool lists;
    };
    // The place or the kind of mission is enough: a bunker lists the missions even with a core
    // mission set. Only a core mission outside a bunker shows text instead.
    const Case cases[] = {{"a bunker", true, MissionKindCore, true},
                          {"a random encounter", false, MissionKindRandomEncounter, true},
                          {"a vehicle site", false, MissionKindVehicleSite, true},
                          {"a core mission", false, MissionKindCore, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        world->isBunker = c.bunker ? 1 : 0;
        campaign.missionKind = c.kind;
        main->openWindow(InGameWindow::kGameView);
        // Written after the screen has closed and before it opens, since closing changes the
        // memory. Each round then starts with the list flag set and entry 0.
        WKavdex::remembered() = {WKavdex::kBriefingsPage, 1, 0, false};
        main->openWindow(InGameWindow::kWristComputer);
        EXPECT_EQ(screen()->entryList->isVisible(), c.lists);
        if (!c.lists) continue;
        const auto& rows = screen()->entryList->items();
        ASSERT_EQ(rows.size(), 2u);
        // A completed mission is told apart by the class of its row, which carries the extra
        // "Complete" text. The cast of the open mission's row has to fail.
        auto* done = dynamic_cast<WCompleteItem*>(rows[0]);
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->completeText, String("Complete"));
        EXPECT_EQ(dynamic_cast<WCompleteItem*>(rows[1]), nullptr);
        // Selecting posts an event, so its effect, or the lack of one, can be checked only after
        // the flush.
        done->select();
        flush();
        EXPECT_TRUE(screen()->entryList->isVisible()) << "a completed mission does nothing";
        static_cast<WListItem*>(rows[1])->select();
        flush();
        // The row index is also the journal index: row 1 opens the second briefing.
        EXPECT_EQ(screen()->pageSource(), String("Go south."));
        EXPECT_EQ(WKavdex::remembered().selectedEntry, 1);
    }
    // The bunker flag belongs to the fixture's world and the campaign to this stack, so both are
    // put back.
    world->isBunker = 0;
    theCampaign = previous;
}

// A special location (the wreck) is entered as an encounter but adds an
// objective of its own: NEW OBJECTIVE leads to a page that shows it.
TEST_F(KavdexScreenTest, anEncounterWithItsOwnObjectiveShowsItOnTheBriefingsPage) {
    Campaign campaign;
    Campaign* previous = theCampaign;
    theCampaign = &campaign;
    campaign.journalMissions = {String("north")};
    campaign.journalBriefings = {String("Go north.")};
    // These are the two kinds that list the campaign's missions when the world has no objectives.
    // Here an objective is present, and it has to win over the list.
    for (const std::int32_t kind : {MissionKindRandomEncounter, MissionKindVehicleSite}) {
        SCOPED_TRACE(kind);
        campaign.missionKind = kind;
        world->speechTexts.insert(String("obj_wreck"), String("Look over the wreck."));
        world->objectives = {String("obj_wreck")};
        // Set again in each round, because opening the page clears it.
        world->kavdexPending = 1;
        main->openWindow(InGameWindow::kGameView);
        WKavdex::remembered() = {WKavdex::kBriefingsPage, 1, 0, false};
        main->openWindow(InGameWindow::kWristComputer);
        // The journal has a mission to list, so a hidden list shows that the objective took its
        // place and that the journal was not merely empty.
        EXPECT_FALSE(screen()->entryList->isVisible());
        EXPECT_EQ(screen()->pageSource(), String("\n\n<rgb:0,255,0>Look over the wreck."));
        EXPECT_EQ(world->kavdexPending, 0);
    }
    world->objectives.clear();
    theCampaign = previous;
}

TEST_F(KavdexScreenTest, markersAreSizedColouredAndNumberedByKind) {
    // The map area starts at (250, 60) on the screen, so a marker at (100, 100) has its centre at
    // (350, 160). The last two rows of data hold the odd cases: a number of 0, and a size of 7
    // with a kind of -1.
    world->minimapObjectives = {marker(100, 100, 0, 0, 4), marker(200, 100, 1, 1, 2),  marker(300, 100, 2, 2, 3),
                                marker(400, 100, 1, 1, 0), marker(100, 250, 7, -1, 5), marker(300, 250, 0, 1, 1)};
    struct Look {
        Rect rect;
        ColorVector colour;
        const char* number;
    };
    const ColorVector info(0.5f, 0.5f, 0.6f);
    // The half sizes are 10, 20 and 30, and the unknown size 7 is treated as medium: 350 - 20
    // gives 330. Kind 1 is red, kind 2 green, and others take the information colour. A number
    // shows only on kind 1 and only when it is not 0, so 4, 3 and 5 stay hidden. The last marker
    // is selected and therefore white.
    const Look looks[] = {
        {Rect(340, 150, 360, 170), info, ""},
        {Rect(430, 140, 470, 180), ColorVector(1.0f, 0.0f, 0.0f), "2"},
        {Rect(520, 130, 580, 190), ColorVector(0.0f, 1.0f, 0.0f), ""},
        {Rect(630, 140, 670, 180), ColorVector(1.0f, 0.0f, 0.0f), ""},
        {Rect(330, 290, 370, 330), info, ""},
        {Rect(540, 300, 560, 320), ColorVector::white, "1"},
    };
    WKavdex::remembered().page = WKavdex::kMapPage;
    main->openWindow(InGameWindow::kWristComputer);
    // The choice goes by the marker's number and not by its place, as the last of the six is
    // taken.
    EXPECT_EQ(screen()->selectedMarker, 5) << "the objective numbered 1";
    for (std::size_t i = 0; i < std::size(looks); ++i) {
        SCOPED_TRACE(i);
        const WKavdexScreen::MarkerLook look = screen()->markerLook(i);
        EXPECT_EQ(look.rect, looks[i].rect);
        EXPECT_EQ(look.colour, looks[i].colour);
        EXPECT_EQ(look.number, String(looks[i].number));
    }
    const auto picture = drawn();
    // Two pixels in from the left edge at 430, on the marker's middle row, which keeps clear of
    // the number at its centre. The limits leave room for a picture that does not match the colour
    // exactly.
    const Color red = picture->getPixel(Point(432, 160));
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.g, 60);
    const Color white = picture->getPixel(Point(542, 310));
    EXPECT_GT(white.g, 200) << "the selected marker is white";
}

TEST_F(KavdexScreenTest, theMapPictureIsDrawnIntoTheMapAreaAsFarAsItGoes) {
    struct Case {
        const char* label;
        Point size;
        Point inside;
        Point outside;
    };
    // Each inside point is the last pixel that should be covered. The small picture ends at (99,
    // 49) by its own size; the large one is cut at (509, 329), since the map area runs from 250 to
    // 760 across. The outside points lie a little further on.
    const Case cases[] = {{"a small picture", Point(100, 50), Point(99, 49), Point(101, 51)},
                          {"a larger one stops at the map's edges", Point(600, 400), Point(509, 329), Point(515, 335)}};
    WKavdex::remembered().page = WKavdex::kMapPage;
    main->openWindow(InGameWindow::kWristComputer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Image32 red(c.size);
        red.rect(Rect(0, 0, c.size.x, c.size.y), Color(30, 30, 220, 255), true, nullptr);  // blue, green, red
        // A new picture is put in while the screen stays open, so the drawing has to read it from
        // the world each time.
        world->mplayerHeader.minimapImage = makeRef<ImageZAR>();
        ASSERT_TRUE(world->mplayerHeader.minimapImage->encode(red, false));
        const auto picture = drawn();
        const Color in =
            picture->getPixel(Point(WKavdexScreen::kMapLeft + c.inside.x, WKavdexScreen::kMapTop + c.inside.y));
        const Color out =
            picture->getPixel(Point(WKavdexScreen::kMapLeft + c.outside.x, WKavdexScreen::kMapTop + c.outside.y));
        EXPECT_GT(in.r, 200);
        // The filled red is 220, so a value below 100 shows that the picture has ended.
        EXPECT_LT(out.r, 100) << "nothing of the picture beyond it or the map area";
    }
    world->mplayerHeader.minimapImage = Ref<ImageZAR>();
}

TEST_F(KavdexScreenTest, aTitleStaysInsideTheMap) {
    struct Case {
        const char* label;
        Rect marker;
        std::int32_t width;
        std::int32_t left;
    };
    // Half the title's width is taken from the marker's centre and the result is held between 250
    // and 760. At the right, 740 - 50 = 690 would end at 790, so the title moves back to 660. At
    // the left, 260 - 50 = 210 becomes 250. For a title of 600 the right limit alone would give
    // 160, so the left limit has the last word and the start stays visible.
    const Case cases[] = {{"centred over its marker", Rect(490, 200, 510, 220), 60, 470},
                          {"near the right edge ends at 760", Rect(730, 200, 750, 220), 100, 660},
                          {"near the left edge starts at 250", Rect(250, 200, 270, 220), 100, 250},
                          {"wider than the map starts at 250", Rect(730, 200, 750, 220), 600, 250}};
    for (const Case& c : cases) EXPECT_EQ(WKavdexScreen::titleLeft(c.marker, c.width), c.left) << c.label;
}

TEST_F(KavdexScreenTest, aPressInTheMapAreaSelectsTheEarliestMarkerUnderItOnAnyPage) {
    world->speechTexts.insert(String("gate"), String("The north gate."));
    // Marker 1 covers 280 to 320 and marker 2 covers 290 to 330, both medium. A press at 305 hits
    // the two of them, and the lower index wins.
    world->minimapObjectives = {marker(100, 100, 0, 1, 1, "radio"), marker(300, 100, 1, 0, 0, "gate"),
                                marker(310, 100, 1, 2, 0, "road")};
    // The dialogue page is open on purpose: markers can be selected even when the map page is not
    // showing.
    WKavdex::remembered() = {WKavdex::kDialoguePage, 1, 0, false};
    main->openWindow(InGameWindow::kWristComputer);
    // Objective 1 is selected at the opening already, whatever page comes up.
    ASSERT_EQ(screen()->selectedMarker, 0);
    EXPECT_TRUE(screen()->onMousePress(Point(250 + 305, 60 + 100), 1, 0));
    EXPECT_EQ(screen()->selectedMarker, 1) << "the earlier of two overlapping markers";
    // The press is reported as handled although it lies left of the map area, so the return value
    // does not tell whether a marker was hit.
    EXPECT_TRUE(screen()->onMousePress(Point(100, 100), 1, 0));
    EXPECT_EQ(screen()->selectedMarker, 1) << "outside the map area nothing changes";
    screen()->showMap(nullptr);
    EXPECT_EQ(screen()->selectedMarker, 0) << "the map page selects objective 1 again";
    EXPECT_TRUE(screen()->markerText->isVisible());
    // Now no marker carries the number 1. The press at 300 is again inside both medium markers and
    // takes the earlier one, and showing the map has nothing to replace it with.
    world->minimapObjectives[0].number = 2;
    screen()->onMousePress(Point(250 + 300, 60 + 100), 1, 0);
    screen()->showMap(nullptr);
    EXPECT_EQ(screen()->selectedMarker, 1) << "without an objective 1 the pressed marker stays";
}

TEST_F(KavdexScreenTest, anArchiveRowPlaysItsMovieAndLeavesTheListUnselected) {
    Campaign campaign;
    Campaign* previous = theCampaign;
    theCampaign = &campaign;
    // Title keys and files are matched by index, so the second row stands for the second file.
    campaign.movieTitleKeys = {String("movie_intro"), String("movie_raid")};
    campaign.movieFiles = {String("movies/intro.bik"), String("movies/raid.bik")};
    world->speechTexts.insert(String("movie_raid"), String("The raid"));
    WKavdex::remembered().page = WKavdex::kArchivesPage;
    main->openWindow(InGameWindow::kWristComputer);
    const auto& rows = screen()->entryList->items();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(static_cast<WStdItem*>(rows[1])->itemText(), String("The raid"));
    // The flag is shared by all tests, so it is cleared right before the row is chosen. A true
    // value afterwards then belongs to this selection.
    moviesPlayed() = false;
    rows[1]->select();
    flush();
    EXPECT_TRUE(moviesPlayed());
    EXPECT_TRUE(movieQueue().empty()) << "the queue was played";
    // An index of -1 means that no row is selected. The list and the page are still there, so
    // after the movie the player is back where the choice was made.
    EXPECT_EQ(screen()->entryList->getSelectedIndex(), -1);
    EXPECT_TRUE(screen()->entryList->isVisible());
    EXPECT_EQ(WKavdex::remembered().page, WKavdex::kArchivesPage);
    // The campaign goes out of scope with this test, so the global pointer must not keep pointing
    // at it.
    theCampaign = previous;
}

}  // namespace
