// The recruit screens' frame: rows hire and dismiss on a right click, the
// strip hires into the first free slot and dismisses on a right click, the
// sort goes by rank (by cost in a points game) with the dead last, the view
// button opens the character window inside the screen, and the World is
// paused while the screen exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gui/WButton.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/map/MapEntity.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WPortraitWindow.h"
#include "game/gui/screens/WRecruit.h"
#include "game/net/Client.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/gui/ScreenDriver.h"

namespace {

/// A candidate whose rank and life the test sets.
class RankedUnit : public worldtest::TestUnit {
public:
    // The sort reads rank, value and life through the unit's virtual methods, so plain fields are
    // enough to steer it without real character data.
    std::int32_t getRank() override { return rank; }
    std::int32_t getValueBase() override { return value; }
    std::int32_t getCount() override { return 1; }
    std::int32_t rank = 0;
    std::int32_t value = 0;
};

/// A squad screen whose members stay listed, as the multiplayer one's do:
/// a member's row offers dismissal, a free candidate's hiring.
class SquadScreen : public WRecruit {
public:
    // The limit goes to the base as an argument because the base constructor cannot reach this
    // class's maxMembers override; the member of the same name is set after the base is built.
    SquadScreen(WWindow* parent, Client& client, std::int32_t limit)
        : WRecruit(parent, client, false, String(), limit), limit(limit) {}

    // Sets the buttons from membership: with a limit of 1 and one member, that member's row allows
    // dismissal, and a free candidate's row allows neither.
    void onCandidateSelected(EntityHandle candidate) override {
        const bool member = isMember(candidate);
        hireButton->setEnabled(!member && memberCount() < maxMembers());
        dismissButton->setEnabled(member);
        showCandidate(candidate);
    }
    std::int32_t memberCount() override { return static_cast<std::int32_t>(squad.size()); }
    // An empty or invalid slot gives a null handle, so the strip may ask about positions beyond
    // the last member.
    EntityHandle memberAt(std::int32_t slot) override {
        return slot >= 0 && slot < memberCount() ? squad[static_cast<std::size_t>(slot)] : EntityHandle();
    }
    // The strip shows its full number of slots whatever the limit is; the positions from
    // maxMembers() upwards are the closed ones.
    std::int32_t slotCount() override { return WPortraitWindow::kSlots; }
    std::int32_t maxMembers() override { return limit; }
    // Records the slot the frame asked for but appends the candidate at the end, which keeps the
    // squad free of gaps. A null selection or an existing member is ignored. The limit is not
    // checked here, so a frame that hires past it shows up in squad. Sorting afterwards refreshes
    // the rows.
    void hire(std::int32_t slot) override {
        hiredInto.push_back(slot);
        const EntityHandle candidate = selectedCandidate();
        if (!candidate.isNull() && !isMember(candidate)) squad.push_back(candidate);
        sortCandidates();
    }
    // Later members move down one slot: dismissing slot 0 of two makes the former slot 1 the new
    // slot 0.
    void dismiss(std::int32_t slot) override {
        if (slot < 0 || slot >= memberCount()) return;
        squad.erase(squad.begin() + slot);
        sortCandidates();
    }
    bool isMember(EntityHandle h) const { return std::find(squad.begin(), squad.end(), h) != squad.end(); }

    std::int32_t limit;
    std::vector<EntityHandle> squad;
    // The slots requested by the frame, kept even when the hire adds nobody, so a test can tell a
    // click that was ignored from one that had no effect.
    std::vector<std::int32_t> hiredInto;
};

class RecruitFrameTest : public controltest::ControlTest {
protected:
    // The world member is already built when this body runs, so the players can be added to it.
    RecruitFrameTest() {
        manager.setSize(Point(800, 600));
        worldtest::makePlayers(*world, 2);
        // The small buttons' faces give them their size, and a click its place.
        for (int face = 0; face < 11; ++face) serveStarterFile("gui/btn/small/" + std::to_string(face) + ".zar");
    }
    ~RecruitFrameTest() override {
        // The screen refers to the client and holds the world paused, so it goes before those
        // members do. Deleting null is harmless for tests that never open one.
        delete screen;
        inGameScreenFactories() = InGameScreenFactories();
    }

    // Adds a unit to the world but not to a list; open or the test itself offers it to the screen.
    RankedUnit* candidate(std::int32_t rank, bool alive = true) {
        auto* unit = worldtest::TestUnit::create<RankedUnit>(Vector3(10.0f, 0.0f, 10.0f), Integer3(1, 4, 1), false);
        unit->rank = rank;
        unit->alive = alive;
        return unit;
    }
    // Candidates are filled in after construction, and sortCandidates then builds the rows from
    // them. It does not delete an earlier screen, so a test opens one at a time.
    void open(std::int32_t limit, const std::vector<RankedUnit*>& offered) {
        screen = new SquadScreen(&manager, client, limit);
        for (RankedUnit* unit : offered) screen->candidates.push_back(unit->getHandle());
        screen->sortCandidates();
    }
    void serveStarterFile(const std::string& relative) {
        std::ifstream in(QEL_STARTER_DATA "/" + relative, std::ios::binary);
        files.set(relative, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    static Point middleOf(WWindow* window) {
        // Screen coordinates, as the mouse uses them: a 40 by 20 window at (100, 50) gives (120,
        // 60).
        const Point origin = window->screenOrigin();
        return Point(origin.x + window->width() / 2, origin.y + window->height() / 2);
    }
    // Worked out anew for each press, since a hire or a dismissal sorts the list and may move the
    // row.
    Point rowPoint(EntityHandle of) { return middleOf(screen->list->itemAt(screen->rowOf(of))); }
    Point slotPoint(std::int32_t slot) {
        return middleOf(screen->portraitStrip->portraits[static_cast<std::size_t>(slot)]);
    }
    /// A left click on the candidate's row, as a person chooses one.
    void chooseRow(EntityHandle of) {
        WListItem* row = screen->list->itemAt(screen->rowOf(of));
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(driver.click(*row)) << "the row lies under another window";
        flush();
    }

    worldtest::ScopedWorld world;
    Client client;
    // Owned by the fixture. A test that deletes it early must set it to null, or the destructor
    // would delete it again.
    SquadScreen* screen = nullptr;
    guidrive::ScreenDriver driver{manager};
};

TEST_F(RecruitFrameTest, aRightClickOnARowHiresACandidateAndDismissesAMember) {
    RankedUnit* ada = candidate(3);
    RankedUnit* bo = candidate(2);
    open(6, {ada, bo});

    press(rowPoint(ada->getHandle()), 2);
    flush();
    EXPECT_EQ(screen->squad, std::vector<EntityHandle>{ada->getHandle()});
    EXPECT_EQ(screen->shownCandidate, ada->getHandle()) << "the hired one is on show";
    EXPECT_NE(ada->mapFlags & MapEntity::kMarked, 0) << "and carries the selected mark";

    // The same gesture on the same row. Its meaning changes because the first click made the
    // candidate a member.
    press(rowPoint(ada->getHandle()), 2);
    flush();
    EXPECT_TRUE(screen->squad.empty()) << "a member's row dismisses it";
    // Sorting after the dismissal must not lose the selection, which follows the candidate and not
    // the row number.
    EXPECT_EQ(screen->list->getSelectedIndex(), screen->rowOf(ada->getHandle()));
}

TEST_F(RecruitFrameTest, aFullSquadHiresNothingFromARightClick) {
    RankedUnit* ada = candidate(3);
    RankedUnit* bo = candidate(2);
    // With a limit of 1 the first hire fills the squad, so the second right click has to be held
    // back by the frame, as hire itself would accept it.
    open(1, {ada, bo});
    press(rowPoint(ada->getHandle()), 2);
    flush();
    ASSERT_EQ(screen->squad.size(), 1u);
    press(rowPoint(bo->getHandle()), 2);
    flush();
    EXPECT_FALSE(screen->hireButton->isEnabled());
    EXPECT_EQ(screen->squad, std::vector<EntityHandle>{ada->getHandle()});
}

TEST_F(RecruitFrameTest, anEmptyStripSlotHiresIntoTheFirstFreeSlotAndClosedSlotsDoNothing) {
    RankedUnit* ada = candidate(3);
    RankedUnit* bo = candidate(2);
    open(5, {ada, bo});
    // Put in directly, without going through hire, so that hiredInto stays empty for the checks
    // below.
    screen->squad.push_back(ada->getHandle());
    // Hiring from the strip takes the selected candidate, so one has to be chosen first.
    chooseRow(bo->getHandle());
    ASSERT_EQ(screen->shownCandidate, bo->getHandle());

    // Slots count from zero: a limit of 5 opens slots 0 to 4, which makes slot 5 the first closed
    // one.
    press(slotPoint(5), 1);
    flush();
    EXPECT_TRUE(screen->hiredInto.empty()) << "slot 5 is past the limit of 5";
    press(slotPoint(4), 1);
    flush();
    // Slot 4 was clicked, but with one member in slot 0 the first free slot is 1.
    EXPECT_EQ(screen->hiredInto, std::vector<std::int32_t>{1}) << "not into the clicked slot";
    EXPECT_EQ(screen->squad, (std::vector<EntityHandle>{ada->getHandle(), bo->getHandle()}));
}

TEST_F(RecruitFrameTest, aLeftClickOnAMembersPortraitShowsItAndARightClickDismissesIt) {
    RankedUnit* ada = candidate(3);
    RankedUnit* bo = candidate(2);
    open(6, {ada, bo});
    screen->squad = {ada->getHandle(), bo->getHandle()};
    // The squad was set behind the strip's back; a frame lets the portraits pick up the members
    // before they are clicked.
    screen->portraitStrip->tick();

    press(slotPoint(1), 1);
    flush();
    EXPECT_EQ(screen->shownCandidate, bo->getHandle());
    // Showing a member from the strip clears the list's selection, so the two cannot point at
    // different candidates.
    EXPECT_EQ(screen->list->getSelectedIndex(), -1);
    EXPECT_FALSE(screen->hireButton->isEnabled());
    EXPECT_TRUE(screen->dismissButton->isEnabled()) << "the leader is not fixed here";

    press(slotPoint(1), 2);
    flush();
    EXPECT_EQ(screen->squad, std::vector<EntityHandle>{ada->getHandle()});
}

TEST_F(RecruitFrameTest, candidatesSortByRankOrByCostWithTheDeadAlwaysLast) {
    struct Case {
        bool pointsMode;
        std::int32_t rank[5];
        std::int32_t value[5];
    } const cases[] = {
        // Rank orders the candidates; their worth does not.
        {false, {9, 1, 0, 5, 3}, {0, 900, 0, 10, 500}},
        // Cost (value / 10 points) orders them in a points game, the cheapest
        // first; rank does not.
        {true, {0, 9, 0, 5, 8}, {900, 500, 0, 10, 200}},
    };
    // Units 0 and 2 are dead and carry the extremes: rank 9 is the highest in the first case and
    // value 0 the lowest in the second, yet both must come after the living.
    const bool alive[5] = {false, true, false, true, true};
    for (const Case& c : cases) {
        std::vector<RankedUnit*> offered;
        for (int i = 0; i < 5; ++i) {
            RankedUnit* unit = candidate(c.rank[i], alive[i]);
            unit->value = c.value[i];
            offered.push_back(unit);
        }
        delete screen;
        screen = new SquadScreen(&manager, client, 6);
        // Set before the sort, which reads it to choose the order and whether the rows show
        // points.
        screen->pointsMode = c.pointsMode;
        for (RankedUnit* unit : offered) screen->candidates.push_back(unit->getHandle());
        screen->sortCandidates();
        // Living 3, 4, 1 in that order either way, then the two dead in any order.
        ASSERT_EQ(screen->candidates.size(), 5u);
        // By rank, highest first, the living are 5, 3, 1. By cost, cheapest first, they are 10 /
        // 10 = 1, 200 / 10 = 20 and 500 / 10 = 50. Both give units 3, 4, 1.
        EXPECT_EQ(screen->candidates[0], offered[3]->getHandle()) << c.pointsMode;
        EXPECT_EQ(screen->candidates[1], offered[4]->getHandle()) << c.pointsMode;
        EXPECT_EQ(screen->candidates[2], offered[1]->getHandle()) << c.pointsMode;
        for (std::size_t i = 3; i < 5; ++i) EXPECT_FALSE(screen->candidates[i].resolve()->isAlive()) << i;
        ASSERT_EQ(screen->list->items().size(), 5u);
        auto* firstRow = dynamic_cast<WRecruitItem*>(screen->list->itemAt(0));
        ASSERT_NE(firstRow, nullptr);
        EXPECT_EQ(firstRow->portrait->getEntity(), offered[3]->getHandle()) << "the rows follow the order";
        EXPECT_EQ(firstRow->portrait->showPoints(), c.pointsMode);
    }
}

TEST_F(RecruitFrameTest, theViewButtonOpensTheCharacterWindowInsideTheScreenForTheShownCandidate) {
    RankedUnit* ada = candidate(3);
    open(6, {ada});
    chooseRow(ada->getHandle());
    // Starts with a null parent and mode -1, so a factory that is not called fails the checks
    // below.
    struct Opened {
        WWindow* parent = nullptr;
        EntityHandle unit;
        std::int32_t mode = -1;
    } opened;
    // Replaces the character window with a small plain one and notes the arguments. The lambda
    // refers to a local variable; the destructor clears the factories after the test.
    inGameScreenFactories().character = [&opened](WWindow* parent, EntityHandle unit, std::int32_t mode) {
        opened = {parent, unit, mode};
        auto* window = new WWindow(parent, Rect(0, 0, 10, 10));
        // Accepted at once, so the modal run returns.
        window->close(4);
        return window;
    };
    ASSERT_TRUE(driver.click(*screen->viewButton)) << "the View button lies under another window";
    flush();
    EXPECT_EQ(opened.parent, screen);
    EXPECT_EQ(opened.unit, ada->getHandle());
    EXPECT_EQ(opened.mode, 128);
}

TEST_F(RecruitFrameTest, theWorldIsPausedWhileTheScreenExists) {
    // Compared as a count and not as a flag, since other holders may have paused the world as
    // well.
    const std::int32_t before = world->pauseCount;
    open(6, {});
    EXPECT_EQ(world->pauseCount, before + 1);
    delete screen;
    // Cleared so that the fixture's destructor does not delete the screen a second time.
    screen = nullptr;
    EXPECT_EQ(world->pauseCount, before);
}

}  // namespace
