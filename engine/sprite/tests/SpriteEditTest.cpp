/*
 * Checks how a sprite behaves when it is edited and drawn in memory. Most tests start from a
 * fixture holding three image-less animations, change the sprite through its index-based or
 * name-based calls, and then read back names, animation indices, frames and steps. Sequences refer
 * to animations by index, so edits to the animation list must also keep those numbers right. Many
 * checks pass an index outside the list or a null pointer and expect either a fixed fallback
 * answer or no change. The last test draws a hand-built cell and compares single pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Image32.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/tests/SpriteFixtures.h"

using namespace spritetest;

namespace {

// The caller gets a counted reference. Callers that pass `.get()` of the temporary rely on the
// sprite taking its own reference before the temporary ends with the statement.
Ref<SpriteAnimation> namedAnimation(const char* name, int frames, int directions) {
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->setName(String(name));
    animation->resize(frames, directions);
    return animation;
}

/// A sprite with animations "a" (2 x 8), "b" (5 x 1), "c" (1 x 4) and the
/// sequences given as (name, animation).
class SpriteEditTest : public ::testing::Test {
protected:
    // The order fixes the indices the tests use as plain numbers: "a" is 0, "b" is 1 and "c" is 2.
    void SetUp() override {
        sprite->addAnimation(namedAnimation("a", 2, 8).get());
        sprite->addAnimation(namedAnimation("b", 5, 1).get());
        sprite->addAnimation(namedAnimation("c", 1, 4).get());
    }
    // Frames and steps stay empty, so a sequence added here exists but has no entries. The
    // animation index is stored as given.
    void addSequence(const char* name, std::uint16_t animation) {
        SpriteSequence s;
        s.name = String(name);
        s.animation = animation;
        sprite->addSequence(s);
    }
    // Names come in index order, so a comparison with a literal list checks the order and the
    // count as well.
    std::vector<std::string> sequenceNames() const {
        std::vector<std::string> names;
        for (const SpriteSequence& s : sprite->sequences()) names.push_back(text(s.name));
        return names;
    }
    std::vector<int> sequenceAnimations() const {
        std::vector<int> out;
        for (const SpriteSequence& s : sprite->sequences()) out.push_back(s.animation);
        return out;
    }

    // GoogleTest builds a new fixture object for each test, so edits to this sprite do not carry
    // over into the next one.
    Ref<Sprite> sprite = makeRef<Sprite>();
};

TEST(SpriteTest, aNewSpriteIsEmptyWithValue100) {
    Ref<Sprite> sprite = makeRef<Sprite>();
    EXPECT_EQ(sprite->refCount(), 1);
    EXPECT_TRUE(sprite->fileName().empty());
    EXPECT_EQ(sprite->boundingBox()[0] + sprite->boundingBox()[1] + sprite->boundingBox()[2], 0);
    EXPECT_EQ(sprite->footPosition(), Point());
    EXPECT_EQ(sprite->material(), 0);
    EXPECT_EQ(sprite->value(), 100);
    EXPECT_EQ(sprite->getAnimationCount(), 0);
    EXPECT_EQ(sprite->getSequenceCount(), 0);
}

TEST_F(SpriteEditTest, sequencesAreFoundWithoutRegardToCase) {
    addSequence("Walk", 0);
    addSequence("run", 1);
    addSequence("walk", 2);
    // "Walk" at 0 and "walk" at 2 both match without regard to case; the lower index wins.
    EXPECT_EQ(sprite->findSequence(String("WALK")), 0);
    EXPECT_EQ(sprite->findSequence(String("Run")), 1);
    EXPECT_TRUE(sprite->hasSequence(String("rUN")));
    EXPECT_EQ(sprite->findSequence(String("jump")), -1);
    // This unnamed sequence really exists at index 3, yet a search for the empty name must report
    // nothing instead of finding it.
    addSequence("", 0);
    EXPECT_EQ(sprite->findSequence(String()), -1);
    EXPECT_FALSE(sprite->hasSequence(String()));
    EXPECT_EQ(sprite->findAnimation(String("B")), 1);
    EXPECT_EQ(sprite->findAnimation(String("z")), -1);
}

TEST_F(SpriteEditTest, outOfRangeRequestsGiveTheNeutralAnswers) {
    addSequence("walk", 0);
    addSequence("", 1);
    // With two sequences, index 2 is the first one past the end. The answer is a blank sequence,
    // whose animation reads 0 and not -1.
    EXPECT_TRUE(sprite->getSequence(2).name.empty());
    EXPECT_EQ(sprite->getSequence(2).animation, 0);
    EXPECT_TRUE(sprite->getSequence(2).frames.empty());
    EXPECT_EQ(text(sprite->getSequence(0).name), "walk");

    // A missing animation counts as having one direction but zero frames, so the two fallbacks
    // differ.
    EXPECT_EQ(sprite->getDirectionCount(3), 1);
    EXPECT_EQ(sprite->getDirectionCount(-1), 1);
    EXPECT_EQ(sprite->getDirectionCount(0), 8);
    EXPECT_EQ(sprite->getAnimationFrameCount(3), 0);
    EXPECT_EQ(sprite->getAnimationFrameCount(-1), 0);
    EXPECT_EQ(sprite->getAnimationFrameCount(1), 5);

    // Sequence 1 exists but has no name, and index 2 does not exist; both give the word "empty". A
    // negative index gives the first entry's name instead.
    EXPECT_EQ(text(sprite->getSequenceName(1)), "empty");
    EXPECT_EQ(text(sprite->getSequenceName(-4)), "walk");
    EXPECT_EQ(text(sprite->getSequenceName(2)), "empty");
    EXPECT_EQ(text(sprite->getAnimationName(-1)), "a");
    sprite->getAnimation(2)->setName(String());
    EXPECT_EQ(text(sprite->getAnimationName(2)), "empty");

    // Sequence 0 exists but has no entries, so its entry 0 gives the same -1 as a sequence that
    // does not exist.
    EXPECT_EQ(sprite->getSequenceFrame(-1, 0), -1);
    EXPECT_EQ(sprite->getSequenceFrame(2, 0), -1);
    EXPECT_EQ(sprite->getSequenceFrame(0, 0), -1);
    EXPECT_EQ(sprite->getSequenceAnimation(1), 1);
    EXPECT_EQ(sprite->getSequenceAnimation(2), -1);
    EXPECT_EQ(sprite->getSequenceFrameCount(2), -1);

    // Without sequences even index 0 is out of range, so the fallbacks must not read a first
    // element.
    Ref<Sprite> bare = makeRef<Sprite>();
    EXPECT_EQ(bare->getSequenceAnimation(0), -1);
    EXPECT_EQ(bare->getSequenceFrameCount(0), -1);
    EXPECT_EQ(text(bare->getSequenceName(0)), "empty");
}

TEST_F(SpriteEditTest, anAnimationWithoutFramesHasOneDirection) {
    // This animation is present at index 3, unlike the missing one in the test above, but must
    // give the same answers.
    sprite->addAnimation(namedAnimation("none", 0, 0).get());
    EXPECT_EQ(sprite->getDirectionCount(3), 1);
    EXPECT_EQ(sprite->getAnimationFrameCount(3), 0);
}

TEST_F(SpriteEditTest, frameEntriesAndStepsStayParallel) {
    // The first call finds no sequence called "walk" and creates it with animation 1 and entry 4.
    // The second matches it without regard to case, and its position 5 lies past the end, so 6 is
    // appended at position 1. The third overwrites entry 0 with 7; the sequence keeps animation 1
    // although 2 is passed.
    sprite->setSequenceFrame(0, 4, 1, String("walk"));
    sprite->setSequenceFrame(5, 6, 1, String("WALK"));
    sprite->setSequenceFrame(0, 7, 2, String("walk"));
    ASSERT_EQ(sprite->getSequenceCount(), 1);
    EXPECT_EQ(sprite->getSequenceAnimation(0), 1);
    EXPECT_EQ(sprite->sequences()[0].frames, (std::vector<std::int16_t>{7, 6}));
    EXPECT_EQ(sprite->sequences()[0].steps, (std::vector<float>{0.0f, 0.0f}));

    // All existing steps become 2.5, while inserted entries start with step 0. Position 3 equals
    // the length at that moment, so 9 goes to the end; position 9 is beyond it and that call
    // changes nothing.
    sprite->setSequenceSteps(0, 2.5f);
    sprite->insertSequenceFrame(0, 1, -45);
    sprite->insertSequenceFrame(0, 3, 9);
    sprite->insertSequenceFrame(0, 9, 1);
    EXPECT_EQ(sprite->sequences()[0].frames, (std::vector<std::int16_t>{7, -45, 6, 9}));
    EXPECT_EQ(sprite->sequences()[0].steps, (std::vector<float>{2.5f, 0.0f, 2.5f, 0.0f}));

    // Four entries exist, so step 3 is the last one. Writing step 4 is ignored and reading it
    // gives 0, as does reading from a missing sequence.
    sprite->setSequenceStep(0, 3, -1.0f);
    sprite->setSequenceStep(0, 4, 8.0f);
    EXPECT_EQ(sprite->getSequenceStep(0, 3), -1.0f);
    EXPECT_EQ(sprite->getSequenceStep(0, 4), 0.0f);
    EXPECT_EQ(sprite->getSequenceStep(1, 0), 0.0f);

    // Removing an entry must drop its step too: 7 leaves together with 2.5. The next two calls
    // name a missing entry and a missing sequence and change nothing.
    sprite->removeSequenceFrame(0, 0);
    sprite->removeSequenceFrame(0, 7);
    sprite->removeSequenceFrame(3, 0);
    EXPECT_EQ(sprite->sequences()[0].frames, (std::vector<std::int16_t>{-45, 6, 9}));
    EXPECT_EQ(sprite->sequences()[0].steps, (std::vector<float>{0.0f, 2.5f, -1.0f}));
    EXPECT_EQ(sprite->getSequenceFrame(0, 1), 6);
    EXPECT_EQ(sprite->getSequenceFrameCount(0), 3);
}

TEST_F(SpriteEditTest, removingAnAnimationDeletesItsSequencesAndRenumbersLaterOnes) {
    addSequence("s0", 0);
    addSequence("s1", 1);
    addSequence("s2", 2);
    addSequence("t1", 1);
    addSequence("t2", 2);
    // "s1" and "t1" use animation 1 and go with it. "s2" and "t2" pointed at 2 and must now hold
    // 1, because "c" has moved down one place.
    sprite->removeAnimation(1);
    EXPECT_EQ(sequenceNames(), (std::vector<std::string>{"s0", "s2", "t2"}));
    EXPECT_EQ(sequenceAnimations(), (std::vector<int>{0, 1, 1}));
    ASSERT_EQ(sprite->getAnimationCount(), 2);
    EXPECT_EQ(text(sprite->getAnimationName(1)), "c");
    // Two animations are left, so index 2 no longer exists and the call is ignored.
    sprite->removeAnimation(2);
    EXPECT_EQ(sprite->getAnimationCount(), 2);
}

TEST_F(SpriteEditTest, unusedAnimationsAreRemoved) {
    addSequence("x", 2);
    addSequence("y", 2);
    // "a" and "b" have no sequence using them. Both sequences must follow "c" from index 2 to 0,
    // one step for each animation removed before it.
    sprite->removeUnusedAnimations();
    ASSERT_EQ(sprite->getAnimationCount(), 1);
    EXPECT_EQ(text(sprite->getAnimationName(0)), "c");
    EXPECT_EQ(sequenceAnimations(), (std::vector<int>{0, 0}));
}

TEST_F(SpriteEditTest, renamesRespectNamesInUseAndUnknownOldNames) {
    addSequence("walk", 0);
    addSequence("run", 0);
    // "RUN" equals the existing "run" when case is ignored, so the rename is refused and "walk"
    // stays.
    sprite->renameSequence(String("walk"), String("RUN"));
    EXPECT_EQ(sequenceNames(), (std::vector<std::string>{"walk", "run"}));
    sprite->renameSequence(String("nothing"), String("jump"));
    EXPECT_EQ(sequenceNames(), (std::vector<std::string>{"walk", "run"}));
    sprite->renameSequence(String("Walk"), String("stroll"));
    EXPECT_EQ(sequenceNames(), (std::vector<std::string>{"stroll", "run"}));
    // Sequence renames by index ignore both ends of the range. The animation call at the end of
    // this test differs: -3 renames animation 0.
    sprite->setSequenceName(5, String("x"));
    sprite->setSequenceName(-1, String("x"));
    EXPECT_EQ(sequenceNames(), (std::vector<std::string>{"stroll", "run"}));

    sprite->renameAnimation(String("a"), String("B"));
    EXPECT_EQ(text(sprite->getAnimationName(0)), "a");
    sprite->renameAnimation(String("missing"), String("d"));
    EXPECT_EQ(text(sprite->getAnimationName(0)), "a");
    sprite->renameAnimation(String("C"), String("d"));
    EXPECT_EQ(text(sprite->getAnimationName(2)), "d");
    sprite->setAnimationName(-3, String("first"));
    EXPECT_EQ(text(sprite->getAnimationName(0)), "first");
}

TEST_F(SpriteEditTest, sequencesSortByNameWithCase) {
    addSequence("walk", 0);
    addSequence("Run", 1);
    addSequence("attack", 2);
    addSequence("Run", 0);
    // Capitals sort before small letters, so "Run" comes before "attack". The two equal names keep
    // the order in which they were added, shown by animations 1 and then 0.
    sprite->sortSequences();
    EXPECT_EQ(sequenceNames(), (std::vector<std::string>{"Run", "Run", "attack", "walk"}));
    EXPECT_EQ(sequenceAnimations(), (std::vector<int>{1, 0, 2, 0}));
    sprite->removeSequence(1);
    sprite->removeSequence(9);
    EXPECT_EQ(sequenceNames(), (std::vector<std::string>{"Run", "attack", "walk"}));
}

TEST_F(SpriteEditTest, animationsAreHeldByReference) {
    Ref<SpriteAnimation> extra = namedAnimation("x", 1, 1);
    sprite->addAnimation(extra.get());
    sprite->addAnimation(nullptr);
    // One reference is the local one and the other is the sprite's. The null animation added
    // nothing, so the count is four.
    EXPECT_EQ(extra->refCount(), 2);
    EXPECT_EQ(sprite->getAnimationCount(), 4);
    Ref<SpriteAnimation> replacement = namedAnimation("y", 1, 1);
    // Replacing slot 3 releases "x" and takes a reference to "y". Slot 4 is past the end and must
    // not take another, and a null must leave slot 0 alone.
    sprite->setAnimation(replacement.get(), 3);
    sprite->setAnimation(replacement.get(), 4);
    sprite->setAnimation(nullptr, 0);
    EXPECT_EQ(extra->refCount(), 1);
    EXPECT_EQ(replacement->refCount(), 2);
    EXPECT_EQ(text(sprite->getAnimationName(0)), "a");
    sprite->clear();
    EXPECT_EQ(replacement->refCount(), 1);
    EXPECT_EQ(sprite->getAnimationCount(), 0);
}

TEST(SpriteDrawTest, drawsEachPartAtTheCellCornerPlusItsOffsetThroughARamp) {
    Ref<Sprite> sprite = makeRef<Sprite>();
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->palette(0).colors() = {Color(10, 20, 30, 255), Color(40, 50, 60, 255)};
    animation->resize(1, 1);
    // The sprite will share this animation, so later changes made through this reference show up
    // in its drawing.
    SpriteCell& cell = *animation->cell(0, 0);
    cell.extents = Rect(-4, -6, 4, 6);
    Ref<Image8Pal> indices = makeRef<Image8Pal>(Point(2, 2));
    indices->setPalette(animation->paletteRef(0));
    Ref<Image8Gray> opaque = makeRef<Image8Gray>(Point(2, 2));
    {
        // Pixel rows are written under locks, which end with this block before the ZAR image is
        // built from both planes.
        ImageLock a(*indices);
        ImageLock b(*opaque);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                indices->row(y)[x] = 1;
                opaque->row(y)[x] = 255;
            }
    }
    cell.parts[0].image = makeRef<ImageZAR>(*indices, *opaque, false);
    cell.parts[0].image->setPalette(animation->paletteRef(0));
    cell.parts[0].offset = Point(1, 2);
    sprite->addAnimation(animation.get());

    Image32 target(Point(20, 20));
    // The cell corner is (10 - 4, 10 - 6) = (6, 4); the part offset (1, 2) moves the image to (7,
    // 6). Being 2 x 2, it covers x 7 to 8 and y 6 to 7, so (6, 6) and (9, 6) stay transparent.
    sprite->drawFrame(target, nullptr, Point(10, 10), 0, 0, 0, nullptr);
    {
        ImageLock lock(target);
        EXPECT_EQ(target.getPixel(Point(7, 6)), Color(40, 50, 60, 255));
        EXPECT_EQ(target.getPixel(Point(8, 7)), Color(40, 50, 60, 255));
        EXPECT_EQ(target.getPixel(Point(6, 6)).a, 0);
        EXPECT_EQ(target.getPixel(Point(9, 6)).a, 0);
    }

    SpriteColorRamp ramps[kSpritePartCount];
    // All image pixels hold index 1, which comes out as the ramp's end colour. The pixels are
    // opaque, so this draw replaces the earlier one on the same target.
    ramps[0] = SpriteColorRamp{Color(0, 0, 0, 255), Color(200, 100, 0, 255), 0, 1};
    sprite->drawFrame(target, nullptr, Point(10, 10), 0, 0, 0, ramps);
    {
        ImageLock lock(target);
        EXPECT_EQ(target.getPixel(Point(7, 6)), Color(200, 100, 0, 255));
    }
    // The shared palette stays as it was.
    EXPECT_EQ(animation->palette(0).colors()[1], Color(40, 50, 60, 255));
    // The image must still point at the animation's palette, or a later draw without ramps would
    // keep the ramp's colours.
    EXPECT_EQ(cell.parts[0].image->palette(), animation->paletteRef(0).get());
    // A place beyond the int range (extents from a damaged file) draws nothing.
    cell.extents = Rect(INT32_MAX - 1, 0, INT32_MAX, 1);
    // The left edge would be 10 + 2147483646, which is above the largest 32-bit int. A fresh
    // target lets the loop demand that not one pixel changed.
    Image32 clean(Point(20, 20));
    sprite->drawFrame(clean, nullptr, Point(10, 10), 0, 0, 0, nullptr);
    {
        ImageLock lock(clean);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) ASSERT_EQ(clean.getPixel(Point(x, y)), Color()) << x << "," << y;
    }
    // Nothing happens for cells that do not exist.
    sprite->drawFrame(target, nullptr, Point(0, 0), 0, 1, 0, nullptr);
    // The sprite has one animation with one frame and one direction, so only index 0 is valid; 1
    // above and 3 here must both be turned away.
    sprite->drawFrame(target, nullptr, Point(0, 0), 3, 0, 0, nullptr);
}

}  // namespace
