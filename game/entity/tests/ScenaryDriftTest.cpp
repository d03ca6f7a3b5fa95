// Drifting scenery over World ticks: releases every interval up to the
// maximum (or without limit), movers drifting with the wind, turning at a
// wall and giving up, leaving past the play rectangle, a calm World, the
// count starting again at 0 after a read and recounted by a saved game's start,
// and a saved game going on with each mover's course.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/tests/SceneryFixture.h"
#include "game/entity/unusable/ScenaryDrift.h"
#include "game/world/MissionFile.h"

namespace {

using persisttest::Recorder;

using persisttest::kRestart;

// Runs spawners and movers through World ticks and follows where the movers go and how their
// spawner counts them. The set-up writes a small sprite and fixes the wind along x, so drift can
// be judged on one axis. Movers come either from a spawner's own releases during runFor or from
// mover(), which builds one by hand and raises the owner's live count to match. The last tests
// write and read spawners, movers or the whole World, and compare the result with the state before
// or with a run that never stopped.
class ScenaryDriftTest : public scenerytest::SceneryTest {
protected:
    void SetUp() override {
        // The base set-up comes first, because the sprite and the wind below need its data folder
        // and its World.
        scenerytest::SceneryTest::SetUp();
        writeSprite("sprites/leaf.spr", {{"default", {0, 1, 2, kRestart}}}, 10, 8, 0.1f);
        // The wind keeps its course during the tests.
        world->nextWindChange = 1000000;
        world->windDirection = Vector3(1.0f, 0.0f, 0.0f);
    }
    ScenarySpawn* spawner(std::int32_t maximum, float frequency, const Vector3& at = Vector3(60.0f, 0.0f, 60.0f)) {
        ScenarySpawn* s = ScenarySpawn::createRegistered();
        s->sprite = String("sprites/leaf.spr");
        s->maximum = maximum;
        s->frequency = frequency;
        s->setWorldPosition(at);
        // The start comes last, so that it sees the sprite, maximum, frequency and place set
        // above.
        s->start();
        return s;
    }
    /// A mover of the spawner placed at the point, drifting along the way.
    ScenaryMove* mover(ScenarySpawn& owner, const Vector3& at, const Vector3& way) {
        ScenaryMove* m = ScenaryMove::createRegistered();
        m->attached = owner.getHandle();
        EXPECT_TRUE(m->setSprite(String("sprites/leaf.spr")));
        m->placeAt(at);
        m->setDirection(way, 1.0f);
        m->updateMapCells();
        // This mover did not come from the spawner's own release, so the count is raised by hand.
        // Without it the mover's end would take the count one too low, and the tests that expect 0
        // would see -1.
        ++owner.liveCount;
        return m;
    }
    /// A solid block (map units) around the point.
    Recorder* wallAround(const Vector3& at) {
        Recorder* wall = Recorder::make();
        // The block begins 10 units before the point in x and z. The far corner is counted from
        // the map position that this call sets, so the order of the two lines matters.
        wall->setWorldPosition(at - Vector3(10.0f, 0.0f, 10.0f));
        wall->farCorner = wall->position + Integer3(80, 40, 80);
        wall->updateMapCells();
        return wall;
    }
    // Gives the angle of the frame's forward row in the ground plane: (1, 0, 0) is 0 degrees and
    // (0, 0, 1) is 90. Results lie between -180 and 180, so a caller that subtracts two of them
    // has to deal with the jump at the ends.
    static float headingDegrees(const Matrix3& frame) {
        const Vector3 ahead = frame.row(2);
        return std::atan2(ahead.z, ahead.x) * 180.0f / 3.14159265f;
    }
};

TEST_F(ScenaryDriftTest, theFirstReleaseComesAfterASecondAndTheMaximumHolds) {
    ScenarySpawn* s = spawner(2, 1.0f);
    EXPECT_NE(s->flags & 1, 0);
    runFor(0.9f);
    EXPECT_TRUE(all<ScenaryMove>().empty());
    // Together with the 0.9 seconds above this makes 1.2, just past the first release at one
    // second and well before a second one.
    runFor(0.3f);
    EXPECT_EQ(all<ScenaryMove>().size(), 1u);
    EXPECT_EQ(s->liveCount, 1);
    // Five more seconds leave room for several intervals, so a count that stays at 2 is held by
    // the maximum and not by lack of time.
    runFor(5.0f);
    EXPECT_EQ(all<ScenaryMove>().size(), 2u);
    EXPECT_EQ(s->liveCount, 2);
    for (ScenaryMove* m : all<ScenaryMove>()) EXPECT_EQ(m->attached, s->getHandle());
}

TEST_F(ScenaryDriftTest, maximumZeroReleasesEveryIntervalWithoutLimit) {
    ScenarySpawn* s = spawner(0, 1.0f);
    runFor(8.5f);
    // With one release a second and the first after one second, about eight fit into 8.5 seconds.
    // The bound of 7 leaves room for think times that fall between ticks.
    EXPECT_GE(s->liveCount, 7);
    EXPECT_EQ(static_cast<std::int32_t>(all<ScenaryMove>().size()), s->liveCount);
}

TEST_F(ScenaryDriftTest, moversDriftWithTheWind) {
    ScenarySpawn* s = spawner(1, 1.0f);
    runFor(1.2f);
    ASSERT_EQ(all<ScenaryMove>().size(), 1u);
    ScenaryMove* m = all<ScenaryMove>()[0];
    const Vector3 start = m->worldPosition();
    runFor(3.0f);
    EXPECT_GT(m->worldPosition().x, start.x + 0.5f);
    // A heading at most 20 degrees off the wind moves sideways by no more than tan 20, about 0.36,
    // of the way it goes along x. The factor 0.5 leaves some room above that.
    EXPECT_NEAR(m->worldPosition().z, start.z, 0.5f * (m->worldPosition().x - start.x))
        << "turns stay within 20 degrees";
    EXPECT_EQ(m->retriesLeft, ScenaryMove::kRetries);
    EXPECT_EQ(s->liveCount, 1);
}

TEST_F(ScenaryDriftTest, aCalmWorldLeavesTheMoversWhereTheyAre) {
    world->windDirection = Vector3();
    spawner(1, 1.0f);
    runFor(1.2f);
    ASSERT_EQ(all<ScenaryMove>().size(), 1u);
    ScenaryMove* m = all<ScenaryMove>()[0];
    const Vector3 start = m->worldPosition();
    runFor(3.0f);
    EXPECT_EQ(m->worldPosition().x, start.x);
    EXPECT_EQ(m->worldPosition().z, start.z);
    // A wind of length zero has no direction to turn to. Normalising it would put NaN into the
    // frame, which the position checks alone might not show.
    EXPECT_TRUE(std::isfinite(m->orientation.row(2).x));
}

TEST_F(ScenaryDriftTest, aMoverAtAWallTurnsALittleEveryTryAndGivesUpAfter100) {
    ScenarySpawn* s = spawner(5, 1000.0f);
    s->nextEngineThink = 0.0f;  // it releases nothing itself here
    const Vector3 at(30.0f, 0.0f, 30.0f);
    wallAround(at);
    ScenaryMove* m = mover(*s, at, Vector3(1.0f, 0.0f, 0.0f));
    const EntityHandle handle = m->getHandle();
    tick();
    // The first tick already blocks the mover and uses one try, which is why the loop below counts
    // 99 and not 100.
    ASSERT_EQ(m->moving, 0);
    int blockedThinks = 0;
    float heading = headingDegrees(m->orientation);
    // The mover is looked up by its handle every time, since it is removed during the loop. The
    // limit of 400 ticks ends the test should it never give up.
    for (int i = 0; i < 400 && liveEntity(handle) != nullptr; ++i) {
        const std::int32_t before = m->retriesLeft;
        tick();
        // Once the tick has removed the mover, m must not be read any more. That last tick is
        // therefore not among the counted ones.
        if (liveEntity(handle) == nullptr) break;
        // Thinks are further apart than ticks may be, so a tick that used no try is skipped and
        // only blocked steps are measured.
        if (m->retriesLeft == before) continue;
        ++blockedThinks;
        const float now = headingDegrees(m->orientation);
        float turn = std::fabs(now - heading);
        // Headings jump from 180 to -180. A turn from 175 to -175 gives a difference of 350, which
        // is really a turn of 10 degrees.
        if (turn > 180.0f) turn = 360.0f - turn;
        EXPECT_LE(turn, 20.01f);
        heading = now;
        EXPECT_NEAR(m->nextEngineThink - world->nextTickTime, ScenaryMove::kBlockedThink, 1e-4f);
        EXPECT_EQ(m->worldPosition().x, at.x) << "it never moves into the wall";
    }
    EXPECT_EQ(liveEntity(handle), nullptr);
    EXPECT_EQ(blockedThinks, 99) << "after the first blocked step, 99 more use the retries up";
    EXPECT_EQ(s->liveCount, 0);
}

TEST_F(ScenaryDriftTest, aMoverMoreThanTenUnitsPastThePlayRectangleGoes) {
    ScenarySpawn* s = spawner(5, 1000.0f);
    s->nextEngineThink = 0.0f;  // it releases nothing itself here
    // With the edge of the play rectangle at x = 128, this mover is 9 units past it and stays for
    // now. The other one, 10.5 units past, is beyond the limit of ten and goes in the first tick.
    ScenaryMove* near = mover(*s, Vector3(128.0f + 9.0f, 0.0f, 60.0f), Vector3(1.0f, 0.0f, 0.0f));
    ScenaryMove* far = mover(*s, Vector3(128.0f + 10.5f, 0.0f, 60.0f), Vector3(1.0f, 0.0f, 0.0f));
    const EntityHandle nearHandle = near->getHandle();
    const EntityHandle farHandle = far->getHandle();
    tick();
    EXPECT_EQ(liveEntity(farHandle), nullptr);
    ASSERT_NE(liveEntity(nearHandle), nullptr);
    EXPECT_GT(near->worldPosition().x, 137.0f);
    EXPECT_EQ(s->liveCount, 1);
    // The near mover drifts on outward and crosses the limit itself, so the count falls to 0 by
    // its own leaving.
    runFor(30.0f);
    EXPECT_EQ(liveEntity(nearHandle), nullptr);
    EXPECT_EQ(s->liveCount, 0);
}

TEST_F(ScenaryDriftTest, aLoadStartsTheCountAgainAtZeroAndMoversAgainWithDefaults) {
    ScenarySpawn* s = spawner(3, 2.0f);
    s->speed = 1.5f;
    s->liveCount = 3;
    const std::string bytes = persisttest::written([&](BOStream& out) { ASSERT_TRUE(s->writeBinary(out, true)); });
    ScenarySpawn* copy = ScenarySpawn::createRegistered();
    // The count is set to something other than 0 before the read, so the 0 found afterwards comes
    // from the read and not from creation. The 3 in the written spawner is not brought back
    // either.
    copy->liveCount = 2;
    BIStream in = persisttest::over(bytes);
    ASSERT_TRUE(copy->readBinary(in));
    EXPECT_EQ(copy->liveCount, 0);
    EXPECT_EQ(copy->maximum, 3);
    EXPECT_EQ(copy->frequency, 2.0f);
    EXPECT_EQ(copy->speed, 1.5f);
    EXPECT_EQ(copy->sprite, "sprites/leaf.spr");
    ScenaryMove* m = mover(*s, Vector3(20.0f, 0.0f, 20.0f), Vector3(1.0f, 0.0f, 0.0f));
    // Both values differ from what a new mover holds, so getting the defaults back shows that this
    // form does not carry them.
    m->retriesLeft = 7;
    m->moving = 0;
    const std::string moverBytes = persisttest::written([&](BOStream& out) { ASSERT_TRUE(m->writeBinary(out, true)); });
    ScenaryMove* again = ScenaryMove::createRegistered();
    BIStream moverIn = persisttest::over(moverBytes);
    ASSERT_TRUE(again->readBinary(moverIn));
    EXPECT_EQ(again->retriesLeft, ScenaryMove::kRetries);
    EXPECT_EQ(again->moving, 1);
    // A mover from before the load still lowers the count when it goes.
    copy->onEffectFinished();
    // The count is not held at 0: a mover that ends without having been counted takes it to -1.
    EXPECT_EQ(copy->liveCount, -1);
}

TEST_F(ScenaryDriftTest, aSavedGamesStartCountsItsMoversReadBackAndKeepsItsThinkTime) {
    ScenarySpawn* s = spawner(2, 1.0f);
    ScenarySpawn* other = spawner(2, 1.0f, Vector3(100.0f, 0.0f, 100.0f));
    mover(*s, Vector3(20.0f, 0.0f, 20.0f), Vector3(1.0f, 0.0f, 0.0f));
    mover(*s, Vector3(20.0f, 0.0f, 30.0f), Vector3(1.0f, 0.0f, 0.0f));
    mover(*other, Vector3(20.0f, 0.0f, 40.0f), Vector3(1.0f, 0.0f, 0.0f));
    // This mover is removed at once, and the one above belongs to the other spawner. Neither may
    // be counted, which leaves two for s.
    mover(*s, Vector3(20.0f, 0.0f, 50.0f), Vector3(1.0f, 0.0f, 0.0f))->remove();
    // What the read leaves: the count at 0, the stored think time.
    s->liveCount = 0;
    // Half a second ahead differs from the full second an ordinary start gives, so a start that
    // set the think time afresh would be noticed.
    s->nextEngineThink = world->nextTickTime + 0.5f;
    const float storedThink = s->nextEngineThink;
    {
        saveGameMode = true;
        // The reading scope ends with this block while the saved-game mode stays on. The spawner
        // placed further down is thus started in that mode but outside a read.
        const WorldStateReadScope reading;
        s->startRestored();
    }
    EXPECT_EQ(s->liveCount, 2);
    EXPECT_EQ(static_cast<float>(s->nextEngineThink), storedThink);
    runFor(3.0f);
    std::size_t own = 0;
    // Three seconds are enough for new releases at this frequency. Had the count stayed at 0, the
    // spawner would have gone past its maximum of 2.
    for (ScenaryMove* m : all<ScenaryMove>()) own += m->attached == s->getHandle() ? 1u : 0u;
    EXPECT_EQ(own, 2u) << "full before the load, full after it";

    // One placed in the game played on after the load starts as in a game never saved.
    ScenarySpawn* later = spawner(2, 1.0f, Vector3(80.0f, 0.0f, 80.0f));
    EXPECT_EQ(later->liveCount, 0);
    EXPECT_EQ(static_cast<float>(later->nextEngineThink), world->nextTickTime + 1.0f);
    saveGameMode = false;
}

TEST_F(ScenaryDriftTest, aSavedGameKeepsEachMoversCourseAndGoesOnAsIfNeverStopped) {
    ScenarySpawn* s = spawner(3, 0.7f);
    const Vector3 at(30.0f, 0.0f, 30.0f);
    wallAround(at);
    // Mid-course movers, and one at the wall with some of its tries used.
    runFor(3.0f);
    ASSERT_GE(all<ScenaryMove>().size(), 2u);
    ScenaryMove* blocked = mover(*s, at, Vector3(1.0f, 0.0f, 0.0f));
    ticks(3);
    ASSERT_EQ(blocked->moving, 0);
    ASSERT_LT(blocked->retriesLeft, ScenaryMove::kRetries);
    // A blocked mover turns without a new frame: its picture lags its heading by one direction.
    blocked->orientation.setLookAlong(Vector3(1.0f, 0.0f, 0.0f));
    blocked->updateDirectionFrame();
    const std::int8_t shown = blocked->animationRotation;
    // The heading turns by 0.6 radians, about 34 degrees, without updateDirectionFrame, so the
    // picture stays at the older rotation. A load that worked the picture out from the heading
    // would show a different one.
    blocked->orientation.rotateY(0.6f);
    bool turnAhead = false;
    for (ScenaryMove* m : all<ScenaryMove>()) turnAhead |= static_cast<float>(m->nextTurnTime) >= world->nextTickTime;
    // Were no turn still ahead, the comparison of turn times would say little about a course
    // interrupted halfway.
    ASSERT_TRUE(turnAhead) << "some mover is between two course changes";

    struct Course {
        Vector3 direction;
        float baseSpeed, speed;
        std::uint8_t moving;
        std::int64_t nextTurnTime;
        std::int32_t retriesLeft;
    };
    // Collects the courses in the order in which all() finds the movers. The later comparison goes
    // by position in the list, so the load has to keep that order too.
    const auto courses = [&] {
        std::vector<Course> out;
        for (ScenaryMove* m : all<ScenaryMove>())
            out.push_back({m->direction, m->baseSpeed, m->speed, m->moving, m->nextTurnTime, m->retriesLeft});
        return out;
    };
    const std::vector<Course> saved = courses();
    const std::string bytes = persisttest::savedGameBytes(*world);
    std::vector<std::string> slotsAtSave;
    // Each slot's field values are kept apart from the saved game, so a difference after the load
    // can be traced to one entity and not just to the whole World.
    for (const EntityTableSlot& slot : world->table())
        slotsAtSave.push_back(persisttest::written([&](BOStream& out) { slot.entity->writeFieldValues(out); }));
    // The tick count, the game clock and the generator are handed to the load beside the bytes, so
    // they have to be taken at the same moment as the save.
    const std::int32_t savedAt = world->tickCount;
    const std::int64_t clock = world->gameClock;
    const Random random = world->getRandom();
    ticks(90);
    // This checksum comes from playing 90 ticks on without a stop. The load then goes back to the
    // moment of saving, and the same 90 ticks have to end in the same state.
    const std::uint32_t straight = world->stateChecksum();

    persisttest::loadSavedGame(*world, bytes, savedAt, clock, random);
    ASSERT_EQ(world->table().size(), slotsAtSave.size());
    for (std::size_t i = 0; i < slotsAtSave.size(); ++i) {
        const std::string now =
            persisttest::written([&](BOStream& out) { world->table()[i].entity->writeFieldValues(out); });
        EXPECT_EQ(now, slotsAtSave[i]) << "slot " << i << " " << world->table()[i].entity->className.c_str();
    }
    // The picture shown when saved, though the heading has turned past it.
    bool lagKept = false;
    // The movers are collected anew after the load, since pointers taken before it belong to the
    // World state it replaced.
    for (ScenaryMove* m : all<ScenaryMove>()) lagKept |= m->moving == 0 && m->animationRotation == shown;
    EXPECT_TRUE(lagKept);
    const std::vector<Course> loaded = courses();
    ASSERT_EQ(loaded.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded[i].direction, saved[i].direction);
        EXPECT_EQ(loaded[i].baseSpeed, saved[i].baseSpeed);
        EXPECT_EQ(loaded[i].speed, saved[i].speed);
        EXPECT_EQ(loaded[i].moving, saved[i].moving);
        EXPECT_EQ(loaded[i].nextTurnTime, saved[i].nextTurnTime);
        EXPECT_EQ(loaded[i].retriesLeft, saved[i].retriesLeft);
    }
    ticks(90);
    EXPECT_EQ(world->stateChecksum(), straight);
    saveGameMode = false;
}

TEST_F(ScenaryDriftTest, aMissionKeepsNoCourseAndASavedGameWithoutOneReadsWithDefaults) {
    ScenarySpawn* s = spawner(5, 1000.0f);
    ScenaryMove* m = mover(*s, Vector3(20.0f, 0.0f, 20.0f), Vector3(0.0f, 0.0f, 1.0f));
    m->speed = 1.1f;
    m->nextTurnTime = 40;
    m->retriesLeft = 7;
    const auto fields = [&](bool savedGame) {
        // The flag holds only while this mover is written and goes back to its former value when
        // the lambda returns, so the same mover can be written in both forms.
        const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), savedGame);
        return persisttest::written([&](BOStream& out) { ASSERT_TRUE(m->writeStream(out, false)); });
    };
    const std::string mission = fields(false);
    const std::string savedGame = fields(true);
    EXPECT_EQ(mission.find("NextTurnTime"), std::string::npos);
    EXPECT_NE(savedGame.find("NextTurnTime"), std::string::npos);
    // A saved game from before the course was kept: the mover reads with a fresh course.
    const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    ScenaryMove* again = ScenaryMove::createRegistered();
    BIStream in = persisttest::over(mission);
    // Data without a course is read with the saved-game flag on. The missing keys must give the
    // defaults and must not make the read fail.
    ASSERT_TRUE(again->readStream(in, false));
    EXPECT_EQ(again->direction, Vector3());
    EXPECT_EQ(again->speed, 1.0f);
    EXPECT_EQ(again->nextTurnTime, 0);
    EXPECT_EQ(again->retriesLeft, ScenaryMove::kRetries);
    ScenaryMove* kept = ScenaryMove::createRegistered();
    BIStream keptIn = persisttest::over(savedGame);
    ASSERT_TRUE(kept->readStream(keptIn, false));
    EXPECT_EQ(kept->direction, Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(kept->speed, 1.1f);
    EXPECT_EQ(kept->nextTurnTime, 40);
    EXPECT_EQ(kept->retriesLeft, 7);
}

}  // namespace
