/*
 * Checks how an AI brain builds its demeanour table, survives keyed, binary and tagged streaming,
 * and decides when to think and when to end its character's turn. Tests on the plain fixture write
 * a brain to a byte string, often patch the bytes at computed offsets, then read them into a fresh
 * brain and compare fields. The think tests add a stub character and a controller, set the world
 * clock and call the brain directly. Both kinds share the global game data, which is filled before
 * a test and reset after it, so a table changed by a test must be changed before the brain builds
 * from it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "engine/dictionary/Dictionary.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/math/Random.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityStream.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/ai/GameEvent.h"
#include "game/entity/ai/tests/StreamBytes.h"
#include "game/world/MissionFile.h"
#include "game/world/Player.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using streambytes::bytesOf;
using streambytes::Input;

/// A character that answers the brain's questions as the test sets them.
class StubActor : public Entity {
public:
    // Casts back to StubActor because setUpNewEntity does not return the derived type; tests need
    // it to reach the plain fields below.
    static StubActor* create() {
        auto* a = new StubActor();
        return static_cast<StubActor*>(Entity::setUpNewEntity(a, Entity::classType(), true));
    }
    bool isAlive() override { return alive; }
    // Turn mode 0 is real time, where the character may act at any moment; in other modes myTurn
    // decides.
    bool canActInTurn() override { return theWorld->turnMode == 0 || myTurn; }
    float getActionPoints() override { return points; }
    // Measured against a full ten points, so the default 5 gives 0.5.
    float getActionPointFraction() override { return points / 10.0f; }
    bool isOnMap() override { return true; }
    bool canMove() override { return true; }
    bool isIdle() override { return idle; }
    bool hasPath() override { return false; }
    // Only counts the call. Points and myTurn stay as they were, so one actor can go through
    // several turn endings in a test.
    void endTurn() override { ++turnsEnded; }
    bool alive = true;
    bool myTurn = true;
    bool idle = true;
    float points = 5.0f;
    int turnsEnded = 0;
};

// Fills the shared table after a reset, so nothing from an earlier test remains. The demeanour
// names and the starting values are parallel lists: entry i of one belongs to entry i of the
// other, and both must keep ten entries for the tests that count them.
void setAiTable() {
    GameData& data = gameData();
    data.resetForTests();
    data.natures = {String("Default"), String("RepairBot")};
    data.demeanours = {String("Attack"),         String("MoveFlee"),       String("MoveCover"),
                       String("MoveWander"),     String("MiscAssistHeal"), String("MiscEatCorpse"),
                       String("MiscLayTrap"),    String("MiscDisarmTrap"), String("MiscTriggerAlarm"),
                       String("MiscInvestigate")};
    // Starting values are in tenths: the 5 for Attack becomes a base desire of 0.5 and the 4 for
    // MiscInvestigate becomes 0.4.
    data.startingDemeanours = {5, 1, 2, 3, 0, 0, 0, 0, 0, 4};
}

class BaseAITest : public ::testing::Test {
protected:
    void SetUp() override { setAiTable(); }
    void TearDown() override { gameData().resetForTests(); }

    /// A brain with a table whose desires are 0.1, 0.2, ... 1.0.
    BaseAI* raisedBrain() {
        // The ten desires are all different, so a value restored to the wrong slot shows up, and
        // the table has to be built first because the loop only overwrites existing entries.
        BaseAI* brain = BaseAI::createRegistered();
        EXPECT_TRUE(brain->buildDemeanourTable());
        for (std::size_t i = 0; i < brain->demeanours.size(); ++i) {
            brain->demeanours[i].desire = 0.1f * static_cast<float>(i + 1);
        }
        return brain;
    }
    static std::vector<float> desires(const BaseAI& brain) {
        std::vector<float> out;
        for (const Demeanour& d : brain.demeanours) out.push_back(d.desire);
        return out;
    }
    static std::vector<float> baseDesires(const BaseAI& brain) {
        std::vector<float> out;
        for (const Demeanour& d : brain.demeanours) out.push_back(d.baseDesire);
        return out;
    }

    // A member of the fixture, so googletest gives every test a world of its own, constructed
    // before SetUp runs.
    worldtest::ScopedWorld world;
    testsupport::WarningCapture warnings;
};

TEST_F(BaseAITest, defaultsAndTheTableComeFromTheAiTable) {
    // Set before the brain is created, since creation takes the clock as the last think and
    // schedules the next one 1.5 later, at 4.5.
    world->nextTickTime = 3.0f;
    BaseAI* brain = BaseAI::createRegistered();
    EXPECT_EQ(brain->nature, "Default");
    EXPECT_EQ(brain->tactic, "Hold");
    EXPECT_EQ(brain->taunts, "Racial");
    EXPECT_FLOAT_EQ(brain->highestDesire, 0.5f);
    EXPECT_FALSE(brain->isInCombat());
    EXPECT_EQ(brain->lastAmmo, -1);
    EXPECT_FLOAT_EQ(brain->lastThink, 3.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(brain->nextEngineThink), 4.5f);
    EXPECT_TRUE(brain->buildDemeanourTable());
    EXPECT_FLOAT_EQ(brain->demeanours[0].baseDesire, 0.5f);
    EXPECT_FLOAT_EQ(brain->demeanours[9].desire, 0.4f);
    // Starts with a stale entry on purpose: a final size of ten rather than eleven shows that
    // listDesires replaces the contents instead of appending.
    std::vector<std::pair<String, float>> listed{{String("stale"), 1.0f}};
    brain->listDesires(listed);
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_EQ(listed[1].first, "MoveFlee");

    // Changing the nature alone does not touch the table; the rebuild applies it. MiscAssistHeal
    // starts at 0 in the table, yet a RepairBot gets a base desire of 1.0 for it.
    brain->nature = String("RepairBot");
    brain->buildDemeanourTable();
    EXPECT_FLOAT_EQ(brain->demeanours[4].baseDesire, 1.0f);

    brain->tactic = String("Flank");
    brain->start();
    EXPECT_EQ(brain->tacticIndex, 3);
    brain->tactic = String("Sideways");
    brain->start();
    EXPECT_EQ(brain->tacticIndex, 3) << "an unknown tactic leaves the index";
    // The idle speech time is random, so only its range can be checked: 10000 up to but not
    // including 30000 clock units after now.
    const std::int64_t speech = static_cast<std::int64_t>(brain->nextGameThink) - world->gameClock;
    EXPECT_GE(speech, 10000);
    EXPECT_LT(speech, 30000);
}

// Round trip through the entity stream block. The fields are given values other than the defaults,
// so a field that was not carried would fail its comparison.
TEST_F(BaseAITest, keyedFieldsCarryTheBrainAndItsVisibilityList) {
    BaseAI* brain = BaseAI::createRegistered();
    Controller* controller = Controller::createRegistered();
    BaseAI* seen = BaseAI::createRegistered();
    brain->nature = String("RepairBot");
    brain->tactic = String("Retreat");
    brain->sleeping = true;
    brain->useCover = false;
    brain->itemTag = String("bones");
    brain->controller = controller->getHandle();
    brain->highestDesire = 0.75f;
    brain->lastAmmo = 7;
    brain->suppressed = true;
    // One handle belongs to a brain and one to a controller, so the list has to carry handles
    // whatever the kind of entity, in order.
    brain->visList = {seen->getHandle(), controller->getHandle()};
    const std::string block = bytesOf([&](BOStream& out) { EntityStream::writeEntityStreamBlock(*brain, out, false); });

    BaseAI* copy = BaseAI::createRegistered();
    Input input(block);
    ASSERT_TRUE(EntityStream::readEntityStreamBlock(*copy, input.in, false, false));
    EXPECT_EQ(copy->nature, "RepairBot");
    EXPECT_EQ(copy->tactic, "Retreat");
    EXPECT_TRUE(copy->isSleeping());
    EXPECT_FALSE(copy->useCover);
    EXPECT_EQ(copy->itemTag, "bones");
    EXPECT_EQ(copy->getController(), controller->getHandle());
    // Combat is not set directly. It follows from the highest desire of 0.75; at the default 0.5 a
    // brain is out of combat.
    EXPECT_TRUE(copy->isInCombat());
    EXPECT_EQ(copy->lastAmmo, 7);
    EXPECT_TRUE(copy->suppressed);
    EXPECT_EQ(copy->visList, brain->visList);
    // The perception time is checked as a range from 0 up to 2, because outside a saved game the
    // reader does not promise an exact value.
    EXPECT_GE(copy->nextPerceptionTime, 0.0f);
    EXPECT_LT(copy->nextPerceptionTime, 2.0f);
}

TEST_F(BaseAITest, binaryFormReadsBackAndChecksItsCounts) {
    BaseAI* brain = raisedBrain();
    brain->tactic = String("Advance");
    brain->lastAmmo = 3;
    const std::string bytes = bytesOf([&](BOStream& out) { brain->writeBinary(out, false); });
    // The demeanour list ends the binary form: a four-byte count and ten four-byte floats, 44
    // bytes in all. The four bytes before it are the visibility count, which holds no handles here
    // because the list is empty. A field added at the end of the format would shift both offsets.
    const std::size_t countAt = bytes.size() - 44;
    const std::size_t visAt = countAt - 4;

    // Cuts the record after the wanted number of floats and overwrites the count separately, so
    // the count can disagree with the table. substr stops at the end of the string, so asking for
    // eleven floats yields the ten that exist.
    const auto withCount = [&](std::uint32_t count, std::size_t floats) {
        std::string b = bytes.substr(0, countAt + 4 + 4 * floats);
        std::memcpy(b.data() + countAt, &count, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool restored;      // the stored desires are taken
        std::size_t first;  // how many of them
        bool error;
    };
    const Case cases[] = {
        {"the same count", bytes, true, 10, false},
        {"a smaller count reads only that many", withCount(3, 3), true, 3, false},
        {"a larger count keeps the base values", withCount(11, 11), false, 0, true},
        {"a huge count is refused", withCount(0xFFFFFFFFu, 0), false, 0, true},
    };
    // The tactic and the ammo lie before the count, so they must arrive even when the desires are
    // refused, and the table must keep its ten entries in every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        warnings.clear();
        BaseAI* copy = BaseAI::createRegistered();
        Input input(c.bytes);
        copy->readBinary(input.in);
        EXPECT_EQ(copy->tactic, "Advance");
        EXPECT_EQ(copy->lastAmmo, 3);
        ASSERT_EQ(copy->demeanours.size(), 10u);
        for (std::size_t i = 0; i < 10; ++i) {
            // With a count of 3, entries 0 to 2 take the stored 0.1, 0.2 and 0.3, while entries 3
            // to 9 stay at their base desires. A refused count leaves all ten at base.
            const bool stored = c.restored && i < c.first;
            EXPECT_FLOAT_EQ(copy->demeanours[i].desire,
                            stored ? brain->demeanours[i].desire : copy->demeanours[i].baseDesire)
                << i;
        }
        EXPECT_EQ(warnings.contains("Error reading in AI reaction table"), c.error);
    }

    {
        SCOPED_TRACE("a visibility list that cannot fit is refused");
        std::string b = bytes;
        // The count claims over four billion handles in a short record. The read has to report
        // failure and leave the list empty rather than size it from the count.
        const std::uint32_t huge = 0xFFFFFFFFu;
        std::memcpy(b.data() + visAt, &huge, 4);
        BaseAI* copy = BaseAI::createRegistered();
        Input input(b);
        EXPECT_FALSE(copy->readBinary(input.in));
        EXPECT_TRUE(copy->visList.empty());
    }
    {
        SCOPED_TRACE("another version stops the read");
        warnings.clear();
        std::string b = bytes;
        // The first byte is the version. After a mismatch nothing further is taken, which is why
        // the tactic stays at the default "Hold" and not the stored "Advance".
        b[0] = 2;
        BaseAI* copy = BaseAI::createRegistered();
        Input input(b);
        copy->readBinary(input.in);
        EXPECT_TRUE(warnings.contains("incorrect version"));
        EXPECT_EQ(copy->tactic, "Hold");
        EXPECT_TRUE(copy->getController().isNull());
    }
}

// The stored brain has neither target nor controller, while the brain read into holds the same
// controller as both. Reading replaces those handles, and letting go of them must not delete the
// entity they name.
TEST_F(BaseAITest, readingNeverRemovesTheTargetOrTheController) {
    BaseAI* brain = BaseAI::createRegistered();
    Controller* controller = Controller::createRegistered();
    const std::string bytes = bytesOf([&](BOStream& out) { brain->writeBinary(out, false); });
    BaseAI* used = BaseAI::createRegistered();
    used->controller = controller->getHandle();
    used->currentTarget = controller->getHandle();
    Input input(bytes);
    EXPECT_TRUE(used->readBinary(input.in));
    EXPECT_FALSE(controller->deleted);
    EXPECT_NE(world->lookup(controller->getHandle()), world->getNullEntity());
}

TEST_F(BaseAITest, savedGamesRestoreDesiresAndMissionsKeepBaseValues) {
    BaseAI* brain = raisedBrain();
    std::string saved;
    {
        // The inner block limits the flag to this one write; the next write has to run with it off
        // again.
        entityfiles::FlagScope scope(entityfiles::savedGameStreaming(), true);
        saved = bytesOf([&](BOStream& out) { brain->writeTagged(out); });
    }
    EXPECT_TRUE(bytesOf([&](BOStream& out) { brain->writeTagged(out); }).empty()) << "missions carry no desires";

    BaseAI* fromMission = BaseAI::createRegistered();
    {
        Input input(saved);
        fromMission->readTagged(input.in);
    }
    // The bytes do hold desires, but the flag is off during this read, so the brain must ignore
    // them and stay at its base values.
    EXPECT_EQ(desires(*fromMission), baseDesires(*fromMission));

    // Lives to the end of the test, so both the restoring read and the foreign record below run as
    // saved-game reads.
    entityfiles::FlagScope scope(entityfiles::savedGameStreaming(), true);
    BaseAI* fromSave = BaseAI::createRegistered();
    {
        Input input(saved);
        fromSave->readTagged(input.in);
    }
    EXPECT_EQ(desires(*fromSave), desires(*brain));

    BaseAI* foreign = BaseAI::createRegistered();
    std::string other = saved;
    // Damages the record's tag so that the brain no longer recognises it. The reader has to rewind
    // to the start and leave the stream usable, so that the record's real owner can still read it.
    other[1] = 'x';
    Input input(other);
    foreign->readTagged(input.in);
    EXPECT_EQ(input.in.tell(), 0) << "someone else's record is put back";
    EXPECT_FALSE(input.in.failed());
    EXPECT_EQ(desires(*foreign), baseDesires(*foreign));
}

TEST_F(BaseAITest, everyNatureABrainStartsWithHasARowInTheStarterTable) {
    // Drops the fixture's small table, so the check runs against the starter text alone.
    gameData().resetForTests();
    Dictionary table;
    ASSERT_TRUE(table.parse(starterAiTableText(), String("aitable")));
    gameData().readAiTable(table);
    BaseAI* fresh = BaseAI::createRegistered();
    ASSERT_EQ(fresh->nature, "Default");
    EXPECT_TRUE(fresh->buildDemeanourTable()) << "a brain without a nature is not inert";
    // A sum above zero needs at least one positive weight, which shows that the "Default" nature
    // found a usable row.
    float weights = 0.0f;
    for (const Demeanour& d : fresh->demeanours) weights += d.natureWeight;
    EXPECT_GT(weights, 0.0f);
}

TEST_F(BaseAITest, aRefusedDesireCountIsSkippedAndTheRestOfTheRecordStillReads) {
    BaseAI* brain = raisedBrain();
    brain->nextPerceptionTime = 1.25f;
    entityfiles::FlagScope scope(entityfiles::savedGameStreaming(), true);
    const std::string saved = bytesOf([&](BOStream& out) { brain->writeTagged(out); });
    // The count of ten and the first desire locate the list.
    std::string pattern("\x0A\0\0\0", 4);
    const float first = brain->demeanours[0].desire;
    // The count alone could match bytes elsewhere in the record; count and first desire together
    // make a far more distinctive pattern.
    pattern.append(reinterpret_cast<const char*>(&first), 4);
    const std::size_t countAt = saved.find(pattern);
    ASSERT_NE(countAt, std::string::npos);
    // Eleven desires where the table has ten, then what followed, then a mark.
    std::string bytes = saved.substr(0, countAt) + std::string("\x0B\0\0\0", 4) + saved.substr(countAt + 4, 40);
    // The eleventh float makes the record as long as its count claims. The reader can then skip 44
    // bytes of desires and land exactly on the field after them.
    const float extra = 0.5f;
    bytes.append(reinterpret_cast<const char*>(&extra), 4);
    bytes += saved.substr(countAt + 44) + "MARK";

    BaseAI* copy = BaseAI::createRegistered();
    Input input(bytes);
    warnings.clear();
    copy->readTagged(input.in);
    EXPECT_TRUE(warnings.contains("Error reading in AI reaction table"));
    EXPECT_FALSE(input.in.failed());
    // Stopping four bytes before the end means the refused list was skipped in full and the mark
    // was not consumed. A reader that skipped only ten floats would take the eleventh for the next
    // field.
    EXPECT_EQ(input.in.tell(), static_cast<std::int32_t>(bytes.size() - 4)) << "the next record starts at the mark";
    EXPECT_EQ(copy->nextPerceptionTime, 1.25f);
    EXPECT_EQ(desires(*copy), baseDesires(*copy));
}

TEST_F(BaseAITest, writingABrainDrawsNothingAndASavedGameKeepsItsPerceptionTime) {
    BaseAI* brain = raisedBrain();
    brain->nextPerceptionTime = 1.25f;
    // The seed stands for the generator's state: one draw by the checksum or the save would change
    // it. Both must leave it alone, or saving would alter how the game goes on.
    const std::uint32_t seed = theWorld->getRandom().seed;
    (void)theWorld->stateChecksum();
    std::string saved;
    {
        entityfiles::FlagScope scope(entityfiles::savedGameStreaming(), true);
        saved = bytesOf([&](BOStream& out) { brain->writeTagged(out); });
    }
    EXPECT_EQ(theWorld->getRandom().seed, seed) << "a checksum or a save changes no game state";
    EXPECT_EQ(brain->nextPerceptionTime, 1.25f);

    entityfiles::FlagScope scope(entityfiles::savedGameStreaming(), true);
    BaseAI* fromSave = BaseAI::createRegistered();
    // Restoring takes the stored 1.25 and must not draw a new perception time, so the seed has to
    // match on this side too.
    const std::uint32_t before = theWorld->getRandom().seed;
    Input input(saved);
    fromSave->readTagged(input.in);
    EXPECT_EQ(fromSave->nextPerceptionTime, 1.25f);
    EXPECT_EQ(theWorld->getRandom().seed, before);
}

TEST_F(BaseAITest, onlyTheLoadKeepsTheStoredIdleSpeechTimeABrainStartedLaterDrawsOne) {
    const struct {
        const char* name;
        bool savedGame;
        bool loading;
        bool draws;
    } cases[] = {
        {"a game never saved", false, false, true},
        {"a game gone on from a save", true, false, true},
        {"while the save loads", true, true, false},
    };
    for (const auto& c : cases) {
        BaseAI* brain = BaseAI::createRegistered();
        // Plays the part of a stored speech time. It lies outside the range a draw can give here,
        // 11000 to 30999, so the two outcomes cannot be confused.
        brain->nextGameThink = 4242;
        theWorld->gameClock = 1000;
        theWorld->getRandom().seed = 99;
        // A copy of the generator, so the test can predict the next number without advancing the
        // world's own.
        Random expected = theWorld->getRandom();
        const entityfiles::FlagScope mode(saveGameMode, c.savedGame);
        // Held in an optional so that the scope exists only in the loading case, and then lasts
        // until the end of the iteration.
        std::optional<WorldStateReadScope> reading;
        if (c.loading) reading.emplace();
        if (c.loading) {
            brain->startRestored();
        } else {
            brain->start();
        }
        const std::int64_t think = brain->nextGameThink;
        if (c.draws) {
            EXPECT_EQ(think, 1000 + 10000 + expected.next() % 20000) << c.name;
        } else {
            EXPECT_EQ(think, 4242) << c.name;
        }
        // Checks the number of draws as well as the result: the copy advanced once where a draw is
        // expected and not at all while loading.
        EXPECT_EQ(theWorld->getRandom().seed, expected.seed) << c.name;
    }
}

TEST_F(BaseAITest, aSavedGameKeepsTheMovesJustOrderedAndTheWeaponCheckAndRefusesTooManyMoves) {
    BaseAI* brain = raisedBrain();
    brain->lastWeaponCheck = 41.5f;
    // Each stored move takes 28 bytes: two vectors of three floats and one more float. The offsets
    // further down depend on this size.
    brain->recentMoves = {{Vector3(1.0f, 2.0f, 3.0f), Vector3(4.0f, 5.0f, 6.0f), 0.5f},
                          {Vector3(7.0f, 8.0f, 9.0f), Vector3(10.0f, 11.0f, 12.0f), 0.0f}};
    entityfiles::FlagScope scope(entityfiles::savedGameStreaming(), true);
    const std::string saved = bytesOf([&](BOStream& out) { brain->writeTagged(out); });
    BaseAI* fromSave = BaseAI::createRegistered();
    {
        Input input(saved);
        fromSave->readTagged(input.in);
        EXPECT_FALSE(input.in.failed());
    }
    EXPECT_EQ(fromSave->lastWeaponCheck, 41.5f);
    ASSERT_EQ(fromSave->recentMoves.size(), 2u) << "a refused repeat stays refused in the continued game";
    EXPECT_EQ(fromSave->recentMoves[1].to, Vector3(10.0f, 11.0f, 12.0f));
    EXPECT_EQ(fromSave->recentMoves[0].firstMove, 0.5f);

    // The count is the last word before the moves (and the turns without a foe
    // after them): one past the cap is refused unread.
    std::string tooMany = saved.substr(0, saved.size() - 4 - 2 * 28);
    const std::uint32_t count = BaseAI::kMaxStoredMoves + 1;
    // Cutting the two moves (56 bytes) and the four-byte value after them leaves the count as the
    // last word, so it can be overwritten in place.
    std::memcpy(&tooMany[tooMany.size() - 4], &count, 4);
    // Supplies bytes for every claimed move, so the refusal comes from the cap and not from the
    // data running out.
    tooMany.append(static_cast<std::size_t>(count) * 28, '\0');
    BaseAI* refused = BaseAI::createRegistered();
    Input input(tooMany);
    refused->readTagged(input.in);
    EXPECT_TRUE(input.in.failed());
    EXPECT_TRUE(refused->recentMoves.empty());
}

/// A brain bound to a controller and a stub character of a computer player.
class BaseAIThinkTest : public BaseAITest {
protected:
    // The base SetUp comes first because it fills the table. Brain and character are linked in
    // both directions, and the player is made a computer player since a human player's character
    // loses its brain on the first think.
    void SetUp() override {
        BaseAITest::SetUp();
        world->players[0].setControlType(Player::Computer);
        actor = StubActor::create();
        actor->playerIndex = 0;
        brain = BaseAI::createRegistered();
        brain->attached = actor->getHandle();
        actor->attached = brain->getHandle();
        controller = Controller::createRegistered();
        brain->setCurrentTarget(controller->getHandle());
    }
    // Calls think directly, whatever time the brain had scheduled. The clock is set first because
    // the brain takes its next think from it.
    void thinkAt(float time) {
        world->nextTickTime = time;
        brain->think();
    }

    StubActor* actor = nullptr;
    BaseAI* brain = nullptr;
    Controller* controller = nullptr;
};

TEST_F(BaseAIThinkTest, eventsTravelThroughTheControllerToItsUnitsBrains) {
    gameData().events = {String("tookDamage")};
    gameData().demeanoursVersusEvents = {{5, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    // The row belongs to the "Default" nature, with one column per demeanour. Values are in
    // tenths, so 10 is a full weight of 1.0.
    gameData().demeanoursVersusNatures = {{10, 10, 10, 10, 10, 10, 10, 10, 10, 10}};
    // Removes the binding made in SetUp, so that the check below can credit addUnit with it.
    brain->setCurrentTarget(EntityHandle());
    ASSERT_TRUE(controller->addUnit(actor->getHandle()));
    // Events reach the members of the commanded player's squad.
    controller->playerIndex = 0;
    world->players[0].squad.push_back(actor->getHandle());
    EXPECT_EQ(brain->getController(), controller->getHandle()) << "adding a unit binds its brain";
    brain->buildDemeanourTable();
    world->nextTickTime = 10.0f;
    // Scheduled well after the clock's 10.0, so that a think brought forward to 10.5 can be told
    // from an untouched one.
    brain->nextEngineThink = 12.0f;

    // Differs from the known event only in letter case, so the lookup is case-sensitive. The
    // controller still records the event even though no desire moves.
    GameEvent unknown(String("tookdamage"), actor->getHandle(), EntityHandle(), Vector3(), 1.0f);
    deliverToBrainController(actor->getHandle(), unknown);
    EXPECT_EQ(controller->recentEvents.size(), 1u);
    EXPECT_EQ(desires(*brain), baseDesires(*brain)) << "an unknown event moves no desire";
    EXPECT_TRUE(warnings.contains("Unknown event created: tookdamage"));

    GameEvent hurt(String("tookDamage"), actor->getHandle(), EntityHandle(), Vector3(), 1.0f);
    deliverToBrainController(actor->getHandle(), hurt);
    // 0.5 + (5 x 0.1) x 1.0 x (1 - 0.5)
    EXPECT_FLOAT_EQ(brain->demeanours[0].desire, 0.75f);
    EXPECT_FLOAT_EQ(brain->highestDesire, 0.75f);
    EXPECT_FLOAT_EQ(static_cast<float>(brain->nextEngineThink), 10.5f) << "a strong stimulus brings the think forward";

    // The same event is delivered again, so an unchanged 0.75 is due to the suppression.
    brain->suppressed = true;
    deliverToBrainController(actor->getHandle(), hurt);
    EXPECT_FLOAT_EQ(brain->demeanours[0].desire, 0.75f) << "a suppressed brain ignores events";

    EXPECT_TRUE(controller->removeUnit(actor->getHandle()));
    EXPECT_TRUE(brain->getController().isNull());
}

TEST_F(BaseAIThinkTest, aHumanPlayersCharacterLosesItsBrainAndNothingElse) {
    world->players[0].setControlType(Player::Human);
    thinkAt(1.0f);
    // Removal is deferred until this flush. The brain pointer must not be used afterwards.
    world->flushDeletedEntities();
    EXPECT_EQ(world->lookup(actor->getHandle()), actor) << "the character stays";
    EXPECT_TRUE(actor->attached.isNull());
    EXPECT_EQ(actor->turnsEnded, 0);
}

TEST_F(BaseAIThinkTest, realTimeNeverEndsATurn) {
    world->turnMode = 0;
    // Twenty thinks without any change would be more than enough to end a turn in turn mode.
    for (int i = 0; i < 20; ++i) thinkAt(static_cast<float>(i));
    EXPECT_EQ(actor->turnsEnded, 0);
    EXPECT_FALSE(brain->finishTurn());
}

TEST_F(BaseAIThinkTest, elevenStillThinksAfterActingEndTheTurnAndAChangeResetsTheCount) {
    world->turnMode = 1;
    // Every decision sets the highest desire: a resting desire of 0.6 keeps the brain in combat.
    gameData().startingDemeanours[9] = 6;
    brain->highestDesire = 0.6f;
    actor->idle = false;
    // The first think only records the 5 points and does not count as still. The next ten bring
    // the count to 10, one short of ending the turn.
    thinkAt(1.0f);  // takes the points
    for (int i = 0; i < 10; ++i) thinkAt(2.0f + static_cast<float>(i));
    EXPECT_EQ(actor->turnsEnded, 0);
    EXPECT_EQ(brain->stillCount, 10);
    // A change in points counts as progress: the think at 20.0 records the 4 points and puts the
    // count back to 0, so another eleven still thinks are needed.
    actor->points = 4.0f;
    thinkAt(20.0f);
    EXPECT_EQ(brain->stillCount, 0);
    for (int i = 0; i < 10; ++i) thinkAt(21.0f + static_cast<float>(i));
    EXPECT_EQ(actor->turnsEnded, 0);
    thinkAt(40.0f);
    EXPECT_EQ(actor->turnsEnded, 1);
    EXPECT_EQ(brain->stillCount, 0);
}

TEST_F(BaseAIThinkTest, anAlertedSleeperWakesAndEndsItsTurn) {
    world->turnMode = 1;
    // One think is enough: the raised desire wakes the sleeper, and the turn is spent on waking.
    brain->sleeping = true;
    brain->highestDesire = 0.6f;
    thinkAt(1.0f);
    EXPECT_FALSE(brain->isSleeping());
    EXPECT_EQ(actor->turnsEnded, 1);
}

TEST_F(BaseAIThinkTest, theIntervalFollowsCombatFromTheNextThink) {
    world->turnMode = 0;
    thinkAt(10.0f);
    EXPECT_GE(brain->thinkRate, 1.5f);
    EXPECT_LE(brain->thinkRate, 2.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(brain->nextEngineThink), 10.0f + brain->thinkRate);
    // Written straight into the field, so the think already scheduled does not move. The next
    // think picks the combat interval of 0.5 and schedules 12.0 + 0.5 = 12.5.
    brain->highestDesire = 0.9f;
    EXPECT_GE(static_cast<float>(brain->nextEngineThink), 11.5f) << "not at once";
    thinkAt(12.0f);
    EXPECT_FLOAT_EQ(brain->thinkRate, 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(brain->nextEngineThink), 12.5f);
}

TEST_F(BaseAIThinkTest, aBrainWithoutAControllerOnlyEndsTurns) {
    world->turnMode = 1;
    // An empty handle undoes the controller binding from SetUp. The brain then ends its turn at
    // once in turn mode and does nothing to the turn in real time.
    brain->setCurrentTarget(EntityHandle());
    thinkAt(1.0f);
    EXPECT_EQ(actor->turnsEnded, 1);
    world->turnMode = 0;
    thinkAt(2.0f);
    EXPECT_EQ(actor->turnsEnded, 1);
}

TEST_F(BaseAIThinkTest, aCommandersUrgentMoveKeepsTheTurnOutOfCombatAndCountsForTheTurnGroup) {
    world->turnMode = 1;
    StubActor* foe = StubActor::create();
    brain->currentTarget = foe->getHandle();
    // Keeps the brain out of combat, so that only the controller's move priority can hold the
    // turn.
    brain->highestDesire = 0.5f;
    const struct {
        std::int32_t priority;
        bool keepsTurn;
    } cases[] = {{5, false}, {6, true}, {9, true}};
    // The limit lies between 5 and 6. Note that isTurnFinished is expected to return true in
    // exactly the cases where the turn is kept.
    for (const auto& c : cases) {
        brain->currentTarget = foe->getHandle();
        controller->setMoveTypePriority(c.priority);
        EXPECT_EQ(brain->isTurnFinished(), c.keepsTurn) << c.priority;
        const int before = actor->turnsEnded;
        // Differs from the actor's 5 points, so the think sees a change and the count of still
        // thinks cannot be what ends the turn.
        brain->lastActionPoints = 0.0f;
        brain->hasActed = true;
        thinkAt(static_cast<float>(c.priority));
        EXPECT_EQ(actor->turnsEnded - before, c.keepsTurn ? 0 : 1) << c.priority;
    }
}

// A roaming character that wanders onto an exit grid leaves the map (it fades
// out); a posted one standing there stays.
TEST_F(BaseAIThinkTest, aRoamingCharacterOnAnExitGridLeavesTheMap) {
    world->turnMode = 0;
    // Actor and grid overlap from 22 to 24 on both horizontal axes.
    actor->position = Integer3{20, 4, 20};
    actor->farCorner = Integer3{24, 8, 24};
    world->map.moveObject(actor, Box3(20, 0, 20, 24, 1, 24));
    Entity* grid = Entity::createRegistered();
    grid->position = Integer3{22, 2, 22};
    grid->farCorner = Integer3{26, 3, 26};
    grid->flags = 0x100;
    grid->collisionFlags = 1;
    const struct {
        const char* what;
        bool roams;
        bool onGrid;
        bool leaves;
    } cases[] = {
        {"roaming onto the grid", true, true, true},
        {"a post on the grid", false, true, false},
        {"roaming elsewhere", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        controller->randMove = c.roams;
        // The actor stays put and the grid moves: either under the actor or far away at 60, where
        // the boxes cannot touch.
        world->map.moveObject(grid, c.onGrid ? Box3(22, 0, 22, 26, 1, 26) : Box3(60, 0, 60, 64, 1, 64));
        thinkAt(1.0f);
        EXPECT_EQ(actor->doFadeDest, c.leaves);
        // The cases share one actor, so the flag from the first case would otherwise carry over
        // into the next.
        actor->doFadeDest = false;
    }
}

}  // namespace
