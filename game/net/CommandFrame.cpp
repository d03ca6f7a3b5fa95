/*
 * Builds, sends, parses and stores one tick's message: a fixed header, a run of fixed-size
 * commands, then length-prefixed blocks. The header and commands live in a single buffer laid out
 * as they are sent, so accessors read straight from it, while blocks are kept apart. On the
 * sending side commands and blocks are added first, then stamped with tick and seed and sent,
 * which empties the frame for reuse. On the other side a frame is filled from a packet, or from a
 * stream holding what was written earlier.
 */
#include "game/net/CommandFrame.h"

#include <algorithm>
#include <cstring>

#include "engine/network/NetworkServer.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/net/WireBytes.h"

namespace {

// Byte positions in the header, with the message type at 0. They are shared by packets and stored
// frames, so moving one breaks both.
constexpr std::size_t kSeedOffset = 8;
constexpr std::size_t kCommandCountOffset = 12;
constexpr std::size_t kBlockCountOffset = 14;
constexpr std::size_t kNextTickOffset = 16;
constexpr std::size_t kTickOffset = 20;
constexpr std::size_t kChecksumTickOffset = 24;
constexpr std::size_t kChecksumValueOffset = 28;

// Also the offset at which the command with that index starts. The 64-bit result lets counts be
// checked against the remaining bytes without wrapping.
std::uint64_t frameBytes(std::uint64_t commands) { return CommandFrame::kHeaderSize + NetCommand::kSize * commands; }

}  // namespace

// Room for one command means the header can be read at once. Checksum tick -1 stands for no
// request, so a request for tick 0 still counts as newer.
CommandFrame::CommandFrame() {
    buffer_.assign(frameBytes(1), 0);
    capacity_ = 1;
    setI32(kChecksumTickOffset, -1);
}

CommandFrame::CommandFrame(std::int32_t tick, std::int32_t seed) : CommandFrame() {
    setI32(0, kMessageType);
    setI32(kSeedOffset, seed);
    setI32(kTickOffset, tick);
    setI32(kNextTickOffset, tick + 1);
}

std::int32_t CommandFrame::type() const { return wire::getI32(buffer_.data()); }
std::int32_t CommandFrame::seed() const { return wire::getI32(buffer_.data() + kSeedOffset); }
// Reads the header, which addCommand leaves alone: it matches count_ only once the frame is
// stamped, written, read or taken from a packet.
std::uint16_t CommandFrame::commandCount() const { return wire::getU16(buffer_.data() + kCommandCountOffset); }
std::uint16_t CommandFrame::blockCount() const { return wire::getU16(buffer_.data() + kBlockCountOffset); }
std::int32_t CommandFrame::nextTick() const { return wire::getI32(buffer_.data() + kNextTickOffset); }
std::int32_t CommandFrame::tick() const { return wire::getI32(buffer_.data() + kTickOffset); }
std::int32_t CommandFrame::checksumTick() const { return wire::getI32(buffer_.data() + kChecksumTickOffset); }
std::int32_t CommandFrame::checksumValue() const { return wire::getI32(buffer_.data() + kChecksumValueOffset); }

void CommandFrame::setI32(std::size_t offset, std::int32_t value) { wire::putI32(buffer_.data() + offset, value); }
void CommandFrame::setU16(std::size_t offset, std::uint16_t value) { wire::putU16(buffer_.data() + offset, value); }

// Capacity never shrinks here, so the buffer may be longer than the commands in use; count_ says
// how many are valid.
void CommandFrame::grow(std::uint32_t n) {
    if (n <= capacity_) return;
    capacity_ = n;
    buffer_.resize(frameBytes(n), 0);
    setI32(kChecksumTickOffset, -1);
    setI32(kChecksumValueOffset, 0);
}

bool CommandFrame::addCommand(const std::uint8_t* bytes) {
    if (count_ >= kMaxCommands) return false;
    grow(count_ + 1);
    // With two commands held, frameBytes(2) skips the header and both of them, which is where the
    // third goes. The caller must supply NetCommand::kSize bytes.
    std::memcpy(buffer_.data() + frameBytes(count_), bytes, NetCommand::kSize);
    ++count_;
    return true;
}

bool CommandFrame::addCommand(const NetCommand& command) {
    const NetCommand::Bytes bytes = command.toBytes();
    return addCommand(bytes.data());
}

bool CommandFrame::addBlock(const void* bytes, std::uint32_t length) {
    // The header holds the block count in 16 bits, so 65535 blocks is the limit.
    if (length > kMaxBlockBytes || blocks_.size() >= 0xFFFF) return false;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    blocks_.emplace_back(p, p + length);
    return true;
}

void CommandFrame::setChecksumRequest(std::int32_t value, std::int32_t tick) {
    // Only a later tick replaces the request: after tick 40, a call for 39 or 40 changes nothing.
    if (tick <= checksumTick()) return;
    setI32(kChecksumTickOffset, tick);
    setI32(kChecksumValueOffset, value);
}

std::vector<std::uint8_t> CommandFrame::stampMessage(std::int32_t tick, std::int32_t nextTick, std::int32_t seed) {
    setI32(0, kMessageType);
    setI32(kSeedOffset, seed);
    setU16(kCommandCountOffset, static_cast<std::uint16_t>(count_));
    setU16(kBlockCountOffset, static_cast<std::uint16_t>(blocks_.size()));
    setI32(kNextTickOffset, nextTick);
    setI32(kTickOffset, tick);
    // Only the commands in use are sent, not the whole buffer. Blocks of 5 and 0 bytes then add 9
    // and 4 bytes, as an empty block still carries its length.
    wire::Writer message(frameBytes(count_));
    message.raw(buffer_.data(), frameBytes(count_));
    for (const Block& block : blocks_) {
        message.i32(static_cast<std::int32_t>(block.size()));
        message.raw(block.data(), block.size());
    }
    return std::move(message.bytes);
}

bool CommandFrame::send(NetworkServer& server, std::int32_t tick, std::int32_t nextTick, std::int32_t seed) {
    const std::vector<std::uint8_t> message = stampMessage(tick, nextTick, seed);
    const bool sent = server.sendToAll(message.data(), static_cast<std::uint32_t>(message.size()), true);
    // Emptied even when sending failed, so the contents are not sent again with the next tick. The
    // buffer keeps its size.
    blocks_.clear();
    count_ = 0;
    setI32(kChecksumTickOffset, -1);
    setI32(kChecksumValueOffset, 0);
    return sent;
}

// Everything is parsed before any member changes, so a refused packet leaves the frame as it was.
bool CommandFrame::setFromPacket(const std::uint8_t* packet, std::size_t size) {
    if (packet == nullptr) return false;
    wire::Reader in(packet, size);
    const std::uint8_t* header = in.bytes(kHeaderSize);
    if (header == nullptr) return false;
    const std::uint32_t commands = wire::getU16(header + kCommandCountOffset);
    const std::uint32_t blockCount = wire::getU16(header + kBlockCountOffset);
    if (commands > kMaxCommands) return false;
    const std::uint8_t* commandArea = in.bytes(std::uint64_t{NetCommand::kSize} * commands);
    if (commandArea == nullptr) return false;
    std::vector<Block> blocks;
    for (std::uint32_t i = 0; i < blockCount; ++i) {
        const std::int32_t length = in.i32();
        if (!in.ok() || length < 0 || static_cast<std::uint32_t>(length) > kMaxBlockBytes) return false;
        const std::uint8_t* bytes = in.bytes(static_cast<std::uint64_t>(length));
        if (bytes == nullptr) return false;
        blocks.emplace_back(bytes, bytes + length);
    }
    // Bytes beyond the counts mean a sender that does not speak this protocol.
    if (in.left() != 0) return false;
    // Must come before the copy: growing resets the checksum fields, which would wipe those the
    // packet brought.
    grow(commands);
    std::memcpy(buffer_.data(), packet, frameBytes(commands));
    count_ = commands;
    blocks_ = std::move(blocks);
    return true;
}

// The count goes ahead of the buffer so that read knows how many bytes to fetch. Field order must
// match read.
bool CommandFrame::write(BOStream& out) {
    setU16(kCommandCountOffset, static_cast<std::uint16_t>(count_));
    out.writeUInt(count_);
    out.write(buffer_.data(), static_cast<std::int32_t>(frameBytes(count_)));
    out.writeUInt(static_cast<std::uint32_t>(blocks_.size()));
    for (const Block& block : blocks_) {
        out.writeUInt(static_cast<std::uint32_t>(block.size()));
        out.write(block.data(), static_cast<std::int32_t>(block.size()));
    }
    return !out.failed();
}

void CommandFrame::clear() { *this = CommandFrame(); }

bool CommandFrame::read(BIStream& in) {
    clear();
    // A failed read leaves an empty frame, never a half-filled one, and marks the stream so the
    // caller's later checks fail too.
    const auto fail = [&] {
        clear();
        in.setState(Stream::kFail);
        return false;
    };
    const auto fits = [&](std::uint64_t bytes) {
        const std::int64_t left = in.bytesLeft();
        // A negative count of bytes left passes; the stream's own failure state then has to catch
        // a short read.
        return left < 0 || bytes <= static_cast<std::uint64_t>(left);
    };
    std::uint32_t commands = 0;
    in.readUInt(commands);
    if (in.failed() || commands > kMaxCommands || !fits(frameBytes(commands))) return fail();
    grow(std::max<std::uint32_t>(commands, 1));
    in.read(buffer_.data(), static_cast<std::uint32_t>(frameBytes(commands)));
    std::uint32_t blockCount = 0;
    in.readUInt(blockCount);
    // Every block takes at least its 4-byte length.
    if (in.failed() || blockCount > 0xFFFF || !fits(std::uint64_t{blockCount} * 4)) return fail();
    count_ = commands;
    // The count stored ahead of the buffer wins over the one inside the header, keeping
    // commandCount() in step with count_.
    setU16(kCommandCountOffset, static_cast<std::uint16_t>(commands));
    blocks_.resize(blockCount);
    for (Block& block : blocks_) {
        std::uint32_t length = 0;
        in.readUInt(length);
        // Checked before resizing, so a corrupt length cannot cause a huge allocation.
        if (in.failed() || length > kMaxBlockBytes || !fits(length)) return fail();
        block.resize(length);
        if (length != 0) in.read(block.data(), length);
        if (in.failed()) return fail();
    }
    return true;
}

// An estimate of memory use: it goes by the commands held rather than capacity_, and adds a flat
// overhead for each allocation.
std::uint64_t CommandFrame::heldBytes() const {
    constexpr std::uint64_t kAllocationOverhead = 32;
    // A frame's buffer has room for one command at least.
    std::uint64_t bytes = sizeof(CommandFrame) + kAllocationOverhead + kHeaderSize +
                          std::uint64_t{std::max<std::uint32_t>(count_, 1)} * 27;
    for (const Block& block : blocks_) bytes += sizeof(Block) + kAllocationOverhead + block.size();
    return bytes;
}
