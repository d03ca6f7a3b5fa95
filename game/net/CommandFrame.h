#pragma once
// The commands of one lockstep tick as the server sends them: a 32-byte
// header (seed, tick, the next frame's tick, a checksum request), the
// accepted 27-byte commands and data blocks (character changes). The server
// fills one pending frame and sends it every frame interval; a client keeps
// one per received frame message until its tick, then the replay keeps it.

#include <cstdint>
#include <vector>

#include "game/net/NetCommand.h"

class BIStream;
class BOStream;
class NetworkServer;

class CommandFrame {
public:
    static constexpr std::size_t kHeaderSize = 32;
    /// The most commands one frame carries, sent or received.
    static constexpr std::uint32_t kMaxCommands = 1000;
    /// The longest data block a frame takes (a character change is far smaller).
    static constexpr std::uint32_t kMaxBlockBytes = 1u << 20;
    /// The frame message's type word.
    static constexpr std::int32_t kMessageType = 1;

    using Block = std::vector<std::uint8_t>;

    /// Capacity 1, no commands, no checksum request.
    CommandFrame();
    /// A frame that executes on the tick with the seed and names tick + 1 as
    /// the next frame's tick (a local game's and the tests' frames).
    CommandFrame(std::int32_t tick, std::int32_t seed);

    // ---- Header ---------------------------------------------------------------
    std::int32_t type() const;
    std::int32_t seed() const;
    /// The header's command count (as sent; count() is what the frame holds).
    std::uint16_t commandCount() const;
    std::uint16_t blockCount() const;
    std::int32_t nextTick() const;
    std::int32_t tick() const;
    std::int32_t checksumTick() const;
    std::int32_t checksumValue() const;
    const std::uint8_t* headerBytes() const { return buffer_.data(); }

    // ---- Commands and blocks --------------------------------------------------
    std::uint32_t count() const { return count_; }
    std::uint32_t capacity() const { return capacity_; }
    NetCommand command(std::uint32_t i) const { return NetCommand::fromBytes(commandBytes(i)); }
    const std::uint8_t* commandBytes(std::uint32_t i) const { return buffer_.data() + kHeaderSize + 27 * i; }
    /// Appends one command's 27 bytes; false (nothing added) once the frame is full.
    bool addCommand(const std::uint8_t* bytes);
    bool addCommand(const NetCommand& command);
    /// Appends a copy of the bytes as a new block; false (nothing added) above kMaxBlockBytes.
    bool addBlock(const void* bytes, std::uint32_t length);
    const std::vector<Block>& blocks() const { return blocks_; }

    /// Keeps the request of the later tick.
    void setChecksumRequest(std::int32_t value, std::int32_t tick);

    // ---- Sending and receiving ------------------------------------------------
    /// Stamps the header (type, seed, counts, ticks) and answers the whole
    /// frame message; the frame is not reset.
    std::vector<std::uint8_t> stampMessage(std::int32_t tick, std::int32_t nextTick, std::int32_t seed);
    /// Sends the frame to every player as one guaranteed message, then empties
    /// it for the next tick (commands, blocks, checksum request). False when a
    /// transport refused the message.
    bool send(NetworkServer& server, std::int32_t tick, std::int32_t nextTick, std::int32_t seed);
    /// Takes a received frame message. A message that is short, longer than
    /// its counts say, holds more than kMaxCommands commands or a block above
    /// kMaxBlockBytes is refused (false) and the frame stays as it was.
    bool setFromPacket(const std::uint8_t* packet, std::size_t size);

    /// The replay form: u32 count, header and commands, u32 block count, each
    /// block as u32 length and bytes.
    bool write(BOStream& out);
    /// Reads the replay form; a damaged one leaves an empty frame and a failed stream.
    bool read(BIStream& in);

    CommandFrame clone() const { return *this; }

    /// What the frame costs in memory once read: the object, its buffer and
    /// blocks, and what the allocator keeps beside each allocation. Readers of
    /// many frames budget by it, not by the bytes they read.
    std::uint64_t heldBytes() const;

private:
    /// Makes room for n commands: the buffer grows to exactly n and the
    /// checksum request is dropped; it never shrinks.
    void grow(std::uint32_t n);
    void setI32(std::size_t offset, std::int32_t value);
    void setU16(std::size_t offset, std::uint16_t value);
    void clear();

    std::vector<std::uint8_t> buffer_;
    std::uint32_t capacity_ = 0;
    std::uint32_t count_ = 0;
    std::vector<Block> blocks_;
};
