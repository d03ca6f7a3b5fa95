// The world log and the entity-text queue.

#include <gtest/gtest.h>

#include <string>

#include "game/world/World.h"
#include "game/world/WorldLog.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using worldtest::RecordingHandler;
using worldtest::ScopedWorld;

// The queue is not part of a World and outlives the one a test creates. It is emptied before each
// test so that earlier texts cannot change the counts, and again afterwards so that nothing leaks
// into other suites.
class WorldLogTest : public ::testing::Test {
protected:
    void SetUp() override { clearEntityTextQueueForTests(); }
    void TearDown() override { clearEntityTextQueueForTests(); }
};

TEST_F(WorldLogTest, singlePlayerLineIsTheTextAlone) {
    ScopedWorld world;
    RecordingHandler handler;
    world->handler = &handler;
    testsupport::WarningCapture warnings;
    // The doubled percent sign shows that the text is formatted exactly once: 50 and "Guard"
    // become "50% of Guard".
    worldLog("%d%% of %s", 50, "Guard");
    ASSERT_EQ(warnings.count(), 1u);
    // The warning carries the source prefix and a line end, while the handler below gets the bare
    // text.
    EXPECT_EQ(warnings.lines()[0], "game/world/world(1148): warning: 50% of Guard\n");
    ASSERT_EQ(handler.speech.size(), 1u);
    EXPECT_EQ(handler.speech[0].text, "50% of Guard");
    EXPECT_TRUE(handler.speech[0].entity.isNull());
    EXPECT_EQ(handler.speech[0].colour, 0xFFFFFF00u) << "yellow: red and green full, alpha 255";
}

TEST_F(WorldLogTest, multiplayerLineCarriesTheTick) {
    ScopedWorld world;
    world->multiplayer = 1;
    world->tickCount = 812;
    testsupport::WarningCapture warnings;
    worldLog("player %s joined", "Ann");
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.lines()[0], "game/world/world(1148): warning: player Ann joined. Tick: 812\n");
}

// Three texts are posted with no handler and wait. The fourth is posted with one in place, and
// after it all four have arrived, oldest first, with none left queued.
TEST_F(WorldLogTest, textsWaitForAGameWindowAndArriveInOrder) {
    ScopedWorld world;
    postEntityText(EntityHandle{1, 0}, String("one"), 1);
    postEntityText(EntityHandle{2, 0}, String("two"), 2);
    postEntityText(EntityHandle{3, 0}, String("three"), 3);
    EXPECT_EQ(queuedEntityTextCount(), 3u);
    RecordingHandler handler;
    world->handler = &handler;
    postEntityText(EntityHandle{4, 0}, String("four"), 4);
    ASSERT_EQ(handler.speech.size(), 4u);
    EXPECT_EQ(handler.speech[0].text, "one");
    EXPECT_EQ(handler.speech[1].text, "two");
    EXPECT_EQ(handler.speech[2].text, "three");
    EXPECT_EQ(handler.speech[3].text, "four");
    EXPECT_EQ(handler.speech[3].entity, (EntityHandle{4, 0}));
    EXPECT_EQ(queuedEntityTextCount(), 0u);
}

TEST_F(WorldLogTest, aRefusedOldestTextKeepsTheQueueButANewTextMayPass) {
    ScopedWorld world;
    postEntityText(EntityHandle(), String("old"), 0);
    postEntityText(EntityHandle(), String("older not"), 0);
    RecordingHandler handler;
    // Only "old" is refused, yet "older not" stays queued too: delivery stops at the first
    // refusal, so no queued text overtakes an older one. The newly posted text is still offered
    // and does not join the queue.
    handler.refuse = [](const std::string& t) { return t == "old"; };
    world->handler = &handler;
    postEntityText(EntityHandle(), String("new"), 0);
    ASSERT_EQ(handler.speech.size(), 1u);
    EXPECT_EQ(handler.speech[0].text, "new");
    ASSERT_EQ(queuedEntityTextCount(), 2u);
    EXPECT_EQ(std::string(queuedEntityText(0).text.c_str()), "old");
    EXPECT_EQ(std::string(queuedEntityText(1).text.c_str()), "older not");
}

TEST_F(WorldLogTest, textsQueueWithoutAWorldAndTheQueueIsBounded) {
    World* previous = theWorld;
    theWorld = nullptr;
    // Posting five more than the limit pushes out "0" to "4", which leaves "5" at the front.
    for (std::size_t i = 0; i < kEntityTextQueueLimit + 5; ++i) {
        String t;
        t.format("%d", static_cast<int>(i));
        postEntityText(EntityHandle(), t, 0);
    }
    // The global is put back before the first ASSERT, because a failing ASSERT returns at once and
    // would leave it null for later tests.
    theWorld = previous;
    ASSERT_EQ(queuedEntityTextCount(), kEntityTextQueueLimit);
    EXPECT_EQ(std::string(queuedEntityText(0).text.c_str()), "5") << "the oldest went first";
}

TEST_F(WorldLogTest, textColoursArePackedFromFloatChannels) {
    EXPECT_EQ(packTextColour(ColorVector::cyan), Color::cyan.word());
    // Channels are clamped to 0..1 and scaled to 255 with the fraction dropped: red 2.0 gives 255,
    // green -1.0 gives 0 and blue 0.5 gives 127. Color takes blue first, then green, red and
    // alpha.
    EXPECT_EQ(packTextColour(ColorVector(2.0f, -1.0f, 0.5f)), Color(127, 0, 255, 255).word());
}

}  // namespace
