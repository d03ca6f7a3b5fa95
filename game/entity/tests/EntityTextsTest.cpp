// Entity texts: floating and combat texts, report lines, debug text and the
// currency tests.

#include <gtest/gtest.h>

#include <string>

#include "game/entity/Entity.h"
#include "game/world/WorldLog.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using worldtest::RecordingHandler;
using worldtest::ScopedWorld;

// Exercises the texts an entity produces, and the currency checks made on its name, with one
// registered entity whose names the tests can change. The fixture's World starts without a
// handler, so text printed then waits in the queue. Tests that need a game window point the
// World's handler at a local recorder and read back what reached it, while a warning capture
// collects the logged lines.
class EntityTextsTest : public ::testing::Test {
protected:
    // The queue is reached through free functions, not through the World, so it is emptied on both
    // sides of a test to keep waiting texts from leaking into the next.
    void SetUp() override {
        clearEntityTextQueueForTests();
        guard = Entity::createRegistered();
        guard->className = "Actor";
        guard->displayName = "Guard";
    }
    void TearDown() override { clearEntityTextQueueForTests(); }

    ScopedWorld world;
    Entity* guard = nullptr;
};

// The log line carries a source prefix and a newline that the speech text lacks; `%%` comes out as
// a single percent sign in both.
TEST_F(EntityTextsTest, printLogsThePrefixedLineAndShowsItInCyan) {
    RecordingHandler handler;
    world->handler = &handler;
    testsupport::WarningCapture warnings;
    guard->print("cannot reach %s (%d%%)", "door", 40);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.lines()[0], "game/entity/entity(1311): warning: Actor: Guard: cannot reach door (40%)\n");
    ASSERT_EQ(handler.speech.size(), 1u);
    EXPECT_EQ(handler.speech[0].text, "Actor: Guard: cannot reach door (40%)");
    EXPECT_EQ(handler.speech[0].entity, guard->getHandle());
    EXPECT_EQ(handler.speech[0].colour, Color::cyan.word());
}

// If the name were pasted into the format string, its `%s` would be taken as a conversion with no
// argument to match.
TEST_F(EntityTextsTest, percentSignsInTheNamePrintAsTheyStand) {
    testsupport::WarningCapture warnings;
    guard->displayName = "100%s";
    guard->print("x");
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.lines()[0], "game/entity/entity(1311): warning: Actor: 100%s: x\n");
    EXPECT_EQ(queuedEntityTextCount(), 1u) << "no game window: the text waits";
}

// Each call ends its message with a newline and also logs one warning, hence two lines and a count
// of 2.
TEST_F(EntityTextsTest, debugTextKeepsTheMessagesWithoutThePrefix) {
    testsupport::WarningCapture warnings;
    guard->appendDebugText("first %d", 1);
    guard->appendDebugText("second");
    EXPECT_EQ(std::string(guard->debugText.c_str()), "first 1\nsecond\n");
    EXPECT_EQ(warnings.count(), 2u);
}

// The first pair is sent with no handler set; the later counts of 1 show that it is not delivered
// afterwards.
TEST_F(EntityTextsTest, floatingAndCombatTextsGoToTheGameWindowWhenThereIsOne) {
    guard->sayText(String("Halt!"), Color::white);
    guard->postCombatText(String("-5"), 1, 5, Color::red);
    RecordingHandler handler;
    world->handler = &handler;
    guard->sayText(String("Halt!"), Color::white);
    guard->postCombatText(String("-5"), 1, 5, Color::red);
    ASSERT_EQ(handler.popups.size(), 1u);
    EXPECT_EQ(handler.popups[0].text, "Halt!");
    EXPECT_EQ(handler.popups[0].entity, guard->getHandle());
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0].colour, Color::red.word());
    EXPECT_EQ(handler.kinds[0], 1005);
}

// The class name stays "Actor" throughout, and the match is case-sensitive: "pullTabs" passes,
// "PullTabs" does not.
TEST_F(EntityTextsTest, currencyItemsAreKnownByTheirDisplayNameAlone) {
    EXPECT_FALSE(guard->isPullTabs());
    guard->displayName = "pullTabs";
    EXPECT_TRUE(guard->isPullTabs());
    EXPECT_FALSE(guard->isScrip());
    guard->displayName = "scripQEL";
    EXPECT_TRUE(guard->isScrip());
    guard->displayName = "PullTabs";
    EXPECT_FALSE(guard->isPullTabs());
}

}  // namespace
