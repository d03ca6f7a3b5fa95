// Mission files: the container's bytes, the round trip of every chunk, the
// versions read, the errors named by chunk, the partial read and the start
// of every slot.

#include "game/world/MissionFile.h"
#include "game/world/tests/MissionFixture.h"
#include "script/TriggerManager.h"
#include "script/TriggerProperty.h"
#include "script/VariableActions.h"

using missiontest::MissionFileTest;

namespace {

/// Counts Entity::start per entity, so that a load can be seen to start each once.
class StartCounter : public Entity {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new StartCounter(), *this, registered); }
        String getClassName() override { return String("StartCounter"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    // A single static instance gives the class one address for the whole run, the one passed to
    // the registry and returned by getClassType.
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
    // Entity::start is not called from here, so starting one of these entities does nothing but
    // count.
    void start() override { ++starts; }
    int starts = 0;
};

// More than one test calls this, so the class is added only when its name is not found yet. The
// name table is rebuilt either way.
void registerStartCounter() {
    if (findEntityClassIndex(String("StartCounter")) < 0) registerEntityClass(&StartCounter::type());
    buildEntityClassNameTable();
}

}  // namespace

TEST_F(MissionFileTest, missionContainerIsHeaderLengthsAndZlibBodyStartingWithTheMultiplayerHeader) {
    const std::string bytes = generated("m.mis");
    ASSERT_GT(bytes.size(), 24u);
    // The literal is split because "\070" would be read as one octal escape, the character '8'.
    // The explicit 11 keeps both terminators in the comparison: 8 bytes for the tag and 3 for the
    // version.
    EXPECT_EQ(bytes.substr(0, 11), std::string("<world>\0"
                                               "70\0",
                                               11));
    // After the 11 header bytes come two little-endian lengths, at 11 and 15, and the compressed
    // body starts at 19. In this version both lengths give the inflated size.
    const std::uint32_t length = missiontest::u32At(bytes, 11);
    EXPECT_EQ(missiontest::u32At(bytes, 15), length);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[19]), 0x78) << "a zlib header";
    const std::string body = missiontest::inflateBytes(bytes.substr(19), length);
    ASSERT_EQ(body.size(), length);
    EXPECT_EQ(body.substr(0, 6), std::string("<mph>\0", 6));
}

TEST_F(MissionFileTest, missionReadsBackWithEveryChunkAndSavesAgainByteForByte) {
    missiongen::Options options;
    options.entities = 30;
    const std::string first = generated("m.mis", options);
    const std::size_t entities = static_cast<std::size_t>(world->countEntities());
    // The world is emptied first, so what the checks below find was put there by the load.
    missiongen::removeAllEntities(*world);
    world->reset();

    ASSERT_EQ(loadError("m.mis"), "");
    EXPECT_EQ(static_cast<std::size_t>(world->countEntities()), entities);
    EXPECT_EQ(world->zones.size(), 3u);
    EXPECT_EQ(world->players.size(), 4u);
    EXPECT_EQ(world->timers.size(), 2u);
    EXPECT_STREQ(world->variables.get(String("wave")).c_str(), "1");
    EXPECT_EQ(world->objectives.size(), 2u);
    EXPECT_EQ(world->completedObjectives.size(), 1u);
    // Relations lie in a flat table of nine columns, so row 1, column 2 is index 1 * 9 + 2 = 11.
    EXPECT_EQ(world->relations[1 * 9 + 2], -4);
    EXPECT_EQ(world->defaultRelations[1 * 9 + 2], -10);
    EXPECT_EQ(world->forceStartHour, 1);
    EXPECT_EQ(world->startHour, 9);
    EXPECT_EQ(world->minimapActive, 1);
    EXPECT_STREQ(world->ambientMusic.c_str(), "calm");
    EXPECT_STREQ(world->mplayerHeader.mapNameKey.c_str(), "Generated mission");
    EXPECT_TRUE(missionHasLightColours);
    EXPECT_STREQ(currentMissionPath.c_str(), "m.mis");
    EXPECT_FALSE(saveGameMode);
    EXPECT_TRUE(world->map.isReady());

    ASSERT_TRUE(world->save(String("again.mis"), nullptr, nullptr, nullptr));
    // Equal bytes also cover saved values not checked above: one altered by the load would be
    // written back differently.
    EXPECT_EQ(file("again.mis"), first);
}

TEST_F(MissionFileTest, triggersTravelWithTheirConditionsAndActions) {
    /// A condition of the mission's own, known to the registry for this test.
    class AlwaysHolds : public TriggerCondition {
    public:
        String getName() override { return String("Test Holds"); }
        TriggerProperty* clone() override { return new AlwaysHolds(); }
        bool test() override { return true; }
    };
    registerTriggerProperties();
    registerTriggerProperty(new AlwaysHolds());
    // This fills the world before the trigger is added; the file it writes is not the one loaded
    // below.
    generated("m.mis");
    auto* trigger = new Trigger();
    trigger->name = "gate";
    auto* wait = new ActionWait();
    wait->duration = 6;
    wait->setBlocking(true);
    // Actions and the condition all go in through addProperty, and the reloaded trigger must hold
    // them in separate lists, with the wait still ahead of the variable change.
    trigger->addProperty(wait);
    auto* open = new ActionSetVariable();
    open->variable = "gate";
    open->value = "open";
    trigger->addProperty(open);
    trigger->addProperty(new AlwaysHolds());
    world->triggers.add(trigger);
    ASSERT_TRUE(world->save(String("t.mis"), nullptr, nullptr, nullptr));
    missiongen::removeAllEntities(*world);
    world->reset();

    ASSERT_EQ(loadError("t.mis"), "");
    const std::vector<Trigger*> read = world->triggers.getTriggers();
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0]->actions.size(), 2u);
    ASSERT_EQ(read[0]->conditions.size(), 1u);
    EXPECT_EQ(dynamic_cast<ActionWait*>(read[0]->actions[0].get())->duration, 6);
    EXPECT_STREQ(dynamic_cast<ActionSetVariable*>(read[0]->actions[1].get())->value.c_str(), "open");
    // The registry outlives the test while AlwaysHolds is local to it, so the registry is emptied
    // for the tests that follow.
    clearTriggerPropertyRegistry();
}

TEST_F(MissionFileTest, onlyVersionsOneToSeventyAreRead) {
    const std::string body = missiontest::bodyOf(generated("m.mis"));
    // 0 and 71 lie just outside the accepted range at either end. For version 0, containerOf puts
    // the bare body after the header, without lengths or compression.
    for (int version : {0, 71, 100}) {
        put("v.mis", missiontest::containerOf(body, version));
        EXPECT_EQ(loadError("v.mis"), "mission_readHeader") << version;
    }
    // Only the case of one letter changes, so every offset stays the same and the tag alone is at
    // fault.
    put("t.mis", missiontest::replaced(file("m.mis"), std::string("<world>", 7), "<worlD>"));
    EXPECT_EQ(loadError("t.mis"), "mission_readHeader");
    // Version 70 adds nothing over 69.
    put("69.mis", missiontest::containerOf(body, 69));
    ASSERT_EQ(loadError("69.mis"), "");
    ASSERT_TRUE(world->save(String("from69.mis"), nullptr, nullptr, nullptr));
    // The world read from a version 69 file is saved as version 70, so the result must match the
    // original file exactly.
    EXPECT_EQ(file("from69.mis"), file("m.mis"));
}

TEST_F(MissionFileTest, aBodyLongerThanItsDataOrTheInflatedBytesIsRefused) {
    const std::string bytes = generated("m.mis");
    const std::uint32_t length = missiontest::u32At(bytes, 11);
    // Only the first length is changed, the one at offset 11. One too many leaves the claim
    // unfilled, one too few leaves data over, and the last value claims nearly 4 GiB; each must
    // end in the same read error.
    for (std::uint32_t claimed : {length + 1, length - 1, 0xFFFFFFF0u}) {
        std::string changed = bytes;
        changed.replace(11, 4, missiontest::u32Bytes(claimed));
        put("l.mis", changed);
        EXPECT_EQ(loadError("l.mis"), "mission_readHeader") << claimed;
    }
    // The lengths in the header survive the cut, but the compressed stream ends early.
    put("cut.mis", bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(loadError("cut.mis"), "mission_readHeader");
}

TEST_F(MissionFileTest, aFailingChunkThrowsAnErrorNamingIt) {
    const std::string body = missiontest::bodyOf(generated("m.mis"));
    // Each case spoils one tag by the case of a letter, so the body keeps its length and the
    // container around it stays valid.
    struct Case {
        std::string from;
        std::string to;
        std::string error;
    };
    // The fixture's error table has texts only for teams and players, so "Teams 0" is a filled-in
    // text while the other errors show their bare key.
    const Case cases[] = {
        {std::string("<entity_file>"), "<entity_filE>", "mission_readEntities"},
        {std::string("<Team>"), "<TeaM>", "Teams 0"},
        {std::string("timerTableHeader"), "timerTableHeadeR", "mission_readTimer"},
        {std::string("varTableHeader"), "varTableHeadeR", "mission_readVars"},
        {std::string("<speechList>"), "<speechLisT>", "mission_readSpeech"},
        {std::string("<TriggerManager>"), "<TriggerManageR>", "mission_readTriggers"},
        {std::string("<mph>"), "<mpH>", "mission_readMPlayerHeader"},
        {std::string("<mapManager>"), "<mapManageR>", "mission_readManager"},
    };
    for (const Case& c : cases) {
        // replaced() returns the text unchanged when it finds nothing, so a tag missing from the
        // body would otherwise leave a valid mission under test.
        ASSERT_NE(body.find(c.from), std::string::npos) << c.from;
        put("bad.mis", missiontest::containerOf(missiontest::replaced(body, c.from, c.to), 70));
        EXPECT_EQ(loadError("bad.mis"), c.error) << c.from;
    }
    EXPECT_EQ(loadError("missing.mis"), "mission_readOpen");
}

TEST_F(MissionFileTest, aPlayerCountAboveOneThousandIsRefusedBeforeAnyPlayerIsRead) {
    const std::string body = missiontest::bodyOf(generated("m.mis"));
    // The player count stands right before the first "<Player>" record.
    const std::size_t first = body.find(std::string("<Player>\0", 9));
    ASSERT_NE(first, std::string::npos);
    // The generated mission has four players, so reading 4 here proves that these bytes are the
    // count before they are overwritten.
    ASSERT_EQ(missiontest::u32At(body, first - 4), 4u);
    std::string changed = body;
    // 1001 is the first count above the limit; 1000, tried next, is within it but far more than
    // the four records present.
    changed.replace(first - 4, 4, missiontest::u32Bytes(1001));
    put("p.mis", missiontest::containerOf(changed, 70));
    EXPECT_EQ(loadError("p.mis"), "Players 0 of p.mis");
    // A count the bytes cannot hold is refused the same way.
    changed.replace(first - 4, 4, missiontest::u32Bytes(1000));
    put("p.mis", missiontest::containerOf(changed, 70));
    EXPECT_EQ(loadError("p.mis"), "Players 0 of p.mis");
}

TEST_F(MissionFileTest, oneThousandPlayersAreAccepted) {
    ASSERT_TRUE(missiongen::fillWorld(*world, {}));
    // Exactly the limit, this time with a real record behind each count, so the load must succeed.
    world->players.resize(1000);
    ASSERT_TRUE(world->save(String("many.mis"), nullptr, nullptr, nullptr));
    ASSERT_EQ(loadError("many.mis"), "");
    EXPECT_EQ(world->players.size(), 1000u);
    // Indices run from 0, so the last of 1000 players carries 999.
    EXPECT_EQ(world->players[999].index, 999);
}

TEST_F(MissionFileTest, aPartialReadStopsAfterTheMapAndStartsNothing) {
    registerStartCounter();
    missiongen::Options options;
    options.entityClass = "StartCounter";
    generated("m.mis", options);
    missiongen::removeAllEntities(*world);
    ASSERT_EQ(loadError("m.mis", false), "");
    // The file does hold entities, so a count of zero shows that the partial read ended before
    // them.
    EXPECT_EQ(world->countEntities(), 0);
    EXPECT_TRUE(world->zones.empty());
    // The multiplayer header opens the body, so even a partial read gets it.
    EXPECT_STREQ(world->mplayerHeader.mapNameKey.c_str(), "Generated mission");
}

TEST_F(MissionFileTest, aFullReadStartsTheEntityOfEverySlotOnce) {
    registerStartCounter();
    missiongen::Options options;
    options.entityClass = "StartCounter";
    options.entities = 12;
    generated("m.mis", options);
    missiongen::removeAllEntities(*world);
    ASSERT_EQ(loadError("m.mis"), "");
    int counted = 0;
    for (std::size_t i = 1; i < world->table().size(); ++i) {
        // The cast gives null for an empty slot as well as for an entity of another class, and
        // both are skipped.
        auto* entity = dynamic_cast<StartCounter*>(world->table()[i].entity);
        if (entity == nullptr) continue;
        EXPECT_EQ(entity->starts, 1) << i;
        ++counted;
    }
    // Without this total, a load that produced no StartCounter at all would pass the loop
    // unnoticed.
    EXPECT_EQ(counted, 12);
}

TEST_F(MissionFileTest, theHeaderOnlyReadAnswersMissionsAndNotSavedGames) {
    generated("m.mis");
    MPlayerHeader header;
    ASSERT_TRUE(World::readMissionInfo(String("m.mis"), header));
    EXPECT_STREQ(header.mapNameKey.c_str(), "Generated mission");
    EXPECT_EQ(header.teamNumbers, (std::vector<std::int32_t>{1, 2}));
    // A save header of 10 bytes, 8 for the tag and 2 for its version, stands before a complete
    // mission, so the refusal is due to the header and not to missing data. The split literal
    // keeps "\02" from becoming one octal escape.
    put("s.sav", std::string("<saveh>\0"
                             "2\0",
                             10) +
                     file("m.mis"));
    EXPECT_FALSE(World::readMissionInfo(String("s.sav"), header));
    // A file that does not exist is answered with false too, not with an exception.
    EXPECT_FALSE(World::readMissionInfo(String("none.mis"), header));
}

TEST_F(MissionFileTest, aSaveThatCannotOpenItsFileWarnsAndKeepsNothing) {
    generated("m.mis");
    // The same world has just been saved under a plain name, so only the path can make this save
    // fail. The failure comes back as false together with a warning.
    EXPECT_FALSE(world->save(String("no/such/folder/m.mis"), nullptr, nullptr, nullptr));
    EXPECT_TRUE(warnings.contains("Failed to open file (no/such/folder/m.mis) for write"));
}

namespace {

// The voice file's name is the speech file's without its extension, plus "_BRIEF.mp3", in the same
// folder. Paths that climb out of the tree or name a drive give an empty string:
// "missions/../../m1.txt" goes one folder down and two up, ending above the root.
TEST(BriefingVoiceTest, theBriefingsVoiceLiesBesideTheSpeechFileAndNeverOutsideTheDataTree) {
    const std::pair<const char*, const char*> cases[] = {
        {"missions/m1_speech.txt", "missions/m1_speech_BRIEF.mp3"},
        {"m1.txt", "m1_BRIEF.mp3"},
        {"../missions/m1.txt", ""},
        {"missions/../../m1.txt", ""},
        {"/c:/missions/m1.txt", ""},
        {"c:/m1.txt", ""},
    };
    for (const auto& [speechFile, voice] : cases)
        EXPECT_EQ(briefingVoiceOf(String(speechFile)), String(voice)) << speechFile;
}

}  // namespace
