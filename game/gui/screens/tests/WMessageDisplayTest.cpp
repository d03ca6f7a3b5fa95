/*
 * Checks how the text box drops lines, on adding and on ticking, against the world's clock, which
 * the tests set by hand. Lines leave from the oldest end, for lack of time or of room. The display
 * that holds a current and a history box is checked for its layout only.
 */
#include <gtest/gtest.h>

#include "common/WTextBox.h"
#include "engine/gui/tests/ControlFixture.h"
#include "game/gui/screens/WMessageDisplay.h"
#include "game/world/tests/WorldFixture.h"

namespace {

String numberedLine(std::int32_t i) {
    String line;
    line.format("%d", static_cast<int>(i));
    return line;
}

// The scoped world supplies the clock that line expiry is measured against.
class MessageDisplayTest : public controltest::ControlTest {
protected:
    worldtest::ScopedWorld world;
};

TEST_F(MessageDisplayTest, theCurrentBoxDropsLinesByTheOldestExpiryAndByRoom) {
    auto* box = new WCurrentTextBox(&manager, Rect(0, 0, 300, 200));
    world->nextTickTime = 10.0f;
    box->addLine(String("gone at once"), 0.0f);
    EXPECT_TRUE(box->lines().empty()) << "a zero-second line in an empty box is dropped by the same call";

    box->addLine(String("long"), 5.0f);
    box->addLine(String("short"), 1.0f);
    // Added at 10, the lines expire at 15 and 11; at 12 only the younger one is due.
    world->nextTickTime = 12.0f;
    box->tick();
    EXPECT_EQ(box->lines().size(), 2u) << "the short line waits behind the older long one";
    // Exactly the expiry time of the older line, which already counts as expired.
    world->nextTickTime = 15.0f;
    box->tick();
    EXPECT_TRUE(box->lines().empty()) << "both have expired once the oldest has";

    // The lines that fit: count x line height + 5 below the height.
    const std::int32_t room = (200 - 5 - 1) / box->lineHeight();
    // The total must stay strictly below the height: at a line height of 13, 15 lines need 200 and
    // do not fit, so room is 14. Three lines too many push out 0, 1 and 2.
    for (std::int32_t i = 0; i < room + 3; ++i) box->addLine(numberedLine(i), 100.0f);
    ASSERT_EQ(static_cast<std::int32_t>(box->lines().size()), room);
    EXPECT_EQ(box->lines().front(), numberedLine(3)) << "the oldest go first";
    delete box;
}

TEST_F(MessageDisplayTest, aBoxAtMostFivePixelsHighDropsEveryLine) {
    // At height 5 even no lines would fail the room test, so dropping must stop at an empty list.
    for (const std::int32_t height : {0, 1, 5}) {
        auto* box = new WCurrentTextBox(&manager, Rect(0, 0, 300, height));
        box->addLine(String("line"), 100.0f);
        EXPECT_TRUE(box->lines().empty()) << "height " << height;
        delete box;
    }
}

TEST_F(MessageDisplayTest, theDisplayHidesItsHistoryAndResizingLeavesItsChildren) {
    auto* display = new WMessageDisplay(&manager, Rect(0, 0, 300, 155));
    EXPECT_EQ(display->current()->rect(), Rect(0, 0, 300, 155));
    // Half of 155, rounded down.
    EXPECT_EQ(display->history()->rect(), Rect(0, 0, 300, 77));
    EXPECT_FALSE(display->history()->isVisible());
    EXPECT_FALSE(display->historyShown());
    display->setRect(Rect(0, 0, 600, 40));
    EXPECT_EQ(display->current()->rect(), Rect(0, 0, 300, 155));
    EXPECT_EQ(display->history()->rect(), Rect(0, 0, 300, 77));
    delete display;
}

}  // namespace
