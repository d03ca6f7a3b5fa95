// The sprite part of an entity: choosing sprite and sequence, the frame-list
// interpreter, direction rounding and turning.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <numbers>

#include "engine/map/tests/RecordingRender.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/world/WorldMapServices.h"
#include "tests/support/WarningCapture.h"

namespace {

using persisttest::Recorder;
using persisttest::SequenceSpec;

// Each test drives Recorder entities directly: setSequence shows the first frame and each
// advanceAnimation call makes one step, so no game loop runs and the think times can be checked as
// plain numbers.
class EntitySpriteTest : public persisttest::PersistTest {
protected:
    /// A registered entity whose sprite has "default" {0} and the test sequence.
    Recorder* entityWith(std::vector<std::int16_t> frames) {
        // The map loads a sprite once per name: every list gets a file of its own.
        const std::string name = "sprites/test" + std::to_string(++sprites_) + ".spr";
        // "default" has to be in the file, because setSprite answers false for a sprite without it
        // and the check below would then fail.
        writeSprite(name, {{"default", {0}}, {"test", std::move(frames)}});
        Recorder* e = Recorder::make();
        EXPECT_TRUE(e->setSprite(name.c_str()));
        // Whatever setSprite recorded is dropped here, so events and finished hold just what the
        // test's own calls cause.
        e->events.clear();
        e->finished = 0;
        return e;
    }

    /// Sets the sequence and steps on: what each step shows, "end" when it finished the sequence.
    static std::vector<std::string> run(Recorder& e, const char* sequence, std::size_t steps) {
        // setSequence already shows something, so it gives the first entry and the loop adds one
        // for each further step: with steps 3 there is one setSequence and two advanceAnimation
        // calls.
        std::vector<std::string> shown;
        EXPECT_TRUE(e.setSequence(sequence));
        // This entry compares finished with zero and not with an earlier count, so the entity must
        // come in with finished at 0, as entityWith leaves it.
        shown.push_back(e.finished > 0 ? std::string("end") : std::to_string(e.animationFrame));
        while (shown.size() < steps) {
            // A finish is seen as a change of the count during this one step; the frame number
            // alone would not tell it, since the last frame can stay in animationFrame.
            const int before = e.finished;
            e.advanceAnimation();
            shown.push_back(e.finished != before ? std::string("end") : std::to_string(e.animationFrame));
        }
        return shown;
    }

    // Raised before use, so the first sprite of a test is sprites/test1.spr and two calls of
    // entityWith never share a name.
    int sprites_ = 0;
};

// Each list is played step by step. Frames are the numbers from 0 up and negative numbers are
// codes, some followed by operands. In {1, 2, -5, 1} the jump goes to index 1, counted from 0, so
// frame 2 repeats for good. A list that cannot go on has to finish the sequence instead of looping
// or reading past its end.
TEST_F(EntitySpriteTest, frameListsFromThePartsExamplesAndMalformedListsEnd) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> frames;
        std::vector<std::string> shown;
        std::vector<std::string> events;
    };
    // In the first case -4 goes back to index 0, passes the delay and its operand again and shows
    // 5. In the second the pause takes a step of its own with frame 7 still up, and the step after
    // it finishes, so frame 8 is never seen.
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
        // Names the list in every failure below, as the checks themselves show only vectors.
        SCOPED_TRACE(c.what);
        Recorder* e = entityWith(c.frames);
        // The length of the expected list is also the number of steps, so a longer expectation
        // plays the sequence further.
        EXPECT_EQ(run(*e, "test", c.shown.size()), c.shown);
        EXPECT_EQ(e->events, c.events);
        e->remove();
    }
}

// Times are counted from nextTickTime in seconds while the list holds milliseconds: a delay of 200
// gives 10.0 + 0.2. Without a delay code the step is 66 ms, which gives 10.066.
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
    // The pause is counted from nextTickTime as well, which is still 10.0 here, so 1000 ms gives
    // 11.0 and the usual 66 ms are not added to it.
    EXPECT_FLOAT_EQ(p->nextEngineThink, 11.0f) << "a pause schedules the next step after it";
    EXPECT_EQ(p->animationFrame, 7) << "a pause leaves the frame";
}

// A sound code met before any frame was shown waits in pendingSoundEvent. The next step plays it
// first and then runs on through the list, so -40 is recorded before -41 although both come out of
// the same advanceAnimation call.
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
    // A value other than 66 is put in so that the reset by the failed setSequence can be seen; the
    // frame and the sequence name must survive the same call.
    e->sequenceDelay = 500;
    testsupport::WarningCapture warnings;
    EXPECT_FALSE(e->setSequence("absent"));
    EXPECT_EQ(e->sequenceDelay, 66);
    EXPECT_EQ(e->animationFrame, 3);
    EXPECT_EQ(std::string(e->sequenceName.c_str()), "test");
    EXPECT_EQ(warnings.count(), 0u);

    // A failed setSequence is silent, but a sprite with no "default" both fails setSprite and is
    // reported with the entity's and the file's name.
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
    // "walkRifleCrouch" is not in the sprite, so the next name tried, "walkRifle", is set. With
    // "Pistol" neither longer name exists and the bare "walk" is taken. "run" has no match at all,
    // and "default" does not step in for it.
    EXPECT_TRUE(e->setSequenceVariant("walk", "", "Rifle", "Crouch"));
    EXPECT_EQ(std::string(e->sequenceName.c_str()), "walkRifle");
    EXPECT_TRUE(e->setSequenceVariant("walk", "", "Pistol", ""));
    EXPECT_EQ(std::string(e->sequenceName.c_str()), "walk");
    EXPECT_FALSE(e->setSequenceVariant("run", "", "", ""));
}

// Two entities share one sprite. One uses setSequenceVariant and the other plain setSequence calls
// in the documented order, and after every round their whole animation state must agree, also when
// sequences are renamed or removed between two calls.
TEST_F(EntitySpriteTest, variantsChooseAsTheFourNamesTriedInTurn) {
    const char* bases[] = {"Stand", "Crouch", ""};
    const char* parts[] = {"Walk", "walk", "Breathe", ""};
    const char* firsts[] = {"Rifle", "RIFLE", "Pistol", ""};
    const char* seconds[] = {"Burst", "Single", ""};
    // Names of every combination, some of them left out, letter case mixed.
    std::uint32_t seed = 7;
    // A fixed seed makes every run ask the same things, so a failure can be repeated. The low
    // eight bits are dropped and the result lies in 0 to n - 1, so n must not be 0.
    auto pick = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<SequenceSpec> specs = {{"default", {0}}};
    std::vector<std::string> names;
    // There are at most 3 * 4 * 4 * 3 = 144 names, so the vector never grows past its reserve. If
    // it did, the strings would move and the c_str pointers in specs would dangle.
    names.reserve(160);  // the specs point into it
    std::int16_t frame = 1;
    for (const char* b : bases) {
        for (const char* p : parts) {
            for (const char* f : firsts) {
                for (const char* c : seconds) {
                    if (pick(3) == 0) continue;
                    std::string name = std::string(b) + p + f + c;
                    // The combination of four empty parts has no name to store; asking for it
                    // later is one of the cases without a match.
                    if (name.empty()) continue;
                    if (pick(4) == 0) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
                    names.push_back(name);
                    // The frame number runs through 0 to 9, so sequences next to each other show
                    // different frames and a wrong choice is seen in animationFrame too.
                    specs.push_back({names.back().c_str(), {static_cast<std::int16_t>(frame++ % 10)}});
                }
            }
        }
    }
    writeSprite("sprites/variants.spr", specs);
    Recorder* e = Recorder::make();
    Recorder* plain = Recorder::make();
    ASSERT_TRUE(e->setSprite("sprites/variants.spr"));
    ASSERT_TRUE(plain->setSprite("sprites/variants.spr"));
    Sprite* sprite = e->currentSprite();
    ASSERT_EQ(sprite, plain->currentSprite()) << "one sprite for both";
    // caseSensitivity is static and outlives the test. A destructor puts it back even when an
    // ASSERT returns from the middle of the loop.
    struct CounterRestore {
        ~CounterRestore() { String::caseSensitivity = 1; }
    } restore;
    String base, part, first, second;
    for (int i = 0; i < 400; ++i) {
        // Now and then the names change under both, often the one just set,
        // and the same texts are asked again; or the case counter moves.
        const bool changed = i % 20 == 19 && sprite->getSequenceCount() > 2;
        if (changed) {
            int at = e->sequenceIndex;
            if (at < 1 || at >= sprite->getSequenceCount() || pick(3) == 0) {
                // The result lies in 1 to count - 1, so index 0 is left alone; specs lists
                // "default" first.
                at = 1 + static_cast<int>(pick(static_cast<std::uint32_t>(sprite->getSequenceCount() - 1)));
            }
            if (pick(2) == 0) {
                sprite->removeSequence(at);
            } else {
                // The longer name takes the old text away from this index while the sequence
                // stays, so a remembered index would now point to the wrong name.
                sprite->setSequenceName(at, sprite->getSequenceName(at) + "_");
            }
        }
        String::caseSensitivity = i % 50 < 10 ? 2 : (i % 50 < 20 ? 0 : 1);
        // In a round with a change the four texts stay as they were, so the same question is asked
        // again right after the sprite changed. The first such round is 19, when the texts have
        // long been set.
        if (!changed) {
            base = bases[pick(3)];
            part = parts[pick(4)];
            first = firsts[pick(4)];
            second = seconds[pick(3)];
        }
        const bool set = e->setSequenceVariant(base, part, first, second);
        // The names tried in turn, made as the plain code makes them.
        const String stem = base + part;
        // The chain stops at the first name that is found. Its order, both endings, then the
        // first, then the second, then neither, is the rule setSequenceVariant has to match.
        const bool expected = plain->setSequence(stem + first + second) || plain->setSequence(stem + first) ||
                              plain->setSequence(stem + second) || plain->setSequence(stem);
        const std::string what =
            std::string(base.c_str()) + "|" + part.c_str() + "|" + first.c_str() + "|" + second.c_str();
        ASSERT_EQ(set, expected) << what;
        ASSERT_EQ(std::string(e->sequenceName.c_str()), std::string(plain->sequenceName.c_str())) << what;
        ASSERT_EQ(e->sequenceIndex, plain->sequenceIndex) << what;
        ASSERT_EQ(e->sequenceDelay, plain->sequenceDelay) << what;
        ASSERT_EQ(e->sequenceFrame, plain->sequenceFrame) << what;
        ASSERT_EQ(e->animationFrame, plain->animationFrame) << what;
        // The generation must match as well, so trying several names may not count differently
        // from the plain calls.
        ASSERT_EQ(e->sequenceGeneration, plain->sequenceGeneration) << what;
    }
}

// Four pairs of entities share one sprite and the same String objects. Within a pair, fast uses
// setSequenceVariant and plain the four tries, so anything remembered from one entity must still
// be right when another asks.
TEST_F(EntitySpriteTest, entitiesSharingTheSameTextsChooseAsTheNamesTriedInTurn) {
    // Texts made once and passed again, as actors pass their posture and
    // item names: what one entity found is reused by the others.
    const String bases[] = {String("Stand"), String("Crouch"), String()};
    const String parts[] = {String("Walk"), String("Breathe"), String()};
    const String firsts[] = {String("Rifle"), String("Pistol"), String()};
    const String seconds[] = {String("Burst"), String()};
    std::uint32_t seed = 11;
    auto pick = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<SequenceSpec> specs = {{"default", {0}}};
    std::vector<std::string> names;
    // The most there can be is 3 * 3 * 3 * 2 = 54 names, so the strings stay in place under the
    // pointers held by specs.
    names.reserve(64);  // the specs point into it
    std::int16_t frame = 1;
    for (const String& b : bases) {
        for (const String& p : parts) {
            for (const String& f : firsts) {
                for (const String& c : seconds) {
                    const std::string name = std::string(b.c_str()) + p.c_str() + f.c_str() + c.c_str();
                    // Every stem is there, for the tries to fall back on.
                    const bool stem = f.empty() && c.empty();
                    if (name.empty() || (!stem && pick(2) == 0)) continue;
                    names.push_back(name);
                    specs.push_back({names.back().c_str(), {static_cast<std::int16_t>(frame++ % 10)}});
                }
            }
        }
    }
    writeSprite("sprites/shared.spr", specs);
    constexpr int kEntities = 4;
    Recorder* fast[kEntities];
    Recorder* plain[kEntities];
    for (int k = 0; k < kEntities; ++k) {
        fast[k] = Recorder::make();
        plain[k] = Recorder::make();
        ASSERT_TRUE(fast[k]->setSprite("sprites/shared.spr"));
        ASSERT_TRUE(plain[k]->setSprite("sprites/shared.spr"));
    }
    Sprite* sprite = fast[0]->currentSprite();
    int k = 0;
    std::array<std::uint32_t, 4> chosen{};
    for (int i = 0; i < 3000; ++i) {
        // Now and then a name changes under all of them, mostly the one just
        // set with an item, whose stem is left to fall back on.
        if (i % 10 == 9 && chosen[2] != 2 && sprite->getSequenceCount() > 2) {
            // k is still the entity of the round before, so its sequenceIndex is the sequence set
            // last.
            int at = fast[k]->sequenceIndex;
            if (at < 1 || at >= sprite->getSequenceCount() || pick(4) == 0) {
                at = 1 + static_cast<int>(pick(static_cast<std::uint32_t>(sprite->getSequenceCount() - 1)));
            }
            sprite->setSequenceName(at, sprite->getSequenceName(at) + "_");
        }
        // Often another entity asks what was just asked, the name since changed or not.
        k = static_cast<int>(pick(kEntities));
        // In about half of the rounds the texts stay and just the entity may differ, which is how
        // one entity comes to ask what another has just asked.
        if (pick(2) == 0) {
            chosen = {pick(3), pick(3), pick(3), pick(2)};
        }
        const String& base = bases[chosen[0]];
        const String& part = parts[chosen[1]];
        const String& first = firsts[chosen[2]];
        const String& second = seconds[chosen[3]];
        const bool set = fast[k]->setSequenceVariant(base, part, first, second);
        const String stem = base + part;
        const bool expected = plain[k]->setSequence(stem + first + second) || plain[k]->setSequence(stem + first) ||
                              plain[k]->setSequence(stem + second) || plain[k]->setSequence(stem);
        const std::string what =
            std::to_string(i) + " " + base.c_str() + "|" + part.c_str() + "|" + first.c_str() + "|" + second.c_str();
        ASSERT_EQ(set, expected) << what;
        ASSERT_EQ(std::string(fast[k]->sequenceName.c_str()), std::string(plain[k]->sequenceName.c_str())) << what;
        ASSERT_EQ(fast[k]->sequenceIndex, plain[k]->sequenceIndex) << what;
        ASSERT_EQ(fast[k]->sequenceGeneration, plain[k]->sequenceGeneration) << what;
        ASSERT_EQ(fast[k]->animationFrame, plain[k]->animationFrame) << what;
    }
}

// Eight directions lie 45 degrees apart, so the borders are at 22.5 and its steps: 337.0 / 45 is
// 7.49 and gives 7, while 337.6 / 45 is 7.502, rounds to 8 and wraps to 0.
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
    // Row 2 of the orientation is the facing that is rounded: set straight to +x it gives 2, the
    // same as the turn by 90 degrees in the table.
    e->orientation.setRow(2, Vector3(1.0f, 0.0f, 0.0f));
    e->updateDirectionFrame();
    EXPECT_EQ(e->animationRotation, 2) << "straight along +x";
    EXPECT_EQ(e->screenOffsets, Rect(0 - 5, 2 - 18, 10 - 5, 22 - 18)) << "the image of frame 0, direction 2";

    e->animationRotation = 7;
    e->rotateRight();
    EXPECT_EQ(e->animationRotation, 0);
    e->rotateLeft();
    EXPECT_EQ(e->animationRotation, 7);
    // One step right of -3 is -2, which must come out as 6 and not stay negative, as the direction
    // picks an image.
    e->animationRotation = -3;
    e->rotateRight();
    EXPECT_EQ(e->animationRotation, 6) << "a negative stored rotation wraps";
}

TEST_F(EntitySpriteTest, everyShownChangeStampsTheTickTheMapRedrawsOn) {
    // The map redraws an entity whose change stamp equals the World's tick
    // counter once the tick has ended; the frame count runs apart from it.
    Recorder* e = entityWith({0, 1, 2, 1});
    // The stamp is one ahead of the counter, 41 + 1 = 42, because the counter has moved on by the
    // time the map compares. The frame count is set far away so that using it by mistake would
    // show.
    theWorld->tickCount = 41;
    theWorld->frameCount = 500;
    struct Change {
        const char* name;
        std::function<void()> run;
    };
    const Change changes[] = {
        {"sequence step", [&] { e->advanceAnimation(); }}, {"direction", [&] { e->updateDirectionFrame(); }},
        {"turn left", [&] { e->rotateLeft(); }},           {"turn right", [&] { e->rotateRight(); }},
        {"map cells", [&] { e->updateMapCells(); }},
    };
    ASSERT_TRUE(e->setSequence("test"));
    for (const Change& change : changes) {
        // Cleared before each change, so every one of them must write the stamp itself and cannot
        // pass on the stamp of the one before.
        e->changeStamp = 0;
        change.run();
        EXPECT_EQ(e->changeStamp, 42) << change.name;
    }
    ++theWorld->tickCount;  // the tick ends
    EXPECT_EQ(WorldMapServices().tickCounter(), e->changeStamp);
}

/// Answers the sprite pick with the cell and point it was asked about.
class PickingRender : public RecordingRender {
public:
    // 0.75 is neither of the plain answers 0 and 1, so the test can tell that hitTest hands this
    // value back unchanged.
    float spriteAlphaAt(const SpriteDrawRecord& record, const Point& point) override {
        asked = record;
        at = point;
        ++calls;
        return 0.75f;
    }
    SpriteDrawRecord asked;
    Point at;
    int calls = 0;
};

TEST_F(EntitySpriteTest, theMapPicksAnEntityByTheOpacityOfTheFrameItShows) {
    PickingRender render;
    Recorder* e = entityWith({0, 1});
    ASSERT_TRUE(e->setSequence("test"));
    e->animationRotation = 3;
    EXPECT_FLOAT_EQ(e->hitTest(render, Point(7, 11)), 0.75f);
    ASSERT_EQ(render.calls, 1);
    EXPECT_EQ(render.asked.spriteId, e->spriteIndex);
    EXPECT_EQ(render.asked.animation, e->sequence.animation);
    EXPECT_EQ(render.asked.frame, e->animationFrame);
    EXPECT_EQ(render.asked.direction, 3);
    EXPECT_EQ(render.at, Point(7, 11));
    // Without a sprite there is nothing to hit.
    Recorder* bare = Recorder::make();
    // The count staying at 1 shows that the renderer was not even asked for an entity without a
    // sprite.
    EXPECT_EQ(bare->hitTest(render, Point(7, 11)), 0.0f);
    EXPECT_EQ(render.calls, 1);
}

}  // namespace
