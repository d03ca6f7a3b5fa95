// The sprite part of an entity: choosing sprite and sequence, the frame-list
// interpreter, direction rounding and turning.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "game/entity/tests/PersistFixture.h"
#include "game/world/WorldMapServices.h"
#include "tests/support/WarningCapture.h"

namespace {

using persisttest::Recorder;
using persisttest::SequenceSpec;

class EntitySpriteTest : public persisttest::PersistTest {
protected:
    /// A registered entity whose sprite has "default" {0} and the test sequence.
    Recorder* entityWith(std::vector<std::int16_t> frames) {
        // The map loads a sprite once per name: every list gets a file of its own.
        const std::string name = "sprites/test" + std::to_string(++sprites_) + ".spr";
        writeSprite(name, {{"default", {0}}, {"test", std::move(frames)}});
        Recorder* e = Recorder::make();
        EXPECT_TRUE(e->setSprite(name.c_str()));
        e->events.clear();
        e->finished = 0;
        return e;
    }

    /// Sets the sequence and steps on: what each step shows, "end" when it finished the sequence.
    static std::vector<std::string> run(Recorder& e, const char* sequence, std::size_t steps) {
        std::vector<std::string> shown;
        EXPECT_TRUE(e.setSequence(sequence));
        shown.push_back(e.finished > 0 ? std::string("end") : std::to_string(e.animationFrame));
        while (shown.size() < steps) {
            const int before = e.finished;
            e.advanceAnimation();
            shown.push_back(e.finished != before ? std::string("end") : std::to_string(e.animationFrame));
        }
        return shown;
    }

    int sprites_ = 0;
};

TEST_F(EntitySpriteTest, frameListsFromThePartsExamplesAndMalformedListsEnd) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> frames;
        std::vector<std::string> shown;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"delay then loop", {-3, 200, 5, 6, -4}, {"5", "6", "5", "6", "5"}, {}},
        {"pause ends before the last frame", {7, -2, 1000, 8}, {"7", "7", "end"}, {"finished"}},
        {"jump", {1, 2, -5, 1}, {"1", "2", "2", "2"}, {}},
        {"markers impacts pick-up",
         {-31, 1, -42, -43, 4, 5, 6, -45, 2},
         {"1", "2"},
         {"marker -1", "impact 0,0,0", "impact 4,5,6", "pickup"}},
        {"restart alone never shows a frame", {-4}, {"end"}, {"finished"}},
        {"jump onto itself", {-5, 0}, {"end"}, {"finished"}},
        {"jump out of the list", {3, -5, 99}, {"3", "end"}, {"finished"}},
        {"negative jump", {3, -5, -7}, {"3", "end"}, {"finished"}},
        {"pause missing its operand", {3, -2}, {"3", "end"}, {"finished"}},
        {"impact missing operands", {3, -43, 1, 2}, {"3", "end"}, {"finished"}},
        {"unknown codes are ignored", {-7, -29, -46, 4}, {"4"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder* e = entityWith(c.frames);
        EXPECT_EQ(run(*e, "test", c.shown.size()), c.shown);
        EXPECT_EQ(e->events, c.events);
        e->remove();
    }
}

TEST_F(EntitySpriteTest, delaysAndPausesScheduleTheNextThink) {
    Recorder* e = entityWith({-3, 200, 5, 6, -4});
    world->nextTickTime = 10.0f;
    ASSERT_TRUE(e->setSequence("test"));
    EXPECT_EQ(e->sequenceDelay, 200);
    EXPECT_FLOAT_EQ(e->nextEngineThink, 10.2f);
    e->remove();

    Recorder* p = entityWith({7, -2, 1000, 8});
    ASSERT_TRUE(p->setSequence("test"));
    EXPECT_FLOAT_EQ(p->nextEngineThink, 10.0f + 0.066f);
    p->advanceAnimation();
    EXPECT_FLOAT_EQ(p->nextEngineThink, 11.0f) << "a pause schedules the next step after it";
    EXPECT_EQ(p->animationFrame, 7) << "a pause leaves the frame";
}

TEST_F(EntitySpriteTest, aSoundBeforeTheFirstFramePlaysWhenTheNextStepBegins) {
    Recorder* e = entityWith({-40, 3, -41, 4});
    ASSERT_TRUE(e->setSequence("test"));
    EXPECT_TRUE(e->events.empty()) << "deferred: no frame had been shown";
    EXPECT_EQ(e->pendingSoundEvent, -40);
    EXPECT_EQ(e->animationFrame, 3);
    e->advanceAnimation();
    EXPECT_EQ(e->events, (std::vector<std::string>{"sound -40", "sound -41"}))
        << "the deferred sound first, then one after a shown frame at once";
    EXPECT_EQ(e->animationFrame, 4);
}

TEST_F(EntitySpriteTest, aMissingSequenceLeavesTheAnimationAndOnlyTheDefaultIsReported) {
    Recorder* e = entityWith({2, 3});
    ASSERT_TRUE(e->setSequence("test"));
    e->advanceAnimation();
    e->sequenceDelay = 500;
    testsupport::WarningCapture warnings;
    EXPECT_FALSE(e->setSequence("absent"));
    EXPECT_EQ(e->sequenceDelay, 66);
    EXPECT_EQ(e->animationFrame, 3);
    EXPECT_EQ(std::string(e->sequenceName.c_str()), "test");
    EXPECT_EQ(warnings.count(), 0u);

    writeSprite("sprites/nodefault.spr", {{"walk", {0}}});
    EXPECT_FALSE(e->setSprite("sprites/nodefault.spr"));
    EXPECT_TRUE(warnings.contains("No default sequence for sprite: Entity:sprites/nodefault.spr"));
    EXPECT_FALSE(e->setSprite("sprites/missing.spr"));
}

TEST_F(EntitySpriteTest, setSpriteSetsTheFootOffsetAndBoxAndVariantsFallBack) {
    writeSprite("sprites/v.spr", {{"default", {0}}, {"walkRifle", {1}}, {"walk", {2}}});
    Recorder* e = Recorder::make();
    ASSERT_TRUE(e->setSprite("sprites/v.spr"));
    EXPECT_FLOAT_EQ(e->drawingOffset.x, -1.0f);
    EXPECT_FLOAT_EQ(e->drawingOffset.z, -0.5f);
    EXPECT_EQ(e->farCorner - e->position, Integer3(8, 12, 4));
    EXPECT_TRUE(e->setSequenceVariant("walk", "", "Rifle", "Crouch"));
    EXPECT_EQ(std::string(e->sequenceName.c_str()), "walkRifle");
    EXPECT_TRUE(e->setSequenceVariant("walk", "", "Pistol", ""));
    EXPECT_EQ(std::string(e->sequenceName.c_str()), "walk");
    EXPECT_FALSE(e->setSequenceVariant("run", "", "", ""));
}

TEST_F(EntitySpriteTest, headingsRoundToTheNearestDirectionAndTurningWraps) {
    writeSprite("sprites/d.spr", {{"default", {0}}});
    Recorder* e = Recorder::make();
    ASSERT_TRUE(e->setSprite("sprites/d.spr"));
    struct Heading {
        float degrees;
        int direction;
    };
    const Heading headings[] = {{0.0f, 0}, {90.0f, 2}, {350.0f, 0}, {337.0f, 7}, {337.6f, 0}, {22.6f, 1}, {180.0f, 4}};
    for (const Heading& h : headings) {
        e->orientation.setAxisAngle(Vector3(0.0f, 1.0f, 0.0f), h.degrees * std::numbers::pi_v<float> / 180.0f);
        e->updateDirectionFrame();
        EXPECT_EQ(e->animationRotation, h.direction) << h.degrees;
    }
    e->orientation.setRow(2, Vector3(1.0f, 0.0f, 0.0f));
    e->updateDirectionFrame();
    EXPECT_EQ(e->animationRotation, 2) << "straight along +x";
    EXPECT_EQ(e->screenOffsets, Rect(0 - 5, 2 - 18, 10 - 5, 22 - 18)) << "the image of frame 0, direction 2";

    e->animationRotation = 7;
    e->rotateRight();
    EXPECT_EQ(e->animationRotation, 0);
    e->rotateLeft();
    EXPECT_EQ(e->animationRotation, 7);
    e->animationRotation = -3;
    e->rotateRight();
    EXPECT_EQ(e->animationRotation, 6) << "a negative stored rotation wraps";
}

TEST_F(EntitySpriteTest, everyShownChangeStampsTheTickTheMapRedrawsOn) {
    // The map redraws an entity whose change stamp equals the World's tick
    // counter once the tick has ended; the frame count runs apart from it.
    Recorder* e = entityWith({0, 1, 2, 1});
    theWorld->tickCount = 41;
    theWorld->frameCount = 500;
    struct Change {
        const char* name;
        std::function<void()> run;
    };
    const Change changes[] = {
        {"sequence step", [&] { e->advanceAnimation(); }},
        {"direction", [&] { e->updateDirectionFrame(); }},
        {"turn left", [&] { e->rotateLeft(); }},
        {"turn right", [&] { e->rotateRight(); }},
        {"map cells", [&] { e->updateMapCells(); }},
    };
    ASSERT_TRUE(e->setSequence("test"));
    for (const Change& change : changes) {
        e->changeStamp = 0;
        change.run();
        EXPECT_EQ(e->changeStamp, 42) << change.name;
    }
    ++theWorld->tickCount;  // the tick ends
    EXPECT_EQ(WorldMapServices().tickCounter(), e->changeStamp);
}

}  // namespace
