// Qualified numbers: rolls between the bounds in either order, and tests
// that always consume one draw.

#include <gtest/gtest.h>

#include "game/entity/QualifiedNumber.h"
#include "game/world/WorldLog.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

// Checks rolls and comparisons of qualified numbers against the random generator of a scoped
// World. The tests set that generator's seed themselves, so two series of rolls can be compared
// draw for draw and the number of draws can be proved. The entity text queue is emptied after each
// test, so nothing queued by one reaches the next.
class QualifiedNumberTest : public ::testing::Test {
protected:
    void TearDown() override { clearEntityTextQueueForTests(); }
    worldtest::ScopedWorld world;
};

TEST_F(QualifiedNumberTest, equalBoundsAlwaysRollThemselves) {
    const QualifiedNumber five{QualifiedNumber::Exactly, 5, 5};
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(rollQualifiedNumber(five), 5);
        EXPECT_TRUE(testQualifiedNumber(five, 5));
    }
}

TEST_F(QualifiedNumberTest, boundsInEitherOrderRollTheSameRange) {
    world->getRandom().seed = 1234;
    std::vector<int> forward;
    for (int i = 0; i < 100; ++i) forward.push_back(rollQualifiedNumber(QualifiedNumber{0, 2, 10}));
    // Setting the seed back to 1234 replays the same draws, so roll i with the bounds 10 and 2
    // must equal roll i with 2 and 10.
    world->getRandom().seed = 1234;
    for (int i = 0; i < 100; ++i) {
        const int r = rollQualifiedNumber(QualifiedNumber{0, 10, 2});
        EXPECT_EQ(r, forward[static_cast<std::size_t>(i)]);
        EXPECT_GE(r, 2);
        EXPECT_LE(r, 10);
    }
}

TEST_F(QualifiedNumberTest, modesCompareWithTheRoll) {
    // With both bounds at 5 the roll can only be 5, which puts the tested value right beside the
    // limit: 4 is less than 5, while 5 itself satisfies neither LessThan nor MoreThan.
    EXPECT_TRUE(testQualifiedNumber(QualifiedNumber{QualifiedNumber::LessThan, 5, 5}, 4));
    EXPECT_FALSE(testQualifiedNumber(QualifiedNumber{QualifiedNumber::LessThan, 5, 5}, 5));
    EXPECT_TRUE(testQualifiedNumber(QualifiedNumber{QualifiedNumber::MoreThan, 5, 5}, 6));
    EXPECT_FALSE(testQualifiedNumber(QualifiedNumber{QualifiedNumber::MoreThan, 5, 5}, 5));
    EXPECT_EQ(QualifiedNumber(), (QualifiedNumber{0, 1, 1}));
    EXPECT_EQ(QualifiedNumber::cleared(), (QualifiedNumber{0, 0, 0}));
}

TEST_F(QualifiedNumberTest, unknownModeIsLoggedAnswersFalseAndStillDraws) {
    testsupport::WarningCapture warnings;
    world->getRandom().seed = 77;
    EXPECT_FALSE(testQualifiedNumber(QualifiedNumber{3, 1, 9}, 4));
    EXPECT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(warnings.contains("invalid qualified number mode"));
    // A separate generator with the same seed, advanced once, gives the seed the World must hold
    // now. A refused mode that skipped its draw would shift every number drawn after it.
    Random expected(77);
    expected.next();
    EXPECT_EQ(world->getRandom().seed, expected.seed);
}

}  // namespace
