/*
 * Checks an AI controller as an entity: its defaults and think times, its stored forms, how it
 * takes in and relays events, and when its units taunt. The fixture makes player 1 a computer
 * player at odds with player 2 and swaps in its own game tables and taunt texts. Storage tests
 * write a controller to bytes, read them into a fresh one and compare fields. Event tests hand
 * events to the controller, then look at its threats, its recent events and what the squad's
 * brains heard. Clock, tick time and seed are set by hand wherever a limit or a draw is tested.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/Language.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/math/Random.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/ai/tests/StreamBytes.h"
#include "game/world/MissionFile.h"
#include "game/world/Player.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using streambytes::bytesOf;
using streambytes::Input;

/// A brain that keeps what it is told.
class EarBrain : public Entity {
public:
    static EarBrain* create() {
        return static_cast<EarBrain*>(Entity::setUpNewEntity(new EarBrain(), Entity::classType(), true));
    }
    // A name in this list means that the controller passed the event on to this brain, so the
    // relay tests only have to count entries.
    void onGameEvent(GameEvent& event) override { heard.push_back(event.name); }
    bool isSleeping() override { return asleep; }
    void setSleeping(bool value) override { asleep = value; }
    String getTaunts() override { return taunts; }
    std::vector<String> heard;
    bool asleep = false;
    // Racial makes the taunts come from the unit's race; a test sets None here to silence a unit.
    String taunts{"Racial"};
};

/// A squad member with a brain; alive, of a race with its own taunts.
class Unit : public Entity {
public:
    static Unit* create(std::int32_t player, Vector3 at) {
        auto* unit = static_cast<Unit*>(Entity::setUpNewEntity(new Unit(), Entity::classType(), true));
        unit->playerIndex = player;
        unit->setWorldPosition(at);
        unit->brain = EarBrain::create();
        // Unit and brain are linked both ways by handle. The raw brain pointer beside that is a
        // shortcut for the tests.
        unit->attached = unit->brain->getHandle();
        unit->brain->attached = unit->getHandle();
        // Race 2 picks the third entry of the fixture's racialTaunts, Human, so taunt texts are
        // looked up under keys such as Human_Head.
        unit->sheet.traits[Traits::Race] = 2;
        return unit;
    }
    bool isAlive() override { return alive; }
    const Attributes& getAttributes() override { return sheet; }
    EarBrain* brain = nullptr;
    Attributes sheet;
    bool alive = true;
};

// Game data and taunt texts are shared by the whole program, so they are set up before a test and
// put back after it; a test may change them without cleaning up. Player 1 owns the controller,
// player 2 is the enemy, and player 0 supplies the corpses.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset has to come first, or it would wipe the tables filled in below.
        gameData().resetForTests();
        gameData().racialTaunts = {String("QEL"), String("None"), String("Human")};
        gameData().events = {String("seeTarget"),  String("seeCorpse"), String("tookDamage"),
                             String("hearCombat"), String("seeTrap"),   String("overrideFlee")};
        if (world->players.size() < 3) world->players.resize(3);
        for (std::int32_t i = 0; i < 3; ++i) world->players[static_cast<std::size_t>(i)].index = i;
        world->players[1].setControlType(Player::Computer);
        // The handle is read only after the control type is set, since the player makes its
        // controller on becoming a computer player.
        controller = static_cast<Controller*>(world->lookup(world->players[1].controller));
        // A relation runs one way, so hostility is entered once for each direction.
        world->setRelation(-10, 1, 2);
        world->setRelation(-10, 2, 1);
        // Kept before the clearing so that TearDown can restore the texts that were loaded.
        previousTaunts = Language::tauntTexts;
        Language::tauntTexts.clear();
    }
    void TearDown() override {
        Language::tauntTexts = previousTaunts;
        gameData().resetForTests();
    }

    Unit* member(Vector3 at) {
        Unit* unit = Unit::create(1, at);
        // Being in the squad is what lets a unit hear relayed events; a Unit made without this
        // call stands outside, as enemies and corpses do.
        world->players[1].squad.push_back(unit->getHandle());
        return unit;
    }
    GameEvent event(const char* name, Entity* first, Entity* second, float value = 1.0f) {
        // A null pointer becomes a null handle, which serves events without a second party.
        return GameEvent(String(name), first != nullptr ? first->getHandle() : EntityHandle(),
                         second != nullptr ? second->getHandle() : EntityHandle(), Vector3(), value);
    }

    worldtest::ScopedWorld world;
    testsupport::WarningCapture warnings;
    Controller* controller = nullptr;
    Dictionary previousTaunts;
};

// ---- The entity ------------------------------------------------------------------------------

TEST_F(ControllerTest, defaultsAndTheKeptRangeOfCommunicate) {
    EXPECT_EQ(controller->getControllerType(), "Stationary");
    EXPECT_EQ(controller->getAggression(), 10);
    EXPECT_EQ(controller->getCommunicate(), 10);
    EXPECT_EQ(controller->getMobility(), 10);
    EXPECT_EQ(controller->playerIndex, 1) << "the player that made it";
    const Zone zone = controller->getWorkingZone();
    EXPECT_EQ(zone.x0, 0.0f);
    EXPECT_EQ(zone.x1, 0.0f) << "zone boxes are zero until the squad is taken";
    EXPECT_TRUE(controller->isOnMap()) << "a computer player's controller stays";

    // The setter holds the value within 0 to 10: 15 becomes 10, -3 becomes 0, and the two limits
    // pass unchanged.
    const struct { std::int32_t given, kept; } cases[] = {{15, 10}, {-3, 0}, {0, 0}, {10, 10}, {4, 4}};
    for (const auto& c : cases) {
        controller->setCommunicate(c.given);
        EXPECT_EQ(controller->getCommunicate(), c.kept) << c.given;
    }

    // The answer follows the owner's control type at the time of asking, not the one the
    // controller was made under.
    world->players[1].setControlType(Player::Human);
    EXPECT_FALSE(controller->isOnMap());
    controller->playerIndex = 7;
    EXPECT_FALSE(controller->isOnMap()) << "no such player";
}

TEST_F(ControllerTest, takingAnEmptySquadOnlyResolvesTheZones) {
    Zone base;
    base.name = String("Base");
    base.x0 = 2.0f, base.y0 = 0.0f, base.z0 = 3.0f, base.x1 = 8.0f, base.y1 = 4.0f, base.z1 = 9.0f;
    world->zones.push_back(base);
    // Only the names are given. Taking the squad looks them up among the world's zones and copies
    // the box, and both fields may name the same zone.
    controller->workingZone.name = String("Base");
    controller->retreatZone.name = String("Base");
    controller->initController();
    EXPECT_EQ(controller->workingZone.x1, 8.0f);
    EXPECT_EQ(controller->retreatZone.z0, 3.0f);
    EXPECT_EQ(controller->squadCentre, Vector3());
    EXPECT_TRUE(controller->nodes.empty());
    EXPECT_EQ(controller->worldPosition(), Vector3()) << "no first member: the null entity's frame";
}

TEST_F(ControllerTest, roamingThinksOneAndAHalfSecondsAfterStartThenEveryThree) {
    controller->randMove = true;
    controller->nextEngineThink = 0.0f;
    // Starting adds 1.5 to the next tick time, 2.0 + 1.5 = 3.5, and a think adds 3, 3.5 + 3 = 6.5.
    world->nextTickTime = 2.0f;
    controller->start();
    EXPECT_FLOAT_EQ(static_cast<float>(controller->nextEngineThink), 3.5f);
    world->nextTickTime = 3.5f;
    controller->think();
    EXPECT_FLOAT_EQ(static_cast<float>(controller->nextEngineThink), 6.5f);

    controller->randMove = false;
    // Zero stands for no think being due. With roaming off, neither start nor think may write a
    // time here.
    controller->nextEngineThink = 0.0f;
    controller->start();
    controller->think();
    EXPECT_EQ(static_cast<float>(controller->nextEngineThink), 0.0f) << "a still controller never thinks";

    world->nextTickTime = 9.0f;
    // Switching roaming on this way sets the think to the coming tick, 9.0, without the delay that
    // start adds.
    controller->setMoveFlags(true, true);
    EXPECT_TRUE(controller->isRandMove());
    EXPECT_TRUE(controller->headForMapCentre);
    EXPECT_EQ(static_cast<float>(controller->nextEngineThink), 9.0f);
}

TEST_F(ControllerTest, onlyTheLoadKeepsTheStoredThinkAControllerStartedLaterThinksAsNew) {
    const struct {
        const char* name;
        bool savedGame;
        bool loading;
        float think;
    } cases[] = {
        {"a game never saved", false, false, 3.5f},
        {"a game gone on from a save", true, false, 3.5f},
        {"while the save loads", true, true, 7.0f},
    };
    for (const auto& c : cases) {
        controller->randMove = true;
        // A stored time that a fresh start cannot produce, as that gives 2.0 + 1.5 = 3.5. Finding
        // 7 afterwards therefore means that the stored value was kept.
        controller->nextEngineThink = 7.0f;
        world->nextTickTime = 2.0f;
        const entityfiles::FlagScope mode(saveGameMode, c.savedGame);
        // Opened only for the row that loads, and before startRestored is called. Both scopes end
        // with the round, this one first, so no row runs under the mode of the one before.
        std::optional<WorldStateReadScope> reading;
        if (c.loading) reading.emplace();
        if (c.loading) {
            controller->startRestored();
        } else {
            controller->start();
        }
        EXPECT_FLOAT_EQ(static_cast<float>(controller->nextEngineThink), c.think) << c.name;
    }
}

TEST_F(ControllerTest, followingFollowsTheHandleATriggerGives) {
    Unit* someone = member(Vector3());
    controller->setMoveTargetTag(String("leader"));
    // Drops whatever setting the tag printed, so the check below sees only what moveFollow prints.
    warnings.clear();
    controller->moveFollow(someone->getHandle());
    EXPECT_EQ(controller->getControllerType(), "Follow");
    EXPECT_EQ(controller->followTarget, someone->getHandle()) << "not the map origin";
    EXPECT_FALSE(warnings.contains("No entities with tag")) << "the handle needs no tag";
    EXPECT_EQ(controller->getMoveTargetTag(), "leader");
    // Unlike moveFollow, which leaves the tag alone, this call replaces both the move type and the
    // stored tag.
    controller->moveWaypoints(String("route"));
    EXPECT_EQ(controller->getControllerType(), "Waypoints");
    EXPECT_EQ(controller->getMoveTargetTag(), "route");
}

TEST_F(ControllerTest, anUnknownMoveTypeIsPrinted) {
    controller->setControllerType(String("Dance"));
    EXPECT_TRUE(warnings.contains("Uknown moveType: Dance"));
}

// ---- Stored forms ------------------------------------------------------------------------------

TEST_F(ControllerTest, theBinaryFormKeepsEveryStoredFieldAndAStoredCommunicateOfFifteen) {
    // Written to the field directly, because setCommunicate would turn 15 into 10 before anything
    // is stored.
    controller->communicate = 15;
    controller->moveType = String("PerimeterZone");
    controller->moveTargetTag = String("ring");
    controller->moveTypePriority = 9;
    controller->groupMove = true;
    controller->workingZone.name = String("Yard");
    controller->retreatZone.name = String("Hill");
    // Set so that the loss of the box can be seen: the name comes back and this value does not.
    controller->workingZone.x1 = 40.0f;
    controller->neverLeaveZone = true;
    controller->aggression = 3;
    controller->mobility = 6;
    controller->driftDirection = Vector3(1.0f, 0.0f, -1.0f);
    controller->setWorldPosition(Vector3(4.0f, 1.0f, 2.0f));
    controller->rememberThreat(EntityHandle{9, 4}, 6, false);
    controller->recentEvents.push_back(
        GameEvent(String("seeTarget"), EntityHandle{3, 1}, EntityHandle{9, 4}, Vector3(1.0f, 2.0f, 3.0f), 2.5f));

    EntityBinaryStream writer;
    const std::string bytes = bytesOf([&](BOStream& out) {
        writer.output = &out;
        controller->serialise(writer);
    });
    // Read into a controller with default fields, so a value that was not carried over stands out.
    Controller* back = Controller::createRegistered();
    Input input(bytes);
    EntityBinaryStream reader;
    reader.input = &input.in;
    // One serialise call serves both directions; whether the stream object has an output or an
    // input set decides which.
    back->serialise(reader);
    ASSERT_FALSE(input.in.failed());
    EXPECT_EQ(back->getCommunicate(), 15) << "not clamped on transfer";
    EXPECT_EQ(back->moveType, "PerimeterZone");
    EXPECT_EQ(back->moveTargetTag, "ring");
    EXPECT_EQ(back->moveTypePriority, 9);
    EXPECT_TRUE(back->groupMove);
    EXPECT_EQ(back->workingZone.name, "Yard");
    EXPECT_EQ(back->retreatZone.name, "Hill");
    EXPECT_EQ(back->workingZone.x1, 0.0f) << "only the zone names are stored";
    EXPECT_TRUE(back->neverLeaveZone);
    EXPECT_EQ(back->aggression, 3);
    EXPECT_EQ(back->mobility, 6);
    EXPECT_EQ(back->driftDirection, Vector3(1.0f, 0.0f, -1.0f));
    EXPECT_EQ(back->worldPosition(), Vector3(4.0f, 1.0f, 2.0f));
    EXPECT_EQ(back->playerIndex, 1);
    ASSERT_EQ(back->threats.size(), 1u);
    EXPECT_EQ(back->threats[0]->level, 6.0f);
    ASSERT_EQ(back->recentEvents.size(), 1u);
    EXPECT_EQ(back->recentEvents[0].name, "seeTarget");
    EXPECT_EQ(back->recentEvents[0].value, 2.5f);

    std::string wrong = bytes;
    // The first byte belongs to the version. After a mismatch the reader warns and stops, so
    // communicate keeps its default of 10 instead of taking the stored 15.
    wrong[0] = 2;
    Controller* other = Controller::createRegistered();
    Input wrongInput(wrong);
    reader.input = &wrongInput.in;
    other->serialise(reader);
    EXPECT_TRUE(warnings.contains("incorrect version"));
    EXPECT_EQ(other->getCommunicate(), 10) << "the rest stays as it was";
}

TEST_F(ControllerTest, theKeyedFormCarriesTheFieldsAndBothRecords) {
    // Reading has to create the right class from the stream alone, which needs the classes
    // registered and then the name table built.
    registerEntityClasses();
    buildEntityClassNameTable();
    controller->communicate = 15;
    controller->moveType = String("Waypoints");
    controller->moveTargetTag = String("route");
    controller->randMove = true;
    controller->workingZone.name = String("Yard");
    controller->driftDirection = Vector3(0.0f, 0.0f, 2.0f);
    // This stored time does not survive. The entity is read outside the loading of a saved game
    // and started as new, so its think falls 1.5 after the next tick.
    controller->nextEngineThink = 7.0f;
    controller->rememberThreat(EntityHandle{9, 4}, 6, false);
    controller->recentEvents.push_back(
        GameEvent(String("hearCombat"), EntityHandle{3, 1}, EntityHandle{9, 4}, Vector3(), 1.0f));
    const std::string bytes =
        bytesOf([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, controller->getHandle())); });
    Input input(bytes);
    auto* back = dynamic_cast<Controller*>(readEntityFromStream(input.in, false).resolve());
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, controller);
    EXPECT_EQ(back->getCommunicate(), 15);
    EXPECT_EQ(back->moveType, "Waypoints");
    EXPECT_EQ(back->moveTargetTag, "route");
    EXPECT_TRUE(back->randMove);
    EXPECT_EQ(back->workingZone.name, "Yard");
    EXPECT_EQ(back->driftDirection, Vector3(0.0f, 0.0f, 2.0f));
    EXPECT_FLOAT_EQ(static_cast<float>(back->nextEngineThink), world->nextTickTime + 1.5f) << "started roaming";
    EXPECT_EQ(back->playerIndex, 1);
    ASSERT_EQ(back->threats.size(), 1u);
    ASSERT_EQ(back->recentEvents.size(), 1u);
    EXPECT_EQ(back->recentEvents[0].name, "hearCombat");
}

TEST_F(ControllerTest, missingRecordsRewindAndKeepWhatTheListsHeld) {
    // Each list gets one entry beforehand, so a reader that cleared them on a missing record would
    // be noticed.
    controller->rememberThreat(EntityHandle{5, 1}, 4, false);
    controller->recentEvents.push_back(GameEvent());
    const std::string other = bytesOf([](BOStream& out) {
        StreamHeader(String("<somethingElse>"), 0).write(out);
        out.writeInt(77);
    });
    Input noThreats(other);
    // The header found is not the controller's, so the stream goes back to 0, where the next
    // reader can find its own record. That is no failure.
    controller->readTagged(noThreats.in);
    EXPECT_FALSE(noThreats.in.failed());
    EXPECT_EQ(noThreats.in.tell(), 0);
    EXPECT_EQ(controller->threats.size(), 1u);
    EXPECT_EQ(controller->recentEvents.size(), 1u);

    // One complete threat: a count of 1, the handle {8, 2} as two shorts, and four floats.
    const std::string threatsOnly = bytesOf([](BOStream& out) {
        StreamHeader(String("<controller>"), 1).write(out);
        out.writeInt(1);
        out.writeUShort(8);
        out.writeUShort(2);
        for (float v : {3.0f, 1.0f, 2.0f, 3.0f}) out.writeFloat(v);
    });
    // The threats are followed by a foreign record where the events would be. The reader must take
    // the first and stop right behind it, leaving the events it already held.
    Input onlyThreats(threatsOnly + other);
    controller->readTagged(onlyThreats.in);
    EXPECT_FALSE(onlyThreats.in.failed());
    EXPECT_EQ(onlyThreats.in.tell(), static_cast<std::int32_t>(threatsOnly.size())) << "put back before the record";
    ASSERT_EQ(controller->threats.size(), 2u) << "appended, not replaced";
    EXPECT_EQ(controller->threats[1]->entity, (EntityHandle{8, 2}));
    EXPECT_EQ(controller->recentEvents.size(), 1u);
}

TEST_F(ControllerTest, countsTheBytesCannotHoldAreRefusedBeforeReading) {
    // A count is refused when it is negative, above the cap or more than the remaining bytes could
    // hold. Nothing may be added to the lists before that is decided, so they have to be empty
    // after the failure.
    const struct {
        const char* name;
        std::int32_t threats;
        std::int32_t events;
    } cases[] = {
        {"negative threats", -1, 0}, {"threats past the end", 3, 0}, {"threats over the cap", 5000, 0},
        {"negative events", 0, -2},  {"events past the end", 0, 2},  {"events over the cap", 0, 100000},
    };
    for (const auto& c : cases) {
        const std::string bytes = bytesOf([&](BOStream& out) {
            StreamHeader(String("<controller>"), 1).write(out);
            out.writeInt(c.threats);
            // Nothing is written after a positive threat count, so even 3 is more than the bytes
            // hold. With a count of 0 the event record follows, and its count becomes the one
            // under test.
            if (c.threats > 0) return;
            StreamHeader(String("<gameEvent>"), 0).write(out);
            out.writeInt(c.events);
        });
        // A new controller for each row, so entries from an earlier row cannot hide in the lists.
        Controller* fresh = Controller::createRegistered();
        Input input(bytes);
        fresh->readTagged(input.in);
        EXPECT_TRUE(input.in.failed()) << c.name;
        EXPECT_TRUE(fresh->threats.empty()) << c.name;
        EXPECT_TRUE(fresh->recentEvents.empty()) << c.name;
    }
}

TEST_F(ControllerTest, aSavedGameKeepsTauntTimingRouteAndZoneBoxes) {
    controller->lastTauntTime = 42.0f;
    controller->lastTaunter = EntityHandle{6, 2};
    controller->headForMapCentre = true;
    controller->priorityTargetTag = String("boss");
    controller->workingZone.x1 = 30.0f;
    controller->squadCentre = Vector3(1.0f, 2.0f, 3.0f);
    WaypointNode node;
    node.position = Vector3(5.0f, 0.0f, 5.0f);
    node.next = {0, -1};
    controller->nodes.push_back(node);

    // Written before the flag is set, so these bytes lack the record with the fields filled in
    // above.
    const std::string mission = bytesOf([&](BOStream& out) { controller->writeTagged(out); });
    // The flag holds until the test ends, so both reads run in saved-game mode, that of the
    // mission bytes included. The reader must therefore cope with an absent record and leave the
    // fields at their defaults.
    entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    const std::string game = bytesOf([&](BOStream& out) { controller->writeTagged(out); });
    EXPECT_GT(game.size(), mission.size());
    Controller* back = Controller::createRegistered();
    Input input(game);
    back->readTagged(input.in);
    ASSERT_FALSE(input.in.failed());
    EXPECT_EQ(back->lastTauntTime, 42.0f);
    EXPECT_EQ(back->lastTaunter, (EntityHandle{6, 2}));
    EXPECT_TRUE(back->headForMapCentre);
    EXPECT_EQ(back->priorityTargetTag, "boss");
    // In a saved game the zone's box travels along with its name, unlike in the binary form.
    EXPECT_EQ(back->workingZone.x1, 30.0f);
    EXPECT_EQ(back->squadCentre, Vector3(1.0f, 2.0f, 3.0f));
    ASSERT_EQ(back->nodes.size(), 1u);
    EXPECT_EQ(back->nodes[0].next, (std::vector<std::int32_t>{0, -1}));

    Controller* fromMission = Controller::createRegistered();
    Input missionInput(mission);
    fromMission->readTagged(missionInput.in);
    EXPECT_FALSE(missionInput.in.failed()) << "a mission has no saved-game record";
    EXPECT_EQ(fromMission->lastTauntTime, 0.0f);
}

// ---- Reactions ---------------------------------------------------------------------------------

TEST_F(ControllerTest, aSeenTrapIsNeitherRememberedStoredNorRelayed) {
    Unit* a = member(Vector3());
    Unit* enemy = Unit::create(2, Vector3(3.0f, 0.0f, 0.0f));
    // Under the name seeTarget, a hostile unit and a value of 5 would make a threat; the event's
    // name alone keeps this one out.
    GameEvent trap = event("seeTrap", a, enemy, 5.0f);
    controller->onGameEvent(trap);
    EXPECT_TRUE(controller->threats.empty());
    EXPECT_TRUE(controller->recentEvents.empty());
    EXPECT_TRUE(a->brain->heard.empty());
}

TEST_F(ControllerTest, aSecondReportOfACorpsePassesOnlyForALooter) {
    for (const char* nature : {"Looter", "Default"}) {
        auto* brain = BaseAI::createRegistered();
        brain->nature = String(nature);
        Unit* a = member(Vector3());
        // Takes the place of the EarBrain, because the nature that decides the case is a field of
        // BaseAI.
        a->attached = brain->getHandle();
        Unit* corpse = Unit::create(0, Vector3(2.0f, 0.0f, 0.0f));
        // The list is emptied for each nature, so the count covers only the two reports that
        // follow.
        controller->recentEvents.clear();
        // The same unit reports the same corpse twice. Both reports are kept for a Looter, giving
        // 2, while for Default the second is dropped, giving 1.
        for (int i = 0; i < 2; ++i) {
            GameEvent seen = event("seeCorpse", a, corpse);
            controller->onGameEvent(seen);
        }
        EXPECT_EQ(controller->recentEvents.size(), std::string(nature) == "Looter" ? 2u : 1u) << nature;
    }
}

TEST_F(ControllerTest, threatLevelsCreepOnRepeatsAndMoveToTheFront) {
    Unit* a = member(Vector3());
    Unit* enemy = Unit::create(2, Vector3(3.0f, 0.0f, 0.0f));
    Unit* other = Unit::create(2, Vector3(5.0f, 0.0f, 0.0f));
    // A first report drops the fraction, so 7.9 is stored as 7. A repeat ignores its own value and
    // adds 0.1, so 7.9 leads to 7.1 and later 3.0 to 7.2. The entry reported last is moved to the
    // front.
    const struct {
        Unit* about;
        float value;
        float level;
    } steps[] = {{enemy, 7.9f, 7.0f}, {enemy, 7.9f, 7.1f}, {other, 2.0f, 2.0f}, {enemy, 3.0f, 7.2f}};
    for (const auto& s : steps) {
        GameEvent seen = event("seeTarget", a, s.about, s.value);
        controller->onGameEvent(seen);
        ASSERT_EQ(controller->threats.front()->entity, s.about->getHandle());
        EXPECT_FLOAT_EQ(controller->threats.front()->level, s.level);
    }
    // The answer is the level divided by 10, here 7.2 / 10 = 0.72. An entity that is not in the
    // list gets 0.1 and not 0.
    EXPECT_FLOAT_EQ(controller->getThreatLevel(enemy->getHandle()), 0.72f);
    EXPECT_FLOAT_EQ(controller->getThreatLevel(a->getHandle()), 0.1f);

    Unit* big = Unit::create(2, Vector3());
    // The cap of 10 applies only when an entry is updated: 15 is stored as it comes, and the
    // repeat would make it 15.1, which is cut to 10.
    GameEvent loud = event("seeTarget", a, big, 15.0f);
    controller->onGameEvent(loud);
    EXPECT_EQ(controller->threats.front()->level, 15.0f) << "not capped until updated";
    controller->onGameEvent(loud);
    EXPECT_EQ(controller->threats.front()->level, 10.0f);

    // The enemy is still in the list from the steps above, so a report that was accepted would
    // bring it back to the front.
    enemy->alive = false;
    GameEvent dead = event("seeTarget", a, enemy, 9.0f);
    controller->onGameEvent(dead);
    EXPECT_EQ(controller->threats.front()->entity, big->getHandle()) << "a dead entity is no threat";
    Unit* friendToo = Unit::create(1, Vector3());
    GameEvent own = event("seeTarget", a, friendToo, 9.0f);
    controller->onGameEvent(own);
    EXPECT_EQ(controller->threats.front()->entity, big->getHandle()) << "nor one the reporter is not hostile to";
}

TEST_F(ControllerTest, theThreatListKeepsTenUnlessTheOldestIsAtTheFullLevel) {
    // Eleven threats go in, newest first, so handle 100 ends up last. At level 9 it is dropped and
    // ten remain; at level 10 it stays and the list holds eleven.
    for (float oldest : {9.0f, 10.0f}) {
        controller->threats.clear();
        controller->rememberThreat(EntityHandle{100, 1}, static_cast<std::int32_t>(oldest), false);
        for (std::uint16_t i = 1; i <= 10; ++i) {
            controller->rememberThreat(EntityHandle{static_cast<std::uint16_t>(100 + i), 1}, 3, false);
        }
        const bool kept = oldest == 10.0f;
        EXPECT_EQ(controller->threats.size(), kept ? 11u : 10u) << oldest;
        EXPECT_EQ(controller->threats.back()->entity == (EntityHandle{100, 1}), kept) << oldest;
    }
}

TEST_F(ControllerTest, communicationRangeDecidesWhoHears) {
    Unit* reporter = member(Vector3());
    Unit* near = member(Vector3(10.0f, 0.0f, 0.0f));
    Unit* far = member(Vector3(12.0f, 0.0f, 0.0f));
    Unit* byEnemy = member(Vector3(40.0f, 0.0f, 0.0f));
    Unit* sleeper = member(Vector3(1.0f, 0.0f, 0.0f));
    sleeper->brain->asleep = true;
    Unit* enemy = Unit::create(2, Vector3(45.0f, 0.0f, 0.0f));
    // With 0 only the reporter hears, even asleep. With 10 the awake members hear, though one is
    // 40 away. With 3 the range ends somewhere from 10 to 12 and is measured from the enemy too:
    // near is 10 from the reporter, far is 12 from it and 33 from the enemy, and byEnemy is only 5
    // from the enemy. The sleeper, 1 away, hears nothing in these rows.
    const struct {
        std::int32_t communicate;
        bool reporterAsleep;
        std::vector<Unit*> hear;
    } cases[] = {
        {0, true, {reporter}},
        {10, false, {reporter, near, far, byEnemy}},
        {3, false, {reporter, near, byEnemy}},
    };
    for (const auto& c : cases) {
        // The units are shared by the rows, so what they heard has to be forgotten before each
        // one.
        for (Unit* u : {reporter, near, far, byEnemy, sleeper}) u->brain->heard.clear();
        reporter->brain->asleep = c.reporterAsleep;
        controller->setCommunicate(c.communicate);
        GameEvent hurt = event("tookDamage", reporter, enemy);
        controller->onGameEvent(hurt);
        for (Unit* u : {reporter, near, far, byEnemy, sleeper}) {
            const bool hears = std::find(c.hear.begin(), c.hear.end(), u) != c.hear.end();
            EXPECT_EQ(u->brain->heard.size(), hears ? 1u : 0u) << "communicate " << c.communicate;
        }
    }

    for (Unit* u : {reporter, near, far, byEnemy, sleeper}) u->brain->heard.clear();
    // At 0 an ordinary event would stop at the reporter, so whatever far hears next comes from the
    // kind of event.
    controller->setCommunicate(0);
    GameEvent flee = event("overrideFlee", reporter, nullptr);
    controller->onGameEvent(flee);
    EXPECT_EQ(far->brain->heard.size(), 1u) << "a flight order reaches everyone";
    // The order goes past the setting for this one event and leaves the setting itself as it was.
    EXPECT_EQ(controller->getCommunicate(), 0);

    // An alarm wakes the sleepers in the squad, even when the handle passed is null.
    controller->onAlarm(EntityHandle());
    EXPECT_FALSE(sleeper->brain->asleep);
}

TEST_F(ControllerTest, recentEventsKeepThirtyAndNoneOlderThanTwoMinutes) {
    Unit* a = member(Vector3());
    controller->setCommunicate(0);
    for (int i = 0; i < 31; ++i) {
        // The stamps run from 1000 to 1030. The thirty-first event pushes out the oldest, so 1001
        // comes to the front.
        world->gameClock = 1000 + i;
        GameEvent heard = event("hearCombat", a, nullptr);
        controller->onGameEvent(heard);
    }
    ASSERT_EQ(controller->recentEvents.size(), 30u);
    EXPECT_EQ(controller->recentEvents.front().timeStamp, 1001);

    controller->recentEvents.clear();
    for (std::int64_t at : {1000, 1001, 1002}) {
        world->gameClock = at;
        GameEvent heard = event("hearCombat", a, nullptr);
        controller->onGameEvent(heard);
    }
    // The clock counts milliseconds, so 120000 is two minutes. The event from 1000 is then 120001
    // old and goes, the one from 1001 is exactly at the limit, and with 1002 and the new event
    // three remain.
    world->gameClock = 1001 + 120000;
    GameEvent later = event("hearCombat", a, nullptr);
    controller->onGameEvent(later);
    ASSERT_EQ(controller->recentEvents.size(), 3u);
    EXPECT_EQ(controller->recentEvents.front().timeStamp, 1001) << "at exactly two minutes an event stays";
}

TEST_F(ControllerTest, theReactionWindowTimeSinceDamageAndTheNearestCorpse) {
    Unit* a = member(Vector3());
    Unit* enemy = Unit::create(2, Vector3(3.0f, 0.0f, 0.0f));
    // An empty event list also gives true, so true alone does not mean that an event was found.
    EXPECT_TRUE(controller->checkReactions()) << "nothing to react to";
    EXPECT_EQ(controller->getTimeSinceDamaged(a->getHandle()), -1);
    world->gameClock = 5000;
    GameEvent hurt = event("tookDamage", a, enemy);
    controller->onGameEvent(hurt);
    // The damage is stamped 5000. At 35000 it is 30000 old and still counts; one millisecond later
    // it does not. Priority 21 gives false even for a fresh event, while 19 lets one through that
    // is 1500 old.
    const struct {
        std::int64_t now;
        std::int32_t priority;
        bool reacts;
    } cases[] = {{35000, 0, true}, {35001, 0, false}, {5000, 21, false}, {6500, 19, true}};
    for (const auto& c : cases) {
        world->gameClock = c.now;
        controller->setMoveTypePriority(c.priority);
        EXPECT_EQ(controller->checkReactions(), c.reacts) << c.now << " " << c.priority;
    }
    world->gameClock = 7000;
    // The time runs from the damage event: 7000 - 5000 = 2000. Before there was such an event the
    // answer was -1.
    EXPECT_EQ(controller->getTimeSinceDamaged(a->getHandle()), 2000);
    enemy->alive = false;
    EXPECT_TRUE(controller->checkReactions()) << "a dead attacker calls for nothing";

    Unit* nearCorpse = Unit::create(0, Vector3(1.0f, 0.0f, 0.0f));
    Unit* farCorpse = Unit::create(0, Vector3(9.0f, 0.0f, 0.0f));
    // The two corpses lie 9 and 1 from the unit, which stands at the origin, and the one at 1 has
    // to be returned.
    for (Unit* corpse : {farCorpse, nearCorpse}) {
        GameEvent seen = event("seeCorpse", a, corpse);
        controller->onGameEvent(seen);
    }
    EXPECT_EQ(controller->findNearestCorpse(a->getHandle(), String()), nearCorpse->getHandle());
    // When an item is named, a corpse without it does not count, however near it is, and the
    // result is a null handle.
    EXPECT_TRUE(controller->findNearestCorpse(a->getHandle(), String("gold")).isNull()) << "no corpse holds it";
}

// ---- Taunts ---------------------------------------------------------------------------------------

TEST_F(ControllerTest, tauntChanceGrowsWithTimeAndIsSmallerForTheLastTaunter) {
    Language::tauntTexts.insert(String("Human_Damage"), String("Is that all?"));
    Language::tauntTexts.insert(String("Human_Head"), String("My head!"));
    Unit* a = member(Vector3());
    Unit* b = member(Vector3());
    int saidByOther = 0;
    int saidByOwn = 0;
    for (std::uint32_t i = 1; i <= 400; ++i) {
        // The multiplier is odd, so the 400 values give 400 different seeds even though the
        // product wraps at 32 bits. The seeds are fixed, which makes the counts at the end the
        // same in every run.
        const std::uint32_t seed = i * 0x9E3779B9u;
        for (bool own : {false, true}) {
            controller->lastTauntTime = 10.0f;
            controller->lastTaunter = own ? a->getHandle() : b->getHandle();
            world->nextTickTime = 14.0f;
            world->getRandom().seed = seed;
            Random reference(seed);
            // Repeats the draw that sayTaunt is expected to make, scaled by about 1 / 32768 into a
            // fraction to compare with the chance.
            const float r = static_cast<float>(reference.next()) * 0.000030518f;
            // Four seconds have passed since the last taunt, 14 - 10. The chance is then 0.5 for
            // another unit and a quarter of that for the one that spoke last.
            const float chance = own ? 0.125f : 0.5f;
            controller->sayTaunt(a->getHandle(), 4);
            // A taunt leaves its time behind, so a change from 10 to 14 tells that it was said.
            // That is why the time is set back to 10 before each try.
            const bool said = controller->lastTauntTime == 14.0f;
            ASSERT_EQ(said, r < chance) << seed << (own ? " own" : " other");
            (own ? saidByOwn : saidByOther) += said ? 1 : 0;
        }
    }
    // About half and an eighth of the tries.
    EXPECT_NEAR(saidByOther, 200, 40);
    EXPECT_NEAR(saidByOwn, 50, 25);

    // A hit location is always said, even right after a taunt.
    controller->lastTauntTime = 14.0f;
    controller->lastTaunter = a->getHandle();
    world->nextTickTime = 14.5f;
    controller->sayTaunt(a->getHandle(), 6);
    EXPECT_EQ(controller->lastTauntTime, 14.5f);
    // Situation 8 looks for Human_Arm, which was not inserted above, so the missing text is
    // printed.
    controller->sayTaunt(a->getHandle(), 8);
    EXPECT_TRUE(warnings.contains("Couldnt find taunt: Human_Arm"));
}

TEST_F(ControllerTest, aTauntMovesTheWorldAlikeWhetherOrNotThisMachinesTextsHoldIt) {
    Unit* a = member(Vector3());
    struct After {
        std::uint32_t seed;
        float lastTauntTime;
    };
    // Both runs start from the same seed, taunt time and tick time and differ only in the texts,
    // so a difference in the result can come from nothing else.
    const auto tauntWith = [&](bool textHere) {
        Language::tauntTexts.clear();
        if (textHere) {
            Language::tauntTexts.insert(String("Human_Head"), String("My head!"));
            // Two texts under one key leave a choice to be made, and making it must not cost the
            // world's generator a draw that is not made without texts.
            Language::tauntTexts.insert(String("Human_Head"), String("Not the face!"));
        }
        controller->lastTauntTime = 0.0f;
        world->nextTickTime = 3.0f;
        world->getRandom().seed = 4242;
        controller->sayTaunt(a->getHandle(), 6);
        return After{world->getRandom().seed, controller->lastTauntTime};
    };
    const After withText = tauntWith(true);
    const After without = tauntWith(false);
    // Machines may hold texts in different languages, while the world's generator has to give the
    // same sequence on them. An extra draw on one side would change what follows there.
    EXPECT_EQ(withText.seed, without.seed) << "the generator went out of step";
    EXPECT_EQ(withText.lastTauntTime, without.lastTauntTime);
    // Rules out that the seeds agree merely because neither run drew a number.
    EXPECT_NE(withText.seed, 4242u) << "a taunt draws";
}

TEST_F(ControllerTest, aUnitWithoutTauntsNeverTauntsDrawsOrPrints) {
    Language::tauntTexts.insert(String("Human_Head"), String("My head!"));
    Unit* quiet = member(Vector3());
    // Silences this unit although its race has taunts and a text for the head is present.
    quiet->brain->taunts = String("None");
    Unit* dead = member(Vector3());
    dead->alive = false;
    world->getRandom().seed = 77;
    // The count is taken after the setup, so only what the taunts print can change it.
    const std::size_t warned = warnings.count();
    // The sweep includes situation 6, which a unit with taunts says regardless of chance. Neither
    // the quiet nor the dead unit may get as far as a draw, a lookup that prints, or a new taunt
    // time.
    for (std::int32_t situation = -1; situation <= 11; ++situation) {
        controller->sayTaunt(quiet->getHandle(), situation);
        controller->sayTaunt(dead->getHandle(), situation);
    }
    EXPECT_EQ(world->getRandom().seed, 77u);
    EXPECT_EQ(warnings.count(), warned);
    EXPECT_EQ(controller->lastTauntTime, 0.0f);
}

}  // namespace
