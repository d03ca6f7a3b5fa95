/*
 * Tests how combat and reason messages are stored, chosen and shown. The stored-form tests write a
 * message to bytes, compare them with a layout built by hand and read them back through a Reader.
 * The display tests fill the static text tables, report a refusal, a reward or a stat change for a
 * Character, and check what reached the recording handler as messages and popups. The fixture
 * hooks that handler into the World and empties the reason and combat tables around each test;
 * gameTexts is not among them, so the test that fills it clears it itself.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/Language.h"
#include "engine/stream/StreamHeader.h"
#include "game/core/tests/RulesFixture.h"
#include "game/entity/combat/CombatText.h"
#include "game/entity/combat/Messages.h"
#include "game/entity/combat/Reason.h"
#include "game/world/tests/UnitFixture.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

namespace {

using rulestest::bytesOf;
using rulestest::Character;
using rulestest::Reader;
using testsupport::ByteBuilder;
using testsupport::WarningCapture;

/// A World with a human player 1 and a computer player 2, a recording game
/// window and reason and combat tables the test fills.
class MessagesTest : public testing::Test {
protected:
    MessagesTest() {
        worldtest::makePlayers(*world, 3, {1});
        world->handler = &handler;
        Language::reasonTexts.clear();
        Language::combatTexts.clear();
        resetCombatTextForTests(7);
    }
    // The tables are static, so texts left here would be seen by whichever test runs next in the
    // same process.
    ~MessagesTest() override {
        Language::reasonTexts.clear();
        Language::combatTexts.clear();
    }
    // The player index decides whether reports are shown: 1 is the human, 2 the computer. The
    // display name is what replaces <user> in a text.
    Character* character(int player, const char* name) {
        Character* c = Character::create();
        c->playerIndex = player;
        c->displayName = name;
        return c;
    }
    static void text(Dictionary& table, const char* key, const char* value) {
        table.insert(String(key), String(value));
    }
    // Keeps the order in which the handler recorded the messages and drops their entity, so that a
    // whole log can be compared at once.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& m : handler.messages) out.push_back(m.text);
        return out;
    }

    WarningCapture quiet;
    worldtest::ScopedWorld world;
    worldtest::RecordingHandler handler;
};

// Gives the fields values unlike the defaults and mostly unlike each other, so a swapped field or
// byte order shows in the stored form. The entries stay empty for the tests to fill.
CombatMessage sample() {
    CombatMessage m;
    m.attacker = EntityHandle{3, 0x1234};
    m.target = EntityHandle{4, 2};
    m.weapon = EntityHandle{5, 1};
    m.origin = Vector3(1.0f, 2.0f, 3.0f);
    m.aimPoint = Vector3(-4.0f, 0.5f, 9.0f);
    m.damage = 17;
    m.critical = CriticalResult{0x0203, 0x81, 0x01000004u};
    m.bodyLocation = 2;
    m.rounds = 3;
    return m;
}

TEST_F(MessagesTest, combatMessagesKeepTheirStoredForm) {
    const CombatMessage plain;
    const std::string bytes = bytesOf([&](BOStream& out) { EXPECT_TRUE(plain.write(out)); });
    // The 81 bytes are 18 of header, 12 for three handles, 4 zero bytes, 24 for six floats, 4 of
    // damage, 7 for the critical result, 4 each for body location and rounds, and 4 for the entry
    // count, here 0.
    ASSERT_EQ(bytes.size(), 81u);
    // The literal is split because "\0" followed directly by "1" would be read as one octal
    // escape. The length is passed since the text contains zero bytes.
    EXPECT_EQ(bytes.substr(0, 18), std::string("<combatMessage>\0"
                                               "1\0",
                                               18));
    // Starts from filled fields, so the comparison fails if reading skips one and leaves the
    // sample's value behind.
    CombatMessage back = sample();
    Reader r(bytes);
    EXPECT_TRUE(back.read(r.in));
    EXPECT_EQ(back, plain);
    EXPECT_EQ(back.rounds, 1);

    CombatMessage full = sample();
    full.entries = {7, 8, 9};
    const std::string three = bytesOf([&](BOStream& out) { full.write(out); });
    ByteBuilder golden;
    golden.cstr("<combatMessage>").cstr("1");
    // A handle is stored as two 16-bit halves, low byte first: {3, 0x1234} becomes 03 00 34 12.
    golden.u8(3).u8(0).u8(0x34).u8(0x12).u8(4).u8(0).u8(2).u8(0).u8(5).u8(0).u8(1).u8(0).u32(0);
    golden.f32(1.0f).f32(2.0f).f32(3.0f).f32(-4.0f).f32(0.5f).f32(9.0f).i32(17);
    // The critical result is not stored in the order of its initialiser: 0x0203 comes first as 03
    // 02, then the 32-bit value, and 0x81 last. The entry count precedes the entries, which add 12
    // bytes to the 81.
    golden.u8(0x03).u8(0x02).u32(0x01000004u).u8(0x81).i32(2).i32(3).u32(3).u32(7).u32(8).u32(9);
    EXPECT_EQ(three, golden.str());
    EXPECT_EQ(three.size(), 93u);

    // Two entries read over five leave two.
    CombatMessage target;
    target.entries = {1, 2, 3, 4, 5};
    CombatMessage two = sample();
    two.entries = {11, 12};
    Reader r2(bytesOf([&](BOStream& out) { two.write(out); }));
    EXPECT_TRUE(target.read(r2.in));
    EXPECT_EQ(target.entries, (std::vector<std::uint32_t>{11, 12}));
    EXPECT_EQ(target, two);
}

TEST_F(MessagesTest, aForeignOrDamagedCombatMessageLeavesTheMessage) {
    CombatMessage full = sample();
    full.entries = {7, 8, 9};
    const std::string good = bytesOf([&](BOStream& out) { full.write(out); });
    // Byte 77 is where the entry count begins. The replacement count reads as 0x7FFFFFFF, over two
    // billion entries, with no bytes behind it.
    std::string huge = good.substr(0, 77);
    huge += std::string("\xFF\xFF\xFF\x7F", 4);
    // In turn: another type's header, a cut among the floats, a cut after two of the three
    // entries, and the oversized count.
    const std::string cases[] = {
        bytesOf([&](BOStream& out) {
            StreamHeader(String("<entity>"), 1).write(out);
            out.writeInt(5);
        }),
        good.substr(0, 50),
        good.substr(0, 89),
        huge,
    };
    for (const std::string& bytes : cases) {
        CombatMessage m = sample();
        Reader r(bytes);
        EXPECT_FALSE(m.read(r.in));
        // sample() has no entries, so any of 7, 8 or 9 taken over from a failed read would break
        // this equality.
        EXPECT_EQ(m, sample());
    }
}

TEST_F(MessagesTest, onlyCombatMessagesSayTheyAreCombatMessages) {
    CombatMessage combat;
    CombatResultMessage result{EntityHandle(), HitChance()};
    ReasonInfo info;
    ReasonMessage reason(EntityHandle(), &info);
    // Asking through base pointers checks the answer that code holding a plain Messages pointer
    // gets.
    const Messages* all[] = {&combat, &result, &reason};
    EXPECT_TRUE(all[0]->isCombatMessage());
    EXPECT_FALSE(all[1]->isCombatMessage());
    EXPECT_FALSE(all[2]->isCombatMessage());
}

TEST_F(MessagesTest, aRefusedAttackNamesItsLowestFailure) {
    Character* who = character(1, "Ash");
    text(Language::reasonTexts, "CombatFailBadAmmo", "<user> has no ammo.");
    text(Language::reasonTexts, "CombatFailBadAP", "Not enough action points.");
    HitChance check;
    // Bits 3 and 7 are both set, and the one line that comes out belongs to bit 3.
    check.failures = (1u << 3) | (1u << 7);
    std::vector<String> lines;
    CombatResultMessage(who->getHandle(), check).print(lines);
    ASSERT_EQ(lines.size(), 1u);
    // The returned line still holds the raw <user> token; the handler gets the entity along with
    // its message.
    EXPECT_EQ(lines[0], "<user> has no ammo.");
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0].entity, who->getHandle());

    // With no failure bit set nothing is added, so the handler's count stays at the one message
    // from before.
    check.failures = 0;
    lines.clear();
    CombatResultMessage(who->getHandle(), check).print(lines);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(handler.messages.size(), 1u);
}

TEST_F(MessagesTest, reasonsShowTheirTextsForHumanCharacters) {
    Character* ash = character(1, "Ash");
    Character* bot = character(2, "Bot");
    text(Language::reasonTexts, "log_badItem", "<user> cannot use that.");
    text(Language::reasonTexts, "log_needKey", "<user> needs the key to <thing>.");
    text(Language::reasonTexts, "ent_needKey", "Locked!");
    text(Language::reasonTexts, "log_userGainExperience", "<user> gains <amount> experience.");
    Character* door = character(0, "Door");
    door->customName = "the door";

    ReasonInfo bad;
    // 0x05 sets bits 0 and 2. No reason is named, so the code picks the text, and bit 2 leads to
    // log_badItem.
    bad.code = 0x05;
    bad.report(ash->getHandle());
    ReasonInfo key;
    key.code = 1;
    // A named reason is looked up twice: log_needKey goes to the message log and ent_needKey to a
    // popup. The first report had no ent_ text, hence the single popup.
    key.reason = "needKey";
    key.subject = door->getHandle();
    key.report(ash->getHandle());
    EXPECT_EQ(messages(), (std::vector<std::string>{"Ash cannot use that.", "Ash needs the key to the door."}));
    ASSERT_EQ(handler.popups.size(), 1u);
    EXPECT_EQ(handler.popups[0].text, "Locked!");
    // Reporting also stores the character it was made for in the ReasonInfo.
    EXPECT_EQ(key.focus, ash->getHandle());

    // A computer-controlled character is silent and gains nothing this way.
    ReasonInfo reward;
    reward.code = 1;
    reward.reason = "needKey";
    reward.value = 25;
    reward.report(bot->getHandle());
    EXPECT_EQ(handler.messages.size(), 2u);
    EXPECT_EQ(bot->gained, 0);

    // In multiplayer without experience the reason still shows, the experience does not.
    world->multiplayer = 1;
    world->gameSettings.allowXP = false;
    reward.report(ash->getHandle());
    EXPECT_EQ(handler.messages.size(), 3u);
    EXPECT_EQ(ash->gained, 0);
    world->gameSettings.allowXP = true;
    reward.report(ash->getHandle());
    // This report adds two messages, the reason and then the experience line, which brings the
    // total from 3 to the 5 expected below.
    EXPECT_EQ(handler.messages.back().text, "Ash gains 25 experience.");
    EXPECT_EQ(ash->gained, 25);

    // Done and without a key: nothing at all.
    ReasonInfo done;
    done.code = 0;
    done.report(ash->getHandle());
    EXPECT_EQ(handler.messages.size(), 5u);

    WarningCapture warnings;
    ReasonInfo lost;
    lost.reason = "needKey";
    lost.report(EntityHandle());
    // Without a character there is nobody to show the reason to, so the report ends in a warning
    // that carries the reason's name.
    EXPECT_TRUE(warnings.contains("No focus character for msg: needKey"));
}

// Every reason the starter table holds reads as a sentence whether or not the
// refusal names what it concerned: a click on someone out of reach once showed
// "WREN CANNOT REACH <THING>." with the log's complaint about tokens.
TEST_F(MessagesTest, everyStarterReasonReadsWithAndWithoutASubject) {
    std::ifstream in(std::string(QEL_STARTER_DATA) + "/locale/game/reason.txt", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(Language::reasonTexts.parse(table.c_str(), String("reason.txt")));
    Character* wren = character(1, "Wren");
    Character* ferryman = character(0, "Ferryman");
    ferryman->customName = "the ferryman";
    std::vector<String> keys;
    Language::reasonTexts.keys(keys);
    int reasons = 0;
    for (const String& key : keys) {
        // A result of 0 means the key starts with the prefix. Keys with neither prefix are not
        // reasons and are passed over.
        if (key.findText("log_") != 0 && key.findText("ent_") != 0) continue;
        // The stat lines are filled by the stat-change report, never as a reason.
        if (key == "log_statRaised" || key == "log_statLowered") continue;
        ++reasons;
        for (const bool named : {true, false}) {
            SCOPED_TRACE(std::string(key.c_str()) + (named ? " naming the ferryman" : " naming nothing"));
            // The handler keeps adding to its lists, so without clearing them a line from the
            // previous reason would be judged again.
            handler.messages.clear();
            handler.popups.clear();
            WarningCapture warnings;
            ReasonInfo info;
            info.code = 1;
            // Both prefixes are four characters long, and report puts them back itself:
            // "log_needKey" becomes "needKey".
            info.reason = key.substr(4);
            if (named) info.subject = ferryman->getHandle();
            info.report(wren->getHandle());
            std::vector<std::string> shown = messages();
            for (const auto& popup : handler.popups) shown.push_back(popup.text);
            ASSERT_FALSE(shown.empty());
            for (const std::string& line : shown) {
                EXPECT_EQ(line.find_first_of("<>"), std::string::npos) << line;
                // The search starts at the first character that is not a space, so leading spaces
                // are allowed but a gap left by a dropped token is not.
                EXPECT_EQ(line.find("  ", line.find_first_not_of(' ')), std::string::npos) << line;
                EXPECT_EQ(line.find(" ."), std::string::npos) << line;
                if (!named) {
                    EXPECT_EQ(line.find("ferryman"), std::string::npos) << line;
                }
            }
            EXPECT_FALSE(warnings.contains("didnt replace tokens"));
        }
    }
    // Keeps the loop from passing merely because the table held few or no reasons.
    EXPECT_GT(reasons, 100);

    // The case that was seen: named, the target's name; unnamed, a plain word.
    const std::pair<bool, const char*> reach[] = {{true, "Wren cannot reach the ferryman."},
                                                  {false, "Wren cannot reach it."}};
    for (const auto& [named, expected] : reach) {
        handler.messages.clear();
        ReasonInfo info;
        // 256 is bit 8, which selects the out-of-reach text without a named reason.
        info.code = 256;
        if (named) info.subject = ferryman->getHandle();
        info.report(wren->getHandle());
        ASSERT_FALSE(handler.messages.empty());
        EXPECT_EQ(handler.messages.front().text, expected);
    }
}

TEST_F(MessagesTest, statChangesListRaisedAndLoweredStats) {
    Character* ash = character(1, "Ash");
    text(Language::reasonTexts, "ent_statChanged", "Changed!");
    text(Language::reasonTexts, "log_statChanged", "<user> feels different:");
    text(Language::reasonTexts, "log_statRaised", "<stat> up by <amount>");
    text(Language::reasonTexts, "log_statLowered", "<stat> down by <amount>");
    Language::gameTexts.insert(String("name_strength"), String("Strength"));
    Language::gameTexts.insert(String("name_agility"), String("Agility"));
    Stats none;
    // A set without changes must not even produce the heading line.
    reportStatChanges(ash->getHandle(), none);
    EXPECT_TRUE(handler.messages.empty());
    Stats changes;
    changes[Stats::Strength] = 2;
    changes[Stats::Agility] = -1;
    reportStatChanges(ash->getHandle(), changes);
    // The sign picks the raised or lowered text and the amount is shown without it, so -1 reads
    // "down by 1". Stat names come from the name_ entries in gameTexts.
    EXPECT_EQ(messages(), (std::vector<std::string>{"Ash feels different:", "Strength up by 2", "Agility down by 1"}));
    for (const auto& k : handler.kinds) EXPECT_EQ(k, 3000);
    ASSERT_EQ(handler.popups.size(), 1u);
    // The fixture does not clear gameTexts, so the stat names have to be removed here.
    Language::gameTexts.clear();
}

}  // namespace
