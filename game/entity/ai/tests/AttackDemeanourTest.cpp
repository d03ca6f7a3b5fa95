// The attack demeanour's act: flight, fire, burrowing, reloading, the choice
// between shooting and moving by tactic, cover and shot record, and the
// reaction to incoming fire.

#include <gtest/gtest.h>

#include "engine/map/tests/MapTestScene.h"
#include "game/entity/ai/tests/BrainFixture.h"

namespace {

using braintest::BrainTest;
using braintest::estimateOf;

// Drives actAttack directly and reads the outcome from its return value, the recorded attacks and
// moves, the desires and the state of the random generator. The demeanour table must exist first,
// since desireOf uses the found demeanour without a null check.
class AttackDemeanourTest : public BrainTest {
protected:
    void SetUp() override {
        BrainTest::SetUp();
        ASSERT_TRUE(brain->buildDemeanourTable());
        // Below 50 the aimed location draws nothing.
        brain->estimate = estimateOf(40, 0, 0);
    }
    /// A wall across z at the depth (world units), 20 units wide around x 50, 3 units high.
    void wallAt(float z) {
        // Four cells make one world unit: z 51 gives cell 204, and the wall fills cells 204 to
        // 206, which is 51 to 51.5. Across x it runs from 47.5 to 52.5, so it cuts the line
        // between actor and target at x 50.
        const std::int32_t cell = static_cast<std::int32_t>(z * 4.0f);
        maptest::placeTile(world->map, 1, {190, 0, cell}, {210, 12, cell + 2});
    }
    void targetAt(float z) { target->place(Vector3(50.0f, 0.0f, z)); }
    /// The generator's state after n draws from the seed the fixture set.
    static std::uint32_t afterDraws(int n) {
        // Starts from the seed 7 that the cases put into the world's generator, so equal states
        // mean that the brain made exactly n draws. An extra or missing draw shows up even when
        // the decision is the same.
        Random r(7);
        for (int i = 0; i < n; ++i) r.next();
        return r.seed;
    }
    float desireOf(const char* name) { return brain->findDemeanour(String(name))->desire; }
};

TEST_F(AttackDemeanourTest, aCowardFleesFromItsThresholdAndAnyBrainUnderTheFleeMoveType) {
    struct Case {
        const char* nature;
        const char* moveType;
        float injury;
        bool flees;
    };
    // The first two rows fix the coward's threshold: injury 0.5 flees and 0.49 does not. Under the
    // Flee move type a coward goes even when unhurt, while an aggressive brain under Stationary
    // stays at 0.95.
    const Case cases[] = {
        {"Coward", "Stationary", 0.5f, true},   {"Coward", "Stationary", 0.49f, false},
        {"Coward", "Flee", 0.0f, true},         {"Aggressive", "Flee", 0.0f, false},
        {"Aggressive", "Stationary", 0.95f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nature) + " " + c.moveType + " " + std::to_string(c.injury));
        brain->nature = String(c.nature);
        // The second row expects no MoveFlee desire right after the first row raised it, so the
        // table is built anew for each case, after the nature is set.
        ASSERT_TRUE(brain->buildDemeanourTable());
        boss->moveType = c.moveType;
        actor->injury = c.injury;
        actor->attacks.clear();
        const float result = brain->actAttack(1.0f);
        EXPECT_EQ(result == 0.0f, c.flees);
        EXPECT_EQ(desireOf("MoveFlee") > 0.0f, c.flees);
        EXPECT_EQ(actor->attacks.empty(), c.flees);
    }
}

TEST_F(AttackDemeanourTest, aKnockedDownWatcherNeitherEstimatesNorTakesAnOverwatchShot) {
    actor->overwatch = true;
    actor->immobile = true;
    actor->allowsItems = true;
    brain->reactOnOverwatch();
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list of warnings.
    EXPECT_FALSE(warnings.contains("Immobile attacker")) << warnings.lines().front();
    EXPECT_TRUE(actor->attacks.empty());
}

TEST_F(AttackDemeanourTest, withoutATargetAttackStaysOnlyWhileTheCommanderReacts) {
    // The commander's threat and the brain's own target are both cleared and sight is switched
    // off, so that no source is left from which a target could be taken.
    boss->threat = EntityHandle();
    brain->currentTarget = EntityHandle();
    actor->sees = false;
    for (const bool reacting : {true, false}) {
        boss->reacting = reacting;
        EXPECT_EQ(brain->actAttack(1.0f), reacting ? 0.5f : 0.0f);
    }
    EXPECT_TRUE(actor->attacks.empty());
}

TEST_F(AttackDemeanourTest, aBurrowedActorComesOutWhenHurtOrWhenItSeesItsTargetClose) {
    struct Case {
        const char* name;
        float injury;
        bool suppressed;
        float targetZ;
        bool emerges;
    };
    // The actor stands at z 50, so a target at 58 is 8 away and one at 70 is 20 away. The hurt row
    // keeps the far target to show that injury alone brings the actor out.
    const Case cases[] = {
        {"hurt", 0.2f, false, 70.0f, true},
        {"unhurt, target close", 0.0f, false, 58.0f, true},
        {"unhurt, target far", 0.0f, false, 70.0f, false},
    };
    for (const Case& c : cases) {
        actor->burrowed = true;
        actor->injury = c.injury;
        brain->suppressed = c.suppressed;
        targetAt(c.targetZ);
        // The result is 1 and no attack is made whether the actor emerges or stays down, so coming
        // out uses up this call and firing has to wait for a later one.
        EXPECT_EQ(brain->actAttack(1.0f), 1.0f) << c.name;
        EXPECT_EQ(actor->burrowed, !c.emerges) << c.name;
        EXPECT_TRUE(actor->attacks.empty()) << c.name;
    }
}

TEST_F(AttackDemeanourTest, aMovingAttackerPlansAgainOnlyWhenItsTargetLeftTheGoalByThreeOrOutOfRange) {
    struct Case {
        float offset;
        float range;
        bool replans;
    };
    // With range 20 an offset of 2.9 keeps the old goal and 3.0 replaces it. The last row goes
    // back to an offset of 2 but cuts the range to 2, so there the range alone forces the new
    // plan.
    const Case cases[] = {{2.0f, 20.0f, false}, {2.9f, 20.0f, false}, {3.0f, 20.0f, true}, {2.0f, 2.0f, true}};
    for (const Case& c : cases) {
        actor->moving = true;
        gun->range = c.range;
        // The goal is shifted off the target on purpose: a new plan shows as the goal snapping
        // back onto the target's position, while a kept plan leaves the shift in place. The path
        // attempts are zeroed either way.
        const Vector3 goal = target->worldPosition() + Vector3(c.offset, 0.0f, 0.0f);
        brain->demeanourGoal = goal;
        brain->pathAttempts = 3;
        brain->actAttack(1.0f);
        EXPECT_EQ(brain->pathAttempts, 0);
        EXPECT_EQ(brain->demeanourGoal == target->worldPosition(), c.replans) << c.offset << " " << c.range;
        EXPECT_TRUE(actor->attacks.empty());
    }
}

TEST_F(AttackDemeanourTest, aWeaponThatCannotFireIsReloadedAndWithNothingToLoadPutAwayOrSwapped) {
    struct Case {
        std::int32_t reloadCode;
        std::int32_t unequipCode;
        bool unequips;
        int swaps;
    };
    // In these rows reload codes 16 and 4 lead to unequipping, while 8 and 0 do not. A swap
    // follows only in the row where the unequip call answers 1.
    const Case cases[] = {{16, 0, true, 0}, {4, 1, true, 1}, {8, 0, false, 0}, {0, 0, false, 0}};
    for (const Case& c : cases) {
        actor->fires = false;
        actor->reloadCode = c.reloadCode;
        actor->unequipCode = c.unequipCode;
        actor->unequipped.clear();
        actor->swaps = 0;
        // Cleared in each case so that the later check proves this very call marked the brain as
        // having acted, although no shot was fired.
        brain->hasActed = false;
        EXPECT_EQ(brain->actAttack(1.0f), 1.0f);
        EXPECT_EQ(actor->unequipped == std::vector<std::int32_t>{0}, c.unequips) << c.reloadCode;
        EXPECT_EQ(actor->swaps, c.swaps) << c.reloadCode;
        EXPECT_TRUE(brain->hasActed);
        EXPECT_TRUE(actor->attacks.empty());
    }
}

TEST_F(AttackDemeanourTest, aRangedHoldBrainInCoverBacksOffWithinFiveAndARetreatBrainWithinTen) {
    wallAt(51.0f);
    struct Case {
        const char* tactic;
        std::int32_t index;
        float gap;
        bool backsOff;
    };
    // The two boxes take 0.5 off the distance.
    const Case cases[] = {{"Hold", 0, 4.5f, true},    {"Hold", 0, 5.5f, false},  {"Retreat", 2, 9.5f, true},
                          {"Retreat", 2, 10.5f, false}, {"Advance", 1, 3.0f, false}};
    // The estimate of 40 would be enough to shoot from cover at a longer distance, yet the Hold
    // row at 4.5 and the Retreat row at 9.5 move away, so the distance rule comes before the shot.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tactic) + " " + std::to_string(c.gap));
        brain->tacticIndex = c.index;
        brain->mayRelocate = true;
        brain->recentMoves.clear();
        brain->estimate = estimateOf(40, 0, 0);
        // A gap of 4.5 puts the target at z 55, because the boxes take up the extra 0.5. The wall
        // at 51 to 51.5 stays between the two in each row, which the cover assertion confirms.
        targetAt(50.0f + c.gap + 0.5f);
        ASSERT_TRUE(brain->isInCover(actor->getHandle()));
        brain->actAttack(1.0f);
        if (c.backsOff) {
            EXPECT_EQ(lastOrder(), Vector3(50.0f, 0.0f, 40.0f)) << "ten units straight away";
        } else if (c.index != 1) {
            EXPECT_TRUE(brain->recentMoves.empty());
        }
    }
}

TEST_F(AttackDemeanourTest, inCoverWithAGoodEnoughEstimateTheBrainShootsInPlaceWhateverItsTactic) {
    wallAt(51.0f);
    struct Case {
        std::uint8_t chance;
        std::uint8_t problems;
        bool atOnce;
    };
    // Short of points (0x80) still counts; it lowers its posture first while it may relocate.
    const Case cases[] = {{30, 0, true}, {45, 0x80, true}, {29, 0, false}, {45, 0x01, false}};
    // A chance of 30 is just enough and 29 is not. Problem bit 0x80 is tolerated, while 0x01 rules
    // the shot out even at a chance of 45.
    for (const Case& c : cases) {
        for (std::int32_t tactic = 0; tactic < 4; ++tactic) {
            SCOPED_TRACE(std::to_string(c.chance) + " " + std::to_string(c.problems) + " tactic " +
                         std::to_string(tactic));
            // The generator must restart from the seed that afterDraws uses, or draws from earlier
            // passes would spoil the comparison of states.
            world->getRandom().seed = 7;
            brain->tacticIndex = tactic;
            brain->mayRelocate = true;
            brain->recentMoves.clear();
            actor->attacks.clear();
            actor->posture = "Stand";
            actor->lowered = 0;
            brain->estimate = estimateOf(c.chance, c.problems, 0);
            brain->actAttack(1.0f);
            // Rows without a good enough estimate have to run through under each tactic, but what
            // they do next is not compared here.
            if (!c.atOnce) continue;
            EXPECT_TRUE(brain->recentMoves.empty());
            if (c.problems == 0) {
                EXPECT_EQ(actor->attacks.size(), 1u);
                EXPECT_EQ(actor->lowered, 0);
                EXPECT_EQ(world->getRandom().seed, afterDraws(1)) << "only the draw after the clean shot";
            } else {
                EXPECT_EQ(actor->lowered, 1);
                EXPECT_EQ(world->getRandom().seed, afterDraws(0));
            }
        }
    }
}

TEST_F(AttackDemeanourTest, aFlankBrainGoesRoundATargetInCoverOnAFourFifthsDrawAndStraightForOneInTheOpen) {
    brain->tacticIndex = 3;
    // In the open: class 1, which without cover to go to does not move.
    ASSERT_FALSE(brain->isInCover(target->getHandle()));
    brain->actAttack(1.0f);
    EXPECT_TRUE(brain->recentMoves.empty());

    wallAt(68.0f);
    ASSERT_TRUE(brain->isInCover(target->getHandle()));
    // Both passes start from the same seed, so the final state gives the number of draws: two when
    // the brain may relocate and one when it may not.
    for (const bool mayRelocate : {true, false}) {
        world->getRandom().seed = 7;
        brain->mayRelocate = mayRelocate;
        brain->recentMoves.clear();
        brain->actAttack(1.0f);
        ASSERT_FALSE(brain->recentMoves.empty()) << "a flanking class always moves";
        EXPECT_EQ(world->getRandom().seed, afterDraws(mayRelocate ? 2 : 1)) << mayRelocate;
        // Actor and target share x 50, so an order with another x leads off the straight line
        // between them.
        EXPECT_NE(lastOrder().x, 50.0f) << "not along the line to the target";
    }
}

TEST_F(AttackDemeanourTest, aSuppressedBrainRecoversAfterThirtySecondsUnhurtAndFleesWithoutCoverNearby) {
    brain->suppressed = true;
    // One millisecond past thirty seconds since the last damage lifts the suppression, and the
    // same call goes on to attack. The 20000 used further down is too recent, so there the brain
    // stays suppressed.
    boss->sinceDamaged = 30001;
    EXPECT_EQ(brain->actAttack(1.0f), 1.0f);
    EXPECT_FALSE(brain->suppressed);
    EXPECT_EQ(actor->attacks.size(), 1u) << "it fights on";

    brain->suppressed = true;
    boss->sinceDamaged = 20000;
    actor->attacks.clear();
    EXPECT_EQ(brain->actAttack(1.0f), 0.0f);
    EXPECT_TRUE(brain->suppressed);
    EXPECT_GT(desireOf("MoveFlee"), 0.0f) << "no cover within 15: flight";
    EXPECT_TRUE(actor->attacks.empty());
}

TEST_F(AttackDemeanourTest, aSuppressedBrainWithCoverNearbyRunsThereOnceAndFleesTheSecondTime) {
    // A tall block 12 units to the side, more than 11 from the target and 20 above the feet.
    maptest::placeTile(world->map, 1, {230, 0, 196}, {238, 100, 204});
    brain->suppressed = true;
    boss->sinceDamaged = 5000;
    EXPECT_EQ(brain->actAttack(1.0f), 1.0f);
    EXPECT_TRUE(brain->attemptSuppressed);
    ASSERT_FALSE(brain->recentMoves.empty());
    // The block covers x 57.5 to 59.5 while the actor starts at 50, so an order beyond 55 shows
    // that it runs to the block rather than away from the target.
    EXPECT_GT(lastOrder().x, 55.0f);
    // The first call set attemptSuppressed. With that mark still standing, the second call returns
    // 0 and raises the wish to flee instead of looking for cover again.
    EXPECT_EQ(brain->actAttack(1.0f), 0.0f) << "a second try after cover was sought";
    EXPECT_GT(desireOf("MoveFlee"), 0.0f);
}

TEST_F(AttackDemeanourTest, aCleanShotClearsSuppressionAndAFailedOneSidestepsOrLowersBehindCover) {
    HitChance clean = estimateOf(50, 0, 0);
    brain->suppressed = true;
    brain->attemptSuppressed = true;
    // Here reactToFire gets the result directly, and an estimate without problem bits clears both
    // suppression marks. The second half of the case goes through actAttack instead, which fires
    // first and then judges the shot the actor reports.
    EXPECT_EQ(brain->reactToFire(clean), 1.0f);
    EXPECT_FALSE(brain->suppressed);
    EXPECT_FALSE(brain->attemptSuppressed);

    // Out of the arc after the shot: a sidestep (two orders when the first does not start a move).
    actor->shot = estimateOf(0, 0x10, 0);
    brain->recentMoves.clear();
    EXPECT_EQ(brain->actAttack(1.0f), 1.0f);
    EXPECT_EQ(actor->attacks.size(), 1u);
    EXPECT_EQ(brain->recentMoves.size(), 2u);
    EXPECT_FALSE(brain->mayRelocate) << "no draw after a failed shot";
}

}  // namespace
