/*
 * Checks the price one side of a trade puts on the other side's goods, for human and computer
 * traders. Trader and Goods let a test fix what the pricing asks for, such as stock, count and
 * unit value, while skills, perks and reputation are set on the actor. Human prices follow the
 * difference between the two barter scores; computer prices also fall as the trader's stock of the
 * goods fills up. Money and extreme stacks are tried separately, since they must escape those
 * factors or stay within 32 bits.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/entity/actor/tests/ActorCombatFixture.h"

namespace {

/// A trader whose stock of any kind a test sets.
class Trader : public Actor {
public:
    // Ignores the item asked about, so a test can claim any stock without creating the items.
    std::int32_t countMatching(EntityHandle) override { return owned; }
    std::int32_t owned = 0;
};

/// A stack of goods.
class Goods : public Entity {
public:
    std::int32_t getCount() override { return count; }
    std::int32_t getValueBase() override { return value; }
    bool isAmmo() override { return ammo; }
    std::int32_t count = 10;
    std::int32_t value = 10;
    bool ammo = false;
};

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

class ActorTradeTest : public combattest::CombatTest {
protected:
    Trader* makeTrader(std::int32_t player, std::int32_t barter) {
        // The object is a Trader in C++ but is registered under Actor's class, so no entity class
        // of its own is needed. Goods does the same with Entity.
        auto* trader = Entity::createOfClass<Trader>(Actor::classType(), true);
        trader->createChildren();
        trader->playerIndex = player;
        trader->status.hitPoints = 10;
        trader->sheet.current.derived[Derived::MaxHitPoints] = 10;
        trader->sheet.current.skills[Skills::Barter] = barter;
        // Membership matters for the price, because the reputation is taken from the player's
        // leader. The player number must be a valid index into the world's players.
        world->players[static_cast<std::size_t>(player)].addMember(trader->getHandle());
        return trader;
    }
    Goods* makeGoods(std::int32_t count, std::int32_t value, const char* name = "goods") {
        auto* goods = Entity::createOfClass<Goods>(Entity::classType(), true);
        goods->count = count;
        goods->value = value;
        goods->displayName = name;
        return goods;
    }
};

TEST_F(ActorTradeTest, aHumanSidePaysByTheScoreDifferencePerkAndQuartermaster) {
    // The difference is the other side's score minus the human's, and t is its share of 300, at
    // most 1. The factor J is 1 + 0.6t; a negative difference divides by J instead. Fractions are
    // cut off: 100 / 1.3 = 76.9 gives 76, and 100 x 0.5625 = 56.25 gives 56.
    const struct {
        std::int32_t barterA;
        std::int32_t barterB;
        bool perk;
        bool quarterMasterB;
        std::int32_t value;  // of 10 units worth 10 each
    } cases[] = {
        {50, 50, false, false, 100},   // factor 1
        {50, 50, true, false, 75},     // the trader perk: x 0.75
        {50, 50, true, true, 56},      // and a quartermaster: x 0.5625
        {20, 170, false, false, 130},  // diff 150: t 0.5, J 1.3
        {170, 20, false, false, 76},   // diff -150: 100 / 1.3
        {0, 300, false, false, 160},   // diff 300: 1.6
        {0, 450, false, false, 160},   // beyond 300 as at 300
        {450, 0, false, false, 62},    // 100 / 1.6
        {20, 170, false, true, 112},   // a quartermaster spreads to 2.0: 10 x 1.5 x 7.5
    };
    for (const auto& c : cases) {
        Trader* a = makeTrader(kHuman, c.barterA);
        Trader* b = makeTrader(kComputer, c.barterB);
        a->sheet.current.perks[15] = c.perk ? 1 : 0;
        b->quarterMasterRole = c.quarterMasterB ? 1 : 0;
        Goods* goods = makeGoods(10, 10);
        EXPECT_EQ(a->getBarterValue(b->getHandle(), goods->getHandle()), c.value)
            << c.barterA << " " << c.barterB << " " << c.perk << " " << c.quarterMasterB;
        // A sell value is the barter value with the roles swapped, so asking b must give what a
        // would pay.
        EXPECT_EQ(b->getSellValue(a->getHandle(), goods->getHandle()), c.value) << "asked of the other side";
    }
}

TEST_F(ActorTradeTest, theLeadersReputationSwaysTheHumanSidesScore) {
    // The leader adds reputation / 20 to the human score, truncated toward zero: -59 gives -2.95,
    // so -2, and 50 - 2 meets the other side's 48. That is why -39 takes off just 1.
    const struct {
        std::int32_t reputation;
        std::int32_t value;
    } cases[] = {
        {0, 99},     // diff -2: 100 / 1.004
        {-39, 99},   // -1.95 truncates to -1: diff -1
        {-59, 100},  // -2: the scores meet
        {1000, 90},  // +50: diff -52, 100 / 1.104
    };
    Trader* a = makeTrader(kHuman, 50);  // the first living member: the leader
    Trader* b = makeTrader(kComputer, 48);
    Goods* goods = makeGoods(10, 10);
    for (const auto& c : cases) {
        a->reputation = c.reputation;
        EXPECT_EQ(a->getBarterValue(b->getHandle(), goods->getHandle()), c.value) << c.reputation;
    }
    // Asked of the computer side, the leader's reputation goes with the other side.
    Goods* three = makeGoods(3, 100);
    a->reputation = 0;
    EXPECT_EQ(b->getBarterValue(a->getHandle(), three->getHandle()), 151) << "diff 2: 150 x 1.004";
    a->reputation = -59;
    EXPECT_EQ(b->getBarterValue(a->getHandle(), three->getHandle()), 150) << "the scores meet";
}

TEST_F(ActorTradeTest, aComputerTradersStockSaturates) {
    // W is how many of the offered units count, each at half value. Units up to the limit U count
    // in full; beyond it, x surplus units count as g(x) = Ux / (U + x). With 2 owned and 3
    // offered, one fills the stock and g(2) = 6/5, so 2.2 x 50 = 110. With 5 owned the surplus
    // runs from 2 to 5, and 0.675 x 50 = 33.75 gives 34.
    const struct {
        std::int32_t owned;
        std::int32_t offered;
        bool ammo;
        bool quarterMaster;
        std::int32_t value;  // of units worth 100 each
    } cases[] = {
        {0, 3, false, false, 150},  // within U = 3: W = 3, at half value
        {2, 3, false, false, 110},  // W = 1 + 6/5 = 2.2
        {5, 3, false, false, 34},   // W = 0 + g(5) - g(2) = 15/8 - 6/5 = 0.675
        {2, 3, true, false, 150},   // ammunition saturates at 1000
        {2, 3, false, true, 60},    // a quartermaster: U = 15, a fifth of the value
    };
    for (const auto& c : cases) {
        Trader* a = makeTrader(kComputer, 50);
        Trader* b = makeTrader(kHuman, 50);
        a->owned = c.owned;
        a->quarterMasterRole = c.quarterMaster ? 1 : 0;
        Goods* goods = makeGoods(c.offered, 100);
        goods->ammo = c.ammo;
        EXPECT_EQ(a->getBarterValue(b->getHandle(), goods->getHandle()), c.value) << c.owned << " " << c.offered;
    }
}

TEST_F(ActorTradeTest, moneyCountsAtFaceValueAndNothingCountsForNothing) {
    // The widest gap in scores, 0 against 300, would raise ordinary goods to 1.6 times their
    // value, so an unchanged 120 shows that money skips the factor.
    Trader* a = makeTrader(kHuman, 0);
    Trader* b = makeTrader(kComputer, 300);
    b->barterInScrip = 1;
    for (const char* money : {"pullTabs", "scripQEL"}) {
        Goods* tabs = makeGoods(120, 1, money);
        EXPECT_EQ(a->getBarterValue(b->getHandle(), tabs->getHandle()), 120) << money;
        EXPECT_EQ(b->getBarterValue(a->getHandle(), tabs->getHandle()), 120) << money;
    }
    Goods* goods = makeGoods(10, 10);
    // The handle is kept past the flush to get one whose entity is gone. It is used below first as
    // the item and then as the other trader.
    const EntityHandle gone = goods->getHandle();
    goods->remove();
    world->flushDeletedEntities();
    EXPECT_EQ(a->getBarterValue(b->getHandle(), gone), 0) << "a stale item is worth nothing";
    Goods* more = makeGoods(10, 10);
    EXPECT_EQ(a->getBarterValue(gone, more->getHandle()), 100) << "a stale other barters at 0, as does a";
    // Unlike the barter value above, the sell value is worked out by the other side, and here that
    // is the null entity.
    EXPECT_EQ(a->getSellValue(gone, more->getHandle()), 0) << "the null entity prices nothing";
}

TEST_F(ActorTradeTest, hugeStacksSaturateInsteadOfOverflowing) {
    Trader* a = makeTrader(kHuman, 0);
    Trader* b = makeTrader(kComputer, 300);
    // The first stack overflows on count times value alone, by the money path; the goods below
    // also pass through the score factor of 1.6.
    Goods* tabs = makeGoods(kInt32Max, 1000, "pullTabs");
    EXPECT_EQ(a->getBarterValue(b->getHandle(), tabs->getHandle()), kInt32Max);
    Goods* goods = makeGoods(kInt32Max, kInt32Max);
    EXPECT_EQ(a->getBarterValue(b->getHandle(), goods->getHandle()), kInt32Max);
    // Stock plus offer would wrap around in 32 bits. Only the sign is checked, as the value itself
    // is down to the saturation curve.
    b->owned = kInt32Max;
    EXPECT_GE(b->getBarterValue(a->getHandle(), goods->getHandle()), 0);
}

}  // namespace
