// The client's side of frames and commands: frames over the transport, a
// damaged frame ending the session, commands handed to their actors, and
// queued commands leaving as batches.

#include <gtest/gtest.h>

#include "game/net/Client.h"
#include "game/net/GameMessages.h"
#include "game/net/WireBytes.h"
#include "game/net/tests/ClientTestSupport.h"
#include "tests/support/WarningCapture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class ClientFrameTest : public nettest::JoinedClientTest {};

TEST_F(ClientFrameTest, aFrameFromTheServerRunsItsCommandsOnItsTick) {
    nettest::CommandTaker* actor = nettest::CommandTaker::create();
    const EntityHandle handle = EntityHandle::of(actor);
    CommandFrame pending;
    NetCommand order;
    order.opcode = NetCommand::Crouch;
    order.actor = handle.index;
    pending.addCommand(order);
    NetCommand leaving = order;
    leaving.opcode = NetCommand::PlayerLeft;
    pending.addCommand(leaving);
    NetCommand beyond = order;
    beyond.actor = 60000;
    pending.addCommand(beyond);
    pending.send(server, 0, 4, 321);
    client.poll();

    ASSERT_TRUE(client.isTickReady());
    client.executeFrame();
    ASSERT_EQ(actor->executed.size(), 1u) << "the leave order and an index beyond the table reach no entity";
    EXPECT_EQ(actor->executed[0], order);
    EXPECT_EQ(world->baseSeed, 321);
    EXPECT_EQ(client.nextFrameTick, 4);
}

TEST_F(ClientFrameTest, aDamagedFrameEndsTheSessionWithoutEndingTheProgram) {
    testsupport::WarningCapture warnings;
    Bytes message(32, 0);
    wire::putI32(message.data(), gamemessages::Frame);
    wire::putU16(message.data() + 12, 1001);
    server.sendToAll(message.data(), static_cast<std::uint32_t>(message.size()), true);
    client.poll();
    EXPECT_EQ(client.queuedFrames(), 0u);
    EXPECT_STREQ(client.lostSessionKey.c_str(), "net_lostSession");
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(warnings.contains("Invalid number of commands passed"));
}

TEST_F(ClientFrameTest, queuedCommandsLeaveAsOneBatchAtMostEveryThirdTick) {
    client.queueSimpleCommand(EntityHandle{5, 1}, NetCommand::Stop);
    client.queueSimpleCommand(EntityHandle{6, 1}, NetCommand::Stand);
    client.lastSendTick = 8;
    world->tickCount = 10;
    client.isTickReady();
    server.poll();
    EXPECT_TRUE(server.messages.empty()) << "tick 10 after a send at 8";
    world->tickCount = 11;
    client.isTickReady();
    server.poll();
    ASSERT_EQ(server.messages.size(), 1u);
    std::vector<NetCommand> sent;
    ASSERT_TRUE(gamemessages::parseCommandBatch(server.messages[0].data(), server.messages[0].size(), sent));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].actor, 5);
    EXPECT_EQ(sent[1].opcode, NetCommand::Stand);
    EXPECT_TRUE(client.commandQueue().empty());
    EXPECT_EQ(client.lastSendTick, 11);
}

}  // namespace
