// The demeanour table: its construction from the AI table, raising by events,
// relaxing by time and the choice of the strongest demeanour.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/core/attribs/Attributes.h"
#include "game/entity/ai/GameEvent.h"
#include "game/entity/ai/tests/BrainFixture.h"
#include "game/net/NetCommand.h"

namespace {

using braintest::BrainTest;

// A line counts once however often the text occurs in it, so the result is a number of warnings,
// not of matches.
std::size_t linesWith(const testsupport::WarningCapture& warnings, const char* text) {
    std::size_t n = 0;
    for (const std::string& line : warnings.lines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

class DemeanourTest : public BrainTest {
protected:
    // The found pointer is dereferenced unchecked, so ask for names that the built table holds.
    // Look a demeanour up again after a rebuild rather than keep the old reference.
    Demeanour& named(const char* name) { return *brain->findDemeanour(String(name)); }
    /// Every desire at its base.
    void atBase() {
        // Desires alone are reset here. The ranking and highestDesire keep what the last decision
        // or event left in them.
        for (Demeanour& d : brain->demeanours) d.desire = d.baseDesire;
    }
    // rankedDemeanours holds indices into demeanours, strongest first. Turning them into names
    // lets a test state the expected order without knowing the table's positions.
    std::vector<std::string> ranking() const {
        std::vector<std::string> out;
        for (std::size_t i : brain->rankedDemeanours) out.emplace_back(brain->demeanours[i].name.c_str());
        return out;
    }
};

TEST_F(DemeanourTest, theTableTakesBaseAndNatureWeightsAsTenthsAndBindsTheOperationsByName) {
    ASSERT_TRUE(brain->buildDemeanourTable());
    ASSERT_EQ(brain->demeanours.size(), 10u);
    EXPECT_FLOAT_EQ(named("Attack").baseDesire, 0.2f);
    EXPECT_FLOAT_EQ(named("Attack").natureWeight, 0.9f);
    EXPECT_FLOAT_EQ(named("MoveWander").desire, 0.3f);
    // The operations are pointers to BaseAI members, picked by the demeanour's name.
    // MiscDisarmTrap has no begin of its own here and shares beginIdle.
    EXPECT_TRUE(named("Attack").begin == &BaseAI::beginAttack);
    EXPECT_TRUE(named("Attack").act == &BaseAI::actAttack);
    EXPECT_TRUE(named("MiscDisarmTrap").begin == &BaseAI::beginIdle);
    // A fresh table ranks its entries in their own order. Later ties are settled from this
    // starting point.
    EXPECT_EQ(brain->rankedDemeanours, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(warnings.count(), 0u);

    brain->nature = String("RepairBot");
    ASSERT_TRUE(brain->buildDemeanourTable());
    // The amount is far larger than the desire. Even at the weakest scaling the tests below show,
    // 0.2, a full 1.0 would come off, so the clamp to the base is what decides the result.
    named("MiscAssistHeal").relax(5.0f, boss->getHandle(), 1.0f);
    EXPECT_FLOAT_EQ(named("MiscAssistHeal").baseDesire, 1.0f);
    EXPECT_FLOAT_EQ(named("MiscAssistHeal").desire, 1.0f) << "never relaxed below its base";
}

TEST_F(DemeanourTest, aTableThatCannotBeBuiltSaysWhyOnceAndTheBrainNeverMovesOrAttacks) {
    struct Case {
        const char* name;
        // Applied after the starter table and nature are restored, so a case fails for its own
        // reason and not because of the one before.
        std::function<void()> spoil;
        const char* message;
        // How many entries are left after the failure. An unknown nature or a short list fails
        // before an entry is added, while a bad name at index 3 leaves the three before it in
        // place.
        std::size_t kept;
    };
    const Case cases[] = {
        {"unknown nature", [&] { brain->nature = String("Nobody"); }, "Failed to find nature: Nobody, in AI Table", 0},
        {"nine demeanours", [] { gameData().demeanours.pop_back(); }, "Only 9 of 10 listed in AI Table", 0},
        {"unknown demeanour", [] { gameData().demeanours[3] = String("MoveDance"); },
         "Could not find demeanour function to handle: MoveDance", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        braintest::setStarterAiTable();
        warnings.clear();
        brain->nature = String("Aggressive");
        // Both the tried flag and the entries are put back, so the case starts like a brain that
        // has not yet built its table and the kept count holds no leftovers.
        brain->demeanourTableTried = false;
        brain->demeanours.clear();
        c.spoil();
        EXPECT_FALSE(brain->buildDemeanourTable());
        EXPECT_EQ(brain->demeanours.size(), c.kept);
        // Two counts work together: the expected message came exactly once, and below, nothing
        // else was warned about on the way out.
        EXPECT_EQ(linesWith(warnings, c.message), 1u);
        EXPECT_EQ(warnings.count(), 1u) << "no other table message";
    }
    // An unknown nature: the brain thinks on, and says so only once.
    braintest::setStarterAiTable();
    brain->nature = String("Nobody");
    brain->demeanours.clear();
    brain->demeanourTableTried = false;
    warnings.clear();
    for (int i = 0; i < 3; ++i) {
        // Time moves on before each think, so the single warning is not merely the result of three
        // calls within one tick.
        world->nextTickTime += 1.0f;
        brain->think();
    }
    EXPECT_TRUE(brain->demeanours.empty());
    EXPECT_TRUE(actor->attacks.empty());
    EXPECT_TRUE(brain->recentMoves.empty());
    EXPECT_EQ(linesWith(warnings, "Failed to find nature"), 1u);
}

TEST_F(DemeanourTest, anEventRaisesByWeightAndValueAndBringsTheNextThinkForward) {
    ASSERT_TRUE(brain->buildDemeanourTable());
    // The gap between now (5) and the planned think (7) is 2 seconds. An event shrinks that gap by
    // the strongest desire it raised, which the expectations below work out.
    world->nextTickTime = 5.0f;
    brain->nextEngineThink = 7.0f;
    // With sight off both ways, the event is tested for its effect on desires and timing, apart
    // from the sight list that a later test covers.
    target->sees = false;
    actor->sees = false;
    // "seeTarget": attack weight 8, flee 1, cover 3, alarm 4, investigate 2.
    GameEvent seen(String("seeTarget"), actor->getHandle(), target->getHandle(), Vector3(), 1.0f);
    brain->onGameEvent(seen);
    // Base + event weight x nature weight x the room left up to 1: 0.2 + 0.8 x 0.9 x 0.8 = 0.776.
    // Scaling by the room left keeps a desire from passing 1.
    const float attack = 0.2f + 0.8f * 0.9f * (1.0f - 0.2f);
    EXPECT_FLOAT_EQ(named("Attack").desire, attack);
    EXPECT_FLOAT_EQ(named("MoveWander").desire, 0.3f) << "a weight of 0 raises nothing";
    EXPECT_FLOAT_EQ(brain->highestDesire, attack);
    // With 0.776 as the strongest desire, 2 x 0.224 = 0.448 seconds of the gap remain, so the next
    // think falls due at about 5.448.
    EXPECT_FLOAT_EQ(static_cast<float>(brain->nextEngineThink), 5.0f + 2.0f * (1.0f - attack));

    // A row without a positive weight: nothing is raised, and the brain leaves combat.
    gameData().demeanoursVersusEvents[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    GameEvent trap(String("seeTrap"), actor->getHandle(), target->getHandle(), Vector3(), 1.0f);
    brain->onGameEvent(trap);
    // highestDesire follows the event, not the table: it drops to 0 although Attack had been
    // raised to 0.776 just before.
    EXPECT_EQ(brain->highestDesire, 0.0f);
    EXPECT_FALSE(brain->isInCombat());

    // A stimulus that takes a desire to 1 makes the next think due at once.
    gameData().demeanoursVersusNatures[0][1] = 10;
    // Nature weights are read while the table is built, so the changed weight needs a rebuild to
    // count. At full weight and full event strength the sum is b + 1 x 1 x (1 - b) = 1, whatever
    // the base b.
    ASSERT_TRUE(brain->buildDemeanourTable());
    // Set again because the earlier events may have moved it. With a desire of 1 nothing of the 2
    // second gap is left, hence the 5 expected below.
    brain->nextEngineThink = 7.0f;
    GameEvent flee(String("overrideFlee"), actor->getHandle(), target->getHandle(), Vector3(), 1.0f);
    brain->onGameEvent(flee);
    EXPECT_EQ(named("MoveFlee").desire, 1.0f);
    EXPECT_EQ(brain->highestDesire, 1.0f);
    EXPECT_EQ(static_cast<float>(brain->nextEngineThink), 5.0f);
}

TEST_F(DemeanourTest, aVisibleRatedSourceJoinsTheSightListOnceOnADrawBelowEightTenthsAndEachRaisedDemeanourDraws) {
    ASSERT_TRUE(brain->buildDemeanourTable());
    // A twin of the world's generator, stepped alongside it. This holds only while the fixture
    // seeds the world with the same 7 and building the table draws nothing.
    Random reference(7);
    GameEvent seen(String("seeTarget"), actor->getHandle(), target->getHandle(), Vector3(), 1.0f);
    // A squad relays each sighting to every member: the same source comes again and again.
    bool joined = false;
    for (int relayed = 0; relayed < 4; ++relayed) {
        brain->onGameEvent(seen);
        // Five demeanours have a positive weight for "seeTarget".
        for (int i = 0; i < 5; ++i) {
            // Drawn on a line of its own, so that the short-circuit in the next line cannot skip a
            // draw once the source has joined. Skipping one would put the twin out of step.
            const bool low = reference.unit() < 0.8f;
            joined = joined || low;
        }
        // The size stays at 1 after joining, however many further low draws come, so a relayed
        // source is not listed twice.
        EXPECT_EQ(brain->visList.size(), joined ? 1u : 0u) << "after event " << relayed;
        // Equal seeds mean equally many draws on both sides: five per event, twenty after the
        // fourth. Code that stops drawing once the source is listed would fail here.
        EXPECT_EQ(world->getRandom().seed, reference.seed) << "one draw per raised demeanour, listed or not";
    }
    EXPECT_TRUE(joined) << "the draws let the source join";
}

// The expected multipliers fit 0.2 x priority held between 0.2 and 1.4: priority 0 gives 0.2, 5
// gives 1.0, 7 gives 1.4, and 10 stays at 1.4. MoveWander takes 1.0 at either end.
TEST_F(DemeanourTest, relaxingScalesWithTheCommandersPriorityExceptForWandering) {
    struct Case {
        const char* name;
        std::int32_t priority;
        float expected;
    };
    // desire 0.9, amount 0.1: m x amount is taken off.
    const Case cases[] = {
        {"MoveCover", 0, 0.9f - 0.2f * 0.1f},  {"MoveCover", 5, 0.9f - 1.0f * 0.1f},
        {"MoveCover", 7, 0.9f - 1.4f * 0.1f},  {"MoveCover", 10, 0.9f - 1.4f * 0.1f},
        {"MoveWander", 0, 0.9f - 1.0f * 0.1f}, {"MoveWander", 10, 0.9f - 1.0f * 0.1f},
    };
    ASSERT_TRUE(brain->buildDemeanourTable());
    for (const Case& c : cases) {
        // The priority is not passed to relax. It is read from the commander through the handle,
        // so it must be set before the call.
        boss->priority = c.priority;
        Demeanour& d = named(c.name);
        d.desire = 0.9f;
        d.relax(0.1f, boss->getHandle(), 1.0f);
        EXPECT_FLOAT_EQ(d.desire, c.expected) << c.name << " at priority " << c.priority;
    }
    Demeanour& cover = named("MoveCover");
    // The priority is still 10 from the last case, so 1.4 x 0.1 = 0.14 would come off and leave
    // 0.01, which is below the base.
    cover.desire = 0.15f;
    cover.relax(0.1f, boss->getHandle(), 1.0f);
    EXPECT_FLOAT_EQ(cover.desire, cover.baseDesire) << "never below the base";
    cover.desire = 0.9f;
    // The amount is 0 here, so the drop to the base comes from the factor alone.
    cover.relax(0.0f, boss->getHandle(), 0.0f);
    EXPECT_FLOAT_EQ(cover.desire, cover.baseDesire) << "factor 0 puts it back to its base";

    // Relaxing all: elapsed x 0.04 / the turn-cycle length.
    boss->priority = 5;
    named("MoveWander").desire = 0.9f;
    // The 7 seconds make one whole turn cycle, so the amount is 0.04 in full, and MoveWander takes
    // it unscaled: 0.9 becomes 0.86.
    brain->relaxDesires(7.0f);
    EXPECT_FLOAT_EQ(named("MoveWander").desire, 0.9f - 0.04f);
}

TEST_F(DemeanourTest, attackIsHeldAtSixtyFiveHundredthsWhileAboveHalfAndTheCommanderStillReacts) {
    ASSERT_TRUE(brain->buildDemeanourTable());
    Demeanour& attack = named("Attack");
    struct Case {
        bool reacting;
        float from;
        float expected;
    };
    // Relaxing takes 0.1 in each case. 0.7 would fall to 0.6 and is held at 0.65, but not when the
    // commander has stopped reacting. 0.55 falls to 0.45 unheld, so half is measured after the
    // relaxing. 0.8 is above the hold and is left alone.
    const Case cases[] = {{true, 0.7f, 0.65f}, {false, 0.7f, 0.6f}, {true, 0.55f, 0.45f}, {true, 0.9f, 0.8f}};
    for (const Case& c : cases) {
        boss->reacting = c.reacting;
        attack.desire = c.from;
        attack.relax(0.1f, boss->getHandle(), 1.0f);
        EXPECT_FLOAT_EQ(attack.desire, c.expected) << c.reacting << " " << c.from;
    }
}

TEST_F(DemeanourTest, tiesKeepThePreviousOrderAndTheTablesOrderAtTheFirstDecision) {
    ASSERT_TRUE(brain->buildDemeanourTable());
    atBase();
    // Attack takes the first place, so the two tied demeanours can be read at places 1 and 2.
    named("Attack").desire = 0.9f;
    named("MiscLayTrap").desire = 0.4f;
    named("MiscDisarmTrap").desire = 0.4f;
    brain->chooseDemeanour();
    EXPECT_EQ(ranking()[1], "MiscLayTrap");
    EXPECT_EQ(ranking()[2], "MiscDisarmTrap");
    // Lifting it for one decision changes the previous order. When the tie returns, that newer
    // order is what must survive, so the sort has to be stable and start from the last ranking,
    // not from the table.
    named("MiscDisarmTrap").desire = 0.45f;
    brain->chooseDemeanour();
    EXPECT_EQ(ranking()[1], "MiscDisarmTrap");
    named("MiscDisarmTrap").desire = 0.4f;
    brain->chooseDemeanour();
    EXPECT_EQ(ranking()[1], "MiscDisarmTrap") << "an equal desire does not move ahead";
    EXPECT_EQ(ranking()[2], "MiscLayTrap");

    // Equal tops at the first decision: the AI table's order.
    ASSERT_TRUE(brain->buildDemeanourTable());
    // With no current demeanour and a fresh ranking, this counts as a first decision, and the
    // table's order alone settles the tie.
    brain->currentDemeanour = String();
    atBase();
    named("MiscTriggerAlarm").desire = 0.95f;
    named("MiscInvestigate").desire = 0.95f;
    brain->chooseDemeanour();
    EXPECT_EQ(brain->highestDesire, 0.95f);
    EXPECT_EQ(ranking()[0], "MiscTriggerAlarm");
}

TEST_F(DemeanourTest, aBeginThatFailsSinksToItsBaseAndBeginsAgainWhenItIsTopOnceMore) {
    ASSERT_TRUE(brain->buildDemeanourTable());
    atBase();
    named("MiscLayTrap").desire = 0.9f;
    brain->chooseDemeanour();
    // The begin answers 0, which counts as a failure, and the desire falls from 0.9 to the base of
    // 0 within the same decision. Without that it would stay on top and fail again every time.
    EXPECT_FLOAT_EQ(named("MiscLayTrap").desire, 0.0f);
    EXPECT_EQ(actor->stops, 1) << "its begin stopped the character";
    // Everything at its base: the first of the table's highest leads; then the trap again.
    for (Demeanour& d : brain->demeanours) d.desire = 0.0f;
    named("MiscLayTrap").desire = 0.9f;
    brain->chooseDemeanour();
    // The second stop shows that begin ran afresh and was not skipped because the same demeanour
    // had been chosen before.
    EXPECT_EQ(actor->stops, 2) << "it began again";
}

TEST_F(DemeanourTest, anActThatReturnsZeroSpendsAPointInTurnsWhenTheDesireIsAboveSixTenths) {
    struct Case {
        std::int32_t turnMode;
        float desire;
        float spent;
    };
    // Turn modes 1 and 2 cost a point and mode 0 does not. The 0.6 case pins the limit as strict:
    // a desire of exactly six tenths spends nothing.
    const Case cases[] = {{1, 0.9f, -1.0f}, {2, 0.65f, -1.0f}, {1, 0.6f, 0.0f}, {0, 0.9f, 0.0f}};
    for (const Case& c : cases) {
        ASSERT_TRUE(brain->buildDemeanourTable());
        // The cases share one brain, so the current demeanour, the points and hasActed are cleared
        // to keep one case from colouring the next.
        brain->currentDemeanour = String();
        world->turnMode = c.turnMode;
        actor->pointsAdded = 0.0f;
        brain->hasActed = false;
        atBase();
        named("MiscDisarmTrap").desire = c.desire;
        brain->chooseDemeanour();
        EXPECT_EQ(actor->pointsAdded, c.spent) << c.turnMode << " " << c.desire;
        EXPECT_EQ(brain->hasActed, c.spent != 0.0f);
        // The desire sinks to its base in all four cases, whether or not a point was spent.
        EXPECT_FLOAT_EQ(named("MiscDisarmTrap").desire, 0.0f);
    }
}

TEST_F(DemeanourTest, aSuccessfulBeginRaisesTheTopAndClearsTheGoalAndPathAttempts) {
    ASSERT_TRUE(brain->buildDemeanourTable());
    atBase();
    // A leftover count from an earlier demeanour. It must be gone after a successful begin, or the
    // new demeanour would start with attempts it never made.
    brain->pathAttempts = 4;
    brain->demeanourGoal = Vector3(1.0f, 2.0f, 3.0f);
    named("Attack").desire = 0.8f;
    brain->chooseDemeanour();
    EXPECT_EQ(brain->currentDemeanour, "Attack");
    // The highest desire is the one the choice was made on. The raise that follows the begin does
    // not feed back into it.
    EXPECT_EQ(brain->highestDesire, 0.8f);
    // 0.3 x the nature weight 0.9 x the 0.2 of room left adds 0.054, giving 0.854. The raise
    // favours the demeanour just begun over close rivals.
    EXPECT_FLOAT_EQ(named("Attack").desire, 0.8f + 0.3f * 0.9f * 0.2f);
    EXPECT_EQ(actor->attacks.size(), 1u) << "the act ran in the same decision and shot";
    EXPECT_EQ(brain->pathAttempts, 0);
}

TEST_F(DemeanourTest, raisingByNameTouchesTheFirstMatchOnly) {
    ASSERT_TRUE(brain->buildDemeanourTable());
    brain->raiseDemeanour(String("MoveFlee"));
    EXPECT_FLOAT_EQ(named("MoveFlee").desire, 0.1f);
    // A name the table lacks must leave MoveFlee as it was.
    brain->raiseDemeanour(String("Nothing"));
    EXPECT_FLOAT_EQ(named("MoveFlee").desire, 0.1f);
}

// Each demeanour but the attack, begun and acted on as its own decision would
// (through the operations the table bound to its name): what the character
// is ordered to do, and what each answers, which keeps it on top or lets it sink.
TEST_F(DemeanourTest, everyDemeanourBegunAndActedOnOrdersItsCharacterAndAnswersWhetherItGoesOn) {
    using braintest::Body;
    // The steps run in the order of the fields: arrange, build the table, begin, check the order,
    // meanwhile, act, then done.
    struct Case {
        const char* name;
        /// The world the demeanour begins in.
        std::function<void()> arrange;
        // The answer of begin: 0 means it could not start, anything above lets it go on. The
        // answer of act is read the same way.
        float begun;
        /// Where its begin sent the character; (0, 0, 0) nowhere.
        Vector3 orderedTo;
        /// What changed before the act.
        std::function<void()> meanwhile;
        float acted;
        /// What the character did, read after the act.
        std::function<bool()> done;
        const char* what;
    };
    // Filled in by a case's own arrange or meanwhile and captured by reference. The world is reset
    // between cases, so a case must not read a body that an earlier one created.
    Body* corpse = nullptr;
    Body* other = nullptr;
    Body* patient = nullptr;
    Body* bell = nullptr;
    // A foe can be known in three places: the commander's threat, the current target and the sight
    // list. All are cleared, since a foe in sight ends an investigation, as the last case shows.
    const auto noFoe = [&] {
        boss->threat = EntityHandle();
        brain->currentTarget = EntityHandle();
        brain->visList.clear();
    };
    // Takes the pointer by reference so the case can compare against the body later. The newest
    // corpse replaces the one the commander knew.
    const auto corpseAt = [&](Body*& body, const Vector3& at) {
        body = Body::create(0, at);
        body->alive = false;
        boss->corpse = body->getHandle();
    };
    const Case cases[] = {
        {"MoveFlee",
         [&] {
             boss->moveType = "Flee";
             boss->fleeWish = 1.0f;
             boss->fleePoint = Vector3(80.0f, 0.0f, 50.0f);
         },
         1.0f, Vector3(80.0f, 0.0f, 50.0f),
         [&] {
             // Hurt too recently to stop fleeing, so act answers 0.5 and not 0. The next case
             // starts alike but is long unhurt with its foe moved away, which ends the flight.
             boss->sinceDamaged = 5000;
             actor->sees = false;
         },
         0.5f, [&] { return actor->posture == "Crouch"; }, "out of its foe's sight it crouches"},
        {"MoveFlee",
         [&] {
             boss->moveType = "Flee";
             boss->fleeWish = 1.0f;
             boss->fleePoint = Vector3(80.0f, 0.0f, 50.0f);
         },
         1.0f, Vector3(80.0f, 0.0f, 50.0f),
         [&] {
             boss->sinceDamaged = 40000;
             target->place(Vector3(50.0f, 0.0f, 150.0f));
         },
         0.0f, [&] { return actor->posture == "Stand"; }, "long unhurt and far away, the flight is over"},
        {"MoveCover",
         [&] {
             maptest::placeTile(theWorld->map, 1, {196, 0, 228}, {204, 8, 236}, 0);
         },
         1.0f, Vector3(50.0f, 0.0f, 56.75f),
         [&] {
             actor->path = true;
             target->alive = false;
         },
         1.0f, [&] { return brain->pathAttempts == 0; }, "on its way to cover it counts no failed attempt"},
        {"MoveWander",
         [&] {
             boss->moveWish = 1.0f;
             boss->moveTarget = Vector3(50.0f, 0.0f, 30.0f);
         },
         1.0f, Vector3(50.0f, 0.0f, 30.0f), [] {}, 1.0f,
         [&] {
             // A single recent move means act gave no second order after begin's. The pause is
             // stored as a point in time, 2 seconds past the present tick.
             return brain->currentTarget.isNull() && brain->recentMoves.size() == 1u &&
                    brain->wanderTime == static_cast<float>(world->nextTickTime) + 2.0f;
         },
         "arrived, it pauses as its commander says before the next leg, its target dropped"},
        {"MiscAssistHeal",
         [&] {
             // The nature is changed in arrange because the table is built after it, so the repair
             // bot's own weights are used.
             brain->nature = String("RepairBot");
             patient = Body::create(1, Vector3(52.0f, 0.0f, 50.0f));
             patient->injury = 0.5f;
             world->players[1].addMember(patient->getHandle());
         },
         1.0f, Vector3(), [] {}, 1.0f,
         [&] {
             // The skill travels as the command's value, so it is cast back to an index and
             // compared with that of "repair".
             return brain->currentTarget == patient->getHandle() && actor->commands.size() == 1u &&
                    actor->commands[0].opcode == NetCommand::UseSkillOn &&
                    actor->commands[0].target == patient->getHandle() &&
                    static_cast<int>(actor->commands[0].value()) == Skills::findIndex(String("repair"));
         },
         "a repair bot repairs its side's first member"},
        {"MiscAssistHeal", [] {}, 0.0f, Vector3(), [] {}, 1.0f, [&] { return actor->commands.empty(); },
         "any other nature cannot begin it"},
        {"MiscEatCorpse",
         [&] {
             noFoe();
             corpseAt(corpse, Vector3(60.0f, 0.0f, 50.0f));
         },
         1.0f, Vector3(60.0f, 0.0f, 50.0f), [&] { corpseAt(other, Vector3(50.0f, 0.0f, 44.0f)); }, 1.0f,
         [&] { return lastOrder() == Vector3(50.0f, 0.0f, 44.0f) && brain->secondaryTarget == other->getHandle(); },
         "a nearer corpse turns it there"},
        {"MiscEatCorpse", noFoe, 0.0f, Vector3(), [] {}, 0.0f, [&] { return brain->recentMoves.empty(); },
         "without a corpse it never starts"},
        {"MiscLayTrap", [] {}, 0.0f, Vector3(), [] {}, 0.0f,
         [&] { return actor->stops == 1 && brain->currentTarget.isNull(); }, "it stops and idles"},
        {"MiscDisarmTrap", [] {}, 0.0f, Vector3(), [] {}, 0.0f,
         [&] { return actor->stops == 1 && brain->currentTarget.isNull(); }, "it stops and idles"},
        {"MiscTriggerAlarm",
         [&] {
             // The alarm is already in reach, so begin succeeds without sending the character
             // anywhere, and the expected order stays (0, 0, 0).
             bell = Body::create(0, Vector3(55.0f, 0.0f, 50.0f));
             bell->alarm = true;
             actor->useCode = 0;
         },
         1.0f, Vector3(), [] {}, 0.0f,
         [&] { return actor->used.size() == 1u && actor->used[0] == bell->getHandle() && actor->stops == 1; },
         "it raises the nearest alarm, and is done once it stands"},
        {"MiscTriggerAlarm", [] {}, 0.0f, Vector3(), [] {}, 0.0f, [&] { return actor->used.empty(); },
         "without an alarm in reach it never starts"},
        {"MiscInvestigate",
         [&] {
             noFoe();
             corpseAt(corpse, Vector3(60.0f, 0.0f, 50.0f));
         },
         1.0f, Vector3(60.0f, 0.0f, 50.0f), [] {}, 1.0f, [&] { return brain->investigating; },
         "at the corpse it looks it over"},
        {"MiscInvestigate", [&] { corpseAt(corpse, Vector3(60.0f, 0.0f, 50.0f)); }, 1.0f, Vector3(60.0f, 0.0f, 50.0f),
         [] {}, 0.0f, [&] { return !brain->investigating; }, "a foe in sight ends the look-round"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.what);
        // A fresh World each: nothing of the case before stands in the way.
        world->reset();
        world->map.createGrid(Box3(0, 0, 0, 512, 256, 512));
        world->map.setReady(true);
        // Called again by hand to set the fixture up in the emptied world, so the map has to be
        // ready first. The cases' lambdas reach the fixture's members through this, so they see
        // the new objects though they were written before them.
        SetUp();
        c.arrange();
        ASSERT_TRUE(brain->buildDemeanourTable());
        const Demeanour& d = named(c.name);
        // Run through the bound pointer and not through chooseDemeanour, so the raw answer can be
        // checked before a decision turns it into a raise or a drop.
        EXPECT_FLOAT_EQ(brain->run(d.begin), c.begun);
        EXPECT_EQ(lastOrder(), c.orderedTo);
        c.meanwhile();
        EXPECT_FLOAT_EQ(brain->run(d.act), c.acted);
        EXPECT_TRUE(c.done());
    }
}

}  // namespace
