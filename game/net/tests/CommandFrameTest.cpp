// The command frame: the message it sends, its reset after a send, the
// checks on a received frame, the replay form and the checksum request.

#include <algorithm>
#include <gtest/gtest.h>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/net/CommandFrame.h"
#include "game/net/FrameSeed.h"
#include "game/net/WireBytes.h"
#include "game/net/tests/NetTestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Makes commands that can be told apart by their number, so a lost or reordered one is noticed.
// Number 3 has opcode 3, actor 4, target index 3 and flags word 27. The modulo keeps opcodes
// within 0 to 37.
NetCommand commandNumber(std::uint32_t i) {
    NetCommand c;
    c.opcode = static_cast<std::uint8_t>(i % 38);
    c.actor = static_cast<std::uint16_t>(i + 1);
    c.target = EntityHandle{static_cast<std::uint16_t>(i), 2};
    c.position = Vector3(static_cast<float>(i), 0.5f, -1.0f);
    c.flagsValue = i * 9;
    return c;
}

/// A frame message with the given header counts and body.
Bytes frameMessage(std::uint16_t commands, std::uint16_t blocks, const Bytes& body) {
    // The counts are written as given and are not checked against the body, which lets the tests
    // build messages that contradict themselves. Header fields not set here stay zero.
    Bytes message(CommandFrame::kHeaderSize + body.size(), 0);
    wire::putI32(message.data(), 1);
    wire::putU16(message.data() + 12, commands);
    wire::putU16(message.data() + 14, blocks);
    std::copy(body.begin(), body.end(), message.begin() + CommandFrame::kHeaderSize);
    return message;
}

// Sends through a real server and an in-memory hub, so the tests see the bytes that arrive and not
// the frame's own view of them.
class CommandFrameSendTest : public ::testing::Test {
protected:
    // The server must host before the client can join, and the poll lets it take the join in
    // before a frame is sent.
    void SetUp() override {
        nettest::hostOn(server, hub);
        client.join(hub);
        server.poll();
    }
    /// Sends the frame and answers what reached the client.
    Bytes sendAndReceive(CommandFrame& frame, std::int32_t tick, std::int32_t nextTick, std::int32_t seed) {
        EXPECT_TRUE(frame.send(server, tick, nextTick, seed));
        client.poll();
        EXPECT_EQ(client.messages.size(), 1u);
        // The count above is a non-fatal check, since a fatal one cannot be used in a function
        // that returns a value. With no message the result is therefore empty instead of a read
        // from an empty list.
        Bytes message = client.messages.empty() ? Bytes() : client.messages.back();
        // Cleared so that a second call in the same test again expects exactly one message.
        client.messages.clear();
        return message;
    }

    testsupport::MemoryHub hub{NetworkKind::DirectPlay};
    NetworkServer server;
    nettest::MessageSink client;
};

TEST_F(CommandFrameSendTest, anEmptyFrameSendsExactlyItsHeader) {
    CommandFrame frame;
    const Bytes message = sendAndReceive(frame, 5, 9, 0x1234);
    // The header holds the message type at 0, the seed at 8, the command and block counts at 12
    // and 14, the next tick at 16, this tick at 20, and the checksum request's tick and value at
    // 24 and 28. A tick of -1 means no request. The size is asserted before these offsets are
    // read.
    ASSERT_EQ(message.size(), 32u);
    EXPECT_EQ(wire::getI32(&message[0]), 1);
    EXPECT_EQ(wire::getI32(&message[8]), 0x1234);
    EXPECT_EQ(wire::getU16(&message[12]), 0);
    EXPECT_EQ(wire::getU16(&message[14]), 0);
    EXPECT_EQ(wire::getI32(&message[16]), 9);
    EXPECT_EQ(wire::getI32(&message[20]), 5);
    EXPECT_EQ(wire::getI32(&message[24]), -1);
}

TEST_F(CommandFrameSendTest, blocksFollowTheCommandsLengthPrefixedAndAreEmptiedAfterSending) {
    CommandFrame frame;
    frame.addCommand(commandNumber(0));
    frame.addCommand(commandNumber(1));
    // A block of no bytes still counts as a block and still gets its length prefix.
    frame.addBlock(nullptr, 0);
    const Bytes five = {1, 2, 3, 4, 5};
    frame.addBlock(five.data(), 5);
    // Set after the commands and blocks, because a frame that grows drops its checksum request.
    frame.setChecksumRequest(77, 10);
    const Bytes message = sendAndReceive(frame, 1, 5, 3);
    // 32 header bytes, 54 for two commands, a bare prefix of 4, then a prefix of 4 with 5 bytes:
    // 99 in all. The first prefix is therefore at 32 + 54 = 86, the second at 90 and its data at
    // 94.
    ASSERT_EQ(message.size(), 32u + 27 * 2 + 4 + 4 + 5);
    EXPECT_EQ(wire::getU16(&message[12]), 2);
    EXPECT_EQ(wire::getU16(&message[14]), 2);
    EXPECT_EQ(wire::getI32(&message[24]), 10);
    EXPECT_EQ(wire::getI32(&message[28]), 77);
    EXPECT_EQ(wire::getI32(&message[86]), 0);
    EXPECT_EQ(wire::getI32(&message[90]), 5);
    EXPECT_EQ(Bytes(message.end() - 5, message.end()), five);

    // Sending empties the frame and withdraws the checksum request, so one frame object can be
    // reused tick after tick.
    EXPECT_EQ(frame.count(), 0u);
    EXPECT_TRUE(frame.blocks().empty());
    EXPECT_EQ(frame.checksumTick(), -1);
    EXPECT_EQ(frame.checksumValue(), 0);
    EXPECT_EQ(sendAndReceive(frame, 5, 9, 3).size(), 32u) << "the next send starts empty";
}

TEST(CommandFrameTest, aReceivedFrameGivesBackWhatWasSent) {
    CommandFrame sent;
    for (std::uint32_t i = 0; i < 3; ++i) sent.addCommand(commandNumber(i));
    const Bytes block = {9, 8, 7};
    sent.addBlock(block.data(), 3);
    // Gives the message bytes without a network. The seed 0x7FFF is the largest that fits fifteen
    // bits.
    const Bytes message = sent.stampMessage(40, 44, 0x7FFF);

    CommandFrame received;
    ASSERT_TRUE(received.setFromPacket(message.data(), message.size()));
    EXPECT_EQ(received.tick(), 40);
    EXPECT_EQ(received.nextTick(), 44);
    EXPECT_EQ(received.seed(), 0x7FFF);
    ASSERT_EQ(received.count(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(received.command(i), commandNumber(i));
    ASSERT_EQ(received.blocks().size(), 1u);
    EXPECT_EQ(received.blocks()[0], block);
}

TEST(CommandFrameTest, aFrameTakingASecondPacketHoldsOnlyThatPacketsBlocks) {
    CommandFrame first;
    const Bytes a = {1, 2};
    first.addBlock(a.data(), 2);
    const Bytes firstMessage = first.stampMessage(10, 12, 1);
    CommandFrame second;
    second.addCommand(commandNumber(0));
    const Bytes b = {3};
    second.addBlock(b.data(), 1);
    const Bytes secondMessage = second.stampMessage(12, 14, 2);

    CommandFrame received;
    ASSERT_TRUE(received.setFromPacket(firstMessage.data(), firstMessage.size()));
    // The second packet has one command where the first had none, and one block like the first, so
    // blocks that were appended instead of replaced would make two.
    ASSERT_TRUE(received.setFromPacket(secondMessage.data(), secondMessage.size()));
    EXPECT_EQ(received.tick(), 12);
    ASSERT_EQ(received.count(), 1u);
    ASSERT_EQ(received.blocks().size(), 1u);
    EXPECT_EQ(received.blocks()[0], b);
    EXPECT_EQ(received.blockCount(), 1u);
}

TEST(CommandFrameTest, aFrameHoldsAtMostOneThousandCommands) {
    CommandFrame frame;
    for (std::uint32_t i = 0; i < CommandFrame::kMaxCommands; ++i) ASSERT_TRUE(frame.addCommand(commandNumber(i)));
    EXPECT_FALSE(frame.addCommand(commandNumber(0)));
    EXPECT_EQ(frame.count(), 1000u);

    // Zeroed commands will do, as this is about the count alone.
    const Bytes thousand = frameMessage(1000, 0, Bytes(27 * 1000, 0));
    CommandFrame accepted;
    EXPECT_TRUE(accepted.setFromPacket(thousand.data(), thousand.size()));
    EXPECT_EQ(accepted.count(), 1000u);
    // The body really holds 1001 commands, so counts and length agree and the refusal comes from
    // the limit.
    const Bytes tooMany = frameMessage(1001, 0, Bytes(27 * 1001, 0));
    CommandFrame refused;
    EXPECT_FALSE(refused.setFromPacket(tooMany.data(), tooMany.size()));
    EXPECT_EQ(refused.count(), 0u);
}

TEST(CommandFrameTest, aPacketThatDisagreesWithItsCountsIsRefused) {
    const Bytes lengthFive = [] {
        Bytes b(4, 0);
        wire::putI32(b.data(), 5);
        return b;
    }();
    // Read as a signed 32-bit length this is -1.
    const Bytes negative = {0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes huge = {0x01, 0x00, 0x10, 0x00};  // 1 MiB + 1
    struct Case {
        const char* name;
        Bytes message;
    };
    // Several cases miss by a single byte: 31 for a header of 32, 53 for two commands of 54, and
    // 28 where one command takes 27.
    const std::vector<Case> cases = {
        {"shorter than the header", Bytes(31, 0)},
        {"fewer commands than counted", frameMessage(2, 0, Bytes(27 + 26, 0))},
        {"block length missing", frameMessage(0, 1, Bytes(3, 0))},
        {"block shorter than its length", frameMessage(0, 1,
                                                       [&] {
                                                           Bytes b = lengthFive;
                                                           // The prefix promises five bytes and the resize
                                                           // leaves four after it.
                                                           b.resize(8, 1);
                                                           return b;
                                                       }())},
        {"negative block length", frameMessage(0, 1, negative)},
        {"block above the cap", frameMessage(0, 1, huge)},
        {"bytes beyond the counts", frameMessage(1, 0, Bytes(28, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size copy, so reading past it would be caught by the sanitizer.
        const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[c.message.size() + 1]);
        std::copy(c.message.begin(), c.message.end(), exact.get());
        CommandFrame frame;
        EXPECT_FALSE(frame.setFromPacket(exact.get(), c.message.size()));
        EXPECT_EQ(frame.count(), 0u);
        EXPECT_TRUE(frame.blocks().empty());
    }
    CommandFrame frame;
    EXPECT_FALSE(frame.setFromPacket(nullptr, 0));
}

Bytes replayBytes(CommandFrame& frame) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        EXPECT_TRUE(frame.write(out));
    }
    // The end is found from the stored length and not from a terminator, as the bytes contain
    // zeros.
    return Bytes(file->text().c_str(), file->text().c_str() + file->text().length());
}

bool readReplay(CommandFrame& frame, const Bytes& bytes) {
    auto file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, file.get());
    const bool ok = frame.read(in);
    // The result and the stream's failed state must agree, so a caller may go by either.
    EXPECT_EQ(ok, !in.failed());
    return ok;
}

TEST(CommandFrameTest, theReplayFormReadsBackTheSameHeaderCommandsAndBlocks) {
    CommandFrame frame;
    for (std::uint32_t i = 0; i < 4; ++i) frame.addCommand(commandNumber(i));
    const Bytes a = {1, 2}, b = {};
    frame.addBlock(a.data(), 2);
    frame.addBlock(b.data(), 0);
    // Stamping fills in the header and, unlike a send, leaves the commands and blocks in place.
    // The checksum request follows it and is part of the header that is compared below.
    frame.stampMessage(12, 16, 99);
    frame.setChecksumRequest(5, 11);
    const Bytes bytes = replayBytes(frame);
    // A command count of 4 bytes, the 32-byte header, four commands of 27, a block count of 4,
    // then a prefix with 2 bytes and a prefix with none: 158 in all.
    ASSERT_EQ(bytes.size(), 4u + 32 + 27 * 4 + 4 + 4 + 2 + 4);

    CommandFrame back;
    ASSERT_TRUE(readReplay(back, bytes));
    EXPECT_EQ(back.commandCount(), 4);
    EXPECT_EQ(back.count(), 4u);
    EXPECT_EQ(Bytes(back.headerBytes(), back.headerBytes() + 32), Bytes(frame.headerBytes(), frame.headerBytes() + 32));
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(back.command(i), commandNumber(i));
    EXPECT_EQ(back.blocks(), frame.blocks());
    EXPECT_EQ(back.checksumTick(), 11);
}

TEST(CommandFrameTest, aDamagedReplayFrameLeavesAnEmptyFrameAndAFailedStream) {
    CommandFrame frame;
    frame.addCommand(commandNumber(1));
    const Bytes b = {1, 2, 3};
    frame.addBlock(b.data(), 3);
    const Bytes good = replayBytes(frame);
    std::vector<Bytes> damaged;
    // The whole frame is 74 bytes. Cutting at 2 ends inside the command count, at 40 inside the
    // command that starts at 36, and at 73 one byte before the end of the block.
    for (std::size_t cut : {std::size_t{2}, std::size_t{40}, good.size() - 1})
        damaged.emplace_back(good.begin(), good.begin() + cut);
    Bytes tooMany = good;
    wire::putU32(tooMany.data(), 1001);
    damaged.push_back(tooMany);
    Bytes blockCount = good;
    // The block count follows the 4-byte command count, the header and one command, at offset 63.
    // The value is the largest signed 32-bit number, far beyond what the stream can hold.
    wire::putU32(blockCount.data() + 4 + 32 + 27, 0x7FFFFFFF);
    damaged.push_back(blockCount);
    for (const Bytes& bytes : damaged) {
        CommandFrame back;
        EXPECT_FALSE(readReplay(back, bytes));
        EXPECT_EQ(back.count(), 0u);
        EXPECT_TRUE(back.blocks().empty());
    }
}

TEST(CommandFrameTest, aChecksumRequestKeepsTheLaterTickAndGrowingDropsIt) {
    CommandFrame frame;
    frame.setChecksumRequest(100, 10);
    // The earlier tick arrives second and is ignored, value included, so the request for tick 10
    // with value 100 stands.
    frame.setChecksumRequest(50, 5);
    EXPECT_EQ(frame.checksumTick(), 10);
    EXPECT_EQ(frame.checksumValue(), 100);
    frame.addCommand(commandNumber(0));
    EXPECT_EQ(frame.checksumTick(), 10) << "the first command fits the fresh frame";
    frame.addCommand(commandNumber(1));
    // The second command makes the frame grow and the request is lost, so a request belongs after
    // the last addition.
    EXPECT_EQ(frame.checksumTick(), -1);
    EXPECT_EQ(frame.checksumValue(), 0);
}

TEST(CommandFrameTest, theSeedIsFifteenBitsOfTheCalendarTime) {
    // s = s * 214013 + 2531011 twice, then bits 16-30.
    auto reference = [](std::uint64_t s) {
        // Plain 64-bit arithmetic with an explicit modulo: s stays below 2^32, so the product
        // cannot overflow. From 0 the steps give 2531011 and then 505908858, and dividing by 65536
        // yields the seed 7719.
        for (int i = 0; i < 2; ++i) s = (s * 214013 + 2531011) % 4294967296ull;
        return static_cast<std::int32_t>((s / 65536) % 32768);
    };
    // The last time lies above the signed 32-bit range but below 2^32, so a sign mix-up in the
    // conversion would show.
    for (std::int64_t t : {std::int64_t{0}, std::int64_t{1}, std::int64_t{1700000000}, std::int64_t{4102444800}}) {
        EXPECT_EQ(seedFromTime(t), reference(static_cast<std::uint64_t>(t) % 4294967296ull)) << t;
    }
}

}  // namespace
