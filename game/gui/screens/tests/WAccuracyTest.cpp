/*
 * Drives the accuracy pop-up of the game bar as a player would: a right click on a sentry box
 * opens it, a click on a choice or elsewhere closes it. What it did is read from two places, the
 * bar's children for whether it is still open and the client's command queue for what was ordered.
 * Input takes effect through flush(), so each check comes after one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Language.h"
#include "engine/gui/WButton.h"
#include "engine/gui/tests/PressCounter.h"
#include "game/gui/screens/WAccuracy.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/net/NetCommand.h"

namespace {

class AccuracyWindowTest : public gamemaintest::GameMainTest {
protected:
    AccuracyWindowTest() {
        Language::resetForTests();
        // The pop-up takes its width of 44 from this picture, which has to be served before a
        // right click opens the window.
        files.set("gui/back/accuracy.zar", controltest::zarImage(Point(44, 70)));
        bar = main->gameBar;
        unit->actor = false;
    }
    ~AccuracyWindowTest() override { Language::resetForTests(); }

    // Adds a unit to player 1 and remembers it in members, so a later case can deselect it. Each
    // one stands 2 further along x than the last: 20, 22, 24.
    worldtest::TestUnit* addMember(bool alive, bool chosen) {
        auto* member = worldtest::TestUnit::create(Vector3(20.0f + 2.0f * members.size(), 0.0f, 20.0f));
        member->alive = alive;
        if (chosen) member->mapFlags |= MapObject::kMarked;
        worldtest::give(*world, member, 1);
        members.push_back(member);
        return member;
    }
    WAccuracy* openWindow() const {
        for (WWindow* child = bar->firstChild(); child != nullptr; child = child->next()) {
            if (auto* found = dynamic_cast<WAccuracy*>(child)) return found;
        }
        return nullptr;
    }
    /// A right click on the middle sentry box, as the player opens it.
    WAccuracy* rightClickSentry() {
        WSpecialCheckBox* box = bar->sentryBoxes[1];
        box->onMousePress(Point(1, 1), 2, 0);
        box->onMouseRelease(Point(1, 1), 2, 0);
        flush();
        return openWindow();
    }
    Point onScreen(WAccuracy* window, Point local) const {
        const Point origin = window->screenOrigin();
        return Point(origin.x + local.x, origin.y + local.y);
    }
    std::vector<std::pair<std::uint16_t, std::uint32_t>> sentAccuracies() const {
        std::vector<std::pair<std::uint16_t, std::uint32_t>> sent;
        // Other commands are passed over here, which is why the tests also compare queuedCount()
        // to prove that nothing else was queued.
        for (const NetCommand& c : client.commandQueue()) {
            if (c.opcode == NetCommand::SetSentryAccuracy) sent.emplace_back(c.actor, c.value());
        }
        return sent;
    }
    std::size_t queuedCount() const { return client.commandQueue().size(); }

    WGameBar* bar = nullptr;
    std::vector<worldtest::TestUnit*> members;
};

TEST_F(AccuracyWindowTest, theFourLabelsCarryTheirValuesAndBandColours) {
    WAccuracy* window = rightClickSentry();
    ASSERT_NE(window, nullptr);
    // The pop-up is placed from the first sentry box, 32 to its right and level with its top,
    // although the click landed on the middle one.
    const Point expectedCorner(bar->sentryBoxes[0]->topLeft().x + 32, bar->sentryBoxes[0]->topLeft().y);
    EXPECT_EQ(window->topLeft(), expectedCorner);
    EXPECT_EQ(window->width(), 44);
    // The choices are 32 wide and 13 high, and their tops step by 14: 10, 24, 38, 52.
    struct Case {
        const char* label;
        std::int32_t value;
        Rect rect;
        std::uint8_t r, g, b;
    } const cases[] = {
        {"95%", 95, Rect(6, 10, 38, 23), 192, 212, 0},
        {"66%", 66, Rect(6, 24, 38, 37), 220, 182, 0},
        {"33%", 33, Rect(6, 38, 38, 51), 248, 118, 0},
        {"1%", 1, Rect(6, 52, 38, 65), 248, 0, 0},
    };
    WWindow* child = window->firstChild();
    std::vector<WButton*> buttons;
    for (; child != nullptr; child = child->next()) {
        if (auto* button = dynamic_cast<WButton*>(child)) buttons.push_back(button);
    }
    ASSERT_EQ(buttons.size(), 4u);
    for (const Case& c : cases) {
        // Matched by label, so the order in which the window creates its buttons does not matter.
        WButton* button = nullptr;
        for (WButton* b : buttons) {
            if (b->label() == c.label) button = b;
        }
        ASSERT_NE(button, nullptr) << c.label;
        EXPECT_EQ(button->id, c.value) << c.label;
        EXPECT_EQ(button->rect(), c.rect) << c.label;
        const ColorVector& colour = button->textColor();
        EXPECT_NEAR(colour.r * 255.0f, c.r, 0.01f) << c.label;
        EXPECT_NEAR(colour.g * 255.0f, c.g, 0.01f) << c.label;
        EXPECT_NEAR(colour.b * 255.0f, c.b, 0.01f) << c.label;
    }
}

TEST_F(AccuracyWindowTest, aChoiceSendsItsValueForTheSelectedLivingMembersAndCloses) {
    struct Case {
        const char* name;
        bool withMembers;
        // A point inside the wanted choice, local to the window: y 58 lies in the 1% row (52 to
        // 65), y 15 in the 95% row and y 30 in the 66% row.
        Point choice;
        std::uint32_t value;
    } const cases[] = {
        {"1% sends 1, not 0", true, Point(20, 58), 1},
        {"95%", true, Point(20, 15), 95},
        {"nothing selected", false, Point(20, 30), 66},
    };
    for (const Case& c : cases) {
        // Members of earlier cases stay in the World, so they are deselected first; otherwise the
        // second case would also send for the two chosen in the first.
        for (worldtest::TestUnit* m : members) m->mapFlags &= static_cast<std::uint8_t>(~MapObject::kMarked);
        std::vector<std::uint16_t> expected;
        if (c.withMembers) {
            expected.push_back(addMember(true, true)->getHandle().index);
            addMember(false, true);  // dead: left out
            addMember(true, false);  // not selected: left out
            expected.push_back(addMember(true, true)->getHandle().index);
        }
        // Emptied before the click so that only this choice's commands are counted; the accessor
        // returns a const queue, hence the cast.
        const_cast<std::vector<NetCommand>&>(client.commandQueue()).clear();
        WAccuracy* window = rightClickSentry();
        ASSERT_NE(window, nullptr) << c.name;
        click(onScreen(window, c.choice));
        flush();
        EXPECT_EQ(openWindow(), nullptr) << c.name;
        // Commands are expected in the order the members were added. With nobody selected the list
        // is empty, yet the window must still close.
        std::vector<std::pair<std::uint16_t, std::uint32_t>> wanted;
        for (std::uint16_t actor : expected) wanted.emplace_back(actor, c.value);
        EXPECT_EQ(sentAccuracies(), wanted) << c.name;
        EXPECT_EQ(queuedCount(), wanted.size()) << c.name;
    }
}

TEST_F(AccuracyWindowTest, aPressOutsideClosesSendsNothingAndDoesNotReachTheWindowBeneath) {
    addMember(true, true);
    world->turnMode = 0;
    bar->tickAll();
    auto* beneath = new controltest::PressCounter(bar, Rect(100, 60, 160, 100));
    const Point spot(beneath->screenOrigin().x + 5, beneath->screenOrigin().y + 5);
    click(spot);
    flush();
    // This first press proves that the spot really hits the counter, so an unchanged count later
    // means the pop-up kept the press.
    ASSERT_EQ(beneath->presses, 1) << "without the pop-up the window beneath takes the press";

    WAccuracy* window = rightClickSentry();
    ASSERT_NE(window, nullptr);
    const_cast<std::vector<NetCommand>&>(client.commandQueue()).clear();
    click(spot);
    flush();
    EXPECT_EQ(openWindow(), nullptr);
    EXPECT_EQ(queuedCount(), 0u);
    EXPECT_EQ(beneath->presses, 1) << "the press only closed the pop-up";
    click(spot);
    flush();
    EXPECT_EQ(beneath->presses, 2) << "and the next one goes through again";

    // A press on the window's own picture, off the choices, closes it the same way.
    window = rightClickSentry();
    ASSERT_NE(window, nullptr);
    // Inside the 44 x 70 picture, but right of the choices, which end at x 38, and above the
    // first, which starts at y 10.
    click(onScreen(window, Point(42, 2)));
    flush();
    EXPECT_EQ(openWindow(), nullptr);
    EXPECT_EQ(queuedCount(), 0u);
}

}  // namespace
