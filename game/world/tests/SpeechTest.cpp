/*
 * Checks how the world stores, picks and delivers spoken lines, from the byte layout of nodes and
 * lists to the popup or dialogue that results. A test builds nodes whose line slots hold keys,
 * puts the matching texts in the world's speech table, and lets a registered speaker talk. Results
 * are read back from the recording handler, the fired speech events and the random seed. Because
 * popups and events pile up over a test, later checks look at the last entry or compare sizes. The
 * handler must be attached to the world before anything speaks, which the fixture does in its
 * setup.
 */
#include <gtest/gtest.h>

#include "game/world/SpeechNode.h"
#include "game/world/World.h"
#include "game/world/tests/RecordBytes.h"
#include "game/world/tests/WorldFixture.h"
#include "script/TriggerManager.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

using testsupport::ByteBuilder;

namespace {

using recordtest::sizedString;

/// A speaker that records what it says and has a brain that may sleep.
class Speaker : public worldtest::CountingEntity {
public:
    // Registers the new entity with the global theWorld, so a world must already be live. The
    // actor flag is set last, so the defaults cannot overwrite it. Tests keep the raw pointer and
    // never delete it.
    static Speaker* create() {
        auto* s = new Speaker();
        s->initDefaults();
        theWorld->registerEntity(s);
        s->actor = true;
        return s;
    }
    bool isAlive() override { return alive; }
    bool isOnMap() override { return onMap; }
    bool isSleeping() override { return sleeping; }
    void setSleeping(bool s) override { sleeping = s; }
    bool isInCombat() override { return inCombat; }
    String getClickSpeech() override { return clickSpeech; }
    String getRandomSpeech() override { return randomSpeech; }
    // The starting values describe a speaker that is free to talk. Each override returns its field
    // directly, so a test can flip one condition and the world sees it on its next query.
    bool alive = true;
    bool onMap = true;
    bool sleeping = false;
    bool inCombat = false;
    String clickSpeech;
    String randomSpeech;
};

class SpeechTest : public testing::Test {
protected:
    void SetUp() override { world->handler = &handler; }
    // Leaves the line keys, line events and default event untouched, so a test fills in just the
    // slots it is about.
    SpeechNode node(const char* name, std::uint8_t kind) {
        SpeechNode n;
        n.name = name;
        n.kind = kind;
        return n;
    }
    // Returns the whole history since the world was created, converted to std::string so that it
    // compares directly with literal vectors.
    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (const String& e : world->triggers.firedSpeechEvents()) out.emplace_back(e.c_str());
        return out;
    }

    worldtest::ScopedWorld world;
    worldtest::RecordingHandler handler;
};

TEST_F(SpeechTest, nodeRoundTripAndVersionTwoDefaultEvent) {
    SpeechNode n = node("Greet", SpeechNode::Windowed);
    n.lines[0] = "l0";
    n.lineEvents[5] = "e5";
    n.defaultEvent = "d";
    const std::string bytes = recordtest::written([&](BOStream& out) { EXPECT_TRUE(n.write(out)); });
    SpeechNode back;
    BIStream in = recordtest::inputOver(bytes);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.name, "Greet");
    EXPECT_EQ(back.lineEvents[5], "e5");
    EXPECT_EQ(back.defaultEvent, "d");

    ByteBuilder v2;
    v2.cstr("<speech_node>").cstr("2").u8(0);
    sizedString(v2, "Old");
    // The innermost call writes first, so each slot is laid down as key, empty string, third
    // string. Version 2 has no separate default event in these bytes: the expected "third5" comes
    // from the third string of the last slot.
    for (int i = 0; i < 6; ++i)
        sizedString(sizedString(sizedString(v2, "k" + std::to_string(i)), ""), "third" + std::to_string(i));
    // A trailing byte that belongs to no field. One byte left after reading shows that the reader
    // consumed exactly the node, neither stopping short nor running on.
    v2.u8(0xEE);
    SpeechNode old;
    const std::string oldBytes = v2.str();
    BIStream oldIn = recordtest::inputOver(oldBytes);
    ASSERT_TRUE(old.read(oldIn));
    EXPECT_EQ(old.defaultEvent, "third5");
    EXPECT_EQ(old.lines[3], "k3");
    EXPECT_EQ(oldIn.bytesLeft(), 1);

    ByteBuilder v1;
    v1.cstr("<speech_node>").cstr("1").u8(1);
    sizedString(v1, "First");
    // Version 1 holds two strings per slot, key and event. Reading a third would shift every later
    // slot and run into the trailing byte.
    for (int i = 0; i < 6; ++i) sizedString(sizedString(v1, "k"), "e" + std::to_string(i));
    v1.u8(0xEE);
    SpeechNode first;
    const std::string firstBytes = v1.str();
    BIStream firstIn = recordtest::inputOver(firstBytes);
    ASSERT_TRUE(first.read(firstIn));
    EXPECT_EQ(first.kind, SpeechNode::Windowed);
    EXPECT_EQ(first.lineEvents[5], "e5");
    EXPECT_TRUE(first.defaultEvent.empty());
    EXPECT_EQ(firstIn.bytesLeft(), 1) << "no default event in version 1";
}

TEST_F(SpeechTest, speechListAcceptsTheOldTagAndStopsAtABadNode) {
    world->speechNodes = {node("A", 0), node("B", 1)};
    const std::string bytes = recordtest::written([&](BOStream& out) { EXPECT_TRUE(world->writeSpeechList(out)); });
    ASSERT_EQ(bytes.substr(0, 13), std::string("<speechList>\0", 13));
    std::string old = bytes;
    // Both tags are 12 characters long, so the swap leaves the terminating zero and everything
    // after it in place.
    old.replace(0, 12, "<speachList>");
    world->speechNodes.clear();
    BIStream in = recordtest::inputOver(old);
    ASSERT_TRUE(world->readSpeechList(in));
    ASSERT_EQ(world->speechNodes.size(), 2u);
    EXPECT_EQ(world->speechNodes[1].name, "B");

    testsupport::WarningCapture warnings;
    std::string bad = bytes;
    // Starting at 20 skips the first node's tag: 13 bytes of list tag, 2 of a one-digit version
    // and 4 of count put it at offset 19. The damaged tag is therefore the second node's, which is
    // why one node survives. The replacement has the same 13-character length, so no other byte
    // moves.
    bad.replace(bad.find("<speech_node>", 20), 13, "<speech_nodX>");
    BIStream badIn = recordtest::inputOver(bad);
    EXPECT_FALSE(world->readSpeechList(badIn));
    EXPECT_EQ(world->speechNodes.size(), 1u) << "the nodes read so far stay";
    EXPECT_TRUE(warnings.contains("invalid speech node"));
    const std::string foreign = ByteBuilder().cstr("<other>").cstr("1").u32(0).str();
    BIStream foreignIn = recordtest::inputOver(foreign);
    EXPECT_FALSE(world->readSpeechList(foreignIn));
    // The node left by the previous read is gone, so the list is emptied even when the tag is
    // refused.
    EXPECT_TRUE(world->speechNodes.empty());
    // The count promises over four billion nodes but no node bytes follow, so the read has to fail
    // on the missing data.
    const std::string huge = ByteBuilder().cstr("<speechList>").cstr("1").u32(0xFFFFFFFF).str();
    BIStream hugeIn = recordtest::inputOver(huge);
    EXPECT_FALSE(world->readSpeechList(hugeIn));
}

TEST_F(SpeechTest, onlyLinesWithTextAreSaidAndTheirEventFallsBack) {
    world->speechTexts.insert("two", "Only me");
    SpeechNode n = node("N", SpeechNode::Floating);
    n.lines[1] = "one";  // a key without a text
    n.lines[2] = "two";
    n.defaultEvent = "fallback";
    Speaker* s = Speaker::create();
    // Slot 2 is the sole candidate, so five calls must give the same text whatever the generator
    // yields. Its own event is empty, so the node's default event fires each time.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(world->sayRandomLine(n, s->getHandle()));
    ASSERT_EQ(handler.popups.size(), 5u);
    EXPECT_EQ(handler.popups[0].text, "Only me");
    EXPECT_EQ(handler.popups[0].colour, Color::white.word());
    EXPECT_EQ(events(), std::vector<std::string>(5, "fallback"));
    // Once the chosen slot has an event of its own, that one fires in place of the default.
    n.lineEvents[2] = "own";
    world->sayRandomLine(n, s->getHandle());
    EXPECT_EQ(events().back(), "own");
    SpeechNode silent = node("S", SpeechNode::Floating);
    silent.lines[0] = "one";
    silent.defaultEvent = "never";
    // Another machine may hold a text for it: the generator moves as it would there.
    const std::uint32_t before = world->random.seed;
    EXPECT_FALSE(world->sayRandomLine(silent, s->getHandle()));
    EXPECT_EQ(world->random.seed, before * 214013u + 2531011u) << "a line without a local text still draws";
    EXPECT_EQ(events().back(), "own");
    s->alive = false;
    EXPECT_FALSE(world->sayRandomLine(n, s->getHandle()));
}

// Candidates are the filled slots in slot order, here 0, 3 and 5, and the index is bits 16 to 30
// of the advanced seed modulo their count. Seed 0 advances to 2531011, whose shifted value is 38,
// and 38 % 3 = 2 selects "C". The arithmetic is unsigned 32-bit, so large seeds wrap. Checking the
// seed afterwards proves that one call takes exactly one step.
TEST_F(SpeechTest, candidateChosenByOneGeneratorStep) {
    world->speechTexts.insert("a", "A");
    world->speechTexts.insert("b", "B");
    world->speechTexts.insert("c", "C");
    SpeechNode n = node("N", SpeechNode::Floating);
    n.lines[0] = "a";
    n.lines[3] = "b";
    n.lines[5] = "c";
    Speaker* s = Speaker::create();
    for (std::uint32_t seed : {0u, 1u, 77u, 123456u}) {
        world->random.seed = seed;
        const std::uint32_t next = seed * 214013u + 2531011u;
        const char* expected[] = {"A", "B", "C"};
        world->sayRandomLine(n, s->getHandle());
        EXPECT_EQ(handler.popups.back().text, expected[((next >> 16) & 0x7fff) % 3]) << seed;
        EXPECT_EQ(world->random.seed, next);
    }
}

TEST_F(SpeechTest, windowedSpeechOpensTheDialogueAndAddsAReadableEntry) {
    struct DialogueHandler : worldtest::RecordingHandler {
        void openDialogue(EntityHandle, EntityHandle, const String& text) override {
            opened.emplace_back(text.c_str());
        }
        std::vector<std::string> opened;
    } dialogue;
    // Replaces the handler from the fixture's setup, because this test needs to capture
    // openDialogue calls.
    world->handler = &dialogue;
    world->mplayerHeader.speechFilePath = "";
    world->speechTexts.insert("hello", "Hello there");
    SpeechNode n = node("W", SpeechNode::Windowed);
    // With a single filled slot the pick is certain, so text and event can be checked without
    // fixing the seed.
    n.lines[4] = "hello";
    n.lineEvents[4] = "greeted";
    Speaker* s = Speaker::create();
    s->displayName = "Guard";
    EXPECT_TRUE(world->playSpeech(n, EntityHandle(), s->getHandle()));
    EXPECT_EQ(dialogue.opened, std::vector<std::string>{"Hello there"});
    ASSERT_EQ(world->dataEntryTitles.size(), 1u);
    EXPECT_EQ(world->dataEntryLines[0], std::vector<String>{"Hello there"});
    EXPECT_EQ(events(), std::vector<std::string>{"greeted"});
}

TEST_F(SpeechTest, clickAndRandomSpeech) {
    world->speechTexts.insert("hi", "Hi");
    // "Chat" sits second, so the speaker's speech name has to be matched against node names rather
    // than taking the first node.
    world->speechNodes = {node("Other", 0), node("Chat", 0)};
    world->speechNodes[1].lines[0] = "hi";
    Speaker* s = Speaker::create();
    Speaker* brain = Speaker::create();
    // Sleep and combat are set on the attached brain, not on the speaker itself, so the results
    // below show that the world consults the brain.
    s->attached = brain->getHandle();
    s->clickSpeech = "Chat";
    s->randomSpeech = "Chat";
    brain->sleeping = true;
    // A sleeper still produces a popup, but the call returns false because no line from its node
    // was said.
    EXPECT_FALSE(world->sayRandomSpeech(s->getHandle()));
    EXPECT_EQ(handler.popups.back().text, "ZZzzz");
    world->sayClickSpeech(EntityHandle(), s->getHandle());
    EXPECT_FALSE(brain->sleeping) << "a click wakes the brain";
    EXPECT_EQ(handler.popups.back().text, "Hi");
    EXPECT_TRUE(world->sayRandomSpeech(s->getHandle()));
    brain->inCombat = true;
    EXPECT_FALSE(world->sayRandomSpeech(s->getHandle()));

    Speaker* thing = Speaker::create();
    // Undoes the flag set by create(). The click still wakes the attached brain, yet no popup is
    // added even though "Chat" has a usable line.
    thing->actor = false;
    Speaker* thingBrain = Speaker::create();
    thingBrain->sleeping = true;
    thing->attached = thingBrain->getHandle();
    thing->clickSpeech = "Chat";
    const std::size_t said = handler.popups.size();
    world->sayClickSpeech(EntityHandle(), thing->getHandle());
    EXPECT_FALSE(thingBrain->sleeping);
    EXPECT_EQ(handler.popups.size(), said) << "not a character: says nothing";
}

TEST_F(SpeechTest, aClickedSpeakerTurnsToItsListenerAndRedrawsItsDirection) {
    Speaker* speaker = Speaker::create();
    Speaker* listener = Speaker::create();
    listener->setWorldPosition(Vector3(4.0f, 0.0f, 0.0f));
    world->tickCount = 41;
    // Zeroing the stamp means the match below must come from the click and not from creation or
    // placement.
    speaker->changeStamp = 0;
    world->sayClickSpeech(listener->getHandle(), speaker->getHandle());
    // Row 2 of the orientation is the facing axis, and the listener stands along positive x, so a
    // completed turn gives x = 1.
    EXPECT_FLOAT_EQ(speaker->orientation.row(2).x, 1.0f) << "faces the listener";
    EXPECT_EQ(speaker->changeStamp, world->nextChangeStamp()) << "its direction frame follows the turn";
}

TEST_F(SpeechTest, nameListsAndReadableEntries) {
    // The names "a" and "A" differ only in case and share kind 0, so the kind 0 list collapses
    // them to one entry.
    world->speechNodes = {node("a", 0), node("A", 0), node("w", 1)};
    world->speechNodes[0].defaultEvent = "x";
    world->speechNodes[1].lineEvents[2] = "X";
    world->speechNodes[2].lineEvents[0] = "y";
    std::vector<String> names;
    // Gathers default events and line events alike, ignoring case when looking for duplicates: "x"
    // and "X" become one, leaving "x" and "y".
    world->collectSpeechEventNames(names);
    EXPECT_EQ(names, (std::vector<String>{"x", "y"}));
    names.clear();
    world->collectSpeechNamesKind0(names);
    EXPECT_EQ(names, std::vector<String>{"a"});
    names.clear();
    world->collectSpeechNamesKind1(names);
    EXPECT_EQ(names, std::vector<String>{"w"});

    world->addDataEntry("T", "one");
    // A repeated line under the same title is dropped, while the same line under "U" opens a
    // second title. Titles and line lists are matched by index.
    world->addDataEntry("T", "one");
    world->addDataEntry("U", "one");
    EXPECT_EQ(world->dataEntryLines[0].size(), 1u);
    EXPECT_EQ(world->dataEntryTitles.size(), 2u);
    world->completedObjectives = {"Find"};
    EXPECT_TRUE(world->isObjectiveComplete("Find"));
    // Objective names are compared with case, unlike the speech and event names above.
    EXPECT_FALSE(world->isObjectiveComplete("find"));
}

}  // namespace

namespace {

TEST_F(SpeechTest, aLevelWithoutASpeechFileLoadsWithoutAWarningAndAMissingOneWarns) {
    struct Case {
        const char* path;
        bool warns;
    };
    // A new level names only ".txt": no file, nothing missing.
    for (const Case c : {Case{".txt", false}, Case{"", false}, Case{"missions/gone_speech.txt", true}}) {
        // A fresh capture for each case keeps a warning from one path from counting towards the
        // next.
        testsupport::WarningCapture warnings;
        world->mplayerHeader.speechFilePath = c.path;
        world->loadSpeechFile(String());
        EXPECT_EQ(warnings.contains("error loading speech file"), c.warns) << c.path;
    }
}

}  // namespace
