// The starter data's demo mission, run as -mission runs it: it loads, runs
// its ticks and ends with nothing to warn about (a warning on every run hides
// the one that matters).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "common/Options.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/tests/RunWorld.h"
#include "tests/support/WarningCapture.h"

namespace {

// Runs the starter demo mission without a window through runHeadlessMission and checks what comes
// back: the tick reached, the checksums, the recording and the error. The replay tests feed that
// recording to runHeadlessReplay in a second RunWorld and expect the same checksum lines. The
// fixture must come first, since it points Dictionary at the file manager, sets the search path to
// the starter data and registers the entity classes before a mission loads. Each run needs its own
// live RunWorld, and theWorld is read only while that object is in scope; results are copied out
// when they must outlast it.
class HeadlessMissionTest : public testing::Test {
protected:
    HeadlessMissionTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        registerEntityClasses();
    }
    // An ASSERT that fails only leaves the test body, so this still runs and the next test finds
    // the earlier opener in place.
    ~HeadlessMissionTest() override {
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

private:
    // The opener setFileOpener returned when the fixture replaced it.
    Dictionary::FileOpener previousOpener_;
};

using menutest::RunWorld;

TEST_F(HeadlessMissionTest, theStarterDemoMissionRunsAndEndsWithoutAWarning) {
    // Declared outside the block so that it outlives the run: a warning given while the RunWorld
    // is torn down is caught too.
    testsupport::WarningCapture warnings;
    {
        const RunWorld run;
        const HeadlessMissionResult result = runHeadlessMission(String("missions/demo.mis"), 20);
        EXPECT_TRUE(result.loaded) << result.error.c_str();
        EXPECT_EQ(result.tick, 20);
        EXPECT_FALSE(theWorld->mplayerHeader.speechFilePath.empty());
    }
    // One failure for each line, so the output shows the text of every warning and not just their
    // number.
    for (const std::string& line : warnings.lines()) ADD_FAILURE() << line;
}

TEST_F(HeadlessMissionTest, theDemoMissionIsEnteredAsALocalGameWithItsSinglePlayerInSlotOneTeamOne) {
    const RunWorld run;
    const HeadlessMissionResult result = runHeadlessMission(String("missions/demo.mis"), 5);
    ASSERT_TRUE(result.loaded) << result.error.c_str();
    EXPECT_EQ(result.tick, 5) << "frames ran after Ready and Start";
    const Player* player = theWorld->findPlayerByNetworkId(1);
    ASSERT_NE(player, nullptr) << "the client's player was spawned";
    EXPECT_EQ(player->index, 1);
    EXPECT_EQ(player->info.team, 1);
    EXPECT_EQ(player->info.slot, 1);
}

TEST_F(HeadlessMissionTest, repeatedRunsEndWithTheSameChecksum) {
    std::uint32_t checksums[2] = {0, 0};
    // Taken by reference to fill the array. The RunWorld is built anew in each pass, so the second
    // run inherits no World from the first.
    for (std::uint32_t& checksum : checksums) {
        const RunWorld run;
        const HeadlessMissionResult result = runHeadlessMission(String("missions/demo.mis"), 20);
        ASSERT_TRUE(result.loaded) << result.error.c_str();
        checksum = result.checksum;
    }
    // The two runs are compared with each other, not with a stored value, so editing the demo
    // mission does not break this test.
    EXPECT_EQ(checksums[0], checksums[1]);
}

TEST_F(HeadlessMissionTest, aMissingMissionIsReportedAsNotLoaded) {
    const RunWorld run;
    const HeadlessMissionResult result = runHeadlessMission(String("missions/nothing here.mis"), 5);
    EXPECT_FALSE(result.loaded);
    EXPECT_FALSE(result.error.empty());
}

}  // namespace

namespace {

TEST_F(HeadlessMissionTest, aRecordedRunReplaysInAFreshWorldToTheSameChecksums) {
    // Kept outside the block: the live World must be gone before the replay's begins, but its
    // result is still needed.
    HeadlessMissionResult live;
    {
        const RunWorld run;
        live = runHeadlessMission(String("missions/demo.mis"), 40);
        ASSERT_TRUE(live.loaded) << live.error.c_str();
    }
    ASSERT_FALSE(live.recording.frames.empty());
    // Without these two guards a run that recorded nothing could match an equally empty replay and
    // prove nothing.
    ASSERT_GE(live.checksumLines.size(), 2u);
    const RunWorld run;
    const HeadlessMissionResult replay = runHeadlessReplay(live.recording, live.tick);
    ASSERT_TRUE(replay.loaded) << replay.error.c_str();
    EXPECT_EQ(replay.tick, live.tick);
    EXPECT_EQ(replay.checksumLines, live.checksumLines);
    EXPECT_EQ(replay.checksum, live.checksum);
    EXPECT_FALSE(replay.outOfSync);
    EXPECT_TRUE(replay.recording == live.recording) << "the replay recorded the same game again";
}

TEST_F(HeadlessMissionTest, aReplayPlaysWithTheRecordedSettingsNotThoseOfThisProcess) {
    // A reference, so the assignments below change the settings of the whole process; the next
    // line takes a copy to restore.
    GameSettings& here = Options::instance().gameSettings;
    const GameSettings kept = here;
    // 3 and 77 differ from the 0 and 5 set before the replay, so a replay that took this process's
    // settings would be seen at once.
    here.difficulty = 3;
    here.squadSelectTime = 77;
    HeadlessMissionResult live;
    {
        const RunWorld run;
        live = runHeadlessMission(String("missions/demo.mis"), 12);
        ASSERT_TRUE(live.loaded) << live.error.c_str();
        EXPECT_EQ(theWorld->gameSettings.difficulty, 3) << "a local game plays with this machine's settings";
    }
    // Another process, another settings file.
    here.difficulty = 0;
    here.squadSelectTime = 5;
    {
        const RunWorld run;
        const HeadlessMissionResult replay = runHeadlessReplay(live.recording, live.tick);
        ASSERT_TRUE(replay.loaded) << replay.error.c_str();
        EXPECT_EQ(theWorld->gameSettings.difficulty, 3);
        EXPECT_EQ(theWorld->gameSettings.squadSelectTime, 77);
        EXPECT_EQ(replay.checksumLines, live.checksumLines);
    }
    // The fixture does not touch Options, so the test puts the settings back for those that follow
    // in the same process.
    here = kept;
}

TEST_F(HeadlessMissionTest, aReplayWhoseRecordedChecksumDiffersReportsItselfOutOfSync) {
    // The demo mission has no character to order about: the host's value of
    // the second checksum tick is altered instead, as a changed game shows it.
    HeadlessMissionResult live;
    {
        const RunWorld run;
        live = runHeadlessMission(String("missions/demo.mis"), 40);
        ASSERT_TRUE(live.loaded) << live.error.c_str();
    }
    ASSERT_GE(live.checksumLines.size(), 2u);
    // A copy, so that live stays as it ran.
    Recording altered = live.recording;
    const auto frame = std::find_if(altered.frames.begin(), altered.frames.end(),
                                    [](const CommandFrame& f) { return f.checksumTick() == 17; });
    ASSERT_NE(frame, altered.frames.end()) << "a frame carries the host's value of tick 17";
    // The value word is the header's last; the frame is rebuilt from its altered message.
    std::vector<std::uint8_t> message = frame->stampMessage(frame->tick(), frame->nextTick(), frame->seed());
    // Flipping one bit changes the value whatever it was: 0x40 becomes 0x41, and 0x41 becomes
    // 0x40.
    message[28] ^= 1;
    ASSERT_TRUE(frame->setFromPacket(message.data(), message.size()));
    // Index 1 is the second checksum tick. This proves that the flipped bit landed in the checksum
    // value and not elsewhere in the message.
    ASSERT_NE(frame->checksumValue(), live.checksumLines[1].value);
    {
        const RunWorld run;
        const HeadlessMissionResult replay = runHeadlessReplay(altered, live.tick);
        ASSERT_TRUE(replay.loaded) << replay.error.c_str();
        EXPECT_TRUE(replay.outOfSync);
    }
    const RunWorld run;
    const HeadlessMissionResult clean = runHeadlessReplay(live.recording, 16);
    EXPECT_FALSE(clean.outOfSync) << "nothing differs before the altered tick";
}

// A live view that changes the game between ticks (a forced trigger, an edited
// variable) ends its recording there: the game goes on, the replay would play
// another game, so no frame after the change is recorded.
TEST_F(HeadlessMissionTest, aGameChangedByALiveViewRecordsNoFrameAfterTheChange) {
    constexpr std::int32_t kChangedAt = 10;
    const RunWorld run;
    // The callback compares with >=, so the flag is set even if no call falls exactly on tick 10;
    // setting it again on later calls changes nothing.
    const HeadlessMissionResult live =
        runHeadlessMission(String("missions/demo.mis"), 40, nullptr, nullptr, false, [](Client&) {
            if (theWorld->tickCount >= kChangedAt) theWorld->recordingStopped = true;
        });
    ASSERT_TRUE(live.loaded) << live.error.c_str();
    EXPECT_EQ(live.tick, 40) << "the game goes on";
    // The loop below would pass on an empty recording.
    ASSERT_FALSE(live.recording.frames.empty());
    // The bound is inclusive: a frame of tick 10 may precede the change, one of tick 11 may not.
    for (const CommandFrame& frame : live.recording.frames) EXPECT_LE(frame.tick(), kChangedAt);
}

// The drawing marks what the map shows; a replay draws nothing. An entity
// that is to disappear must go at the same tick in a drawn run and its replay.
TEST_F(HeadlessMissionTest, aFadingEntityGoesAtTheSameTickInADrawnRunAndItsReplay) {
    constexpr std::int32_t kFadeAt = 8;
    // Called between ticks, it picks one entity at kFadeAt, asks for its removal and notes when it
    // is gone. Its fields carry the outcome back to the test.
    struct FadeWatch {
        bool drawn = false;
        // A handle and not a pointer, because it is looked up after the entity has gone. Index 0
        // means none is picked yet.
        EntityHandle faded;
        std::int32_t goneAt = -1;
        void operator()(Client&) {
            const std::vector<EntityTableSlot>& slots = theWorld->table();
            // Starts at 1, which leaves index 0 free to mean "none" in faded.
            for (std::size_t i = 1; i < slots.size(); ++i) {
                Entity* entity = slots[i].entity;
                if (entity == nullptr || entity == theWorld->getNullEntity() || entity->deleted) continue;
                // Or-ed in, so the other map flags stay as they are; the cast is needed because |
                // yields an int.
                if (drawn) entity->mapFlags = static_cast<std::uint8_t>(entity->mapFlags | MapObject::kVisible);
                // The first entity that is no character, the same slot in both runs.
                if (theWorld->tickCount == kFadeAt && faded.index == 0 && !entity->isActor()) {
                    faded = theWorld->handleOfSlot(i);
                    entity->removeDeferred();
                }
            }
            // The goneAt < 0 test keeps the first tick only: picked at 8 and missing at 9, goneAt
            // stays 9 through tick 30.
            if (faded.index != 0 && goneAt < 0 && liveEntity(faded) == nullptr) goneAt = theWorld->tickCount;
        }
    };
    FadeWatch live;
    live.drawn = true;
    HeadlessMissionResult drawnRun;
    {
        const RunWorld run;
        // Passed by std::ref: a plain argument would be copied, and live would still hold its
        // initial values after the run.
        drawnRun = runHeadlessMission(String("missions/demo.mis"), 30, nullptr, nullptr, false, std::ref(live));
        ASSERT_TRUE(drawnRun.loaded) << drawnRun.error.c_str();
    }
    ASSERT_NE(live.faded.index, 0) << "the demo mission has an entity to fade";
    EXPECT_EQ(live.goneAt, kFadeAt + 1) << "shown on the map, it still goes at the next tick";
    // drawn stays false here, so the replay never sets the visible flag.
    FadeWatch replayed;
    const RunWorld run;
    const HeadlessMissionResult replay =
        runHeadlessReplay(drawnRun.recording, drawnRun.tick, nullptr, std::ref(replayed));
    ASSERT_TRUE(replay.loaded) << replay.error.c_str();
    // Equal ticks mean little unless both runs picked the same entity, so the handles are compared
    // as well.
    EXPECT_EQ(replayed.faded, live.faded);
    EXPECT_EQ(replayed.goneAt, live.goneAt);
    EXPECT_EQ(replay.checksumLines, drawnRun.checksumLines);
    EXPECT_FALSE(replay.outOfSync);
}

}  // namespace
