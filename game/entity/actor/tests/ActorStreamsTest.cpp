/*
 * Checks that an actor comes back intact from its three written forms: the keyed stream, the
 * tagged block and the binary block. The fixture's helpers turn an actor into bytes, and the tests
 * read those bytes, or a damaged copy of them, into a fresh actor and compare. The keyed stream
 * holds the tagged block inside it, so a damaged block fails the keyed read too. While the
 * saved-game flag is on, an extra <actorRunning> record with the actor's orders, pending actions
 * and path search follows the block; missions and binary copies sent away go without it. A refused
 * block must leave the actor as it was, which the tests show by setting marker values before the
 * read.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "common/ToolBarParam.h"
#include "engine/file/StringFile.h"
#include "engine/map/tests/MapTestScene.h"
#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/net/NetCommand.h"
#include "game/world/World.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

namespace {

using persisttest::over;
using persisttest::Recorder;
using persisttest::written;
using testsupport::ByteBuilder;

class ActorStreamsTest : public persisttest::PersistTest {
protected:
    Actor* actor() { return Actor::createRegistered(); }

    // The assertion sits in a lambda that returns nothing, as gtest's ASSERT macros need. If it
    // fails, it leaves only the lambda: the test is marked as failed, but the helper still returns
    // the bytes written so far.
    static std::string keyed(Actor* a) {
        return written([&](BOStream& out) { ASSERT_TRUE(a->writeStream(out, false)); });
    }
    static std::string tagged(Actor* a) {
        return written([&](BOStream& out) { a->writeTagged(out); });
    }
    // Passing true writes the form of a copy sent away, which has no running record even while the
    // saved-game flag is on. Tests that want the record call writeBinary with false themselves.
    static std::string binary(Actor* a) {
        return written([&](BOStream& out) { ASSERT_TRUE(a->writeBinary(out, true)); });
    }
    /// Reads a block in the form it was written in; a binary read must succeed.
    static void readBlock(Actor* back, BIStream& in, bool isTagged) {
        // The tagged read returns no result, so after it the caller has to ask the stream whether
        // it failed.
        if (isTagged) {
            back->readTagged(in);
        } else {
            EXPECT_TRUE(back->readBinary(in));
        }
    }
    static std::string bytesOf(const CombatMessage& m) {
        return written([&](BOStream& out) { ASSERT_TRUE(m.write(out)); });
    }
    static std::string bytesOf(const CharacterDelta& d) {
        // The argument is const, so the delta is written from a copy that write may be called on
        // freely.
        CharacterDelta copy = d;
        return written([&](BOStream& out) { ASSERT_TRUE(copy.write(out)); });
    }
};

// An empty text is left out of the stream, so the reader must treat the missing entry as empty and
// not as "keep what is there".
TEST_F(ActorStreamsTest, anEmptyDeathTypeIsNotWrittenAndReadsBackEmpty) {
    const struct {
        const char* deathType;
        bool written;
    } cases[] = {{"", false}, {"Fire", true}};
    for (const auto& c : cases) {
        Actor* a = actor();
        a->deathType = String(c.deathType);
        const std::string bytes = keyed(a);
        EXPECT_EQ(bytes.find("Death Type") != std::string::npos, c.written) << c.deathType;
        Actor* back = actor();
        // A value already in place shows that the read clears the field. With a fresh, empty one
        // the first case would prove nothing.
        back->deathType = String("Melt");
        BIStream in = over(bytes);
        ASSERT_TRUE(back->readStream(in, false));
        EXPECT_EQ(back->deathType, c.deathType);
    }
}

TEST_F(ActorStreamsTest, readEffectLinksAreAppendedToThoseTheActorHas) {
    Actor* a = actor();
    const EntityHandle first = Recorder::make()->getHandle();
    const EntityHandle second = Recorder::make()->getHandle();
    // Two links, so the test also covers their order among themselves.
    a->effectLinks = {first, second};
    const std::string bytes = keyed(a);
    Actor* back = actor();
    const EntityHandle own = Recorder::make()->getHandle();
    back->effectLinks = {own};
    BIStream in = over(bytes);
    ASSERT_TRUE(back->readStream(in, false));
    // The actor's own link stays in front and the read ones follow in the order written. Reading
    // into an actor that already has links therefore adds to them and does not replace them.
    EXPECT_EQ(back->effectLinks, (EntityHandleList{own, first, second}));
}

// The table fixes male as 0, female as 1 and androgynous as 2. "futile" matches none of them,
// though it shares its first letter with "female", so a match on that letter alone would show. It
// is tried from 2 and from 0, because from 0 alone a fallback to male would look like no change.
TEST_F(ActorStreamsTest, anEditedGenderSetsTheSexTraitAndAnUnknownOneLeavesIt) {
    const struct {
        const char* gender;
        std::int32_t before;
        std::int32_t after;
    } cases[] = {{"female", 0, 1}, {"androgynous", 1, 2}, {"male", 2, 0}, {"futile", 2, 2}, {"futile", 0, 0}};
    for (const auto& c : cases) {
        Actor* a = actor();
        a->sheet.base.traits[Traits::Sex] = c.before;
        std::vector<ToolBarParam> shown;
        a->describe(shown, false);
        // applyProperty takes a position in the list that describe fills, so the position is found
        // by label and does not depend on the order of the properties.
        std::size_t index = 0;
        while (index < shown.size() && !(shown[index].label == "Gender")) ++index;
        ASSERT_LT(index, shown.size());
        // Starts from the entry as described and changes just the choice, as an edit in the tool
        // would.
        ToolBarParam edited = shown[index];
        edited.choice = String(c.gender);
        ToolBarParam previous;
        a->applyProperty(static_cast<std::int32_t>(index), edited, previous, false);
        EXPECT_EQ(a->sheet.base.traits[Traits::Sex], c.after) << c.gender;
    }
}

// Without the saved-game flag a search that is still going is not stored: both blocks write 0 in
// the planner's flag byte, as for an actor without a planner.
TEST_F(ActorStreamsTest, aSearchingPlannerIsWrittenWithFlagZeroInBothBlocks) {
    Actor* a = actor();
    a->pathPlanner = std::make_unique<PathPlanner>(Integer3(2, 9, 2), a, false);
    a->pathPlanner->finished = false;
    const std::string tag = tagged(a);
    // The header takes 10 bytes: "<actor>" with its zero is 8, the version digit with its zero is
    // 2. The planner flag is therefore byte 10. The literal is split because "\0" followed
    // directly by a digit would be read as one octal escape.
    ASSERT_EQ(tag.substr(0, 10), std::string("<actor>\0"
                                             "4\0",
                                             10));
    EXPECT_EQ(tag[10], '\0');
    const std::string bin = binary(a);
    // In the binary block the flag is the byte just before the character delta's tag, so it is
    // found from that tag backwards. The 9 counts the tag's closing zero, which a plain C string
    // would drop.
    const std::size_t delta = bin.rfind(std::string("<cdelta>\0", 9));
    ASSERT_NE(delta, std::string::npos);
    EXPECT_EQ(bin[delta - 1], '\0');
}

TEST_F(ActorStreamsTest, aFinishedPlanRoundTripsThroughBothBlocks) {
    Actor* a = actor();
    a->pathPlanner = std::make_unique<PathPlanner>(Integer3(2, 9, 2), a, false);
    PathPlanner& plan = *a->pathPlanner;
    // The plan is filled in by hand with values that can be told from an empty one, so the test
    // does not depend on what a search would find.
    plan.waypoints = {{10, 4, 10}, {14, 4, 10}, {14, 4, 20}};
    plan.current = 1;
    plan.requestedGoal = {14, 4, 20};
    plan.radius = 0.5f;
    for (int block = 0; block < 2; ++block) {
        const std::string bytes = block == 0 ? tagged(a) : binary(a);
        Actor* back = actor();
        BIStream in = over(bytes);
        readBlock(back, in, block == 0);
        ASSERT_FALSE(in.failed()) << block;
        ASSERT_NE(back->pathPlanner, nullptr) << block;
        EXPECT_EQ(back->pathPlanner->waypoints, plan.waypoints) << block;
        EXPECT_EQ(back->pathPlanner->current, 1u) << block;
        EXPECT_EQ(back->pathPlanner->requestedGoal, plan.requestedGoal) << block;
        // The planner read belongs to the actor that read it. It has to ignore that actor as an
        // obstacle and not the one it was written from.
        EXPECT_EQ(back->pathPlanner->ignoreObject, static_cast<MapObjectCore*>(back)) << block;
    }
}

// With the saved-game flag on, a running search goes into the <actorRunning> record, plan first
// and then the search's own state. The test builds the expected record from those two pieces and
// looks for it in the bytes of both forms.
TEST_F(ActorStreamsTest, aSavedGameKeepsASearchUnderWayInItsOwnRecordAfterBothBlocks) {
    ASSERT_NE(maptest::placeTile(world->map, 1, {0, 2, 0}, {256, 4, 256}), nullptr);
    // The wall spans z 36 to 38, between the start at z 30 and the goal at z 50, and x 30 to 60
    // around both, so the straight way is shut and the search has to go round.
    ASSERT_NE(maptest::placeTile(world->map, 2, {30, 4, 36}, {60, 20, 38}), nullptr);
    Actor* a = actor();
    a->position = Integer3(40, 4, 30);
    a->farCorner = Integer3(42, 13, 32);
    // Slices of 20 nodes round the wall: still searching after the first.
    a->pathPlanner = std::make_unique<PathPlanner>(a->position, Integer3(44, 4, 50), a->farCorner - a->position, a, 20,
                                                   3000, true, 0.0f, false, false, false);
    // Guards the setup: if the first slice reached the goal, there would be no search under way to
    // save.
    ASSERT_FALSE(a->pathPlanner->finished);
    // Taken before the reads, to have the exact bytes that the restored planner must produce
    // again.
    const std::string search = written([&](BOStream& out) { a->pathPlanner->writeSearch(out); });
    const std::string plan = written([&](BOStream& out) { a->pathPlanner->write(out); });
    // "<actorRunning>" with its zero is 15 bytes and the version with its zero is 2, which makes
    // 17. The flag byte 1 then says that a planner follows.
    const std::string record = std::string(
                                   "<actorRunning>\0"
                                   "1\0",
                                   17) +
                               '\1' + plan + search;
    const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    for (const char* form : {"tagged", "binary"}) {
        const bool isTagged = std::string(form) == "tagged";
        const std::string bytes =
            isTagged ? tagged(a) : written([&](BOStream& out) { ASSERT_TRUE(a->writeBinary(out, false)); });
        const std::size_t at = bytes.find(record);
        ASSERT_NE(at, std::string::npos) << form;
        // The header's 17 bytes and the flag put the plan 18 bytes into the record. As find
        // returns the first match, this also proves that the plan does not occur earlier, in the
        // block before the record.
        EXPECT_EQ(bytes.find(plan), at + 18) << form << ": the Part's block leaves the search out";
        Actor* back = actor();
        // The reader is given the same place and size by hand before the read, so the restored
        // search belongs to an actor with the same box.
        back->position = a->position;
        back->farCorner = a->farCorner;
        BIStream in = over(bytes);
        readBlock(back, in, isTagged);
        ASSERT_FALSE(in.failed()) << form;
        // A peek of -1 means the end of the bytes: the read took the whole record and left nothing
        // over.
        EXPECT_EQ(in.peek(), -1) << form;
        ASSERT_NE(back->pathPlanner, nullptr) << form;
        EXPECT_FALSE(back->pathPlanner->finished) << form;
        EXPECT_EQ(back->pathPlanner->openList.size(), a->pathPlanner->openList.size()) << form;
        // Stronger than comparing the list's size: writing the search again must give the same
        // bytes.
        EXPECT_EQ(written([&](BOStream& out) { back->pathPlanner->writeSearch(out); }), search) << form;
    }
}

// A later version has the parts of the earlier ones, in the same order, plus its own at the end.
// Whatever a version lacks must keep the default of a fresh actor.
TEST_F(ActorStreamsTest, taggedVersionsAddTheirPartsInOrder) {
    CombatMessage hit;
    hit.damage = 17;
    CombatMessage attack;
    attack.rounds = 3;
    CharacterDelta delta;
    delta.name = String("Ash");
    delta.changes = {packChangeWord(ChangeName, 0, 0)};
    for (int version = 1; version <= 4; ++version) {
        ByteBuilder b;
        // The zero byte is the planner flag. It comes before the parts that depend on the version
        // and is there from version 1 on.
        b.cstr("<actor>").cstr(std::to_string(version)).u8(0);
        // Version 2 adds two counted lists: one quantity record of three floats, then two kill
        // counts, 5 and 6.
        if (version >= 2) b.u32(1).f32(1.0f).f32(2.0f).f32(3.0f).u32(2).i32(5).i32(6);
        if (version >= 3) b.raw(bytesOf(hit)).raw(bytesOf(attack));
        if (version >= 4) b.raw(bytesOf(delta));
        Actor* a = actor();
        const std::string bytes = b.str();
        BIStream in = over(bytes);
        a->readTagged(in);
        EXPECT_FALSE(in.failed()) << version;
        EXPECT_EQ(a->quantityRecords.size(), version >= 2 ? 1u : 0u) << version;
        // Without the list in the block, the actor keeps one zero per race. With it, the list
        // takes the length that was read, here 2.
        const std::vector<std::int32_t> kills =
            version >= 2 ? std::vector<std::int32_t>{5, 6} : std::vector<std::int32_t>(GameData::kRaceCount, 0);
        EXPECT_EQ(a->killCounts, kills) << version;
        EXPECT_EQ(a->lastHit.damage, version >= 3 ? 17 : 0) << version;
        // The default number of rounds is 1, not 0, so a version below 3 must leave 1.
        EXPECT_EQ(a->currentAttack.rounds, version >= 3 ? 3 : 1) << version;
        EXPECT_EQ(a->characterDelta.name, version >= 4 ? "Ash" : "") << version;
    }
}

// A block under another tag is not this actor's and is skipped without an error. A block under the
// right tag with bad contents fails the stream. Either way nothing of it may reach the actor. The
// kill count of 0x7FFFFFFF comes with no data behind it, so it must be refused and not taken as a
// size. The last row promises 3 records but holds a single float.
TEST_F(ActorStreamsTest, damagedOrForeignTaggedBlocksLeaveTheActorAsItWas) {
    const struct {
        const char* name;
        std::string bytes;
        bool fails;
    } cases[] = {
        {"another tag", ByteBuilder().cstr("<other>").cstr("4").u8(0).u32(9).str(), false},
        {"a stored plan cut short", ByteBuilder().cstr("<actor>").cstr("4").u8(1).u32(2).str(), true},
        {"a plan flag neither 0 nor 1", ByteBuilder().cstr("<actor>").cstr("4").u8(2).str(), true},
        {"too many kills", ByteBuilder().cstr("<actor>").cstr("2").u8(0).u32(0).u32(0x7FFFFFFF).str(), true},
        {"cut short", ByteBuilder().cstr("<actor>").cstr("2").u8(0).u32(3).f32(1.0f).str(), true},
    };
    for (const auto& c : cases) {
        testsupport::WarningCapture warnings;
        Actor* a = actor();
        // A marker that no row contains. If it is still there after the read, the list was not
        // replaced, even where the read got as far as the kill counts.
        a->killCounts = {4};
        BIStream in = over(c.bytes);
        a->readTagged(in);
        EXPECT_EQ(in.failed(), c.fails) << c.name;
        EXPECT_EQ(a->killCounts, std::vector<std::int32_t>{4}) << c.name;
        EXPECT_TRUE(a->quantityRecords.empty()) << c.name;
    }
}

TEST_F(ActorStreamsTest, aDamagedTaggedBlockMakesTheKeyedReadFail) {
    Actor* a = actor();
    a->killCounts = {1, 2, 3};
    std::string bytes = keyed(a);
    // Finds the tagged block inside the keyed stream by its 10-byte header. The byte after the
    // header is the planner flag.
    const std::size_t at =
        bytes.find(std::string("<actor>\0"
                               "4\0",
                               10));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 10] = 7;  // no planner flag has that value
    testsupport::WarningCapture warnings;
    Actor* back = actor();
    BIStream in = over(bytes);
    // The tagged read reports trouble only through the stream, so the keyed read must notice that
    // and pass it on as its own failure.
    EXPECT_FALSE(back->readStream(in, false));
}

// Fields of many kinds get values of their own, some are checked by name, and the final comparison
// of the bytes covers the rest of what the block holds.
TEST_F(ActorStreamsTest, theBinaryBlockRoundTripsByteForByte) {
    Actor* a = actor();
    a->level = 4;
    a->xpReward = 120;
    a->turretArmed = 1;
    a->knockDownChance = 0.3f;
    a->rank = String(Tables::rankNames[3]);
    a->startPosture = actornames::kCrouch;
    a->deathType = String("Fire");
    // Needs more than 32 bits, so a time cut down to 32 bits on either side would show.
    a->stunEndTime = 0x123456789LL;
    a->injured[4] = 1;
    a->activeHand = 1;
    a->posture = actornames::kProne;
    a->currentAction = actornames::kBreathe;
    a->standHeight = 6;
    // A negative time, to see that the sign survives.
    a->lastRunTime = -10;
    a->sheet.base.stats[Stats::Luck] = 7;
    a->status.hitPoints = 33;
    a->perkEffectApplied[2] = 1;
    a->attackDirection = Vector3(1.0f, 0.0f, -1.0f);
    a->lastHit.damage = 12;
    a->quantityRecords = {Vector3(4.0f, 0.0f, 5.0f)};
    a->killCounts = {0, 2};
    a->characterDelta.name = String("Ash");
    a->characterDelta.changes = {packChangeWord(ChangeName, 0, 0)};
    a->tickSelected = true;
    const std::string first = binary(a);

    Actor* back = actor();
    BIStream in = over(first);
    ASSERT_TRUE(back->readBinary(in));
    EXPECT_EQ(back->level, 4);
    EXPECT_EQ(back->deathType, "Fire");
    EXPECT_EQ(back->posture, "Prone");
    EXPECT_EQ(back->activeHand, 1);
    EXPECT_EQ(back->killCounts, (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(back->characterDelta.name, "Ash");
    EXPECT_TRUE(back->tickSelected);
    // The mark is a flag on the map object, apart from tickSelected. Reading the selection has to
    // set it too, or the actor would be selected without showing it.
    EXPECT_NE(back->mapFlags & MapObject::kMarked, 0) << "a loaded selection shows";
    // Writing the reader again must give the first bytes, which also catches fields that were read
    // into the wrong place but are not checked above.
    EXPECT_EQ(binary(back), first);
}

TEST_F(ActorStreamsTest, anotherVersionWarnsLeavesTheActorUnchangedAndFailsTheStream) {
    Actor* a = actor();
    a->level = 5;
    // Both are written with the saved-game flag off and then altered, so the version is the one
    // thing wrong with the bytes that are read.
    const std::string binaryBytes = binary(a);
    const std::string taggedBytes = tagged(a);
    // The binary form has version 1 alone and the tagged form 1 to 4, in
    // missions and saved games alike; 2 to 5 and 5 to 8 were saved games' own
    // forms once, and their layouts are not read.
    for (const bool savedGame : {false, true}) {
        const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), savedGame);
        for (const int version : {0, 2, 3, 4, 5, 6}) {
            SCOPED_TRACE(testing::Message() << "binary version " << version << (savedGame ? ", saved game" : ""));
            std::string bytes = binaryBytes;
            // The binary form starts with its version as a four-byte number, low byte first, so
            // changing the first byte is enough for these small values.
            bytes[0] = static_cast<char>(version);
            Actor* back = actor();
            back->level = 9;
            // The actor's own bytes before the read. Comparing them afterwards covers the whole
            // block and not just the level, which is 9 here against 5 in the stream.
            const std::string before = binary(back);
            testsupport::WarningCapture warnings;
            BIStream in = over(bytes);
            EXPECT_FALSE(back->readBinary(in));
            EXPECT_TRUE(warnings.contains("incorrect version"));
            EXPECT_EQ(back->level, 9);
            EXPECT_EQ(binary(back), before);
        }
        for (const char version : {'0', '5', '6', '7', '8'}) {
            SCOPED_TRACE(testing::Message() << "tagged version " << version << (savedGame ? ", saved game" : ""));
            std::string bytes = taggedBytes;
            // The version digit follows the 8 bytes of "<actor>" and its zero. The assertion makes
            // sure that this is the byte being changed.
            ASSERT_EQ(bytes[8], '4');
            bytes[8] = version;
            Actor* back = actor();
            back->killCounts = {4};
            testsupport::WarningCapture warnings;
            BIStream in = over(bytes);
            back->readTagged(in);
            // The tagged read gives no result back, so the failed stream and the warning are the
            // only signs of a refused version.
            EXPECT_TRUE(in.failed());
            EXPECT_TRUE(warnings.contains("incorrect version"));
            EXPECT_EQ(back->killCounts, std::vector<std::int32_t>{4});
        }
    }
}

// Texts from a stream have their own storage, so code that compares an action or a posture with a
// constant must compare the characters and not the address.
TEST_F(ActorStreamsTest, actionTextsReadFromAStreamAnswerLikeTheConstants) {
    Actor* a = actor();
    a->posture = String("Death");
    a->currentAction = String("Fallenforward");
    // Hit points are left above zero, so the actor can only count as dead because of its posture.
    a->status.hitPoints = 10;
    const std::string bytes = keyed(a);
    Actor* back = actor();
    BIStream in = over(bytes);
    ASSERT_TRUE(back->readStream(in, false));
    // Proves the premise: the addresses differ, so the equality on the next line can only come
    // from the text.
    EXPECT_NE(back->posture.c_str(), actornames::kDeath.c_str()) << "a text of its own";
    EXPECT_EQ(back->posture, actornames::kDeath);
    EXPECT_NE(back->posture, actornames::kStand);
    EXPECT_EQ(back->currentAction, actornames::kFallenforward);
    EXPECT_FALSE(back->isAlive()) << "the death posture read counts like the constant";
    // The death posture read stops every later action like the constant does.
    back->setAction(String("Fidget"));
    EXPECT_EQ(back->currentAction, actornames::kFallenforward);
}

}  // namespace

namespace {

/// An actor in the middle of things: queued orders, a pending use and
/// pick-up, a skill's cost, its action clocks and the way it faces.
void makeBusy(Actor& a, EntityHandle other) {
    // The values below differ from what a fresh actor has, so that expectBusy and expectIdle
    // cannot both hold. For example, the pick-up amount is 4 against the idle -1, and running is 0
    // against 1.
    NetCommand move;
    move.opcode = NetCommand::MoveTo;
    move.actor = a.getHandle().index;
    move.position = Vector3(3.0f, 2.0f, 4.0f);
    // The 7 is what command.value() gives back after reading.
    move.setFlagsValue(7, true);
    // One order with an approach distance and one without, so the queue has two entries and its
    // order can be checked.
    a.actionQueue = {QueuedCommand(move, 1.5f), QueuedCommand(move)};
    a.pendingUseTarget = other;
    a.pendingUseItem = other;
    a.pendingPickUpTarget = other;
    a.pendingPickUpItem = other;
    a.pendingPickUpAmount = 4;
    a.pendingSkillCost = 2.5f;
    a.reservedActionPoints = 3;
    a.nextActionTime = 7.25f;
    a.actionHoldUntil = 8.5f;
    a.nextGlowTime = 900;
    a.blockedTicks = 6;
    a.blocker = other;
    a.glowLight = other;
    a.headedToNode = 2;
    a.wayPointPosition = Integer3(5, 6, 7);
    a.running = 0;
    a.lastSoundName = String("step");
    // 0.6 and 0.8 form a direction of length 1, since 0.36 and 0.64 add up to 1, and one that lies
    // on no axis.
    a.orientation.setLookAlong(Vector3(0.6f, 0.0f, 0.8f));
    a.setMoveGoal(Vector3(12.5f, 2.0f, -3.25f));
}

void expectBusy(Actor& a, EntityHandle other, const char* form) {
    // A wrong size leaves this helper before the entries are indexed, but the calling test goes
    // on.
    ASSERT_EQ(a.actionQueue.size(), 2u) << form;
    EXPECT_EQ(a.actionQueue[0].command.position, Vector3(3.0f, 2.0f, 4.0f)) << form;
    EXPECT_EQ(a.actionQueue[0].command.value(), 7u) << form;
    EXPECT_EQ(a.actionQueue[0].approach, 1.5f) << form;
    EXPECT_EQ(a.pendingUseTarget, other) << form;
    EXPECT_EQ(a.pendingPickUpItem, other) << form;
    EXPECT_EQ(a.pendingPickUpAmount, 4) << form;
    EXPECT_EQ(a.pendingSkillCost, 2.5f) << form;
    EXPECT_EQ(a.reservedActionPoints, 3) << form;
    EXPECT_EQ(a.nextActionTime, 7.25f) << form;
    EXPECT_EQ(a.nextGlowTime, 900) << form;
    EXPECT_EQ(a.blockedTicks, 6) << form;
    EXPECT_EQ(a.blocker, other) << form;
    EXPECT_EQ(a.glowLight, other) << form;
    EXPECT_EQ(a.wayPointPosition, Integer3(5, 6, 7)) << form;
    EXPECT_EQ(a.running, 0) << form;
    EXPECT_EQ(a.lastSoundName, "step") << form;
    EXPECT_EQ(a.getMoveGoal(), Vector3(12.5f, 2.0f, -3.25f)) << form;
    // The expected matrix is built by the same call that makeBusy used, so the elements can be
    // compared exactly, without a tolerance.
    Matrix3 facing;
    facing.setLookAlong(Vector3(0.6f, 0.0f, 0.8f));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(a.orientation.m[r][c], facing.m[r][c]) << form;
    }
}

// These are the values of an actor that was given no orders. The pick-up amount is -1 when nothing
// is pending, and running is on unless switched off.
void expectIdle(Actor& a, const char* form) {
    EXPECT_TRUE(a.actionQueue.empty()) << form;
    EXPECT_TRUE(a.pendingPickUpTarget.isNull()) << form;
    EXPECT_EQ(a.pendingPickUpAmount, -1) << form;
    EXPECT_EQ(a.pendingSkillCost, 0.0f) << form;
    EXPECT_EQ(a.nextActionTime, 0.0f) << form;
    EXPECT_EQ(a.running, 1) << form;
}

// Goes through the cases with the flag off, then on. Off, neither block may hold a trace of the
// activity. On, the tagged block, the binary block and the keyed stream all bring it back, while a
// binary copy sent away still leaves it out.
TEST_F(ActorStreamsTest, onlyASavedGameWritesWhatTheActorIsDoingAndBothFormsReadItBack) {
    Actor* a = actor();
    Actor* other = actor();
    makeBusy(*a, other->getHandle());
    // A mission or template carries nothing of it.
    EXPECT_EQ(tagged(a).substr(0, 10), std::string("<actor>\0004\0", 10));
    EXPECT_EQ(binary(a).substr(0, 4), std::string("\1\0\0\0", 4));
    for (const char* form : {"tagged", "binary"}) {
        Actor* back = actor();
        const std::string bytes = std::string(form) == "tagged" ? tagged(a) : binary(a);
        BIStream none = over(bytes);
        readBlock(back, none, std::string(form) == "tagged");
        expectIdle(*back, form);
    }

    EXPECT_EQ(tagged(a).find("<actorRunning>"), std::string::npos);
    EXPECT_EQ(binary(a).find("<actorRunning>"), std::string::npos);
    // Kept from before the flag goes on, to compare with the start of the saved game's block.
    const std::string missionTagged = tagged(a);

    const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    // A saved game writes the Part's blocks as a mission does, then its own record.
    const std::string taggedBytes = tagged(a);
    // The block itself must be the same bytes as in a mission. The record may only be appended, so
    // the layout before it does not depend on the flag.
    EXPECT_EQ(taggedBytes.substr(0, missionTagged.size()), missionTagged);
    EXPECT_EQ(taggedBytes.substr(missionTagged.size(), 15), std::string("<actorRunning>\0", 15));
    Actor* fromTagged = actor();
    BIStream in = over(taggedBytes);
    fromTagged->readTagged(in);
    ASSERT_FALSE(in.failed());
    EXPECT_EQ(in.peek(), -1);
    expectBusy(*fromTagged, other->getHandle(), "tagged");
    // A second write must match the first, which also covers fields of the record that expectBusy
    // does not name.
    EXPECT_EQ(tagged(fromTagged), taggedBytes);

    // The binary form of a saved game's own entities; copies sent away stay unnumbered, without it.
    const std::string binaryBytes = written([&](BOStream& out) { ASSERT_TRUE(a->writeBinary(out, false)); });
    EXPECT_EQ(binaryBytes.substr(0, 4), std::string("\1\0\0\0", 4));
    // The 30 bytes are the delta's tag with its zero (9), the version and four zero bytes of an
    // empty delta (6) and the record's tag with its zero (15). They match only if the record
    // follows the delta directly.
    EXPECT_NE(binaryBytes.find(std::string("<cdelta>\0"
                                           "1\0\0\0\0\0<actorRunning>\0",
                                           30)),
              std::string::npos);
    // The flag is still on here, so the record is missing because the helper passes true.
    EXPECT_EQ(binary(a).find("<actorRunning>"), std::string::npos);
    Actor* fromBinary = actor();
    BIStream binIn = over(binaryBytes);
    ASSERT_TRUE(fromBinary->readBinary(binIn));
    EXPECT_EQ(binIn.peek(), -1);
    expectBusy(*fromBinary, other->getHandle(), "binary");

    Actor* fromKeyed = actor();
    const std::string keyedBytes = keyed(a);
    BIStream keyedIn = over(keyedBytes);
    ASSERT_TRUE(fromKeyed->readStream(keyedIn, false));
    expectBusy(*fromKeyed, other->getHandle(), "keyed");

    // A saved game's copy without the record (one sent away) reads, and the actor stays idle.
    Actor* fromCopy = actor();
    // The stream reads the bytes in place: they must outlive it.
    const std::string copyBytes = binary(a);
    BIStream copyIn = over(copyBytes);
    // The reader must accept bytes that end where the record would begin, even while the flag is
    // on.
    ASSERT_TRUE(fromCopy->readBinary(copyIn));
    expectIdle(*fromCopy, "copy");
}

// The record comes last, so when it turns out to be damaged the block before it has already been
// read without fault. The actor must still keep nothing of either, which means the read may not
// store parts as it goes.
TEST_F(ActorStreamsTest, aDamagedRunningStateIsRefusedAndLeavesTheActorAsItWas) {
    Actor* a = actor();
    makeBusy(*a, a->getHandle());
    std::string bytes;
    {
        // The flag is on just for these bytes. It is off again when the empty actor is measured
        // below, so that size has no record in it.
        const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
        bytes = tagged(a);
    }
    // The queue count follows an empty actor's block, the record's header and its planner flag.
    Actor* empty = actor();
    // This works as an offset because what makeBusy sets does not change the length of the block
    // before the record. The assertions below confirm it by finding the header and the queue count
    // of 2 where they are expected.
    const std::size_t recordAt = tagged(empty).size();
    // 17 bytes of header and one planner flag come before the queue's count.
    const std::size_t queueAt = recordAt + 17 + 1;
    ASSERT_EQ(bytes.substr(recordAt, 17), std::string("<actorRunning>\0"
                                                      "1\0",
                                                      17));
    ASSERT_EQ(bytes.substr(queueAt, 4), std::string("\2\0\0\0", 4));
    // The first row claims 65535 entries with far fewer bytes behind them. The second claims 4097
    // (bytes 01 10, low byte first), one over a cap of 4096, and adds 200000 zero bytes, so the
    // cap has to refuse it and not the end of the data. The cuts fall 16 bytes after the count and
    // 6 bytes before the end. The last two rows replace the version digit at offset 15 and the
    // flag at offset 17.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a queue longer than the bytes left",
         bytes.substr(0, queueAt) + std::string("\xFF\xFF\0\0", 4) + bytes.substr(queueAt + 4)},
        {"a queue one over the cap, with the bytes for it",
         bytes.substr(0, queueAt) + std::string("\x01\x10\0\0", 4) + std::string(200000, '\0')},
        {"cut inside the queue", bytes.substr(0, queueAt + 20)},
        {"cut after the queue", bytes.substr(0, bytes.size() - 6)},
        {"a record of another version", bytes.substr(0, recordAt + 15) + "2" + bytes.substr(recordAt + 16)},
        {"a bad planner flag", bytes.substr(0, recordAt + 17) + "\2" + bytes.substr(recordAt + 18)},
    };
    const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    for (const auto& c : cases) {
        testsupport::WarningCapture warnings;
        Actor* back = actor();
        // Set before the read. The block in front of the record carries a kill list of its own, so
        // this marker shows whether that part was applied although the record failed.
        back->killCounts = {4};
        BIStream in = over(c.bytes);
        back->readTagged(in);
        EXPECT_TRUE(in.failed()) << c.name;
        EXPECT_EQ(back->killCounts, std::vector<std::int32_t>{4}) << c.name;
        expectIdle(*back, c.name);
    }
}

/// A field an actor's tick reads: a value other than the default, and how it shows.
struct TickField {
    const char* name;
    // A plain function pointer is enough, because the table's lambdas capture nothing. The second
    // handle is there for fields that refer to another entity; the others ignore it.
    void (*set)(Actor& a, EntityHandle other);
    // Turns the field into text, so that numbers, handles and strings can share one table and one
    // comparison.
    std::string (*show)(Actor& a);
};

// Widening to 64 bits makes flags and one-byte fields print as numbers and not as characters. The
// constraint keeps floats out of this overload, where the cast would drop their fraction.
template <class T>
requires std::is_integral_v<T> std::string shown(T value) { return std::to_string(static_cast<std::int64_t>(value)); }
std::string shown(float value) { return testing::PrintToString(value); }
// The serial is part of the text, so a handle with the right index but another serial counts as
// different.
std::string shown(EntityHandle h) { return std::to_string(h.index) + ":" + std::to_string(h.serial); }
std::string shown(const String& text) { return text.c_str(); }

// One row per field, with a setter and a way to show it. A new field that the tick reads needs a
// row here and a value other than its default, or the test below stops at its check. The fade and
// think fields are cast to a plain type first, so that one of the overloads of shown fits them.
const TickField kTickFields[] = {
    {"hit points", [](Actor& a, EntityHandle) { a.status.hitPoints = 17; },
     [](Actor& a) { return shown(a.status.hitPoints); }},
    {"action points", [](Actor& a, EntityHandle) { a.status.actionPoints = 6.5f; },
     [](Actor& a) { return shown(a.status.actionPoints); }},
    {"poison points", [](Actor& a, EntityHandle) { a.status.poisonPoints = 4; },
     [](Actor& a) { return shown(a.status.poisonPoints); }},
    {"overdose points", [](Actor& a, EntityHandle) { a.status.overdosePoints = 140; },
     [](Actor& a) { return shown(a.status.overdosePoints); }},
    {"posture", [](Actor& a, EntityHandle) { a.posture = actornames::kCrouch; },
     [](Actor& a) { return shown(a.posture); }},
    {"next glow time", [](Actor& a, EntityHandle) { a.nextGlowTime = 900; },
     [](Actor& a) { return shown(a.nextGlowTime); }},
    {"respawn time", [](Actor& a, EntityHandle) { a.respawnTime = 1234; },
     [](Actor& a) { return shown(a.respawnTime); }},
    {"last run time", [](Actor& a, EntityHandle) { a.lastRunTime = 55; },
     [](Actor& a) { return shown(a.lastRunTime); }},
    {"action hold", [](Actor& a, EntityHandle) { a.actionHoldUntil = 8.5f; },
     [](Actor& a) { return shown(a.actionHoldUntil); }},
    {"next action time", [](Actor& a, EntityHandle) { a.nextActionTime = 7.25f; },
     [](Actor& a) { return shown(a.nextActionTime); }},
    {"ricochet sounds", [](Actor& a, EntityHandle) { a.ricochetSounds = 2; },
     [](Actor& a) { return shown(a.ricochetSounds); }},
    {"ricochet delay", [](Actor& a, EntityHandle) { a.ricochetDelay = 3; },
     [](Actor& a) { return shown(a.ricochetDelay); }},
    {"unconscious time", [](Actor& a, EntityHandle) { a.unconsciousTime = 4.5f; },
     [](Actor& a) { return shown(a.unconsciousTime); }},
    {"blocked ticks", [](Actor& a, EntityHandle) { a.blockedTicks = 6; },
     [](Actor& a) { return shown(a.blockedTicks); }},
    {"skill cost", [](Actor& a, EntityHandle) { a.pendingSkillCost = 2.5f; },
     [](Actor& a) { return shown(a.pendingSkillCost); }},
    {"pick-up target", [](Actor& a, EntityHandle other) { a.pendingPickUpTarget = other; },
     [](Actor& a) { return shown(a.pendingPickUpTarget); }},
    {"active hand", [](Actor& a, EntityHandle) { a.activeHand = 1; }, [](Actor& a) { return shown(a.activeHand); }},
    {"running", [](Actor& a, EntityHandle) { a.running = 0; }, [](Actor& a) { return shown(a.running); }},
    {"make dead", [](Actor& a, EntityHandle) { a.makeDead = 1; }, [](Actor& a) { return shown(a.makeDead); }},
    {"stunned", [](Actor& a, EntityHandle) { a.stunned = 1; }, [](Actor& a) { return shown(a.stunned); }},
    {"unconscious", [](Actor& a, EntityHandle) { a.unconscious = 1; }, [](Actor& a) { return shown(a.unconscious); }},
    {"state sound", [](Actor& a, EntityHandle) { a.stateSoundPending = 1; },
     [](Actor& a) { return shown(a.stateSoundPending); }},
    {"deactivated", [](Actor& a, EntityHandle) { a.deactivated = 1; }, [](Actor& a) { return shown(a.deactivated); }},
    {"attached", [](Actor& a, EntityHandle other) { a.attached = other; }, [](Actor& a) { return shown(a.attached); }},
    {"vehicle", [](Actor& a, EntityHandle other) { a.vehicle = other; }, [](Actor& a) { return shown(a.vehicle); }},
    {"item type", [](Actor& a, EntityHandle) { a.itemType = String("GunTurret01"); },
     [](Actor& a) { return shown(a.itemType); }},
    {"fade", [](Actor& a, EntityHandle) { a.doFadeDest = true; },
     [](Actor& a) { return shown(static_cast<std::int64_t>(static_cast<bool>(a.doFadeDest))); }},
    {"engine think", [](Actor& a, EntityHandle) { a.nextEngineThink = 3.5f; },
     [](Actor& a) { return shown(static_cast<float>(a.nextEngineThink)); }},
    {"game think", [](Actor& a, EntityHandle) { a.nextGameThink = 4000; },
     [](Actor& a) { return shown(static_cast<std::int64_t>(a.nextGameThink)); }},
    {"sequence delay", [](Actor& a, EntityHandle) { a.sequenceDelay = 90; },
     [](Actor& a) { return shown(a.sequenceDelay); }},
};

// Sets one field at a time on a fresh actor, so a failure points at the row named in the trace and
// no field can hide behind another.
TEST_F(ActorStreamsTest, everyFieldATickReadsComesBackFromASavedGame) {
    const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    for (const TickField& field : kTickFields) {
        SCOPED_TRACE(field.name);
        Actor* a = actor();
        Actor* other = actor();
        const std::string before = field.show(*a);
        field.set(*a, other->getHandle());
        const std::string wanted = field.show(*a);
        // If the row's value were the default, a field that is never written would still come back
        // "right" and the test could not fail.
        ASSERT_NE(wanted, before) << "the table's value is the default";
        const std::string bytes = keyed(a);
        Actor* back = actor();
        BIStream in = over(bytes);
        ASSERT_TRUE(back->readStream(in, false));
        // The reader was fresh, so the wanted value can only have come from the bytes.
        EXPECT_EQ(field.show(*back), wanted);
    }
}

// Without the flag the points are lost on purpose and the reader keeps its 0. With it, the points
// and the time of the next overdose check come back in both blocks.
TEST_F(ActorStreamsTest, overdosePointsComeBackFromASavedGameInBothBlocks) {
    Actor* a = actor();
    a->status.overdosePoints = 140;
    a->nextOverdoseThink = 9000;
    // A mission or template keeps the record's own forms, which leave them out.
    for (const char* form : {"tagged", "binary"}) {
        Actor* back = actor();
        const std::string bytes = std::string(form) == "tagged" ? tagged(a) : binary(a);
        BIStream in = over(bytes);
        readBlock(back, in, std::string(form) == "tagged");
        EXPECT_EQ(back->status.overdosePoints, 0) << form;
    }

    const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    for (const char* form : {"tagged", "binary"}) {
        const bool isTagged = std::string(form) == "tagged";
        // The helper for the binary form would leave the record out, so the saved-game case writes
        // it directly with false.
        const std::string bytes =
            isTagged ? tagged(a) : written([&](BOStream& out) { ASSERT_TRUE(a->writeBinary(out, false)); });
        Actor* back = actor();
        // A wrong value to begin with: the read must replace it with 140, not add to it and make
        // 143.
        back->status.overdosePoints = 3;
        BIStream in = over(bytes);
        readBlock(back, in, isTagged);
        ASSERT_FALSE(in.failed()) << form;
        EXPECT_EQ(in.peek(), -1) << form << ": the whole block is read";
        EXPECT_EQ(back->status.overdosePoints, 140) << form;
        EXPECT_EQ(back->nextOverdoseThink, 9000) << form;
    }
}

}  // namespace
