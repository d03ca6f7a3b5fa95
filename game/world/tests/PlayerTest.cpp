/*
 * Exercises a player's life in a world: how the squad is ordered and changed, what starting a
 * mission does to it, how quantities, kills and experience are worked out, and how the player is
 * stored and read back. Most tests create Member entities, add them to the human player and then
 * read either the player's state or what the members recorded about calls made to them. Starting
 * comes after the squad is filled, because it walks the members to set up brains, groups and
 * character records. Multiplayer and saved game modes are switched on the way, as several answers
 * depend on them.
 */
#include <gtest/gtest.h>

#include <optional>

#include "common/ToolBarValues.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/ai/SentryAI.h"
#include "game/world/MissionFile.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "game/world/tests/RecordBytes.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

using testsupport::ByteBuilder;

namespace {

/// A squad member with a position, life and a quantity answer.
class Member : public worldtest::CountingEntity {
public:
    // Registers the member with the global world, which gives it a handle that resolves. A
    // position of 0 means it has none yet, and members count as actors unless a test says
    // otherwise.
    static Member* create(std::int32_t position = 0) {
        auto* m = new Member();
        m->initDefaults();
        theWorld->registerEntity(m);
        m->squadPosition = position;
        m->actor = true;
        return m;
    }
    std::int32_t getSquadPosition() override { return squadPosition; }
    void setSquadPosition(std::int32_t p) override { squadPosition = p; }
    bool isAlive() override { return alive; }
    // Ignores type and zone, so any dependence on them that a test sees comes from the player's
    // own code.
    std::int32_t getQuantity(const QuantityType&, const Zone&) override { return quantity; }
    bool gainExperience(std::int32_t amount) override {
        gained.push_back(amount);
        return true;
    }
    std::int32_t getExperienceReward() override { return reward; }
    std::int32_t getStartIndex() override { return startIndex; }
    void setStartIndex(std::int32_t i) override { startIndex = i; }
    // Accepts every change and keeps a copy, so a test can tell whether and with what a record was
    // replayed.
    bool checkCharacterDelta(const CharacterDelta& d, std::int32_t) override {
        replayed.push_back(d.changes);
        return true;
    }
    std::int32_t startIndex = -1;
    std::vector<std::vector<std::uint32_t>> replayed;
    // A member turns into a vehicle simply by being given a driver; without one its driver handle
    // is null.
    bool isVehicle() override { return vehicleDriver != nullptr; }
    EntityHandle getDriverHandle() override { return vehicleDriver ? vehicleDriver->getHandle() : EntityHandle(); }
    std::int32_t squadPosition = 0;
    bool alive = true;
    std::int32_t quantity = 0;
    std::int32_t reward = 0;
    Member* vehicleDriver = nullptr;
    std::vector<std::int32_t> gained;
};

class PlayerTest : public testing::Test {
protected:
    // Lists positions in squad order, so one comparison covers both the numbers and the sorting.
    std::vector<std::int32_t> positions(Player& p) {
        std::vector<std::int32_t> out;
        for (EntityHandle& h : p.squad) out.push_back(h.resolve()->getSquadPosition());
        return out;
    }
    // Looks the player up on each call, so it stays right after a test has resized the list.
    Player& human() { return world->players[1]; }

    worldtest::ScopedWorld world;
};

TEST_F(PlayerTest, resetMakesSceneryAndHuman) {
    ASSERT_EQ(world->players.size(), 2u);
    EXPECT_EQ(world->players[0].name, "Scenery");
    EXPECT_EQ(world->players[1].name, "Human");
    EXPECT_EQ(world->players[1].controlType, Player::Human);
    EXPECT_EQ(world->teams[0].name, "No Team");
    EXPECT_EQ(world->teams[0].mpEnabled, 0);
    EXPECT_EQ(world->teams[8].name, "Team 8");
}

TEST_F(PlayerTest, removingAPlayerRenumbersTheLaterOnesSoTheNextAddFollowsOn) {
    world->resizePlayers(4);
    // Players 0 to 3 exist; without number 2 the old 3 becomes 2, and the player added next gets 3
    // with no gap or duplicate.
    world->removePlayer(2);
    ASSERT_EQ(world->players.size(), 3u);
    for (std::size_t i = 0; i < world->players.size(); ++i)
        EXPECT_EQ(world->players[i].index, static_cast<std::int32_t>(i));
    world->addPlayer(Player());
    EXPECT_EQ(world->players.back().index, 3);
}

TEST_F(PlayerTest, humanMembersWithoutPositionGetEvenPositions) {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(human().addMember(Member::create(0)->getHandle()));
    EXPECT_EQ(positions(human()), (std::vector<std::int32_t>{2, 4, 6}));
}

TEST_F(PlayerTest, aPositionedMemberGoesBeforeAnEqualOne) {
    for (int p : {2, 5, 8}) human().addMember(Member::create(p)->getHandle());
    // The squad is sorted by position, and the newcomer with 5 goes in front of the 5 already
    // there, at index 1.
    Member* added = Member::create(5);
    EXPECT_TRUE(human().addMember(added->getHandle()));
    EXPECT_EQ(human().getMemberHandle(1), added->getHandle());
    EXPECT_EQ(positions(human()), (std::vector<std::int32_t>{2, 5, 5, 8}));
    // A handle outside the squad gives 5 while the squad holds four members, so the answer is no
    // usable index and must be checked before use.
    EXPECT_EQ(human().indexOfMember(EntityHandle{999, 1}), 5);
}

TEST_F(PlayerTest, staleAndNullHandlesAreRefused) {
    Member* m = Member::create(0);
    const EntityHandle h = m->getHandle();
    // Removal alone makes the handle unusable for the squad; the deleted entities need not be
    // flushed first.
    m->remove();
    EXPECT_FALSE(human().addMember(h));
    EXPECT_FALSE(human().addMember(EntityHandle()));
    EXPECT_TRUE(human().squad.empty());
}

TEST_F(PlayerTest, computerMembersGoToTheControllerAndAnswerFalse) {
    Player& cpu = world->players[0];
    cpu.setControlType(Player::Computer);
    const EntityHandle controller = cpu.controller;
    // Setting the same type again, or going to human and back, must not create a second
    // controller.
    cpu.setControlType(Player::Computer);
    EXPECT_EQ(cpu.controller, controller);
    cpu.setControlType(Player::Human);
    cpu.setControlType(Player::Computer);
    EXPECT_EQ(cpu.controller, controller) << "one controller however often";
    auto* entity = static_cast<Controller*>(world->lookup(controller));
    ASSERT_TRUE(entity->isController());
    EXPECT_EQ(entity->playerIndex, 0);
    Member* m = Member::create(0);
    BaseAI* brain = BaseAI::createRegistered();
    m->attached = brain->getHandle();
    // Member and brain point at each other; the controller is later expected on the brain, not on
    // the member.
    brain->attached = m->getHandle();
    // False does not mean refused here: the member is in the squad, as the size shows. Callers
    // cannot use the result to tell whether a computer player took the member.
    EXPECT_FALSE(cpu.addMember(m->getHandle()));
    EXPECT_EQ(cpu.squad.size(), 1u);
    EXPECT_EQ(brain->getController(), controller) << "the controller binds the new member's brain";
    cpu.removeMember(m->getHandle());
    EXPECT_TRUE(cpu.squad.empty());
    EXPECT_TRUE(brain->getController().isNull());
    // Both values lie outside the known control types, and the player keeps the type it had.
    for (int bad : {4, -1}) {
        cpu.setControlType(bad);
        EXPECT_EQ(cpu.controlType, Player::Computer);
    }
}

TEST_F(PlayerTest, onlyTheLoadLeavesAComputerMemberUnboundOneAddedLaterIsBoundAsInANewGame) {
    const struct {
        const char* name;
        bool savedGame;
        bool loading;
        bool bound;
    } cases[] = {
        {"a game never saved", false, false, true},
        {"a game gone on from a save", true, false, true},
        {"while the save loads", true, true, false},
    };
    Player& cpu = world->players[0];
    cpu.setControlType(Player::Computer);
    for (const auto& c : cases) {
        Member* m = Member::create(0);
        BaseAI* brain = BaseAI::createRegistered();
        m->attached = brain->getHandle();
        brain->attached = m->getHandle();
        {
            const entityfiles::FlagScope mode(saveGameMode, c.savedGame);
            // The scope lasts as long as the object, so the optional lets it begin only in the
            // loading case. It ends with the block, before the brain is checked.
            std::optional<WorldStateReadScope> reading;
            if (c.loading) reading.emplace();
            cpu.addMember(m->getHandle());
        }
        EXPECT_EQ(brain->getController(), c.bound ? cpu.controller : EntityHandle()) << c.name;
        // Empties the squad again, so that the next case starts from the same state.
        cpu.removeMember(m->getHandle());
    }
}

TEST_F(PlayerTest, removeMemberLogsWhatIsWrong) {
    testsupport::WarningCapture warnings;
    Member* a = Member::create(2);
    Member* b = Member::create(4);
    human().addMember(a->getHandle());
    human().addMember(b->getHandle());
    a->remove();
    // The squad still holds the handle of the deleted member. Removing the other one passes it,
    // logs it and leaves it in place, which is why one entry remains afterwards.
    world->flushDeletedEntities();
    human().removeMember(b->getHandle());
    EXPECT_TRUE(warnings.contains("FIX ME: null member in player!!"));
    // Leaving the squad clears the position, so the member counts as unplaced if it is added
    // again.
    EXPECT_EQ(b->squadPosition, 0);
    EXPECT_EQ(human().squad.size(), 1u);
    human().removeMember(EntityHandle{77, 1});
    EXPECT_TRUE(warnings.contains("Member was not in this players squad"));
}

TEST_F(PlayerTest, startGivesHumanMembersSentryBrains) {
    Member* m = Member::create(0);
    // An ordinary member plays the brain here, because all that matters is that it is no sentry.
    Member* oldBrain = Member::create(0);
    const EntityHandle oldHandle = oldBrain->getHandle();
    m->attached = oldHandle;
    human().addMember(m->getHandle());
    // The mask has three entries for a squad of one. The first gives the member, the zero gives
    // nothing, and the third points past the squad and becomes a null handle, so the group ends up
    // with two entries.
    human().groups[0].mask = {1, 0, 1};
    human().start();
    // The old brain is only marked for deletion by the start, so the flush comes before its handle
    // is looked up.
    world->flushDeletedEntities();
    Entity* brain = m->attached.resolve();
    EXPECT_TRUE(brain->isSentryAI());
    EXPECT_EQ(brain->attached, m->getHandle());
    EXPECT_EQ(world->lookup(oldHandle), world->getNullEntity()) << "the old brain is removed";
    EXPECT_EQ(human().groups[0].members, (EntityHandleList{m->getHandle(), EntityHandle()}));
    const EntityHandle sentry = m->attached;
    human().start();
    EXPECT_EQ(m->attached, sentry) << "a sentry brain is kept";
}

TEST_F(PlayerTest, startClearsTheScoreOfANewGameAndKeepsASavedGames) {
    for (const bool saved : {false, true}) {
        // The mode is global, so it is put back after each round and does not reach other tests.
        const bool previous = saveGameMode;
        saveGameMode = saved;
        human().score = 12;
        human().start();
        saveGameMode = previous;
        EXPECT_EQ(human().score, saved ? 12 : 0) << (saved ? "saved game" : "new game");
    }
}

TEST_F(PlayerTest, quantities) {
    world->map.setPlayArea(Box3(0, 0, 0, 400, 0, 400));
    std::vector<Member*> members;
    for (int hp : {10, 20, 0, 5}) {
        Member* m = Member::create(0);
        m->quantity = hp;
        // Cells 4 to 8 are world 1 to 2, well within the zone that ends at 10. The second member
        // is moved to cell 200, world 50, which lies outside it.
        m->position = Integer3(4, 0, 4);
        m->farCorner = Integer3(8, 4, 8);
        human().addMember(m->getHandle());
        members.push_back(m);
    }
    // The dead member drops out of the living, leaving three in all and two nearby, but still
    // counts in the number the hit points are divided by.
    members[2]->alive = false;
    members[1]->position = Integer3(200, 0, 200);
    members[1]->farCorner = Integer3(204, 4, 204);
    // The selection the tick reads; the view's mark alone does not count.
    members[0]->tickSelected = true;
    members[1]->mapFlags = MapObject::kMarked;
    members[3]->mapFlags = MapObject::kMarked;
    Zone near;
    near.name = "Near";
    near.x0 = near.y0 = near.z0 = 0.0f;
    near.x1 = near.y1 = near.z1 = 10.0f;
    const Zone anywhere = world->findZone("Anywhere");
    human().killPositions = {Vector3(1, 1, 1), Vector3(50, 1, 1)};
    struct Case {
        const char* type;
        const char* name;
        const Zone* zone;
        std::int32_t expected;
    };
    // Hit points are summed and divided by the whole squad: (10 + 20 + 0 + 5) / 4 = 8.75, cut to
    // 8. A skill is the plain sum, 35. Both include the member outside the zone, since the zone is
    // left to the member's own answer.
    const Case cases[] = {
        {"Alive", "", &anywhere, 3},      {"Alive", "", &near, 2},
        {"Kills", "", &anywhere, 2},      {"Kills", "", &near, 1},
        {"Deaths", "", &anywhere, 0},     {"Selected", "", &near, 1},
        {"Selected", "", &anywhere, 1},   {"Attribute", "hitPoints", &near, 8},
        {"Skill", "lockpick", &near, 35}, {"Nonsense", "", &near, 0},
    };
    testsupport::WarningCapture warnings;
    for (const Case& c : cases) {
        EXPECT_EQ(human().getQuantity(QuantityType{c.type, c.name}, *c.zone), c.expected) << c.type << " " << c.name;
    }
    EXPECT_TRUE(warnings.contains("Unknown quantity type Nonsense"));
    // In multiplayer the selection is not reported, even though one member in the zone is still
    // selected.
    world->multiplayer = 1;
    EXPECT_EQ(human().getQuantity(QuantityType{"Selected", ""}, near), 0);
}

TEST_F(PlayerTest, aSquadOfNegativeHitPointsAveragesBelowZeroAndGoneMembersAreSkipped) {
    for (int hp : {-10, -20}) {
        Member* m = Member::create(0);
        m->quantity = hp;
        human().addMember(m->getHandle());
    }
    Member* gone = Member::create(0);
    gone->quantity = 30;
    human().addMember(gone->getHandle());
    // The handle stays in the squad but no longer resolves. Its 30 is left out of the sum, yet it
    // counts in the divisor: (-10 - 20) / 3 = -10. A skill is not divided and gives -30.
    gone->removeNow("test");
    const Zone anywhere = world->findZone("Anywhere");
    EXPECT_EQ(human().getQuantity(QuantityType{"Attribute", "hitPoints"}, anywhere), -10);
    EXPECT_EQ(human().getQuantity(QuantityType{"Skill", "lockpick"}, anywhere), -30);
    EXPECT_EQ(human().getQuantity(QuantityType{"Alive", ""}, anywhere), 2);
}

TEST_F(PlayerTest, experienceGoesWholeToEveryLivingMember) {
    Member* a = Member::create(0);
    Member* b = Member::create(0);
    Member* c = Member::create(0);
    Member* dead = Member::create(0);
    dead->alive = false;
    for (Member* m : {a, b, c, dead}) human().addMember(m->getHandle());
    // Each living member gets 37, not a third of it. The fraction is cut off and lost, as the
    // pending amount goes to zero and not to 0.9.
    human().pendingExperience = 37.9f;
    human().shareExperience();
    for (Member* m : {a, b, c}) EXPECT_EQ(m->gained, std::vector<std::int32_t>{37});
    EXPECT_TRUE(dead->gained.empty());
    EXPECT_EQ(human().pendingExperience, 0.0f);
}

TEST_F(PlayerTest, killExperienceCreditsTheDriverAndNotTeamMates) {
    Member* own = Member::create(0);
    human().addMember(own->getHandle());
    Member* driver = Member::create(0);
    driver->reward = 12;
    Member* vehicle = Member::create(0);
    vehicle->reward = 100;
    // With a driver set, the kill is worth the driver's 12 and not the vehicle's own 100.
    vehicle->vehicleDriver = driver;
    human().awardKillExperience(vehicle->getHandle());
    EXPECT_EQ(own->gained, std::vector<std::int32_t>{12});
    own->gained.clear();
    world->multiplayer = 1;
    // Experience is allowed at this point, so the shared team 4 is the only thing that keeps the
    // reward back.
    world->gameSettings.allowXP = true;
    world->players.resize(3);
    world->players[2].info.team = 4;
    human().info.team = 4;
    Member* mate = Member::create(0);
    mate->playerIndex = 2;
    mate->reward = 50;
    human().awardKillExperience(mate->getHandle());
    EXPECT_TRUE(own->gained.empty());
    world->gameSettings.allowXP = false;
    // The teams differ now, which leaves the setting as the only reason for no reward.
    world->players[2].info.team = 5;
    human().awardKillExperience(mate->getHandle());
    EXPECT_TRUE(own->gained.empty()) << "no experience in multiplayer unless allowed";
}

TEST_F(PlayerTest, killCountsGrow) {
    human().countKill(3);
    human().countKill(3);
    // Counting kind 3 grows the list to four entries and fills the gap with zeros. Reading past
    // its end gives 0 without growing it, and a negative kind is ignored.
    EXPECT_EQ(human().killCounts, (std::vector<std::int32_t>{0, 0, 0, 2}));
    EXPECT_EQ(human().getKillCount(3), 2);
    EXPECT_EQ(human().getKillCount(9), 0);
    human().countKill(-2);
    EXPECT_EQ(human().killCounts.size(), 4u);
}

TEST_F(PlayerTest, recordRoundTrip) {
    Player& p = human();
    p.name = "Ann";
    p.score = 7;
    // The handles are plain number pairs that name no entity here; storing them does not need one
    // to exist.
    p.controller = EntityHandle{3, 9};
    p.startPosition = Vector3(1, 2, 3);
    p.pendingExperience = 4.5f;
    p.slotTaken = 1;
    p.killCounts = {1, 2};
    p.killPositions = {Vector3(4, 5, 6)};
    p.deathPositions = {Vector3(7, 8, 9), Vector3(1, 1, 1)};
    p.info.team = 3;
    p.info.setName("Ann");
    p.currentEntity = EntityHandle{5, 6};
    p.speechPartner = EntityHandle{7, 8};
    p.frequency = 144;
    const std::string bytes = recordtest::written([&](BOStream& out) { EXPECT_TRUE(p.write(out)); });
    Player back;
    BIStream in = recordtest::inputOver(bytes);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.name, "Ann");
    EXPECT_EQ(back.controlType, Player::Human);
    EXPECT_EQ(back.controller, (EntityHandle{3, 9}));
    EXPECT_EQ(back.killCounts, p.killCounts);
    EXPECT_EQ(back.deathPositions, p.deathPositions);
    EXPECT_EQ(back.info.team, 3);
    EXPECT_EQ(back.info.nameText(), "Ann");
    EXPECT_EQ(back.speechPartner, (EntityHandle{7, 8}));
    EXPECT_EQ(back.frequency, 144);
    // Nothing left over shows that reading and writing agree on the length as well as on the
    // values.
    EXPECT_EQ(in.bytesLeft(), 0);
}

ByteBuilder playerHead(int version) {
    ByteBuilder b;
    // The part all versions share: name, control type 1 for human, the first copy of the start
    // position, and a score of 9.
    b.cstr("<Player>").cstr(std::to_string(version)).u32(3).raw("Old").i32(1).f32(1).f32(2).f32(3).i32(9);
    return b;
}

void addGroups(ByteBuilder& b, int count, int groupVersion) {
    for (int i = 0; i < count; ++i) {
        // Each group has a mask of two entries, 1 and 0. Version 2 groups carry one more byte, and
        // leaving it out would shift everything that follows.
        b.cstr("<Group Header>").cstr(std::to_string(groupVersion)).u32(2).u8(1).u8(0);
        if (groupVersion == 2) b.u8(0);
    }
}

TEST_F(PlayerTest, olderRecordsReadTheFieldsOfTheirVersion) {
    {
        Player p;
        const std::string v1 = playerHead(1).str();
        BIStream in = recordtest::inputOver(v1);
        ASSERT_TRUE(p.read(in));
        EXPECT_EQ(p.name, "Old");
        EXPECT_EQ(p.controlType, 1);
        EXPECT_TRUE(p.controller.isNull());
        EXPECT_EQ(p.score, 9);
        EXPECT_EQ(p.frequency, 0);
    }
    {
        ByteBuilder b = playerHead(3);
        // The controller comes in with version 3, and this record ends after the team. Team 12 is
        // above 8 and reads as no team.
        b.u16(2).u16(5).u16(12);  // controller, then a team too large
        Player p;
        const std::string v3 = b.str();
        BIStream in = recordtest::inputOver(v3);
        ASSERT_TRUE(p.read(in));
        EXPECT_EQ(p.controller, (EntityHandle{2, 5}));
        EXPECT_EQ(p.info.team, 0);
    }
    for (int version : {4, 7, 8}) {
        ByteBuilder b = playerHead(version);
        // A null controller, two words wide, stands in every record from version 3 on.
        b.u16(0).u16(0);
        // Version 4 still has the team as a word of its own; the later records built here carry it
        // inside the player info.
        if (version == 4) b.u16(6);
        // Ten groups are stored up to version 7 and five in version 8. A reader with the wrong
        // count would take the next field for a group header.
        addGroups(b, version == 8 ? 5 : 10, version == 4 ? 2 : 3);
        if (version >= 5) {
            // A float, a byte and the second start position come first, followed by three counted
            // lists, of which only the first has an entry. The player info, two null handles and
            // the frequency 55 close the record.
            b.f32(2).u8(1).f32(4).f32(5).f32(6).u32(1).i32(3).u32(0).u32(0);
            b.cstr("<PInfoH>").cstr("1").u8(1).u8(0).u8(0).u8(2).u8(0).u32(0).i32(0).u16(2).fill(32, 0);
            b.u16(0).u16(0).u16(0).u16(0).i32(55);
        }
        // A byte beyond the record: reading must stop in front of it, so both reading too much and
        // reading too little show up in the count of bytes left.
        b.u8(0xEE);
        Player p;
        const std::string bytes = b.str();
        BIStream in = recordtest::inputOver(bytes);
        ASSERT_TRUE(p.read(in)) << version;
        EXPECT_EQ(in.bytesLeft(), 1) << "version " << version << " consumed exactly its fields";
        // The stored masks have an entry set, yet after reading neither mask nor members remain in
        // a group, whichever of these versions it came from.
        for (const SquadGroup& g : p.groups) EXPECT_TRUE(g.members.empty() && g.mask.empty());
        if (version == 4) {
            EXPECT_EQ(p.info.team, 6);
        }
        if (version >= 7) {
            EXPECT_EQ(p.frequency, 55);
            EXPECT_EQ(p.startPosition, Vector3(4, 5, 6)) << "the second copy";
            EXPECT_EQ(p.info.inUse, 0);
        }
    }
}

TEST_F(PlayerTest, damagedRecordsFail) {
    const std::string good = recordtest::written([&](BOStream& out) { human().write(out); });
    // Cuts the record at every third length, beginning with nothing at all. Ending early must fail
    // wherever it happens, also between two whole fields.
    for (std::size_t cut = 0; cut < good.size(); cut += 3) {
        Player p;
        const std::string part = good.substr(0, cut);
        BIStream in = recordtest::inputOver(part);
        EXPECT_FALSE(p.read(in)) << cut;
    }
    ByteBuilder huge = playerHead(5);
    huge.u16(0).u16(0);
    addGroups(huge, 10, 3);
    // The last number is the length of the kill count list, close to the largest 32-bit value,
    // with no entries behind it. Reading has to fail and leave the list empty.
    huge.f32(0).u8(0).f32(0).f32(0).f32(0).u32(0xFFFFFFF0);
    Player p;
    const std::string bytes = huge.str();
    BIStream in = recordtest::inputOver(bytes);
    EXPECT_FALSE(p.read(in));
    EXPECT_TRUE(p.killCounts.empty());
}

TEST_F(PlayerTest, characterRecordsNumberTheLeadingActorsAndReplayOnlyInMultiplayer) {
    Member* first = Member::create(1);
    Member* second = Member::create(2);
    Member* thing = Member::create(3);
    Member* after = Member::create(4);
    // The third of four members is no actor. Numbering stops there, so the fourth keeps its start
    // index of -1 although it is an actor.
    thing->actor = false;
    for (Member* m : {first, second, thing, after}) human().addMember(m->getHandle());
    human().start();
    ASSERT_EQ(human().characterData.size(), 2u) << "the walk stops at the first member that is no actor";
    EXPECT_EQ(first->startIndex, 0);
    EXPECT_EQ(second->startIndex, 1);
    EXPECT_EQ(after->startIndex, -1);

    CharacterDelta gained;
    gained.changes = {packChangeWord(ChangeExperienceLow, 0, 50)};
    // Only index 1 has a record to add to. Index 2 is one past the end and -1 lies before the
    // start, and both are ignored.
    human().addCharacterChanges(gained, 1);
    human().addCharacterChanges(gained, 2);
    human().addCharacterChanges(gained, -1);
    EXPECT_TRUE(human().characterData[0].changes.empty());
    EXPECT_EQ(human().characterData[1].changes, gained.changes);

    human().applyCharacterData(1);
    EXPECT_TRUE(second->replayed.empty()) << "single player keeps its characters";
    world->multiplayer = 1;
    human().applyCharacterData(1);
    // There is no record 2, so this call adds nothing, and the member has exactly one replay, from
    // the call before.
    human().applyCharacterData(2);
    ASSERT_EQ(second->replayed.size(), 1u);
    EXPECT_EQ(second->replayed[0], gained.changes);
    EXPECT_TRUE(first->replayed.empty());

    human().clearCharacterChanges(1);
    EXPECT_TRUE(human().characterData[1].changes.empty());
    // Building appends: the two leading actors are recorded once more behind the two entries from
    // the start, which makes four. Whoever wants a fresh list has to empty it first.
    human().buildCharacterData();
    EXPECT_EQ(human().characterData.size(), 4u) << "the list is not emptied first";
}

TEST_F(PlayerTest, theSinglePlayerLeaderIsTheHumanFirstPlayersFirstLivingActor) {
    struct Case {
        const char* what;
        bool multiplayer;
        bool human;
        bool firstAlive;
        bool firstActor;
        // Which of the two members is expected, 0 or 1; -1 stands for the null handle.
        std::int32_t leader;
    } const cases[] = {
        {"the first member", false, true, true, true, 0},
        {"past a dead first", false, true, false, true, 1},
        {"past a non-actor first", false, true, true, false, 1},
        {"none in multiplayer", true, true, true, true, -1},
        {"none for a computer player", false, false, true, true, -1},
    };
    for (const Case& c : cases) {
        // A world per case, so no members or players carry over from the one before.
        worldtest::ScopedWorld fresh;
        // The list names the human players. Left empty, player 1 is not human, and then there is
        // no leader even with a living actor in first place.
        worldtest::makePlayers(*fresh, 2, c.human ? std::vector<int>{1} : std::vector<int>{});
        fresh->multiplayer = c.multiplayer ? 1 : 0;
        auto* first = worldtest::TestUnit::create(Vector3(), Integer3(1, 4, 1), false);
        auto* second = worldtest::TestUnit::create(Vector3(), Integer3(1, 4, 1), false);
        first->alive = c.firstAlive;
        first->actor = c.firstActor;
        // The order of these two calls makes the squad order, and so decides who comes first.
        worldtest::give(*fresh, first, 1);
        worldtest::give(*fresh, second, 1);
        const EntityHandle expected = c.leader == 0   ? first->getHandle()
                                      : c.leader == 1 ? second->getHandle()
                                                      : EntityHandle();
        EXPECT_EQ(fresh->singlePlayerLeader(), expected) << c.what;
    }
}

}  // namespace
