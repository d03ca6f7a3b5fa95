/*
 * Drives the world's music controller step by step with a clock, threat levels and random draws
 * that the tests set, and reads back what it asked to be played. A test fills the handler's
 * threat, stepAt moves the time and runs the controller, the controller refreshes the threat
 * through the handler, and its requests end up as text in the recorder's log. Some music state is
 * not tied to a World, so it is reset on both sides of a controller test. Further tests check how
 * the mission sound table is loaded and turned into emitters, track names and overlays.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "game/world/AmbientSound.h"
#include "game/world/MissionMusic.h"
#include "game/world/World.h"
#include "game/world/tests/CampaignScope.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/WarningCapture.h"

namespace {

/// Records music and sample requests; draws come from a script (0 when it runs out).
class MusicOutput : public AmbientSoundOutput {
public:
    // The output is one global slot: the recorder puts itself in it and the destructor hands the
    // earlier one back, so recorders that overlap must be destroyed in the reverse order of their
    // making.
    MusicOutput() { previous_ = setAmbientSoundOutput(this); }
    ~MusicOutput() override { setAmbientSoundOutput(previous_); }

    // A voice started here counts as playing until a test sets its entry to false; nothing ends by
    // itself. The log keeps the owner and the file but not the last two arguments.
    void play(std::int32_t owner, const String& file, bool, std::int32_t) override {
        voicePlaying[owner] = true;
        log.push_back("play " + std::to_string(owner) + " " + file.c_str());
    }
    bool isPlaying(std::int32_t owner) override { return voicePlaying[owner]; }
    // Draws are handed out front first and unreduced, so a script must list them in the order in
    // which the controller asks for them.
    std::int32_t drawRandom() override {
        if (draws.empty()) return 0;
        const std::int32_t r = draws.front();
        draws.pop_front();
        return r;
    }
    // Random waits thus take their shortest length: an overlay wait begun at 1.0 ends at 11.0, and
    // a track wait begun at 40 ends at 280.
    float randomRange(float lo, float) override { return lo; }
    void playMusic(const String& name, std::int32_t loops, std::int32_t startMs) override {
        musicPlaying = true;
        log.push_back("music " + std::string(name.c_str()) + " " + std::to_string(loops) + " " +
                      std::to_string(startMs));
    }
    void stopMusic(bool fade) override {
        musicPlaying = false;
        log.push_back(fade ? "stopMusic fade" : "stopMusic");
    }
    bool isMusicPlaying() override { return musicPlaying; }
    // Gives -1 while nothing plays. The default position of 4321 reappears in the log as the start
    // time when an interrupted track resumes.
    std::int32_t getMusicPosition() override { return musicPlaying ? position : -1; }
    bool isRandomMp3On() override { return randomMp3; }
    bool musicAvailable() override { return available; }

    std::map<std::int32_t, bool> voicePlaying;
    std::deque<std::int32_t> draws;
    std::vector<std::string> log;
    bool musicPlaying = false;
    std::int32_t position = 4321;
    bool randomMp3 = false;
    bool available = true;

private:
    AmbientSoundOutput* previous_;
};

/// A game window whose view holds a fixed threat.
class ThreatHandler : public worldtest::RecordingHandler {
public:
    // The clear must come first, since it wipes the threat levels that the line after it fills.
    // Both go to theWorld, so the World under test has to be the current one. The counter tells a
    // test whether a step got as far as asking for the threat.
    void updateThreatLevels() override {
        ++refreshes;
        theWorld->clearMusicState();
        theWorld->threatLevels = threat;
    }
    std::array<float, 9> threat{};
    int refreshes = 0;
};

class MissionMusicTest : public testing::Test {
protected:
    MissionMusicTest() {
        resetMissionMusicState();
        world->handler = &handler;
        // Ambient tracks wait: these tests start with nothing due.
        world->ambientMusicTimer = 1e9f;
    }
    ~MissionMusicTest() override { resetMissionMusicState(); }

    /// One controller step at the given world time.
    void stepAt(float now) {
        // updateMusic takes no time as an argument and works from nextTickTime, so a test passes
        // rising times here.
        world->nextTickTime = now;
        world->updateMusic();
    }

    worldtest::ScopedWorld world;
    MusicOutput output;
    ThreatHandler handler;
};

TEST(MissionMusicThreat, dominantClassKeepsTheEarlierChoiceOnTies) {
    struct Case {
        std::map<int, float> levels;
        int expected;
    };
    // Class 7 is the choice to beat and only a strictly greater level beats it: 2 at 1.0 does not
    // displace 7 at 1.0, while 8 at 0.5 beats 7 at 0.4. Between 1 and 8, both at 3.0, the lower
    // class stays. Class 0 does not count, so a level of 9.0 there still gives 7.
    const Case cases[] = {
        {{}, 7},          {{{2, 1.0f}, {7, 1.0f}}, 7}, {{{2, 1.0f}, {5, 2.0f}}, 5},
        {{{0, 9.0f}}, 7}, {{{1, 3.0f}, {8, 3.0f}}, 1}, {{{8, 0.5f}, {7, 0.4f}}, 8},
    };
    worldtest::ScopedWorld world;
    for (const Case& c : cases) {
        world->clearMusicState();
        for (const auto& [klass, level] : c.levels) world->threatLevels[static_cast<std::size_t>(klass)] = level;
        EXPECT_EQ(world->getDominantThreatClass(), c.expected);
    }
    world->clearMusicState();
    world->threatLevels[1] = 0.2f;
    world->threatLevels[3] = 0.2f;
    EXPECT_FLOAT_EQ(world->getTotalThreat(), 0.4f);
}

TEST_F(MissionMusicTest, battleMusicStartsAtATotalThreatOfFour) {
    handler.threat[3] = 3.99f;
    stepAt(10.0f);
    EXPECT_EQ(world->battleMusicState, 0);
    EXPECT_TRUE(output.log.empty());

    // The sum decides: neither class reaches 4 alone, but 2.0 + 2.0 does. The refresh count of 2
    // further down means one refresh a step, the step that started nothing included.
    handler.threat[3] = 2.0f;
    handler.threat[6] = 2.0f;
    stepAt(10.07f);
    EXPECT_EQ(world->battleMusicState, 1);
    ASSERT_EQ(output.log.size(), 1u);
    EXPECT_EQ(output.log[0], "music battle/MX_BA_GHO.mp3 0 0") << "the earlier class wins the tie";
    EXPECT_EQ(handler.refreshes, 2);
}

TEST_F(MissionMusicTest, heldBattleMusicStartsBelowTheThreshold) {
    handler.threat[4] = 3.99f;
    // With the hold set to 30 at time 10, a total of 3.99 is enough, the level that started
    // nothing in the test before.
    world->battleHoldTime = 30.0f;
    stepAt(10.0f);
    EXPECT_EQ(world->battleMusicState, 1);
    EXPECT_EQ(output.log.at(0), "music battle/MX_BA_ROB.mp3 0 0");
}

TEST_F(MissionMusicTest, multiplayerBattleTrackIsDrawnAndTheFinalMissionAlwaysUsesRowEight) {
    world->multiplayer = 1;
    world->battleHoldTime = 30.0f;
    // The draw is 902, which leaves 2 when divided by nine, the number of threat classes. No class
    // has any threat here, so the track can only come from the draw.
    output.draws = {9 * 100 + 2};
    stepAt(10.0f);
    EXPECT_EQ(output.log.at(0), "music battle/MX_BA_MUT.mp3 0 0");

    {
        worldtest::CampaignScope scope;
        scope.campaign.currentMissionFile = "campaigns/core/Mission26.mis";
        // The state has to go back to 0 for the next step to start a battle afresh. The hold time
        // still applies, and the draw script is used up, so a draw would give 0 now.
        world->battleMusicState = 0;
        output.log.clear();
        stepAt(10.07f);
    }
    EXPECT_EQ(output.log.at(0), "music battle/MX_BA_FIN.mp3 0 0");
}

TEST_F(MissionMusicTest, battleEndsWithAStingAndTheAmbientTrackResumes) {
    // An ambient track is playing when the fight starts.
    world->ambientMusic = "town";
    // The track number is the draw plus one, put after the ambientMusic name: a draw of 1 gives
    // town2.
    output.draws = {1};
    world->ambientMusicTimer = 0.0f;
    stepAt(1.0f);
    ASSERT_EQ(output.log.at(0), "music mission/town2.mp3 1 0");
    stepAt(1.5f);
    output.log.clear();

    handler.threat[5] = 4.0f;
    stepAt(2.0f);
    EXPECT_EQ(output.log.at(0), "music battle/MX_BA_CRI.mp3 0 0");
    output.log.clear();

    // Threat 0.4 in single player: the battle is over; the sting waits 1.25 s.
    handler.threat = {};
    handler.threat[1] = 0.2f;
    handler.threat[3] = 0.2f;
    // This step finds the low threat and starts the wait. At 4.2 only 1.2 s have passed and
    // nothing happens; at 4.3 it is 1.3 s, and the battle track fades before its sting starts on
    // voice -2.
    stepAt(3.0f);
    stepAt(4.2f);
    EXPECT_TRUE(output.log.empty());
    stepAt(4.3f);
    ASSERT_EQ(output.log.size(), 2u);
    EXPECT_EQ(output.log[0], "stopMusic fade");
    EXPECT_EQ(output.log[1], "play -2 music/battle/MX_BA_CRI_END.mp3");
    EXPECT_EQ(world->battleMusicState, 2);
    output.log.clear();

    // While the sting plays nothing resumes; once it ends the interrupted track does.
    stepAt(5.0f);
    EXPECT_EQ(world->battleMusicState, 2);
    // The recorder never ends a voice, so the test ends the sting by hand. Only then does the
    // state go from 2 back to 0.
    output.voicePlaying[-2] = false;
    stepAt(6.0f);
    EXPECT_EQ(world->battleMusicState, 0);
    ASSERT_FALSE(output.log.empty());
    EXPECT_EQ(output.log[0], "music mission/town2.mp3 1 4321");
}

TEST_F(MissionMusicTest, aShortLullDoesNotEndTheBattle) {
    handler.threat[2] = 5.0f;
    stepAt(1.0f);
    handler.threat[2] = 0.1f;
    stepAt(2.0f);
    // A threat of 1.0 is too little to start a battle but enough to keep one. It cancels the wait
    // begun at 2.0, so the one begun at 4.0 counts: 5.0 is 1.0 s into it, 5.3 is 1.3 s.
    handler.threat[2] = 1.0f;
    stepAt(3.0f);
    handler.threat[2] = 0.1f;
    stepAt(4.0f);
    stepAt(5.0f);
    EXPECT_EQ(world->battleMusicState, 1) << "the grace period starts again after a lull";
    stepAt(5.3f);
    EXPECT_EQ(world->battleMusicState, 2);
}

TEST_F(MissionMusicTest, ambientTracksWaitAfterEndingAndOverlaysNeverRepeatOnTheFirstDraw) {
    world->ambientMusicTimer = 0.0f;
    world->ambientOverlays = {"a", "b"};
    world->ambientOverlayCount = 2;
    output.draws = {0};
    stepAt(1.0f);
    EXPECT_EQ(output.log.at(0), "music mission/1.mp3 1 0") << "no ambientMusic key: the bare track names";
    EXPECT_FLOAT_EQ(world->nextOverlayTime, 11.0f);
    output.log.clear();

    stepAt(11.0f);
    EXPECT_TRUE(output.log.empty()) << "overlays wait until strictly after their time";
    // Four draws serve three overlays. The first 1 picks b; the second 1 would repeat b, so the 0
    // is drawn and picks a; the 3 leaves 1 when divided by the two overlays and picks b again.
    output.draws = {1, 1, 0, 3};
    stepAt(11.5f);
    stepAt(21.6f);
    stepAt(31.7f);
    ASSERT_EQ(output.log.size(), 3u);
    EXPECT_EQ(output.log[0], "play -2 music/mission/b.mp3");
    EXPECT_EQ(output.log[1], "play -2 music/mission/a.mp3") << "a repeat draws once more";
    EXPECT_EQ(output.log[2], "play -2 music/mission/b.mp3");
    output.log.clear();

    // The track ends: the next waits 240 s of world time (the lower bound here).
    output.musicPlaying = false;
    // This step notices the end and sets the timer to 40 + 240 = 280, so 279 is too early and 281
    // is due. The empty log at 279 also shows that no overlay plays between tracks, though far
    // more than ten seconds have passed since the last.
    stepAt(40.0f);
    EXPECT_FLOAT_EQ(world->ambientMusicTimer, 280.0f);
    stepAt(279.0f);
    EXPECT_TRUE(output.log.empty());
    stepAt(281.0f);
    EXPECT_EQ(output.log.at(0), "music mission/1.mp3 1 0");
}

TEST_F(MissionMusicTest, randomMp3ModeAndMissingMusicSkipEverythingElse) {
    handler.threat[2] = 9.0f;
    output.randomMp3 = true;
    // Two steps give one request, because the first leaves the music playing. The empty track name
    // accounts for the two spaces in the log line. No refresh means that the threat of 9 was not
    // even looked at.
    stepAt(1.0f);
    stepAt(2.0f);
    EXPECT_EQ(output.log, std::vector<std::string>{"music  1 0"});
    EXPECT_EQ(handler.refreshes, 0);
    EXPECT_EQ(world->battleMusicState, 0);

    output.log.clear();
    output.available = false;
    output.musicPlaying = false;
    stepAt(3.0f);
    EXPECT_TRUE(output.log.empty());
}

TEST(MissionSoundTable, emittersAndMusicComeFromTheTable) {
    worldtest::ScopedWorld world;
    ASSERT_TRUE(
        world->missionSoundTable.parse("ambientSoundTable = \"wind nothing birds\"\n"
                                       "wind_file_0 = \"w.wav\"\n"
                                       "birds_file_0 = \"b.wav\"\n"
                                       "ambientMusic = \"desert\"\n"
                                       "numAmbientOverlays = 3\n"
                                       "ambientOverlay_0 = \"o0\"\n"
                                       "ambientOverlay_2 = \"o2\"\n",
                                       String("test")));
    // A timer other than zero makes it visible that reading the music resets it, so that the first
    // track is due at once.
    world->ambientMusicTimer = 5.0f;
    world->readAmbientSoundTable();
    world->readAmbientMusic();
    ASSERT_EQ(world->ambientEmitters.size(), 2u);
    EXPECT_EQ(world->ambientEmitters[0].ownerKey, 5000);
    EXPECT_EQ(world->ambientEmitters[1].ownerKey, 5002) << "a name without an emitter leaves a gap";
    EXPECT_EQ(world->ambientMusic, String("desert"));
    EXPECT_EQ(world->ambientMusicTimer, 0.0f);
    EXPECT_EQ(world->ambientOverlays, (std::vector<String>{"o0", "", "o2"}));
    EXPECT_EQ(world->ambientOverlayCount, 3);
}

TEST(MissionSoundTable, missingOrDamagedValuesGiveNoMusic) {
    worldtest::ScopedWorld world;
    testsupport::WarningCapture warnings;
    for (const char* text :
         {"numAmbientOverlays = lots", "numAmbientOverlays = -4", "x = 1", "numAmbientOverlays = 2000000000"}) {
        world->missionSoundTable.clear();
        ASSERT_TRUE(world->missionSoundTable.parse(text, String("test")));
        world->readAmbientMusic();
        EXPECT_EQ(world->ambientMusic, String(""));
        EXPECT_LE(world->ambientOverlayCount, 1024) << text;
        // A negative count would pass the check above, but cast to an unsigned size it becomes
        // huge and fails here.
        EXPECT_EQ(world->ambientOverlays.size(), static_cast<std::size_t>(world->ambientOverlayCount));
        world->readAmbientSoundTable();
        EXPECT_TRUE(world->ambientEmitters.empty());
    }
}

TEST(MissionSoundTable, loadingReplacesTheTableAndAMissingFileWarns) {
    testsupport::MemoryFiles files;
    files.set("music.txt", "ambientMusic = \"swamp\"\n");
    // The file opener is global and the new one serves files from a local object, so the previous
    // one must be put back before the test ends.
    const Dictionary::FileOpener previous = Dictionary::setFileOpener(files.opener());
    worldtest::ScopedWorld world;
    ASSERT_TRUE(world->missionSoundTable.parse("old = 1", String("test")));
    world->loadMissionSoundFile(String(""));
    EXPECT_EQ(world->missionSoundTable.size(), 1u) << "an empty path does nothing";
    world->loadMissionSoundFile(String("music.txt"));
    EXPECT_EQ(world->missionSoundTable.Find(String("ambientMusic")), String("swamp"));
    EXPECT_EQ(world->missionSoundTable.Find(String("old")), String(""));

    testsupport::WarningCapture warnings;
    world->loadMissionSoundFile(String("none.txt"));
    EXPECT_TRUE(warnings.contains("Could not locate mission sound file"));
    EXPECT_EQ(world->missionSoundTable.size(), 0u);
    Dictionary::setFileOpener(previous);
}

TEST(MissionSoundTable, soundZonesAreListedAndRemovedInOrder) {
    worldtest::ScopedWorld world;
    const char* names[] = {"a", "b", "c", "d"};
    const std::uint8_t flags[] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        Zone zone;
        zone.name = names[i];
        zone.soundZone = flags[i];
        world->zones.push_back(zone);
    }
    // The old entry must be gone afterwards: the list is replaced, not added to.
    std::vector<String> out{"stale"};
    world->collectSoundZoneNames(out);
    EXPECT_EQ(out, (std::vector<String>{"a", "c"}));
    world->removeSoundZones();
    ASSERT_EQ(world->zones.size(), 2u);
    EXPECT_EQ(world->zones[0].name, String("b"));
    EXPECT_EQ(world->zones[1].name, String("d"));
}

TEST(MissionSoundTable, theWorldTickDrivesTheMusic) {
    worldtest::ScopedWorld world;
    MusicOutput output;
    ThreatHandler handler;
    resetMissionMusicState();
    world->handler = &handler;
    handler.threat[4] = 6.0f;
    // No direct call of updateMusic here: the tick itself has to reach the controller.
    world->tickStep();
    EXPECT_EQ(world->battleMusicState, 1);
    EXPECT_EQ(output.log.at(0), "music battle/MX_BA_ROB.mp3 0 0");
    world->reset();
    EXPECT_EQ(world->battleMusicState, 0);
    EXPECT_EQ(world->getTotalThreat(), 0.0f);
    resetMissionMusicState();
}

}  // namespace
