// The checksum exchange of the lockstep: local records every 16 ticks, the
// host's request in a frame header or as message 3, and the comparison that
// reports a difference once.

#include <gtest/gtest.h>

#include <string>

#include "common/CommandLine.h"
#include "game/net/Client.h"
#include "game/net/GameMessages.h"
#include "game/net/Server.h"
#include "game/net/WireBytes.h"
#include "game/net/tests/ClientTestSupport.h"
#include "tests/support/WarningCapture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

/// A game window that keeps the World's announcements.
class Announcements : public worldtest::RecordingHandler {
public:
    // Keeps only the text; with netCheck on, the differences found by compareChecksums arrive here
    // through the World's handler.
    void showMessage(const String& text, std::int32_t, bool, std::uint32_t) override {
        lines.emplace_back(text.c_str());
    }
    std::vector<std::string> lines;
};

class ClientChecksumTest : public nettest::JoinedClientTest {
protected:
    // The id given to the client and the one on the player added below must be the same 3,
    // otherwise isTickReady refuses the ticks that need a frame and runTick fails.
    void SetUp() override {
        JoinedClientTest::SetUp();
        client.ownPlayerId = 3;
        // Frame ticks run only for a client whose player is in the World.
        Player own;
        own.info.networkId = 3;
        world->addPlayer(own);
        world->handler = &screen;
        a = nettest::CommandTaker::create();
        b = nettest::CommandTaker::create();
        b->displayName = "guard";
        // A state of zeros sums to 0 like an empty slot: give it something.
        b->setWorldPosition(Vector3(3.0f, 0.0f, 4.0f));
    }
    // The screen is a member of this class and is destroyed before the base fixture's members, so
    // the World must let go of it here. The netCheck switch is global state and would otherwise
    // carry over into the next test.
    void TearDown() override {
        world->handler = nullptr;
        startState().netCheck = false;
    }

    /// Runs the frame of the World's current tick through the client.
    void runTick(CommandFrame& frame) {
        // The bound is the very next tick, so each call needs a frame of its own and the World's
        // tick has to be moved on by hand afterwards.
        frame.send(server, world->tickCount, world->tickCount + 1, 11);
        client.poll();
        ASSERT_TRUE(client.isTickReady());
        client.executeFrame();
        ++world->tickCount;
    }
    /// Delivers what the client sent.
    void deliver() { server.poll(); }

    Announcements screen;
    nettest::CommandTaker* a = nullptr;
    nettest::CommandTaker* b = nullptr;
};

TEST_F(ClientChecksumTest, checksumTicksKeepOneValuePerTableIndexAndOthersKeepNone) {
    CommandFrame frame;
    world->tickCount = 16;
    runTick(frame);
    // Tick 16 leaves no record and tick 17 does: the record falls one tick after the multiple of
    // 16.
    EXPECT_TRUE(client.localChecksums.empty());
    runTick(frame);  // tick 17
    ASSERT_EQ(client.localChecksums.size(), 1u);
    const ChecksumRecord& record = client.localChecksums.front();
    EXPECT_EQ(record.tick, 17);
    ASSERT_EQ(record.checksums.size(), world->table().size());
    EXPECT_EQ(record.checksums[0], 0) << "the null entity's slot";
    // Indexes in the record are table indexes, so b's handle finds its element directly.
    EXPECT_NE(record.checksums[b->getHandle().index], 0);

    // A change in one entity changes its element only.
    const ChecksumRecord before = Client::makeChecksumRecord(17);
    {
        Vector3 moved = b->worldPosition();
        moved.x += 1.0f;
        b->setWorldPosition(moved);
    }
    const ChecksumRecord after = Client::makeChecksumRecord(17);
    for (std::size_t i = 0; i < before.checksums.size(); ++i) {
        // Compares two truths: an element must differ exactly when its index is b's, which catches
        // a missing change as well as a stray one.
        EXPECT_EQ(before.checksums[i] != after.checksums[i], i == b->getHandle().index) << i;
    }
}

TEST_F(ClientChecksumTest, aChecksumRequestInAFrameHeaderAddsAReceivedRecord) {
    CommandFrame frame;
    world->tickCount = 5;
    // The value comes first, then the tick it belongs to. The request travels in the frame of tick
    // 5 but asks about tick 1, and the received record must carry the 1.
    frame.setChecksumRequest(1234, 1);
    runTick(frame);
    ASSERT_EQ(client.receivedChecksums.size(), 1u);
    EXPECT_EQ(client.receivedChecksums.front().tick, 1);
    EXPECT_EQ(client.receivedChecksums.front().checksums, std::vector<std::int32_t>{1234});
}

TEST_F(ClientChecksumTest, aMatchingRequestIsComparedAndDroppedWithoutReport) {
    client.localChecksums.push_back(Client::makeChecksumRecord(17));
    // A received record with a single element holds the value of the whole state, so the local
    // record is folded with wholeStateValue before the two are compared.
    client.receivedChecksums.push_back({17, {Client::wholeStateValue(client.localChecksums.front())}});
    client.compareChecksums();
    deliver();
    EXPECT_EQ(server.count(gamemessages::OutOfSync), 0u);
    EXPECT_TRUE(client.receivedChecksums.empty());
    EXPECT_TRUE(client.localChecksums.empty());
}

TEST_F(ClientChecksumTest, differencesSendOutOfSyncOnceAndNetCheckNamesTheEntity) {
    startState().netCheck = true;
    for (std::int32_t tick : {17, 33}) {
        ChecksumRecord local = Client::makeChecksumRecord(tick);
        ChecksumRecord remote = local;
        // Flipping the lowest bit makes the element differ whatever its value was.
        remote.checksums[b->getHandle().index] ^= 1;
        client.localChecksums.push_back(local);
        client.receivedChecksums.push_back(remote);
    }
    client.compareChecksums();
    // The first call already used up the received records, so the second must neither announce nor
    // send anything more.
    client.compareChecksums();
    deliver();
    EXPECT_EQ(server.count(gamemessages::OutOfSync), 1u);
    ASSERT_EQ(server.messages.size(), 1u);
    std::int32_t id = 0;
    ASSERT_TRUE(gamemessages::parseTypeAndValue(server.messages[0].data(), server.messages[0].size(),
                                                gamemessages::OutOfSync, id));
    // The message carries the client's own player id, set to 3 in SetUp.
    EXPECT_EQ(id, 3);
    const std::string expected =
        "Checksum frame 17: mismatched checksum for element " + std::to_string(b->getHandle().index) + "(guard)";
    // Each of the two differing ticks, 17 and 33, is announced, while the server is told only
    // once.
    ASSERT_EQ(screen.lines.size(), 2u);
    EXPECT_EQ(screen.lines[0], expected);
    EXPECT_TRUE(client.receivedChecksums.empty());
}

TEST_F(ClientChecksumTest, recordsOfDifferentLengthsAreADifference) {
    startState().netCheck = true;
    client.localChecksums.push_back(Client::makeChecksumRecord(17));
    // Two elements are neither a single whole-state value nor a full record: the table has at
    // least three slots, for the null entity, a and b.
    client.receivedChecksums.push_back({17, {1, 2}});
    client.compareChecksums();
    deliver();
    EXPECT_EQ(server.count(gamemessages::OutOfSync), 1u);
    ASSERT_EQ(screen.lines.size(), 1u);
    EXPECT_EQ(screen.lines[0], "Checksum frames differ in length!");
}

TEST_F(ClientChecksumTest, theHostPutsTheWholeValueIntoThePendingFrameOrSendsTheRecordUnderNetCheck) {
    Server host;
    // A client with a server set acts as the host: its checksum tick also fills the request of the
    // server's pending frame, which other clients then receive in the frame header.
    client.server = &host;
    CommandFrame frame;
    world->tickCount = 17;
    runTick(frame);
    ASSERT_EQ(client.localChecksums.size(), 1u);
    EXPECT_EQ(host.pendingFrame.checksumTick(), 17);
    EXPECT_EQ(host.pendingFrame.checksumValue(), Client::wholeStateValue(client.localChecksums.front()));
    // The host is a local and the client belongs to the fixture, so the pointer must be cleared
    // before the host is destroyed.
    client.server = nullptr;
}

TEST_F(ClientChecksumTest, aDamagedChecksumMessageIsDroppedAndTheListStaysBounded) {
    testsupport::WarningCapture warnings;
    Bytes message = gamemessages::checksumFrame(17, {1, 2, 3});
    // One byte short, the last of the three values is incomplete, and the message is refused as a
    // whole instead of giving a record of two.
    message.pop_back();
    client.receiveMessage(message.data(), static_cast<std::uint32_t>(message.size()), 0);
    EXPECT_TRUE(client.receivedChecksums.empty());
    EXPECT_TRUE(warnings.contains("Invalid checksum frame"));

    const Bytes good = gamemessages::checksumFrame(17, {1, 2, 3});
    // Nothing compares the records in between, so only the list's own limit can stop its growth.
    for (int i = 0; i < 100; ++i) client.receiveMessage(good.data(), static_cast<std::uint32_t>(good.size()), 0);
    EXPECT_EQ(client.receivedChecksums.size(), Client::kMaxChecksumRecords);
}

}  // namespace
