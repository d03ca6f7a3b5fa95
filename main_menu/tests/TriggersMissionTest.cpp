// The starter triggers mission played through: briefing, objective, debrief,
// sound and the win screen; its replay agrees with a live game whatever the
// player and the sound device did meanwhile, and a game saved after the
// debrief texts were added shows the same debriefing after loading. The
// in-game window is the headless record, whose pop-up hook stands in for the
// text pop-up a player reads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TriggerActionState.h"
#include "data/generators/missions/TriggersMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/net/Client.h"
#include "game/save_header/SaveHeader.h"
#include "game/viewer/GameWindowRecord.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "main_menu/HeadlessFrames.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/tests/RunWorld.h"
#include "platform/sound/Sound.h"
#include "script/TriggerManager.h"
#include "tests/support/TempDir.h"

namespace {

using menutest::RunWorld;

/// The pop-ups a run opened, and the player who reads them: closes each
/// after holdFrames frames (0: at the next frame, negative: never).
struct PopupReader {
    struct Shown {
        std::string title;
        std::string text;
        std::int32_t tick = 0;
    };
    explicit PopupReader(int holdFrames) : holdFrames_(holdFrames) {}

    /// The frame hook: opens the record's pop-ups through this reader and closes them in time.
    void operator()(Client& client) {
        auto* record = dynamic_cast<GameWindowRecord*>(client.gameMainWindow());
        if (record != nullptr && !record->textPopupHook) {
            record->textPopupHook = [this](const String& title, const String& text) {
                shown.push_back({title.c_str(), text.c_str(), theWorld->tickCount});
                open_ = true;
                framesOpen_ = 0;
                tickWhenSeen_ = -1;
                return true;
            };
        }
        if (!open_) return;
        // Opened within a tick: the count the player first sees is the one that must stay.
        if (tickWhenSeen_ < 0) tickWhenSeen_ = theWorld->tickCount;
        if (theWorld->tickCount != tickWhenSeen_) ticksWhileOpen = true;
        if (holdFrames_ < 0 || framesOpen_++ < holdFrames_) return;
        open_ = false;
        textPopupClosed() = true;
    }

    std::vector<Shown> shown;
    /// A tick ran while a pop-up stood open.
    bool ticksWhileOpen = false;

private:
    int holdFrames_;
    int framesOpen_ = 0;
    std::int32_t tickWhenSeen_ = -1;
    bool open_ = false;
};

class TriggersMissionTest : public testing::Test {
protected:
    TriggersMissionTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fileManager().resetForTests();
        String search(data.path().string().c_str());
        search += ";";
        search += QEL_STARTER_DATA;
        fileManager().setSearchPath(search);
        registerEntityClasses();
        gameData().load();
        resetTriggerActionState();
    }
    ~TriggersMissionTest() override {
        resetTriggerActionState();
        soundManager().uninit();
        gameData().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    /// The mission with a movie queued after the sound, in the test's data folder.
    void writeMovieMission() {
        triggersgen::Options options;
        options.movie = true;
        World world;
        data.write("missions/triggers_movie.mis", triggersgen::missionBytes(world, options));
        missiongen::removeAllEntities(world);
    }

    testsupport::TempDir data;

private:
    Dictionary::FileOpener previousOpener_;
};

TEST_F(TriggersMissionTest, theStarterMissionBriefsCompletesItsObjectiveShowsTheDebriefAndIsWon) {
    const RunWorld run;
    PopupReader reader(0);
    const HeadlessMissionResult result =
        runHeadlessMission(String(triggersgen::kMissionPath), 400, nullptr, nullptr, false, std::ref(reader));
    ASSERT_TRUE(result.loaded) << result.error.c_str();
    EXPECT_EQ(std::string(result.outcome.c_str()), "won");
    EXPECT_LT(result.tick, 400) << "End Mission ended the run";
    ASSERT_EQ(reader.shown.size(), 2u) << "the briefing and the debriefing";
    EXPECT_EQ(reader.shown[0].title, "Briefing");
    EXPECT_EQ(reader.shown[0].text, "Stand fast: the exit grid opens once the objective is done.");
    EXPECT_EQ(reader.shown[1].title, "Debriefing");
    EXPECT_EQ(reader.shown[1].text, "The squad held the grid.\n\nNobody was hurt.\n\nThe way out is open.\n\n");
    EXPECT_EQ(theWorld->completedObjectives, std::vector<String>{String("triggers_objective")});
    EXPECT_EQ(theWorld->exitGridsOn, 1);
}

/// Frames of the simulated clock in five seconds.
constexpr int kFiveSecondsOfFrames = 5000 / 70 + 1;

// The player held the briefing open five seconds or closed it at once, the
// sound device was on or off: the live game and its replay pass the same
// checksums at the same ticks, and no tick ran under an open pop-up.
TEST_F(TriggersMissionTest, aHeldPopupAMovieAndTheSoundDeviceChangeNoChecksumAndTheReplayAgrees) {
    writeMovieMission();
    struct Case {
        const char* name;
        int holdFrames;
        bool soundOn;
    };
    const Case cases[] = {
        {"closed at once, no sound", 0, false},
        {"held five seconds, no sound", kFiveSecondsOfFrames, false},
        {"held five seconds, sound on", kFiveSecondsOfFrames, true},
    };
    std::vector<HeadlessMissionResult> lives;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetTriggerActionState();
        soundCache().clear();
        platform::headlessSound().reset();
        soundManager().setStartsForTests(c.soundOn);
        if (c.soundOn) {
            ASSERT_TRUE(soundManager().init());
        }
        PopupReader reader(c.holdFrames);
        HeadlessMissionResult live;
        {
            const RunWorld run;
            live = runHeadlessMission(String("missions/triggers_movie.mis"), 2000, nullptr, nullptr, false,
                                      std::ref(reader));
            ASSERT_TRUE(live.loaded) << live.error.c_str();
            EXPECT_EQ(theWorld->tickCount, live.tick);
        }
        soundManager().uninit();
        soundManager().setStartsForTests(false);
        EXPECT_EQ(std::string(live.outcome.c_str()), "won") << "the held pop-up did not end the run";
        EXPECT_EQ(reader.shown.size(), 2u);
        EXPECT_FALSE(reader.ticksWhileOpen);
        ASSERT_FALSE(live.recording.frames.empty());
        resetTriggerActionState();
        const RunWorld run;
        const HeadlessMissionResult replay = runHeadlessReplay(live.recording, live.tick);
        ASSERT_TRUE(replay.loaded) << replay.error.c_str();
        EXPECT_EQ(replay.tick, live.tick);
        EXPECT_EQ(replay.checksumLines, live.checksumLines);
        EXPECT_EQ(replay.checksum, live.checksum);
        EXPECT_EQ(std::string(replay.outcome.c_str()), "won");
        lives.push_back(live);
    }
    for (std::size_t i = 1; i < lives.size(); ++i) {
        EXPECT_EQ(lives[i].tick, lives[0].tick) << cases[i].name;
        EXPECT_EQ(lives[i].checksumLines, lives[0].checksumLines) << cases[i].name;
    }
}

// A pop-up nobody closes holds the game: the run waits on its reader far
// longer than on a stalled game, then gives up without a tick under it.
TEST_F(TriggersMissionTest, aPopupNeverClosedHoldsTheRunWithoutTicksUntilTheReaderWaitEnds) {
    const RunWorld run;
    PopupReader reader(-1);
    std::int32_t frames = 0;
    const HeadlessMissionResult result =
        runHeadlessMission(String(triggersgen::kMissionPath), 400, nullptr, nullptr, false, [&](Client& client) {
            ++frames;
            reader(client);
        });
    ASSERT_TRUE(result.loaded) << result.error.c_str();
    ASSERT_EQ(reader.shown.size(), 1u) << "the briefing, never closed";
    EXPECT_FALSE(reader.ticksWhileOpen);
    EXPECT_EQ(std::string(result.outcome.c_str()), "");
    EXPECT_LE(result.tick, reader.shown[0].tick + 1);
    EXPECT_GT(frames, headlessframes::kMaxReadingFrames) << "the reader had his time";
    EXPECT_LT(frames, headlessframes::kMaxReadingFrames + 100);
}

// Saved while the sound plays, after the debrief texts were added and before
// they are shown: the loaded game shows the same debriefing and ends as the
// straight one did.
TEST_F(TriggersMissionTest, aGameSavedAfterTheDebriefTextsWereAddedShowsTheSameDebriefAfterLoading) {
    PopupReader straightReader(0);
    bool saved = false;
    HeadlessMissionResult straight;
    {
        const RunWorld run;
        straight =
            runHeadlessMission(String(triggersgen::kMissionPath), 400, nullptr, nullptr, false, [&](Client& client) {
                straightReader(client);
                if (saved || theWorld->debriefList.size() != 3 || straightReader.shown.size() != 1) return;
                SaveHeader header;
                saved = theWorld->save(String("debrief.sav"), nullptr, &header, &client);
            });
        ASSERT_TRUE(straight.loaded) << straight.error.c_str();
    }
    ASSERT_TRUE(saved);
    ASSERT_EQ(straightReader.shown.size(), 2u);
    resetTriggerActionState();
    PopupReader resumedReader(0);
    const RunWorld run;
    const HeadlessMissionResult resumed =
        runHeadlessMission(String("debrief.sav"), 400, nullptr, nullptr, false, std::ref(resumedReader));
    ASSERT_TRUE(resumed.loaded) << resumed.error.c_str();
    ASSERT_EQ(resumedReader.shown.size(), 1u) << "the briefing is not shown again";
    EXPECT_EQ(resumedReader.shown[0].title, straightReader.shown[1].title);
    EXPECT_EQ(resumedReader.shown[0].text, straightReader.shown[1].text);
    EXPECT_EQ(std::string(missionResultLine(resumed).c_str()), std::string(missionResultLine(straight).c_str()));
}

}  // namespace
