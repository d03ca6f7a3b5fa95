// Turn-based combat: groups by setting, order by key, turn ends, new cycles
// with the clock step, the time limit, the progress value and the "CT" record.
#include <gtest/gtest.h>

#include "common/Language.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/world/World.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"

using worldtest::ScopedWorld;
using worldtest::TestUnit;

namespace {

// Holds a world with player 1 human and player 2 run by the computer. Tests add units first and
// begin combat afterwards, since the groups are built from the squads at that moment.
class TurnTest : public ::testing::Test {
protected:
    void SetUp() override { worldtest::makePlayers(*world, 3, {1}); }

    /// A living actor of the player with perception p and the action point fraction f.
    TestUnit* unit(int player, int perception, float fraction = 1.0f) {
        // Each unit stands one world unit further along x (5, 6, 7 and so on), so that no two
        // share a place.
        TestUnit* u = TestUnit::create(Vector3(5.0f + static_cast<float>(count++), 0.0f, 5.0f));
        u->setPerception(perception);
        u->apFraction = fraction;
        // The points left and the fraction are separate fields of the test unit: changing
        // actionPoints later does not move apFraction, which the group keys are made from.
        u->attributes.derived.values[Derived::kMaxActionPoints] = 10;
        u->actionPoints = 10.0f;
        worldtest::give(*world, u, player);
        return u;
    }

    /// Two units of player 1 and a computer unit of player 2.
    struct TwoAgainstOne {
        TestUnit* a;
        TestUnit* b;
        TestUnit* enemy;
    };
    /// Two against one in combat begun with each squad acting as one group.
    TwoAgainstOne beginTwoAgainstOne() {
        // Perception 5 against 1 puts the squad's group ahead of the enemy's, so a and b act first
        // and the enemy's group has index 1.
        TestUnit* a = unit(1, 5);
        TestUnit* b = unit(1, 5);
        TestUnit* enemy = unit(2, 1);
        enemy->brain = true;
        // Setting 2 puts a and b into one group. The null handle means that nobody started the
        // fight, so no group gets the initiator's lead.
        world->gameSettings.turnBasedSingle = 2;
        world->beginTurnBasedCombat(EntityHandle(), false);
        return {a, b, enemy};
    }

    // Member counts in acting order, so one comparison checks both the grouping and the order.
    std::vector<std::size_t> groupSizes() {
        std::vector<std::size_t> sizes;
        for (const TurnGroup& g : world->turnGroups) sizes.push_back(g.members.size());
        return sizes;
    }

    ScopedWorld world;
    int count = 0;
};

// Runs the same five units through each setting: two actors and a vehicle of player 1, then two
// units of player 2. By squad, the two actors share a group, while the vehicle and both computer
// units get one each, hence 2, 1, 1, 1.
TEST_F(TurnTest, theSettingDecidesTheGroupsAndForceStartsBySquad) {
    struct Case {
        int setting;
        bool force;
        int mode;
        std::vector<std::size_t> sizes;
    };
    // Setting 0 starts nothing by itself; with force it gives the same mode and groups as setting
    // 2.
    const Case cases[] = {
        {0, false, 0, {}},
        {0, true, 2, {2, 1, 1, 1}},
        {1, false, 1, {1, 1, 1, 1, 1}},
        {2, false, 2, {2, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // Every case has a world of its own, made before its units because TestUnit::create
        // registers them with theWorld.
        ScopedWorld fresh;
        worldtest::makePlayers(*fresh, 3, {1});
        std::vector<TestUnit*> made;
        for (int i = 0; i < 5; ++i) {
            TestUnit* u = TestUnit::create(Vector3(5.0f + i, 0.0f, 5.0f));
            // Perception falls from 5 to 1 in order of creation, so the expected sizes can be
            // listed in that same order.
            u->setPerception(5 - i);
            u->apFraction = 1.0f;
            worldtest::give(*fresh, u, i < 3 ? 1 : 2);
            made.push_back(u);
        }
        // The third unit becomes a vehicle before combat begins. As an actor it would belong with
        // the other two, and the first group would have three members.
        made[2]->actor = false;
        made[2]->vehicleKind = true;
        fresh->gameSettings.turnBasedSingle = c.setting;
        fresh->beginTurnBasedCombat(EntityHandle(), c.force);
        EXPECT_EQ(fresh->turnMode, c.mode) << c.setting << c.force;
        std::vector<std::size_t> sizes;
        for (const TurnGroup& g : fresh->turnGroups) sizes.push_back(g.members.size());
        EXPECT_EQ(sizes, c.sizes) << c.setting << c.force;
    }
}

// A group's key is perception times the action point fraction, plus 100 for the initiator: 3 * 1 +
// 100 = 103 for slow, 9 * 1 = 9 for quick and 8 * 0.5 = 4 for half. The slowest unit therefore
// acts first when it starts the fight.
TEST_F(TurnTest, groupsActInDescendingKeyOrderWithTheInitiatorsGroupAheadByAHundred) {
    TestUnit* slow = unit(2, 3);
    TestUnit* quick = unit(2, 9);
    TestUnit* half = unit(2, 8, 0.5f);
    world->gameSettings.turnBasedSingle = 1;
    world->beginTurnBasedCombat(slow->getHandle(), false);
    ASSERT_EQ(world->turnGroups.size(), 3u);
    EXPECT_EQ(world->turnGroups[0].members.front(), slow->getHandle());
    EXPECT_FLOAT_EQ(world->turnGroups[0].key, 103.0f);
    EXPECT_EQ(world->turnGroups[1].members.front(), quick->getHandle());
    EXPECT_EQ(world->turnGroups[2].members.front(), half->getHandle());
    // Without the fraction the key would be 8 and the order still the same, so the key itself has
    // to be checked.
    EXPECT_FLOAT_EQ(world->turnGroups[2].key, 4.0f);
    EXPECT_TRUE(slow->havingTurn);
    EXPECT_FALSE(quick->havingTurn);
    EXPECT_EQ(quick->turnEnds, 0) << "waiting groups are stopped without ending a turn";
}

TEST_F(TurnTest, aBrainedUnitWithFullPointsWatchesUnlessTheInitiatorHasABrain) {
    for (bool initiatorBrain : {false, true}) {
        ScopedWorld fresh;
        worldtest::makePlayers(*fresh, 3, {1});
        TestUnit* starter = TestUnit::create(Vector3(3.0f, 0.0f, 3.0f));
        starter->brain = initiatorBrain;
        starter->setPerception(1);
        worldtest::give(*fresh, starter, 1);
        TestUnit* guard = TestUnit::create(Vector3(9.0f, 0.0f, 3.0f));
        guard->brain = true;
        guard->apFraction = 1.0f;
        worldtest::give(*fresh, guard, 2);
        // Building the group is enough to set the watch; no combat is begun. The first handle is
        // the member, the second the initiator whose brain is asked about.
        TurnGroup group(guard->getHandle(), starter->getHandle());
        EXPECT_EQ(guard->overwatch, !initiatorBrain);
    }
}

/// A view that is never on the unit and records whom it is asked to follow.
class FollowingView : public worldtest::RecordingHandler {
public:
    void focusEntity(Player*, EntityHandle entity) override { followed.push_back(entity); }
    Player* getViewingPlayer() override { return viewer; }
    Player* viewer = nullptr;
    std::vector<EntityHandle> followed;
};

// The drawing marks what the map shows; a run that is not drawn has no marks.
// The view must follow the same unit at a turn start either way.
TEST_F(TurnTest, theViewFollowsTheSameUnitAtATurnStartWhetherOrNotTheMapWasDrawn) {
    // Filled by the drawn pass and compared in the second one, so the drawn pass must come first.
    // Both passes register their units in the same order, which lets handles from two worlds be
    // compared.
    std::vector<EntityHandle> followedWhenDrawn;
    for (bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "not drawn");
        ScopedWorld fresh;
        worldtest::makePlayers(*fresh, 3, {1});
        FollowingView view;
        view.viewer = &fresh->players[1];
        fresh->handler = &view;
        TestUnit* own = TestUnit::create(Vector3(3.0f, 0.0f, 3.0f));
        own->setPerception(5);
        worldtest::give(*fresh, own, 1);
        TestUnit* enemy = TestUnit::create(Vector3(9.0f, 0.0f, 3.0f));
        enemy->setPerception(1);
        enemy->brain = true;
        worldtest::give(*fresh, enemy, 2);
        const std::uint8_t shown = drawn ? MapObject::kVisible : 0;
        // Adds the bit to the flags already set. In the pass that is not drawn, shown is 0 and the
        // flags stay as they were.
        own->mapFlags = static_cast<std::uint8_t>(own->mapFlags | shown);
        enemy->mapFlags = static_cast<std::uint8_t>(enemy->mapFlags | shown);
        fresh->gameSettings.turnBasedSingle = 2;
        fresh->beginTurnBasedCombat(EntityHandle(), false);
        ASSERT_FALSE(view.followed.empty());
        EXPECT_EQ(view.followed.front(), own->getHandle()) << "the human's unit starts and is followed";
        if (drawn)
            followedWhenDrawn = view.followed;
        else
            EXPECT_EQ(view.followed, followedWhenDrawn);
        // The view is declared after the world and so destroyed before it; the world must not keep
        // a pointer to it while it is torn down.
        fresh->handler = nullptr;
    }
}

// A squad's group keeps the turn until its last acting member ends. Ending a moves the turn to b
// inside group 0, and only ending b moves on to group 1.
TEST_F(TurnTest, aUnitEndingItsTurnLeavesItsSquadActingAndTheLastOnePassesTheTurn) {
    const auto [a, b, enemy] = beginTwoAgainstOne();
    ASSERT_EQ(world->turnGroups.size(), 2u);
    EXPECT_TRUE(world->canActNow(a->getHandle()));
    EXPECT_FALSE(world->canActNow(enemy->getHandle()));

    world->endTurn(a->getHandle());
    EXPECT_EQ(world->currentTurnGroup, 0);
    EXPECT_FALSE(a->havingTurn);
    EXPECT_EQ(a->turnEnds, 1);
    EXPECT_TRUE(b->havingTurn);
    EXPECT_EQ(b->turnEnds, 0);
    EXPECT_NE(b->mapFlags & MapObject::kMarked, 0) << "the next member to act is selected";

    // Taken after a has ended its turn, so the difference covers only the change of group: with
    // two groups the step is 7000 / 2 = 3500.
    const std::int64_t clock = world->gameClock;
    world->endTurn(b->getHandle());
    EXPECT_EQ(world->currentTurnGroup, 1);
    EXPECT_TRUE(enemy->havingTurn);
    EXPECT_EQ(world->gameClock, clock + 3500);
    EXPECT_EQ(world->currentTurnPlayer(), &world->players[2]);
}

// The group shrinks from two members to one but stays at index 0. Its current member must then be
// b, which moved from the second place to the first when a was taken out.
TEST_F(TurnTest, aUnitLeavingTheTurnOrderIsSkippedAndItsGroupKeepsItsPlace) {
    const auto [a, b, enemy] = beginTwoAgainstOne();
    ASSERT_EQ(groupSizes(), (std::vector<std::size_t>{2, 1}));
    world->leaveTurnOrder(a->getHandle());
    EXPECT_EQ(groupSizes(), (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(world->turnGroups[0].currentEntity(), b->getHandle());
    EXPECT_TRUE(world->canActNow(b->getHandle()));
}

// The last enemy leaving the fight ends it: a side left with nobody to fight
// (a neutral trader's unit) would otherwise take its turns for ever. An
// enemy whose brain never found the squad, or lost it, only ends its turns:
// it holds nobody in turns.
TEST_F(TurnTest, theFightEndsWhenNoHostileSideIsLeftInIt) {
    // Unasked leaves the enemy without an attached brain object. The other two attach one, whose
    // wantsCombatTurns is true for Fighting and false for Unaware.
    enum class Brain { Unasked, Fighting, Unaware };
    struct Case {
        const char* name;
        std::int8_t relation;
        bool enemyLeaves;
        Brain brain;
        std::int32_t modeAfter;
    } const cases[] = {
        {"an enemy still fights", -10, false, Brain::Unasked, 2},
        {"the enemy left", -10, true, Brain::Unasked, 0},
        {"a neutral side only", 0, false, Brain::Unasked, 0},
        {"an enemy alerted with a live foe", -10, false, Brain::Fighting, 2},
        {"an enemy that never found the squad", -10, false, Brain::Unaware, 0},
    };
    for (const Case& c : cases) {
        ScopedWorld fresh;
        worldtest::makePlayers(*fresh, 3, {1});
        fresh->players[1].info.team = 1;
        fresh->players[2].info.team = 2;
        // Relations are kept for each direction, so both are set: -10 makes the sides hostile, 0
        // neutral.
        fresh->setRelation(c.relation, 1, 2);
        fresh->setRelation(c.relation, 2, 1);
        const auto member = [&](int player, float x) {
            TestUnit* u = TestUnit::create(Vector3(x, 0.0f, 5.0f));
            u->attributes.derived.values[Derived::kMaxActionPoints] = 10;
            u->actionPoints = 10.0f;
            worldtest::give(*fresh, u, player);
            return u;
        };
        TestUnit* a = member(1, 5.0f);
        TestUnit* b = member(1, 6.0f);
        TestUnit* other = member(2, 7.0f);
        other->brain = true;
        if (c.brain != Brain::Unasked) {
            // Registered so that it has a handle to attach, but not filed in the map.
            TestUnit* mind = TestUnit::create(Vector3(), Integer3(1, 1, 1), false);
            mind->wantsCombatTurns = c.brain == Brain::Fighting;
            other->attached = mind->getHandle();
        }
        fresh->gameSettings.turnBasedSingle = 2;
        fresh->beginTurnBasedCombat(EntityHandle(), false);
        // Combat begins in every case, even with only a neutral side present; whether it goes on
        // is decided when a unit leaves.
        ASSERT_EQ(fresh->turnMode, 2) << c.name;
        if (c.enemyLeaves) fresh->leaveTurnOrder(other->getHandle());
        // One member of player 1 leaves in every case, which makes the world look again for
        // hostile sides. Player 1 still has b in the fight, so its own side does not run empty.
        fresh->leaveTurnOrder(a->getHandle());
        EXPECT_EQ(fresh->turnMode, c.modeAfter) << c.name;
        EXPECT_EQ(fresh->hostilesInCombat(), c.modeAfter != 0) << c.name;
        if (c.modeAfter == 0) {
            EXPECT_TRUE(fresh->turnGroups.empty()) << c.name;
            // With the fight over, b may act without waiting for a group's turn.
            EXPECT_TRUE(fresh->canActNow(b->getHandle())) << c.name;
        }
    }
}

// Follows three groups of one unit through a whole cycle. Each change of turn moves the clock by
// 7000 divided by the number of groups, cut to a whole number: 7000 / 3 gives 2333.
TEST_F(TurnTest, afterTheLastGroupTheDeadLeaveAndPointsRefillWithTheClockAtTrunc7000OverN) {
    TestUnit* a = unit(1, 5);
    TestUnit* b = unit(2, 4);
    TestUnit* c = unit(2, 3);
    // Computer units act only with a brain.
    b->brain = true;
    c->brain = true;
    world->gameSettings.turnBasedSingle = 1;
    world->beginTurnBasedCombat(EntityHandle(), false);
    ASSERT_EQ(world->turnGroups.size(), 3u);
    const std::int64_t start = world->gameClock;
    // Dies after the groups were built, so its group still counts in the first step and goes only
    // when the new cycle begins.
    c->alive = false;
    world->endGroupTurn();
    EXPECT_EQ(world->gameClock, start + 2333);
    EXPECT_EQ(world->currentTurnGroup, 1);
    // The dead unit's group starts and is passed over: a new cycle begins.
    world->endGroupTurn();
    ASSERT_EQ(world->turnGroups.size(), 2u) << "the dead unit's group is gone";
    // A new cycle refills each living unit once; the dead one gets nothing.
    EXPECT_EQ(a->refills, 1);
    EXPECT_EQ(b->refills, 1);
    EXPECT_EQ(c->refills, 0);
    EXPECT_EQ(world->currentTurnGroup, 0);
    EXPECT_EQ(world->turnGroups[0].members.front(), a->getHandle());
    // The second call passes the dead unit's group and starts the cycle, yet adds a single step,
    // 7000 / 2 = 3500 for the two groups left.
    EXPECT_EQ(world->gameClock, start + 2333 + 3500) << "the cycle's step counts the groups left";
}

// Asking to end combat depends on who asks. Without an asking unit, a brain that is not ready
// blocks it; a, whose turn it is, gets it ended although that brain is still busy.
TEST_F(TurnTest, theTickEndsCombatWhenNoGroupIsLeftAndRefusesWhileABrainIsBusy) {
    TestUnit* a = unit(1, 5);
    TestUnit* enemy = unit(2, 1);
    enemy->brain = true;
    // A separate object serves as the enemy's brain, reached through its attached handle; the
    // enemy itself stays ready.
    TestUnit* brain = TestUnit::create(Vector3(), Integer3(1, 1, 1), false);
    brain->readyForTurn = false;
    enemy->attached = brain->getHandle();
    world->gameSettings.turnBasedSingle = 1;
    world->beginTurnBasedCombat(EntityHandle(), false);
    EXPECT_FALSE(world->endTurnBasedCombat(EntityHandle())) << "a computer unit is still thinking";
    EXPECT_TRUE(world->endTurnBasedCombat(a->getHandle())) << "a unit that may act asks for it";
    EXPECT_EQ(world->turnMode, 0);
    EXPECT_TRUE(world->turnGroups.empty());
    EXPECT_TRUE(world->canActNow(enemy->getHandle()));

    // A second fight in which both sides die. Both groups' turns are ended before
    // checkTurnGroups() has to leave turn mode.
    world->beginTurnBasedCombat(EntityHandle(), false);
    a->alive = false;
    enemy->alive = false;
    world->endGroupTurn();
    world->endGroupTurn();
    world->checkTurnGroups();
    EXPECT_EQ(world->turnMode, 0);
    // In a network game a request without an asking unit is refused. The mode is set by hand, as
    // no new fight is begun here.
    world->multiplayer = 1;
    world->turnMode = 1;
    EXPECT_FALSE(world->endTurnBasedCombat(EntityHandle()));
}

// The time left is -1 when no limit applies, either in single player or with the limit switched
// off, and otherwise runs down to 0 from the start of the group's turn.
TEST_F(TurnTest, theTimeLimitReachesZeroAndEndsTheTurnWithOutOfTimeForEachActingUnit) {
    const auto [a, b, enemy] = beginTwoAgainstOne();
    EXPECT_EQ(world->turnTimeLeft(), -1.0f) << "single player";
    world->multiplayer = 1;
    world->gameSettings.turnTimeLimitOn = false;
    EXPECT_EQ(world->turnTimeLeft(), -1.0f);
    world->gameSettings.turnTimeLimitOn = true;
    world->gameSettings.turnTimeLimit = 30;
    // Ten seconds into a limit of 30 leaves 20. The time is measured from the group's own start,
    // not from the start of combat.
    world->nextTickTime = world->turnGroups[0].turnStartTime + 10.0f;
    EXPECT_FLOAT_EQ(world->turnTimeLeft(), 20.0f);
    // b finishes early but the group's turn goes on, so a alone is still acting when the time runs
    // out.
    world->endTurn(b->getHandle());
    // Now 10 + 25 = 35 seconds have passed. The remainder would be -5 and is held at 0, which
    // keeps it apart from the -1 for no limit.
    world->nextTickTime += 25.0f;
    EXPECT_EQ(world->turnTimeLeft(), 0.0f);
    worldtest::RecordingHandler handler;
    world->handler = &handler;
    // The reason texts are shared by the whole program, so they are emptied before the test's
    // entry goes in and again after the check.
    Language::reasonTexts.clear();
    Language::reasonTexts.insert(String("log_outOfTime"), String("Out of time."));
    world->checkTurnTimeout();
    ASSERT_EQ(handler.messages.size(), 1u) << "only the unit still acting is told";
    EXPECT_EQ(handler.messages.back().text, "Out of time.");
    EXPECT_EQ(handler.messages.back().entity, a->getHandle());
    Language::reasonTexts.clear();
    EXPECT_EQ(world->currentTurnGroup, 1);
    EXPECT_FALSE(a->havingTurn);
}

// In a player's own turn the value is the share of points the group has left. While others act, it
// is the points left in the groups before the player's next turn, divided by the most those groups
// can have.
TEST_F(TurnTest, theProgressValueIsOneWithFewerThanTwoGroupsAndSharesPointsOtherwise) {
    TestUnit* a = unit(1, 9);
    EXPECT_EQ(world->turnFractionFor(&world->players[1]), 1.0f);
    world->gameSettings.turnBasedSingle = 1;
    world->beginTurnBasedCombat(EntityHandle(), false);
    EXPECT_EQ(world->turnFractionFor(&world->players[1]), 1.0f);
    EXPECT_EQ(world->turnFractionFor(nullptr), 1.0f);

    TestUnit* e1 = unit(2, 5);
    TestUnit* e2 = unit(2, 4);
    e1->brain = true;
    e2->brain = true;
    // The two enemies joined after the groups were built, so the fight is ended and begun again to
    // take them in. Keys 9, 5 and 4 give the order a, e1, e2.
    world->endTurnBasedCombat(a->getHandle());
    world->beginTurnBasedCombat(EntityHandle(), false);
    ASSERT_EQ(world->turnGroups.size(), 3u);
    a->actionPoints = 4.0f;
    EXPECT_FLOAT_EQ(world->turnFractionFor(&world->players[1]), 0.4f) << "own turn: points left of the most";
    world->endGroupTurn();
    // e1 has 5 points left and e2, still waiting, its full 10: 15 of 20, or 0.75.
    e1->actionPoints = 5.0f;
    // Before player 1 again: e1 (current, 5 of 10 left) and e2 (10 of 10).
    EXPECT_FLOAT_EQ(world->turnFractionFor(&world->players[1]), 15.0f / 20.0f);
    (void)e2;
}

// Writes a group, checks the start of its bytes and reads it back, then shows that a refused
// record leaves the target group's key and members as they were.
TEST_F(TurnTest, aGroupRecordRoundTripsAndAnotherVersionLeavesTheGroup) {
    TurnGroup group;
    group.key = 12.5f;
    group.members = {EntityHandle{3, 7}, EntityHandle{9, 1}};
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    ASSERT_TRUE(group.write(out));
    // Copied with an explicit length, because the record holds zero bytes that would end a C
    // string early.
    std::string bytes(file->text().c_str(), file->text().length());
    // The escape \000 takes three octal digits, so the 1 after it is a character of its own. The
    // five bytes are C, T, zero, 1, zero: the tag and the version, each closed by a zero.
    EXPECT_EQ(bytes.substr(0, 5), std::string("CT\0001\0", 5));

    const auto readBack = [](const std::string& data, TurnGroup& into) {
        Ref<RamFile> ram = makeRef<RamFile>();
        ram->openReadOnly(data.data(), static_cast<std::int32_t>(data.size()));
        BIStream in(true, ram.get());
        in.seek(0);
        return into.read(in);
    };
    TurnGroup copy;
    ASSERT_TRUE(readBack(bytes, copy));
    EXPECT_EQ(copy.members, group.members);
    EXPECT_EQ(copy.key, 12.5f);

    std::string other = bytes;
    // Byte 3 is the version character, after C, T and the zero.
    other[3] = '2';
    TurnGroup untouched;
    untouched.key = 1.0f;
    EXPECT_FALSE(readBack(other, untouched));
    EXPECT_EQ(untouched.key, 1.0f);
    EXPECT_TRUE(untouched.members.empty());

    // Keeps the five bytes of tag and version and the four that stand before the member count. The
    // count then becomes 0x7FFFFFFF, low byte first, with no members after it.
    std::string huge = bytes.substr(0, 9) + std::string("\xff\xff\xff\x7f", 4);
    EXPECT_FALSE(readBack(huge, untouched)) << "a count past the bytes left is refused";
}

}  // namespace

namespace {

// Single player takes its mode from turnBasedSingle and leaves the hold time at 0. A network game
// takes turnBasedMulti and holds until 20 seconds past the tick time: 12 + 20 = 32.
TEST_F(TurnTest, combatInANetworkGameHoldsBattleMusicForTwentySeconds) {
    unit(1, 5);
    unit(2, 1);
    world->nextTickTime = 12.0f;
    world->gameSettings.turnBasedSingle = 2;
    world->beginTurnBasedCombat(EntityHandle(), false);
    EXPECT_EQ(world->battleHoldTime, 0.0f) << "single player";
    world->endTurnBasedCombat(EntityHandle());
    world->turnMode = 0;
    world->multiplayer = 1;
    world->gameSettings.turnBasedMulti = 2;
    world->beginTurnBasedCombat(EntityHandle(), false);
    ASSERT_NE(world->turnMode, 0);
    EXPECT_FLOAT_EQ(world->battleHoldTime, 32.0f);
}

}  // namespace
