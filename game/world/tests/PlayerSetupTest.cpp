/*
 * Checks the stored records of player info, teams and squad groups, and how teams and selections
 * draw on the players' members. The record tests write an object to a string, compare it with
 * bytes built by hand, and read such bytes back into an object with other values, which shows what
 * reading sets, resets or leaves alone. The remaining tests put units into the squads of a world
 * made anew for each test. Units register with the global world, so the fixture's world has to
 * exist before one is created.
 */
#include <gtest/gtest.h>

#include "common/ToolBarValues.h"
#include "game/world/Player.h"
#include "game/world/PlayerSetup.h"
#include "game/world/World.h"
#include "game/world/tests/RecordBytes.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/ByteBuilder.h"

using testsupport::ByteBuilder;

namespace {

// Gives the same hitPoints for whatever quantity and zone it is asked about, so differences
// between two answers come from the way the team combines them.
class Unit : public worldtest::CountingEntity {
public:
    static Unit* create() {
        auto* u = new Unit();
        u->initDefaults();
        theWorld->registerEntity(u);
        return u;
    }
    bool isAlive() override { return alive; }
    std::int32_t getQuantity(const QuantityType&, const Zone&) override { return hitPoints; }
    bool alive = true;
    std::int32_t hitPoints = 0;
};

class PlayerSetupTest : public testing::Test {
protected:
    worldtest::ScopedWorld world;
};

TEST_F(PlayerSetupTest, setupEntryStoresItsFieldsAndComesBackNotInUse) {
    PlayerInfoHeader info;
    info.inUse = 1;
    info.setupByte1 = 11;
    info.setupByte3 = 33;
    info.slot = 4;
    info.viewFlag = 1;
    info.networkId = 0xA1B2C3D4;
    info.colourIndex = -3;
    info.team = 8;
    info.setName("Bob");
    const std::string bytes = recordtest::written([&](BOStream& out) { EXPECT_TRUE(info.write(out)); });
    ByteBuilder expected;
    // The team takes two bytes, and the name a fixed 32: three letters followed by 29 zeros. The
    // fields in between have no tags, so their order and widths are the format itself.
    expected.cstr("<PInfoH>").cstr("1").u8(1).u8(11).u8(33).u8(4).u8(1).u32(0xA1B2C3D4).i32(-3).u16(8).raw("Bob");
    expected.fill(29, 0);
    EXPECT_EQ(bytes, expected.str());
    PlayerInfoHeader back;
    // Preset to values no default would give, so that reading can be seen to leave both fields
    // alone.
    back.observer = 9;
    back.leaveWord = 77;
    BIStream in = recordtest::inputOver(bytes);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.inUse, 0);
    EXPECT_EQ(back.observer, 9) << "not stored";
    EXPECT_EQ(back.leaveWord, 77) << "not stored";
    EXPECT_EQ(back.networkId, info.networkId);
    EXPECT_EQ(back.team, 8);
    EXPECT_EQ(back.nameText(), "Bob");
}

TEST_F(PlayerSetupTest, aTeamAboveEightReadsAsNoTeam) {
    // The five zero bytes stand for the single-byte fields between the version and the network id.
    // Team 9 is the first value past the last team, 8.
    const std::string bytes =
        ByteBuilder().cstr("<PInfoH>").cstr("1").fill(5, 0).u32(0).i32(0).u16(9).fill(32, 'x').str();
    PlayerInfoHeader info;
    BIStream in = recordtest::inputOver(bytes);
    ASSERT_TRUE(info.read(in));
    EXPECT_EQ(info.team, 0);
    EXPECT_EQ(info.nameText().length(), 32u) << "a full name has no terminator";
}

TEST_F(PlayerSetupTest, teamRecordsOfBothVersions) {
    Team team;
    team.name = "Reds";
    team.mpEnabled = 0;
    team.storedWord = 42;
    const std::string bytes = recordtest::written([&](BOStream& out) { EXPECT_TRUE(team.write(out)); });
    EXPECT_EQ(bytes, ByteBuilder().cstr("<Team>").cstr("2").u32(4).raw("Reds").u8(0).i32(42).str());
    Team back;
    BIStream in = recordtest::inputOver(bytes);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.storedWord, 42);
    const std::string v1 = ByteBuilder().cstr("<Team>").cstr("1").u32(1).raw("B").u8(1).str();
    Team old;
    // Values that must vanish: version 1 ends after the enabled byte, and reading it resets the
    // word and the points instead of keeping what the object held.
    old.storedWord = 5;
    old.points = 3;
    BIStream oldIn = recordtest::inputOver(v1);
    ASSERT_TRUE(old.read(oldIn));
    EXPECT_EQ(old.storedWord, 0);
    EXPECT_EQ(old.points, 0);
    EXPECT_EQ(old.name, "B");
    const std::string wrong = ByteBuilder().cstr("<Tea>").cstr("1").str();
    BIStream wrongIn = recordtest::inputOver(wrong);
    EXPECT_FALSE(old.read(wrongIn));
}

TEST_F(PlayerSetupTest, teamQuantitySumsItsPlayersAndAveragesHitPoints) {
    const Zone anywhere = world->findZone("Anywhere");
    EXPECT_EQ(world->teams[3].getQuantity(QuantityType{"Alive", ""}, anywhere), 0);
    world->players.resize(3);
    for (int i : {1, 2}) {
        world->players[static_cast<std::size_t>(i)].info.team = 3;
        Unit* u = Unit::create();
        // With one member per player the hit points average to (30 + 15) / 2 = 22, the half cut
        // off, while strength is summed to 45.
        u->hitPoints = i == 1 ? 30 : 15;
        world->players[static_cast<std::size_t>(i)].addMember(u->getHandle());
    }
    EXPECT_EQ(world->teams[3].getQuantity(QuantityType{"Attribute", "hitPoints"}, anywhere), 22);
    EXPECT_EQ(world->teams[3].getQuantity(QuantityType{"Attribute", "strength"}, anywhere), 45);
    EXPECT_EQ(world->teams[3].getQuantity(QuantityType{"Alive", ""}, anywhere), 2);
}

TEST_F(PlayerSetupTest, groupMaskLeavesOutDeadMembersAndReadsOlderVersions) {
    Player& p = world->players[1];
    std::vector<Unit*> units;
    for (int i = 0; i < 4; ++i) {
        units.push_back(Unit::create());
        p.addMember(units.back()->getHandle());
    }
    units[2]->alive = false;
    SquadGroup group;
    group.members = {units[0]->getHandle(), units[2]->getHandle(), units[3]->getHandle()};
    const std::string bytes = recordtest::written([&](BOStream& out) { EXPECT_TRUE(group.write(out, p)); });
    // One byte per squad member, not per group member: unit 1 is not in the group and unit 2 is
    // dead, so both give 0 and the mask is 1, 0, 0, 1.
    EXPECT_EQ(bytes, ByteBuilder().cstr("<Group Header>").cstr("3").u32(4).u8(1).u8(0).u8(0).u8(1).str());
    // Version 2 has one more byte after the mask, here 7. The final 0xEE belongs to nobody, and
    // finding just that byte left proves the extra one was consumed.
    const std::string v2 = ByteBuilder().cstr("<Group Header>").cstr("2").u32(1).u8(1).u8(7).u8(0xEE).str();
    SquadGroup back;
    BIStream in = recordtest::inputOver(v2);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(in.bytesLeft(), 1);
    EXPECT_TRUE(back.mask.empty());
    group.members.clear();
    // Writing left the mask 1, 0, 0, 1 in the group. Each rebuild adds the two marked members
    // without emptying the list, so two calls give four.
    group.rebuildFromMask(p);
    group.rebuildFromMask(p);
    EXPECT_EQ(group.members.size(), 4u) << "appended twice";
}

TEST_F(PlayerSetupTest, selections) {
    Player& p = world->players[1];
    Unit* a = Unit::create();
    Unit* b = Unit::create();
    Unit* dead = Unit::create();
    dead->alive = false;
    for (Unit* u : {a, b, dead}) p.addMember(u->getHandle());
    a->mapFlags = MapObject::kMarked;
    EntityHandleList selected;
    addSelectedMembers(selected, p);
    EXPECT_EQ(selected, EntityHandleList{a->getHandle()});
    // One handle is dead and the other names no entity, so nothing can be selected. The call then
    // fails before clearing the old selection.
    EXPECT_FALSE(selectOnly(EntityHandleList{dead->getHandle(), EntityHandle{500, 3}}, p));
    EXPECT_NE(a->mapFlags & MapObject::kMarked, 0) << "the selection is untouched";
    // Stamps follow the tick counter the map compares them with, not the frame count.
    world->tickCount = 41;
    world->frameCount = 500;
    // One living member is enough for success; the dead one is passed over. Both members whose
    // mark changes get the stamp tickCount + 1 = 42.
    EXPECT_TRUE(selectOnly(EntityHandleList{b->getHandle(), dead->getHandle()}, p));
    EXPECT_EQ(a->mapFlags & MapObject::kMarked, 0);
    EXPECT_NE(b->mapFlags & MapObject::kMarked, 0);
    EXPECT_EQ(dead->mapFlags & MapObject::kMarked, 0);
    EXPECT_EQ(b->changeStamp, 42);
    EXPECT_EQ(a->changeStamp, 42) << "the cleared member is stamped too";
}

}  // namespace
