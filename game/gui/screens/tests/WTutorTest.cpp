// The tutor pop-up: one at a time, the read flag the triggers wait on, the
// keys that close it, the pause it holds and the debrief it reads aloud on a
// clock stepped by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Options.h"
#include "common/TriggerActionState.h"
#include "engine/filemanager/FileManager.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "engine/style/Style.h"
#include "engine/window/KeyEvent.h"
#include "game/gui/screens/WTutor.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/world/MissionFile.h"
#include "platform/sound/Sound.h"

namespace {

/// Set up before the main window, so its timers run on the hand-stepped clock.
struct TutorClockFirst {
    controltest::ManualTicks clock;
    Style style;
};

// Bases are built in the order listed and destroyed in reverse, so the clock and the style are
// there before GameMainTest sets itself up and still there while it is torn down. Swapping the two
// bases would undo that.
class TutorTest : protected TutorClockFirst, public gamemaintest::GameMainTest {
protected:
    // Replaces the shared speech voice with one that makes no sound: play records the line, which
    // then counts as playing until a test clears speaking.
    TutorTest() {
        WTutor::SpeechVoice& voice = WTutor::speechVoice();
        voice.play = [this](const String& path) {
            // Taking off 5000 puts the record on the scale of frameAt: a line started by
            // frameAt(501) is noted as 501.
            played.emplace_back(path.c_str(), clock.tick - 5000);
            speaking = true;
        };
        voice.playing = [this] { return speaking; };
        voice.exists = [this](const String& path) {
            for (const std::string& file : files)
                if (file == path.c_str()) return true;
            return false;
        };
    }
    // Runs before the base destructors, so a tutor left open goes while the fixture still exists.
    // The voice's lambdas hold this and must be replaced before the object is gone; the mission
    // path and the filter are shared too and would carry over into the next test.
    ~TutorTest() override {
        if (WTutor* tutor = WTutor::openTutor()) delete tutor;
        WTutor::speechVoice() = WTutor::SpeechVoice();
        currentMissionPath = String();
        Options::instance().languageFilter = false;
    }
    void debrief(std::initializer_list<const char*> keys) {
        world->debriefList.clear();
        std::int32_t position = 0;
        for (const char* key : keys) world->debriefList.push_back(DebriefEntry{position++, String(key)});
    }
    /// Ticks the tutor and steps the clock to ms, as frames would.
    void frameAt(std::uint32_t ms) {
        clock.runTo(ms);
        flush();
        // Looked up afresh each frame, because a tutor may have closed since the last one; with
        // none open the tick is left out.
        if (WTutor* tutor = WTutor::openTutor()) tutor->tick();
    }

    /// Each line read: path and the clock when it started.
    std::vector<std::pair<std::string, std::uint32_t>> played;
    // Paths the replaced exists reports as present. A plain line is read without being listed
    // here; the filter cases below rest on that.
    std::vector<std::string> files;
    bool speaking = false;
};

TEST_F(TutorTest, textsDueTogetherAreShownInTurnEachHoldingTheGameUntilTheLastIsRead) {
    // Sends the key through the window manager rather than to the tutor, then runs the deferred
    // deletes so the checks see the state after the close.
    const auto returnKey = [this] {
        KeyPressEvent down(0, 0, WTutor::kReturnKey, 0);
        manager.evtKeyPress(&down);
        flush();
        manager.flushDeletes();
    };
    // Two triggers of one pass show their texts, each then waiting on its own.
    textPopupClosed() = false;
    WTutor* first = WTutor::open(main, String("First."));
    textPopupClosed() = false;
    WTutor::open(main, String("Second."));
    EXPECT_EQ(WTutor::openTutor(), first) << "the first stays up, the second waits";
    EXPECT_EQ(WTutor::waitingCount(), 1u);
    EXPECT_EQ(world->pauseCount, 1);

    // Closing the first must leave the flag false and the pause count at 1: a trigger waiting on
    // the second text would otherwise go on too early.
    returnKey();
    WTutor* second = WTutor::openTutor();
    ASSERT_NE(second, nullptr) << "the second follows the first";
    EXPECT_STREQ(second->text().c_str(), "Second.");
    EXPECT_FALSE(textPopupClosed()) << "the first's close is not the second's";
    EXPECT_EQ(world->pauseCount, 1) << "the game stays held";
    EXPECT_EQ(WTutor::waitingCount(), 0u);

    returnKey();
    EXPECT_TRUE(textPopupClosed());
    EXPECT_EQ(WTutor::openTutor(), nullptr);
    EXPECT_EQ(world->pauseCount, 0);
}

// Deletes the tutor without a key press: the waiting text must not open in its place, and the
// pause must be given back.
TEST_F(TutorTest, textsWaitingForATutorThatIsDeletedUnreadGoWithIt) {
    WTutor* first = WTutor::open(main, String("First."));
    WTutor::open(main, String("Second."));
    delete first;
    EXPECT_EQ(WTutor::openTutor(), nullptr);
    EXPECT_EQ(WTutor::waitingCount(), 0u);
    EXPECT_EQ(world->pauseCount, 0);
}

TEST_F(TutorTest, itSitsAboveTheParentsCentreAndEveryKeyStopsThere) {
    WTutor* tutor = WTutor::open(main, String("Text."));
    // In the 800 by 600 parent the tutor is centred from side to side and stands 65 pixels higher
    // than the middle. After the resize only the left edge is checked.
    EXPECT_EQ(tutor->rect().left, (800 - tutor->width()) / 2);
    EXPECT_EQ(tutor->rect().top, (600 - tutor->height()) / 2 - 65);
    tutor->onParentResized(Point(1024, 768));
    EXPECT_EQ(tutor->rect().left, (1024 - tutor->width()) / 2);
    // A true return means the key goes no further, though none of these three closes the tutor.
    for (std::uint8_t key : {std::uint8_t(25), std::uint8_t(65), std::uint8_t(8)})
        EXPECT_TRUE(tutor->onKeyPress(key, 0, 0)) << "swallowed: " << int(key);
    EXPECT_EQ(WTutor::openTutor(), tutor) << "no other key closes it";
}

TEST_F(TutorTest, aTutorSilencesWhatPlays) {
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    soundCache().clear();
    platform::headlessSound().reset();
    soundManager().setStartsForTests(true);
    ASSERT_TRUE(soundManager().init());
    soundManager().play(-1, String("sound/game/BUTN_Text.wav"), true, 0);
    // Without this check the false expected below would prove nothing, as the sound might never
    // have started.
    ASSERT_TRUE(soundManager().isPlaying(-1));
    WTutor::open(main, String("Quiet."));
    EXPECT_FALSE(soundManager().isPlaying(-1));
    WTutor::openTutor()->close(16);
    soundManager().uninit();
    soundManager().resetForTests();
}

// Each line waits 500 ms. Armed at 0, the first starts at 501; ended at 3100, the second is due at
// 3600, so 3599 is still silent and 3601 is not; ended at 3700, the third starts at 4201.
TEST_F(TutorTest, aDebriefOfThreeReadsEachLineHalfASecondAfterTheLastEnded) {
    currentMissionPath = String("missions/outpost.mis");
    debrief({"DEB_A", "DEB_B", "DEB_C"});
    WTutor::open(main, String("Debrief."));
    main->readDebriefAloud();
    WTutor* tutor = WTutor::openTutor();
    ASSERT_EQ(tutor->speechIndex, 0);

    frameAt(0);  // arms the timer
    frameAt(499);
    EXPECT_TRUE(played.empty());
    frameAt(501);
    frameAt(1500);
    frameAt(3000);
    EXPECT_EQ(played.size(), 1u) << "nothing starts while the line plays";
    speaking = false;
    frameAt(3100);  // ended: the next is due 500 ms on
    frameAt(3599);
    EXPECT_EQ(played.size(), 1u);
    frameAt(3601);
    speaking = false;
    frameAt(3700);
    frameAt(4201);
    speaking = false;
    frameAt(4300);
    frameAt(5000);
    // The folder comes from the mission path and the name from the key: missions/outpost.mis with
    // DEB_A gives missions/DEB_A.mp3.
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"missions/DEB_A.mp3", 501}, {"missions/DEB_B.mp3", 3601}, {"missions/DEB_C.mp3", 4201}};
    EXPECT_EQ(played, expected);
    EXPECT_EQ(tutor->speechIndex, -1) << "done";
}

TEST_F(TutorTest, whatTheDebriefReadsDependsOnTheMissionPathTheFilterAndTheKeys) {
    struct ReadCase {
        const char* label;
        const char* missionPath;
        const char* key;
        bool filter;
        std::vector<std::string> files;
        std::vector<std::string> read;
    };
    const std::vector<ReadCase> cases = {
        {"no mission path", "", "DEB_A", false, {}, {}},
        {"plain", "missions/m.mis", "DEB_A", false, {"missions/DEB_Aclean.mp3"}, {"missions/DEB_A.mp3"}},
        {"clean when filtered",
         "missions/m.mis",
         "DEB_A",
         true,
         {"missions/DEB_Aclean.mp3"},
         {"missions/DEB_Aclean.mp3"}},
        {"plain when no clean file", "missions/m.mis", "DEB_A", true, {}, {"missions/DEB_A.mp3"}},
        {"a key that climbs out", "missions/m.mis", "../../etc/DEB", false, {}, {}},
        {"an absolute mission path", "/c:/m.mis", "DEB_A", false, {}, {}},
    };
    // The cases share one fixture, so each clears the record, sets its inputs anew and closes its
    // tutor at the end; one left open would make the next text wait.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        played.clear();
        files = c.files;
        Options::instance().languageFilter = c.filter;
        currentMissionPath = String(c.missionPath);
        debrief({c.key});
        WTutor::open(main, String("Debrief."));
        main->readDebriefAloud();
        frameAt(0);
        frameAt(501);
        speaking = false;
        frameAt(600);
        std::vector<std::string> read;
        for (const auto& line : played) read.push_back(line.first);
        EXPECT_EQ(read, c.read);
        EXPECT_NE(WTutor::openTutor()->text(), String()) << "the text shows all the same";
        WTutor::openTutor()->close(16);
        manager.flushDeletes();
    }
}

}  // namespace
