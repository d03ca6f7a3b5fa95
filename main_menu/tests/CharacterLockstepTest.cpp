// The character window in a single-player mission: what it writes back goes
// through the client and lands on a tick, so the recorded game replays to the
// same checksums; records sent while following the selection are shown again
// when the selection comes back; a window opened past the rules writes at
// once and ends the game's replay.
#include <gtest/gtest.h>

#include <vector>

#include "common/CommandLine.h"
#include "common/Options.h"
#include "data/generators/missions/TutorialMissions.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/window/KeyState.h"
#include "game/core/CharacterSheet.h"
#include "game/core/GameData.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/character/WCharacter.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/tests/RunWorld.h"
#include "tests/support/WarningCapture.h"

namespace {

// The set-up tick comes well before the opening tick, so the points are on the actor when the
// window reads it, and thirty ticks remain after tick 10 for the queued change to land.
constexpr std::int32_t kSetUpAt = 2;
constexpr std::int32_t kOpenAt = 10;
constexpr std::int32_t kLockstepTicks = 40;
constexpr int kSpentSkill = 0;
/// The short fight: two squad members, and not the first tutorial, which goes on under the window.
constexpr std::int32_t kFightTutorial = 2;

/// The first two living members of the tutorial's squad.
std::vector<Actor*> twoMembers() {
    // Comes back empty when the player's slot is absent, and with one member when a second is dead
    // or not an actor, so callers check the size before indexing.
    std::vector<Actor*> found;
    const std::size_t player = tutorialgen::kSquadPlayer;
    if (player >= theWorld->players.size()) return found;
    for (EntityHandle handle : theWorld->players[player].squad) {
        auto* actor = dynamic_cast<Actor*>(liveEntity(handle));
        if (actor != nullptr && actor->isAlive() && found.size() < 2) found.push_back(actor);
    }
    return found;
}

/// The points two one-step spends on the skill cost.
std::int32_t twoStepsCost(Actor& actor) {
    // The second spend is priced from the value the first one leaves, and a tagged skill moves by
    // two. At 30 the sum is the cost at 30 plus the cost at 31, or at 32 when tagged.
    const std::int32_t value = actor.getAttributes().skills[kSpentSkill];
    const std::int32_t step = actor.getAttributes().skills.tags[kSpentSkill] != 0 ? 2 : 1;
    return skillPointCost(value) + skillPointCost(value + step);
}

// Builds the game's shared managers from the file search path up to the loaded data and options,
// and takes them down in the reverse order, so nothing set here reaches the next test. The set-up
// state kept beside them serves the live game and its replay in turn.
class CharacterLockstepTest : public testing::Test {
protected:
    CharacterLockstepTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        imageFormatManager().resetForTests();
        imageFormatManager().create();
        registerEntityClasses();
        gameData().load();
        Options::resetForTests();
        windows.setSize(Point(800, 600));
    }
    ~CharacterLockstepTest() override {
        while (WWindow* child = windows.firstChild()) delete child;
        Options::resetForTests();
        gameData().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    /// The same start in the live game and its replay: the first member has
    /// points for two spends, and neither has a perk to take.
    void setUpMembers() {
        // Runs once per game, on the first call that finds the set-up tick. The flag is raised
        // before the size check, so a failed set-up is reported once and not tried again on a
        // later frame.
        if (setUp_ || theWorld->tickCount != kSetUpAt) return;
        setUp_ = true;
        const std::vector<Actor*> members = twoMembers();
        ASSERT_EQ(members.size(), 2u) << "the tutorial squad has two members";
        for (Actor* member : members) {
            Attributes base = member->getBaseAttributes();
            base.traits[Traits::PerksToTake] = 0;
            // Exactly the price of two spends, so a third must be refused and the balance must end
            // at zero.
            base.traits[Traits::SkillPoints] = member == members[0] ? twoStepsCost(*member) : 0;
            member->setAttributes(base);
        }
        // Later checks compare against the base skill, so the start value is taken from there
        // after the new attributes are set.
        skillAtStart = members[0]->getBaseAttributes().skills[kSpentSkill];
        stepSize = members[0]->getBaseAttributes().skills.tags[kSpentSkill] != 0 ? 2 : 1;
    }

    WWindowManager windows{nullptr, nullptr};
    std::int32_t skillAtStart = 0;
    std::int32_t stepSize = 1;
    // Also tells the callbacks that skillAtStart holds a real value; a test that starts a second
    // game has to clear it first.
    bool setUp_ = false;

private:
    Dictionary::FileOpener previousOpener_;
};

using menutest::RunWorld;

TEST_F(CharacterLockstepTest, followedMembersAndDoneReachTheActorOnATickAndTheReplay) {
    WWindow board(&windows, Rect(0, 0, 800, 600));
    bool opened = false;
    bool pausedWhileOpen = false;
    std::int32_t shownOnReturn = -1;
    bool thirdSpendRefused = false;
    // Starts at the failing value, so the check below cannot pass unless the callback really wrote
    // it.
    bool changedBeforeItsTick = true;
    std::int32_t liveAppliedAt = -1;
    std::int32_t liveSkill = -1;
    std::int32_t livePoints = -1;
    HeadlessMissionResult live;
    {
        // Scoped so the live world is gone before the replay makes its own; the result is declared
        // outside because its recording is needed afterwards.
        const RunWorld run;
        live = runHeadlessMission(
            String(tutorialgen::missionPath(kFightTutorial)), kLockstepTicks, nullptr, nullptr, false,
            [&](Client& client) {
                setUpMembers();
                const std::vector<Actor*> members = twoMembers();
                if (members.size() < 2) return;
                Actor& first = *members[0];
                liveSkill = first.getBaseAttributes().skills[kSpentSkill];
                livePoints = first.getBaseAttributes().traits[Traits::SkillPoints];
                // Until set-up has run skillAtStart is still zero, and an ordinary skill value
                // would pass for a change. The first tick that shows a difference is kept.
                if (liveAppliedAt < 0 && setUp_ && liveSkill != skillAtStart) liveAppliedAt = theWorld->tickCount;
                if (opened || theWorld->tickCount != kOpenAt) return;
                opened = true;
                auto* window = new WCharacter(&board, first.getHandle(), 2);
                window->gameClient = &client;
                pausedWhileOpen = theWorld->pauseCount > 0;
                EXPECT_TRUE(window->changes.setSkillPoints(window->sheet, kSpentSkill, 1, true));
                // Goes to the other member and back without pressing Done, so the first spend has
                // to survive in the window's own records while the actor is still unchanged.
                window->followTo(members[1]->getHandle());
                window->followTo(first.getHandle());
                // With an untagged skill starting at 30 this reads 31, and the second spend then
                // brings the landed value to 32.
                shownOnReturn = window->sheet.base.skills[kSpentSkill];
                EXPECT_TRUE(window->changes.setSkillPoints(window->sheet, kSpentSkill, 1, true));
                thirdSpendRefused = !window->changes.setSkillPoints(window->sheet, kSpentSkill, 1, true);
                window->onDone(nullptr);
                // Carries out the window's deletion here, inside the callback; the pause has to
                // end with it or the mission would not reach its last tick.
                windows.flushDeletes();
                // Still within the opening tick, before the simulation has moved on.
                changedBeforeItsTick = first.getBaseAttributes().skills[kSpentSkill] != skillAtStart;
            });
        ASSERT_TRUE(live.loaded) << live.error.c_str();
        EXPECT_EQ(live.tick, kLockstepTicks) << "the window's pause ended with it";
    }
    ASSERT_TRUE(opened);
    EXPECT_TRUE(pausedWhileOpen);
    EXPECT_EQ(shownOnReturn, skillAtStart + stepSize) << "the first visit's spend shows again";
    EXPECT_TRUE(thirdSpendRefused) << "the points were spent on the first visit";
    EXPECT_FALSE(changedBeforeItsTick) << "the actor changes on a tick, not from the window";
    EXPECT_GT(liveAppliedAt, kOpenAt);
    EXPECT_EQ(liveSkill, skillAtStart + 2 * stepSize) << "both spends landed";
    EXPECT_EQ(livePoints, 0);

    // Lets the set-up run again on the replay's own actors. Without the same points at the same
    // tick the two games would differ from the start.
    setUp_ = false;
    std::int32_t replayAppliedAt = -1;
    std::int32_t replaySkill = -1;
    const RunWorld run;
    // No window is opened here, so a change in the skill can come from nothing but the recorded
    // commands.
    const HeadlessMissionResult replay = runHeadlessReplay(live.recording, live.tick, nullptr, [&](Client&) {
        setUpMembers();
        const std::vector<Actor*> members = twoMembers();
        if (members.empty()) return;
        replaySkill = members[0]->getBaseAttributes().skills[kSpentSkill];
        if (replayAppliedAt < 0 && setUp_ && replaySkill != skillAtStart) replayAppliedAt = theWorld->tickCount;
    });
    ASSERT_TRUE(replay.loaded) << replay.error.c_str();
    EXPECT_EQ(replayAppliedAt, liveAppliedAt);
    EXPECT_EQ(replaySkill, liveSkill);
    EXPECT_EQ(replay.checksumLines, live.checksumLines);
    EXPECT_EQ(replay.checksum, live.checksum);
    EXPECT_FALSE(replay.outOfSync);
}

TEST_F(CharacterLockstepTest, aWindowOpenedWithControlChangesTheActorAtOnceAndEndsTheReplay) {
    // The rules-free route needs the developer switch, which -ovioynmbbic turns on.
    startState().cheatsEnabled = true;
    // Restores the switch on every way out, including the early return of a failed ASSERT.
    struct SwitchOff {
        ~SwitchOff() { startState().cheatsEnabled = false; }
    } switchOff;
    WWindow board(&windows, Rect(0, 0, 800, 600));
    bool opened = false;
    bool unrestricted = false;
    bool changedAtOnce = false;
    bool recordingStopped = false;
    bool savedReplay = false;
    bool saidWhy = false;
    // Starts at one because the expected count is zero, which an untouched variable must not
    // satisfy.
    std::size_t framesKept = 1;
    const RunWorld run;
    const HeadlessMissionResult live = runHeadlessMission(
        String(tutorialgen::missionPath(kFightTutorial)), kLockstepTicks, nullptr, nullptr, false, [&](Client& client) {
            setUpMembers();
            const std::vector<Actor*> members = twoMembers();
            if (opened || members.empty() || theWorld->tickCount != kOpenAt) return;
            opened = true;
            Actor& first = *members[0];
            std::uint16_t modifiers = 0;
            // Control is held just while the window is constructed. The mode is read after the
            // release, so it must have been fixed at opening.
            updateKeyState(key::kLeftControl, 1, modifiers);
            auto* window = new WCharacter(&board, first.getHandle(), 2);
            updateKeyState(key::kLeftControl, 0, modifiers);
            window->gameClient = &client;
            unrestricted = window->unrestricted && !window->creating;
            // The last argument is false here, where the window that keeps to the rules passes
            // true.
            EXPECT_TRUE(window->changes.setSkillPoints(window->sheet, kSpentSkill, 1, false));
            window->onDone(nullptr);
            windows.flushDeletes();
            // Read in the same callback as Done, with no tick in between, which is what separates
            // this route from the queued one.
            changedAtOnce = first.getBaseAttributes().skills[kSpentSkill] == skillAtStart + stepSize;
            recordingStopped = client.recordingStopped;
            framesKept = client.recording.frames.size();
            // Capturing starts right before the save attempt, so the message found must come from
            // that call and not from closing the window.
            testsupport::WarningCapture log;
            savedReplay = client.saveLastReplay();
            saidWhy = log.contains("No replay saved");
        });
    ASSERT_TRUE(live.loaded) << live.error.c_str();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(unrestricted) << "Control opens the window past the rules";
    EXPECT_TRUE(changedAtOnce);
    EXPECT_TRUE(recordingStopped);
    EXPECT_EQ(framesKept, 0u);
    EXPECT_TRUE(savedReplay) << "no replay to save is no failure";
    EXPECT_TRUE(saidWhy) << "the log says why nothing was written";
}

}  // namespace
