// The chat bar of a multiplayer game as the player types into it: what each
// kind of line sends, byte for byte, and when the bar stays or goes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/Language.h"
#include "common/WQELControls.h"
#include "common/WQELText.h"
#include "engine/gui/WEditBox.h"
#include "engine/window/KeyEvent.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/net/GameMessages.h"
#include "game/net/tests/ClientTestSupport.h"

namespace {

// Return, Tab and Escape travel as key codes in the event's third argument with a zero character,
// so they can't be taken for typed text.
constexpr std::uint8_t kChatReturnKey = 10;
constexpr std::uint8_t kChatEscapeKey = 11;
constexpr std::uint8_t kChatTabKey = 9;

// Puts a client and a listening server on one in-memory hub, so a line typed into the bar travels
// the whole way from key events to the bytes the server receives.
class ChatBarTest : public gamemaintest::GameMainTest {
protected:
    ChatBarTest() {
        // The server has to host before the client joins. Joining may leave traffic of its own, so
        // the server is polled and its messages dropped; otherwise the tests that expect exactly
        // one message would count it too.
        nettest::hostOn(server, hub);
        client.attachNetwork(testsupport::MemoryNetwork::create(hub).get(), String());
        client.joinSession(String(), nullptr);
        server.poll();
        server.messages.clear();
        world->multiplayer = 1;
        world->players[1].info.team = 3;
        client.ownPlayer.team = 3;
        // Three different labels, so a test can tell from the text alone which kind of line the
        // bar took itself for.
        Language::interfaceTexts.insert(String("chatWindow_team"), String("[team] "));
        Language::interfaceTexts.insert(String("chatWindow_whisper"), String("Whisper"));
        Language::interfaceTexts.insert(String("chatWindow_chat"), String("All"));
        files.set("gui/back/chat_bar.zar", controltest::zarImage(Point(800, 40)));
    }
    // The interface texts are static and outlive the fixture, so they are emptied here to keep
    // them out of the next test.
    ~ChatBarTest() override {
        Language::interfaceTexts.clear();
        world->multiplayer = 0;
    }

    // Takes the window placed last after the action has run. The result is null if nothing was
    // placed or the last window is no WChat, so callers assert on it before use.
    WChat* openBar(const char* action) {
        main->runKeyAction(String(action));
        if (main->placements.empty()) return nullptr;
        return dynamic_cast<WChat*>(main->placements.back().window);
    }
    /// Types the text into the bar's box and ends the line with the key.
    void typeLine(const std::string& text, std::uint8_t endKey) {
        // Letters carry a character and key code zero, the closing key the reverse. An empty text
        // therefore sends the closing key alone.
        for (char c : text) {
            KeyPressEvent event(0, static_cast<std::uint8_t>(c), 0, 0);
            manager.evtKeyPress(&event);
        }
        KeyPressEvent end(0, 0, endKey, 0);
        manager.evtKeyPress(&end);
        flush();
    }
    /// The chat messages the server has had, parsed.
    std::vector<gamemessages::ChatMessage> sent() {
        // Messages that don't parse as chat are skipped. The list is emptied on the way out, so
        // each call returns only the lines since the one before.
        server.poll();
        std::vector<gamemessages::ChatMessage> lines;
        for (const auto& bytes : server.messages) {
            gamemessages::ChatMessage chat;
            if (gamemessages::parseChat(bytes.data(), bytes.size(), chat)) lines.push_back(chat);
        }
        server.messages.clear();
        return lines;
    }
    // Closing only marks the bar, which is why its pointer can still be asked here. Once
    // manager.flushDeletes has run, the pointer must not be used.
    bool barOpen(WChat* bar) const { return !bar->hasState(WWindow::kDeletePending); }

    // Declared before the server so that it is built first and destroyed last: the server is
    // hosted on it.
    testsupport::MemoryHub hub{NetworkKind::DirectPlay};
    nettest::ListeningServer server;
};

TEST_F(ChatBarTest, eachKindOfLineSendsItsTypeRecipientHandleAndTextAsBytes) {
    // The unit must be selected before the whisper case, whose expected bytes carry this unit's
    // handle.
    select(true);
    const EntityHandle own = unit->getHandle();
    struct SentCase {
        const char* action;
        std::uint16_t ownTeam;
        const char* label;
        std::vector<std::uint8_t> bytes;
    };
    // Low byte first, with anything above 16 bits dropped: 0x12D becomes 2D 01.
    const auto le16 = [](std::uint32_t v) { return std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8)}; };
    // Builds the expected message: the type, whose second byte 1 turns 0x2D into 0x12D, six zeros,
    // then recipient, text length, serial and index as 16-bit values, then the letters without a
    // terminator. For "hi" that makes 8 + 8 + 2 = 18 bytes.
    const auto message = [&](std::uint8_t type, std::uint16_t recipient, EntityHandle speaker) {
        std::vector<std::uint8_t> out{type, 1, 0, 0, 0, 0, 0, 0};
        for (const auto& part : {le16(recipient), le16(2), le16(speaker.serial), le16(speaker.index)})
            out.insert(out.end(), part.begin(), part.end());
        out.push_back('h');
        out.push_back('i');
        return out;
    };
    // 301 = 0x12D to a team, 302 = 0x12E to all.
    for (const SentCase& c : std::vector<SentCase>{
             {"teamChat", 3, "[team] ", message(0x2D, 3, EntityHandle())},
             {"teamChat", 0, "All", message(0x2E, 0, EntityHandle())},
             {"whisper", 3, "Whisper", message(0x2E, 0, own)},
             {"shout/toggleTurnBased", 3, "All", message(0x2E, 0, EntityHandle())},
         }) {
        SCOPED_TRACE(std::string(c.action) + " own team " + std::to_string(c.ownTeam));
        // Set before the bar opens, since the label checked next depends on it. Team 3 gives a
        // team line addressed to 3; with team 0 the same key gives an ordinary line to all.
        client.ownPlayer.team = c.ownTeam;
        WChat* bar = openBar(c.action);
        ASSERT_NE(bar, nullptr);
        EXPECT_STREQ(bar->kindLabel->text().c_str(), c.label);
        EXPECT_TRUE(bar->editBox->isEditing()) << "the keyboard goes to the line at once";
        typeLine("hi", kChatReturnKey);
        // Polled directly instead of through sent(), because the raw bytes are compared here and
        // not the parsed fields.
        server.poll();
        ASSERT_EQ(server.messages.size(), 1u);
        EXPECT_EQ(server.messages[0], c.bytes);
        server.messages.clear();
        EXPECT_FALSE(barOpen(bar)) << "Return closes the bar";
        // Deletes the marked bar, so barOpen has to be asked before this. Afterwards either no
        // placement is left or the last one holds no window.
        manager.flushDeletes();
        EXPECT_TRUE(main->placements.empty() || main->placements.back().window == nullptr);
    }
}

TEST_F(ChatBarTest, theKeyThatOpensTheBarIsNotTypedIntoIt) {
    // As the system sends them where it types the characters: each key's
    // press, then its character apart, then its release.
    const auto sdlKey = [this](char typed) {
        // Key codes use the capital letter: 'y' is 121, less 32 gives 89. Other characters, such
        // as the space, keep their value.
        const auto key = static_cast<std::uint8_t>(typed >= 'a' && typed <= 'z' ? typed - 32 : typed);
        KeyPressEvent down(0, 0, key, 0);
        manager.evtKeyPress(&down);
        KeyPressEvent character(0, static_cast<std::uint8_t>(typed), 0, 0);
        manager.evtKeyPress(&character);
        KeyReleaseEvent up(0, 0, key, 0);
        manager.evtKeyRelease(&up);
        flush();
    };
    struct OpenCase {
        char opener;
        const char* typed;
    };
    // Team chat and whisper; the opening key typed again once it is up is typed.
    for (const OpenCase& c : std::vector<OpenCase>{{'y', "hello team"}, {'u', "psst"}, {'y', "yes"}}) {
        SCOPED_TRACE(c.typed);
        sdlKey(c.opener);
        ASSERT_FALSE(main->placements.empty());
        auto* bar = dynamic_cast<WChat*>(main->placements.back().window);
        ASSERT_NE(bar, nullptr);
        for (const char* letter = c.typed; *letter != 0; ++letter) sdlKey(*letter);
        KeyPressEvent end(0, 0, kChatReturnKey, 0);
        manager.evtKeyPress(&end);
        flush();
        const auto lines = sent();
        ASSERT_EQ(lines.size(), 1u);
        // The full text is compared to catch both mistakes: an opener that slipped in would give
        // "yyes", and one swallowed too eagerly would give "es".
        EXPECT_EQ(lines[0].text, c.typed);
        manager.flushDeletes();
    }
}

// No unit is selected first, so the whisper has no handle to carry and goes out as a line to all
// with a null speaker.
TEST_F(ChatBarTest, whisperWithNobodySelectedSendsAnOrdinaryLine) {
    ASSERT_NE(openBar("whisper"), nullptr);
    typeLine("psst", kChatReturnKey);
    const auto lines = sent();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].type, gamemessages::ChatAll);
    EXPECT_TRUE(lines[0].speaker.isNull());
    EXPECT_EQ(lines[0].text, "psst");
}

TEST_F(ChatBarTest, teamChatWithoutAViewingPlayerSendsNothingButStillClosesOnReturn) {
    WChat* bar = openBar("teamChat");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->team);
    // A World without players has nobody to view it.
    std::vector<Player> players;
    // The bar opened while a player was viewing, so only the sending meets the empty world.
    // Swapping the vector out and back returns the very same Player objects before anything else
    // needs them.
    players.swap(world->players);
    ASSERT_EQ(main->worldView->getPlayer(), nullptr);
    typeLine("anyone?", kChatReturnKey);
    players.swap(world->players);
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(barOpen(bar));
}

TEST_F(ChatBarTest, tabSendsEachLineAndKeepsTheBarOpenWithAnEmptyBox) {
    WChat* bar = openBar("shout/toggleTurnBased");
    ASSERT_NE(bar, nullptr);
    typeLine("one", kChatTabKey);
    EXPECT_TRUE(barOpen(bar));
    EXPECT_TRUE(bar->editBox->getText().empty());
    EXPECT_TRUE(bar->editBox->isEditing());
    typeLine("two", kChatTabKey);
    EXPECT_TRUE(barOpen(bar));
    EXPECT_TRUE(bar->editBox->getText().empty());
    // Both lines are collected in one call, which also proves that they arrive in the order typed.
    const auto lines = sent();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "one");
    EXPECT_EQ(lines[1].text, "two");
}

TEST_F(ChatBarTest, anEmptyLineNeverSendsWhetherTabKeepsOrReturnCloses) {
    WChat* bar = openBar("shout/toggleTurnBased");
    ASSERT_NE(bar, nullptr);
    typeLine("", kChatTabKey);
    EXPECT_TRUE(barOpen(bar));
    typeLine("", kChatReturnKey);
    EXPECT_FALSE(barOpen(bar));
    EXPECT_TRUE(sent().empty());
}

TEST_F(ChatBarTest, escapeRestoresTheTextAndEndsEditingThenAPressOutsideClosesTheBar) {
    WChat* bar = openBar("shout/toggleTurnBased");
    ASSERT_NE(bar, nullptr);
    typeLine("never mind", kChatEscapeKey);
    EXPECT_TRUE(bar->editBox->getText().empty()) << "the text editing began with";
    EXPECT_FALSE(bar->editBox->isEditing());
    EXPECT_TRUE(barOpen(bar));
    EXPECT_TRUE(sent().empty());

    // A press on the bar keeps it; one outside closes it.
    const Point origin = bar->screenOrigin();
    // The press and release land five pixels inside the bar's corner. The later press is 50 pixels
    // above its top edge and closes the bar without waiting for a release.
    press(Point(origin.x + 5, origin.y + 5));
    release(Point(origin.x + 5, origin.y + 5));
    EXPECT_TRUE(barOpen(bar));
    EXPECT_EQ(bar->rect().bottom, 600 - 128) << "just over the game bar";
    press(Point(origin.x + 5, origin.y - 50));
    EXPECT_FALSE(barOpen(bar));
    EXPECT_TRUE(sent().empty());
}

TEST_F(ChatBarTest, aLineLongerThanAMessageCarriesArrivesCutAndOneThatFitsArrivesWhole) {
    struct LengthCase {
        std::size_t typed;
        std::size_t arrives;
    };
    // The text length travels in 16 bits, so 65535 is the most that fits. A length merely wrapped
    // would turn 65536 into 0 and 70000 into 4464; the cases demand a cut to 65535 instead.
    for (const LengthCase& c : std::vector<LengthCase>{{65535, 65535}, {65536, 65535}, {70000, 65535}, {40, 40}}) {
        SCOPED_TRACE(c.typed);
        WChat* bar = openBar("shout/toggleTurnBased");
        ASSERT_NE(bar, nullptr);
        const std::string text(c.typed, 'x');
        // Hands the finished line straight to the bar, which spares the test up to 70000 key
        // presses.
        TextChangedEvent line(bar->editBox, String(text.c_str(), static_cast<std::uint32_t>(text.size())), 0, 0.0f, 1);
        bar->onTextEvent(&line);
        const auto lines = sent();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, std::string(c.arrives, 'x'));
        manager.flushDeletes();
    }
}

TEST_F(ChatBarTest, theGameKeysStillWorkWhileTheBarWaitsForItsClosingPress) {
    WChat* bar = openBar("shout/toggleTurnBased");
    ASSERT_NE(bar, nullptr);
    typeLine("", kChatEscapeKey);
    // The key below can only reach the game once the box has stopped editing; until then it would
    // be typed into the line.
    ASSERT_FALSE(bar->editBox->isEditing());
    // "K", the starter binding of the skill chooser, reaches the game window.
    KeyPressEvent key(0, 'k', 75, 0);
    manager.evtKeyPress(&key);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kSkillChooser);
    EXPECT_FALSE(barOpen(bar)) << "another window closes the bar";
}

TEST_F(ChatBarTest, aChatKeyOverAWaitingBarReplacesItWithANewOne) {
    WChat* first = openBar("shout/toggleTurnBased");
    ASSERT_NE(first, nullptr);
    typeLine("", kChatEscapeKey);
    // "Y", the starter binding of team chat.
    KeyPressEvent key(0, 'y', 89, 0);
    manager.evtKeyPress(&key);
    // The old bar is only marked at this point and no deletes have been flushed, so its pointer is
    // still good to read.
    EXPECT_FALSE(barOpen(first)) << "one bar at a time";
    ASSERT_FALSE(main->placements.empty());
    auto* second = dynamic_cast<WChat*>(main->placements.back().window);
    ASSERT_NE(second, nullptr);
    // The first bar was opened by the shout action, so the team flag shows that this one came from
    // the new key.
    EXPECT_TRUE(second->team);
    EXPECT_TRUE(second->editBox->isEditing());
}

}  // namespace
